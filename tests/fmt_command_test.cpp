// compactor fmt: files rewritten in place, --check, unreadable files.
#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include "tests/harness.h"

namespace compactor::e2e {
namespace {

// The row starting with "--" is left exactly as written in both strings, while fmt pads the fields
// of the other rows; kTidy is therefore what fmt makes of kMessy, and formatting kTidy again
// changes nothing.
const std::string kMessy = "[generale]\r\nsabbia,60\r\n[vel_limite]\r\nvelocita, 0, 115\r\n-- velocita,0,1\r\n[fine]\r\n";
const std::string kTidy =
    "[generale]\r\nsabbia,    60\r\n[vel_limite]\r\nvelocita,       0,   115\r\n-- velocita,0,1\r\n[fine]\r\n";

// With --check only the file that would change is listed on standard output, and the status is 1
// even though b.txt is already tidy.
TEST(FmtCommand, CheckListsWhatWouldChangeAndExitsOne) {
  Scratch s;
  spit(s / "a.txt", kMessy);
  spit(s / "b.txt", kTidy);
  Result r = s.run({"fmt", "--check", "a.txt", "b.txt"});
  EXPECT_EQ(r.status, 1) << r.err;
  EXPECT_EQ(r.out, "a.txt: would be formatted\n");
  EXPECT_EQ(slurp(s / "a.txt"), kMessy);  // nothing written

  // With only a tidy file, --check exits 0 and prints nothing.
  r = s.run({"fmt", "--check", "b.txt"});
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(r.out, "");
}

TEST(FmtCommand, RewritesTheFilesThatChangeOnly) {
  Scratch s;
  spit(s / "a.txt", kMessy);
  spit(s / "b.txt", kTidy);
  // The modification time is read so the test can show that a file needing no change is not
  // written at all.
  const auto before = fs::last_write_time(s / "b.txt");
  Result r = s.run({"fmt", "a.txt", "b.txt"});
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(r.out, "a.txt: formatted\n");
  EXPECT_EQ(slurp(s / "a.txt"), kTidy);
  EXPECT_EQ(fs::last_write_time(s / "b.txt"), before);
  r = s.run({"fmt", "--check", "a.txt"});
  EXPECT_EQ(r.status, 0);
  // No temporary left beside the files.
  int files = 0;
  // Entries whose names start with '.' are not counted, so the expected 2 means only a.txt and
  // b.txt remain.
  for (const auto& e : fs::directory_iterator(s.dir())) files += e.path().filename().string()[0] != '.';
  EXPECT_EQ(files, 2);
}

TEST(FmtCommand, AFileThatCannotBeReadGivesTwoAndTheOthersAreStillDone) {
  Scratch s;
  spit(s / "a.txt", kMessy);
  // The missing file comes first, so the formatted a.txt shows that one failure does not stop the
  // files after it.
  Result r = s.run({"fmt", "missing.txt", "a.txt"});
  EXPECT_EQ(r.status, 2);
  EXPECT_NE(r.err.find("missing.txt"), std::string::npos) << r.err;
  EXPECT_EQ(slurp(s / "a.txt"), kTidy);
  // With no file named, fmt is a usage error, which exits 64.
  r = s.run({"fmt"});
  EXPECT_EQ(r.status, 64);
}

// fmt formats what the user named: through a link, into a file of several
// hard links, keeping the file's mode, owner and group.
TEST(FmtCommand, FormatsThroughLinksAndKeepsModeAndOwner) {
  Scratch s;
  fs::create_directory(s / "real");
  spit(s / "real/a.txt", kMessy);
  // The link is relative, so it resolves inside the scratch directory.
  fs::create_symlink("real/a.txt", s / "link.txt");
  spit(s / "b.txt", kMessy);
  fs::create_hard_link(s / "b.txt", s / "b-too.txt");
  spit(s / "c.txt", kMessy);
  ASSERT_EQ(::chmod((s / "c.txt").c_str(), 0600), 0);
  // Only root may give a file to another owner, so the owner and group are set and checked only
  // then; 4321 and 4322 are plain values to read back.
  const bool may_give = ::geteuid() == 0;
  if (may_give) {
    ASSERT_EQ(::chown((s / "c.txt").c_str(), 4321, 4322), 0);
  }
  const Result r = s.run({"fmt", "link.txt", "b.txt", "c.txt"});
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_TRUE(fs::is_symlink(s / "link.txt"));
  EXPECT_EQ(slurp(s / "real/a.txt"), kTidy);
  EXPECT_EQ(slurp(s / "b-too.txt"), kTidy);
  // A link count still of 2 after formatting means b.txt was written in place rather than replaced
  // by a new file, which is also why b-too.txt shows the tidy text.
  EXPECT_EQ(fs::hard_link_count(s / "b.txt"), 2u);
  struct stat st;
  ASSERT_EQ(::stat((s / "c.txt").c_str(), &st), 0);
  EXPECT_EQ(slurp(s / "c.txt"), kTidy);
  // Only the permission bits are compared; the file type bits in st_mode are masked off.
  EXPECT_EQ(st.st_mode & 07777, 0600u);
  if (may_give) {
    EXPECT_EQ(st.st_uid, 4321u);
    EXPECT_EQ(st.st_gid, 4322u);
  }
}

}  // namespace
}  // namespace compactor::e2e
