// decompile as a user runs it: the built-in run's files back to sources that
// compile to the same bytes, files named one by one, a scenario without a
// path, existing sources, a damaged and a truncated file.
#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "tests/harness.h"

namespace compactor::e2e {
namespace {

const std::string kPathFile = "Lavena_Codrano2_linea.dat";
const std::string kTableFile = "Lavena_Codrano2_ES 2718.sim";
const std::string kTrackFile = "Lavena_Codrano2_ES 2718.dat";
const std::string kLineSource = "Lavena_Codrano2_linea.txt";
const std::string kServiceSource = "Lavena_Codrano2_ES 2718-.txt";

class Decompile : public ::testing::Test {
 protected:
  void SetUp() override {
    fs::create_directories(s / "run");
    ASSERT_EQ(s.run({"--dir", "run"}).status, 0);
    fs::create_directories(s / "src");
  }
  Scratch s;
};

TEST_F(Decompile, TheBuiltInRunComesBackByteForByte) {
  const Result r = s.run({"decompile", "run", "--dir", "src"});
  ASSERT_EQ(r.status, 0) << r.out << r.err;
  EXPECT_EQ(r.err, "");
  EXPECT_NE(r.out.find("every byte of the path, table and track files agrees"), std::string::npos) << r.out;
  EXPECT_EQ(std::count(r.out.begin(), r.out.end(), '\n'), 1) << r.out;

  // The sources are CR LF text, and they compile without a fault to the same files.
  const std::string line = slurp(s / "src" / kLineSource);
  ASSERT_FALSE(line.empty());
  EXPECT_EQ(line.substr(line.size() - 2), "\r\n");
  fs::create_directories(s / "again");
  const Result c = s.run({"compile", "src/" + kLineSource, "src/" + kServiceSource, "--dir", "again"});
  EXPECT_EQ(c.status, 0) << c.err;
  for (const std::string& f : {kPathFile, kTableFile, kTrackFile}) {
    EXPECT_EQ(slurp(s / "again" / f), slurp(s / "run" / f)) << f;
  }
  // fmt finds nothing to change.
  EXPECT_EQ(s.run({"fmt", "--check", "src/" + kLineSource, "src/" + kServiceSource}).status, 0);
}

TEST_F(Decompile, ExistingSourcesNeedForce) {
  ASSERT_EQ(s.run({"decompile", "run", "--dir", "src"}).status, 0);
  spit(s / "src" / kLineSource, "mine\r\n");
  const Result r = s.run({"decompile", "run", "--dir", "src"});
  EXPECT_EQ(r.status, 2);
  EXPECT_NE(r.err.find("--force"), std::string::npos) << r.err;
  EXPECT_EQ(slurp(s / "src" / kLineSource), "mine\r\n");
  EXPECT_EQ(s.run({"decompile", "run", "--dir", "src", "--force"}).status, 0);
  EXPECT_NE(slurp(s / "src" / kLineSource), "mine\r\n");
}

TEST_F(Decompile, FilesOneByOneAndJson) {
  const Result r = s.run({"decompile", "run/" + kTableFile, "run/" + kTrackFile, "run/" + kPathFile, "--dir", "src",
                          "--scenario", "Alfa", "--train", "R 101", "--json"});
  // Other names give other competition codes: the proof lists them.
  EXPECT_EQ(r.status, 1) << r.err;
  const nlohmann::json j = nlohmann::json::parse(r.out);
  EXPECT_EQ(j["scenario"], "Alfa");
  EXPECT_EQ(j["train"], "R 101");
  EXPECT_EQ(j["written"].size(), 2u);
  EXPECT_FALSE(j["differences"].empty());
  EXPECT_TRUE(fs::exists(s / "src" / "Alfa_linea.txt"));
  EXPECT_TRUE(fs::exists(s / "src" / "Alfa_R 101-.txt"));

  const Result same = s.run({"decompile", "run/" + kTableFile, "run/" + kTrackFile, "--dir", "src", "--json"});
  EXPECT_EQ(same.status, 0) << same.err;
  EXPECT_TRUE(nlohmann::json::parse(same.out)["differences"].empty());
}

TEST_F(Decompile, WithoutAPathFile) {
  fs::remove(s / "run" / kPathFile);
  const Result r = s.run({"decompile", "run", "--dir", "src"});
  EXPECT_EQ(r.status, 0) << r.out << r.err;
  EXPECT_NE(r.out.find("table and track files agree"), std::string::npos) << r.out;
  EXPECT_EQ(slurp(s / "src" / kLineSource).find("curva"), std::string::npos);
}

TEST_F(Decompile, DamagedAndTruncatedFiles) {
  const struct {
    const char* what;
    std::string file;   // the compiled file to damage
    size_t at;          // a byte to change to 9, or
    size_t cut;         // the bytes to cut off its end (0: none)
    int status;
    const char* listed;
  } cases[] = {
      // Cell 100's kind becomes 9, which no row writes.
      {"a cell of a kind no row writes", kTrackFile, 15 * 100, 0, 1, "track cell 100 (5000 m) kind: 9 -> 0"},
      {"a truncated track file", kTrackFile, 0, 7, 2, "not a compiled track file"},
      {"a truncated path file", kPathFile, 0, 3, 2, "not a compiled path file"},
      // A point's tag becomes 9: no tag the compiler writes.
      {"a path file with an unknown tag", kPathFile, 4 + 4 + 10 * 500, 0, 2, "not a compiled path file"},
  };
  for (const auto& c : cases) {
    fs::remove_all(s / "bad");
    fs::create_directories(s / "bad");
    for (const std::string& f : {kPathFile, kTableFile, kTrackFile}) fs::copy_file(s / "run" / f, s / "bad" / f);
    std::string bytes = slurp(s / "bad" / c.file);
    if (c.cut) bytes.resize(bytes.size() - c.cut);
    else bytes[c.at] = 9;
    spit(s / "bad" / c.file, bytes);
    const Result r = s.run({"decompile", "bad", "--dir", "src", "--force"});
    EXPECT_EQ(r.status, c.status) << c.what << "\n" << r.out << r.err;
    EXPECT_NE((r.out + r.err).find(c.listed), std::string::npos) << c.what << "\n" << r.out << r.err;
  }
}

TEST_F(Decompile, NoTableFileOrSeveral) {
  fs::create_directories(s / "empty");
  EXPECT_EQ(s.run({"decompile", "empty"}).status, 2);
  fs::copy_file(s / "run" / kTableFile, s / "run" / "Other_T.sim");
  const Result r = s.run({"decompile", "run"});
  EXPECT_EQ(r.status, 64);
  EXPECT_NE(r.err.find("--scenario"), std::string::npos) << r.err;
  EXPECT_EQ(s.run({"decompile", "run", "--scenario", "Lavena_Codrano2", "--train", "ES 2718", "--dir", "src"}).status,
            0);
}

}  // namespace
}  // namespace compactor::e2e
