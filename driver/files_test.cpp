/*
 * Exercises replace_file, FileSet, read_file and read_file_bytes inside a scratch directory that
 * SetUp makes fresh for each test and TearDown removes. Most tests write, read the content back,
 * and then count the directory's entries, so any temporary left behind shows up as one entry too
 * many. The POSIX-only tests build FIFOs, device nodes, symbolic links and hard links to check
 * that what is not a regular file is written through or refused for reading, and that mode, owner
 * and group survive a replacement. Checks that need root (a private device node, chown to other
 * ids) fall back to a weaker check when the effective user is not root.
 */
#include "driver/files.h"

#include <chrono>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <thread>
#include <gtest/gtest.h>
#ifndef _WIN32
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>
#endif

#include "driver/scratch_dir.h"

namespace compactor {
namespace {

namespace fs = std::filesystem;

class FilesTest : public ::testing::Test {
 protected:
  void SetUp() override {
    dir_ = testing::scratch_dir("files");
  }
  void TearDown() override { fs::remove_all(dir_); }
  std::string path(const std::string& name) const { return (dir_ / name).string(); }
  // Counts every entry, hidden ones included, so a leftover ".NAME.HEX.tmp" temporary raises the
  // count above what a test expects.
  size_t entries() const {
    return static_cast<size_t>(std::distance(fs::directory_iterator(dir_), fs::directory_iterator()));
  }
  fs::path dir_;
};

void put(ByteSink& out, const std::string& s) { out.write(s.data(), s.size()); }

TEST_F(FilesTest, ReplacesALongerFileWhole) {
  // The second content is shorter than the first: a write over the old bytes from the start would
  // leave a tail of 'x' after "short", so reading back exactly "short" shows the file was replaced
  // whole.
  replace_file(path("f"), [](ByteSink& out) { put(out, std::string(1000, 'x')); });
  replace_file(path("f"), [](ByteSink& out) { put(out, "short"); });
  EXPECT_EQ(read_file(path("f")), "short");
  EXPECT_EQ(entries(), 1u);
}

TEST_F(FilesTest, AFailureWhileWritingLeavesTheEarlierFileAndNoTemporary) {
  replace_file(path("f"), [](ByteSink& out) { put(out, "earlier"); });
  EXPECT_THROW(replace_file(path("f"),
                            [](ByteSink& out) {
                              // The fill fails after writing part of its content; replace_file
                              // must let the same FileError through, drop its temporary and leave
                              // "earlier" in place.
                              put(out, "half");
                              throw FileError("f", "disk full");
                            }),
               FileError);
  EXPECT_EQ(read_file(path("f")), "earlier");
  EXPECT_EQ(entries(), 1u);
}

TEST_F(FilesTest, ADirectoryInTheWayIsAFileErrorAndLeavesNoTemporary) {
  fs::create_directory(path("d"));
  try {
    replace_file(path("d"), [](ByteSink& out) { put(out, "x"); });
    FAIL() << "expected a FileError";
  } catch (const FileError& e) {
    // The error names the path as the caller gave it, not the temporary that was being written.
    EXPECT_EQ(e.path(), path("d"));
  }
  EXPECT_TRUE(fs::is_directory(path("d")));
  EXPECT_EQ(entries(), 1u);
}

TEST_F(FilesTest, AMissingDirectoryIsAFileError) {
  EXPECT_THROW(replace_file(path("no/f"), [](ByteSink&) {}), FileError);
  EXPECT_THROW(read_file(path("missing")), FileError);
  // A directory given to read_file is refused as well, not read as empty.
  EXPECT_THROW(read_file(dir_.string()), FileError);
}

#ifndef _WIN32
std::string read_fd_to_end(int fd) {
  std::string got;
  char buffer[256];
  // Stops when read returns 0 (the writer closed its end) or -1 (an error).
  for (ssize_t n; (n = ::read(fd, buffer, sizeof buffer)) > 0;) got.append(buffer, static_cast<size_t>(n));
  return got;
}

// What is not ours to replace is written through and stays what it was.
TEST_F(FilesTest, NotRegularOutputsAreWrittenThroughNeverReplaced) {
  // A FIFO: a reader on the other end gets the bytes.
  ASSERT_EQ(::mkfifo(path("fifo").c_str(), 0600), 0);
  std::string got;
  // Opening a FIFO for writing waits for a reader, so without this thread replace_file would
  // block; the reader reaches end of file only once replace_file closes its end.
  std::thread reader([&] {
    const int fd = ::open(path("fifo").c_str(), O_RDONLY);
    got = read_fd_to_end(fd);
    ::close(fd);
  });
  replace_file(path("fifo"), [](ByteSink& out) { put(out, "through the fifo"); });
  reader.join();
  EXPECT_EQ(got, "through the fifo");
  EXPECT_TRUE(fs::is_fifo(path("fifo")));

  // A character device: a private null device where the test may make one,
  // else the system's, which is only written to.
  std::string device = "/dev/null";
  // mknod of a character device needs root; otherwise the test writes to the system device and
  // only checks that it stays a device.
  if (::geteuid() == 0) {
    ASSERT_EQ(::mknod(path("null").c_str(), S_IFCHR | 0666, makedev(1, 3)), 0);
    device = path("null");
  }
  replace_file(device, [](ByteSink& out) { put(out, "gone"); });
  EXPECT_TRUE(fs::is_character_file(device));
  // And through a link to it.
  fs::create_symlink(device, path("to-null"));
  replace_file(path("to-null"), [](ByteSink& out) { put(out, "gone"); });
  EXPECT_TRUE(fs::is_symlink(path("to-null")));
  EXPECT_TRUE(fs::is_character_file(device));
  // The FIFO and the "to-null" link are always there; the private device node adds a third entry
  // only when running as root.
  EXPECT_EQ(entries(), ::geteuid() == 0 ? 3u : 2u);
}

TEST_F(FilesTest, ALinkIsFollowedAndItsTargetReplaced) {
  fs::create_directory(path("real"));
  replace_file(path("real/f"), [](ByteSink& out) { put(out, "earlier"); });
  // The link's relative target resolves against the link's own directory, so replacing through it
  // must write "real/f" inside real/.
  fs::create_symlink("real/f", path("link"));
  replace_file(path("link"), [](ByteSink& out) { put(out, "new"); });
  EXPECT_TRUE(fs::is_symlink(path("link")));
  EXPECT_EQ(read_file(path("real/f")), "new");
  // A link to a file yet to be made makes the file.
  fs::create_symlink("real/g", path("dangling"));
  replace_file(path("dangling"), [](ByteSink& out) { put(out, "made"); });
  EXPECT_TRUE(fs::is_symlink(path("dangling")));
  EXPECT_EQ(read_file(path("real/g")), "made");
  // real/ holds only f and g, which shows the temporaries were made and renamed in the target's
  // directory and none remained there.
  EXPECT_EQ(static_cast<size_t>(std::distance(fs::directory_iterator(path("real")), fs::directory_iterator())), 2u);
}

TEST_F(FilesTest, AHardLinkedFileIsWrittenInPlaceAndStaysOneFile) {
  replace_file(path("a"), [](ByteSink& out) { put(out, "earlier content"); });
  fs::create_hard_link(path("a"), path("b"));
  replace_file(path("a"), [](ByteSink& out) { put(out, "new"); });
  // After the write, b reads the new content and the link count is still 2, so a and b stayed one
  // inode: the content was written in place, not renamed over.
  EXPECT_EQ(read_file(path("b")), "new");
  EXPECT_EQ(fs::hard_link_count(path("a")), 2u);
  EXPECT_EQ(entries(), 2u);
}

TEST_F(FilesTest, ReplacingKeepsTheModeOwnerAndGroup) {
  replace_file(path("f"), [](ByteSink& out) { put(out, "earlier"); });
  ASSERT_EQ(::chmod(path("f").c_str(), 0600), 0);
  // Giving a file to other user and group ids needs root, so the owner and group half of the check
  // runs only then.
  const bool may_give = ::geteuid() == 0;
  if (may_give) {
    ASSERT_EQ(::chown(path("f").c_str(), 4321, 4322), 0);
  }
  replace_file(path("f"), [](ByteSink& out) { put(out, "new"); });
  struct stat st;
  ASSERT_EQ(::stat(path("f").c_str(), &st), 0);
  // The mask keeps the permission bits with setuid, setgid and sticky and drops the file-type bits
  // from st_mode.
  EXPECT_EQ(st.st_mode & 07777, 0600u);
  if (may_give) {
    EXPECT_EQ(st.st_uid, 4321u);
    EXPECT_EQ(st.st_gid, 4322u);
  }
}

TEST_F(FilesTest, StaleTemporariesOfOurPatternAreDeletedAndNothingElse) {
  // Creates a one-byte file and sets its modification time back by `minutes`, standing in for a
  // temporary left by an earlier run.
  const auto age = [&](const std::string& name, std::chrono::minutes minutes) {
    std::ofstream(path(name)) << "x";
    fs::last_write_time(path(name), fs::file_time_type::clock::now() - minutes);
  };
  // Sixty minutes is past kStaleTemporary (ten minutes), so this one matches the pattern and is
  // deleted; the one-minute file matches too but is young enough to belong to a run still going.
  age(".f.0123456789abcdef.tmp", std::chrono::minutes(60));  // a killed run's
  age(".f.fedcba9876543210.tmp", std::chrono::minutes(1));   // maybe a run still going
  // A leading dot without the hex part, upper-case hex, or no leading dot: none of these match the
  // pattern, so each is kept whatever its age.
  age(".f.tmp", std::chrono::minutes(60));                   // not ours
  age(".f.0123456789ABCDEF.tmp", std::chrono::minutes(60));  // not ours
  age("f.0123456789abcdef.tmp", std::chrono::minutes(60));   // not ours
  // The cleanup runs as part of a write into the same directory; nothing else in the test triggers
  // it.
  replace_file(path("f"), [](ByteSink& out) { put(out, "new"); });
  EXPECT_FALSE(fs::exists(path(".f.0123456789abcdef.tmp")));
  for (const char* kept : {".f.fedcba9876543210.tmp", ".f.tmp", ".f.0123456789ABCDEF.tmp",
                           "f.0123456789abcdef.tmp", "f"}) {
    EXPECT_TRUE(fs::exists(path(kept))) << kept;
  }
}

TEST_F(FilesTest, ASetIsReplacedAllOrNothing) {
  replace_file(path("a"), [](ByteSink& out) { put(out, "earlier a"); });
  replace_file(path("b"), [](ByteSink& out) { put(out, "earlier b"); });
  // Each case makes the second add() throw after the first add() has already written a's
  // temporary.
  const struct {
    std::string second;  // the file added after "a"
    bool thrown_by_fill;
  } cases[] = {
      {std::string(300, 'n'), false},  // a name no directory takes
      {"b", true},                      // a failure while writing
      {"missing/b", false},             // no such directory
  };
  for (const auto& c : cases) {
    {
      FileSet set;
      set.add(path("a"), [](ByteSink& out) { put(out, "new a"); });
      EXPECT_THROW(set.add(path(c.second),
                           [&](ByteSink& out) {
                             put(out, "new b");
                             if (c.thrown_by_fill) throw FileError("b", "disk full");
                           }),
                   FileError)
          << c.second.size();
    }
    EXPECT_EQ(read_file(path("a")), "earlier a");
    EXPECT_EQ(read_file(path("b")), "earlier b");
    EXPECT_EQ(entries(), 2u);
  }
  FileSet set;
  set.add(path("a"), [](ByteSink& out) { put(out, "new a"); });
  set.add(path("b"), [](ByteSink& out) { put(out, "new b"); });
  // add() only writes temporaries; the named files change at commit() and not before.
  EXPECT_EQ(read_file(path("a")), "earlier a");
  set.commit();
  EXPECT_EQ(read_file(path("a")), "new a");
  EXPECT_EQ(read_file(path("b")), "new b");
  EXPECT_EQ(entries(), 2u);
}

// The null device is read as an empty file: it neither blocks nor runs on.
TEST_F(FilesTest, TheNullDeviceReadsAsEmpty) {
  // /dev/null is accepted and read as empty, whereas /dev/zero is refused as a device in the next
  // test.
  EXPECT_EQ(read_file("/dev/null"), "");
}

// Reading never blocks on a FIFO and names the real reason of a failure.
TEST_F(FilesTest, ReadingRefusesWhatIsNotARegularFileWithTheReason) {
  ASSERT_EQ(::mkfifo(path("fifo").c_str(), 0600), 0);
  // Two links pointing at each other make opening fail with ELOOP, and the reason must carry the
  // system's text for that error rather than a generic one.
  fs::create_symlink("loop-b", path("loop-a"));
  fs::create_symlink("loop-a", path("loop-b"));
  const struct {
    std::string path;
    std::string reason;
  } cases[] = {
      {path("fifo"), "is a FIFO, not a regular file"},
      {"/dev/zero", "is a device, not a regular file"},
      {path("loop-a"), std::strerror(ELOOP)},
      {path("missing"), "no such file"},
      {dir_.string(), "is a directory"},
  };
  for (const auto& c : cases) {
    // Runs each case through both readers, read_file and read_file_bytes, which must refuse alike.
    for (int bytes = 0; bytes < 2; ++bytes) {
      try {
        if (bytes != 0) read_file_bytes(c.path);
        else read_file(c.path);
        ADD_FAILURE() << c.path << " was read";
      } catch (const FileError& e) {
        // The reason only has to contain the expected words; it may carry more text around them.
        EXPECT_NE(e.reason().find(c.reason), std::string::npos) << c.path << ": " << e.reason();
      }
    }
  }
}
#endif

}  // namespace
}  // namespace compactor
