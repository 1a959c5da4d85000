/*
 * Tests PartFiles, which writes a list of texts as numbered temporary files under one random stem
 * in a folder, reads them back and removes them. Each test gets a fresh temporary folder from
 * SetUp, and TearDown resets the random source and the write fault so a later test sees neither.
 * The cases cover names, contents and modes, stem clashes, failed writes, and removal when a set
 * is destroyed or moved. They also cover removal at program end, both through RemoveAllPartFiles
 * and in a forked child that exits with a set still open.
 */
#include "viewer/part_files.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstring>
#include <filesystem>
#include <regex>

#include "platform/core/file_io.h"
#include "platform/core/random.h"
#include "platform/core/app_error.h"
#include "tests/support/test_env.h"
#include "tests/viewer/fixture_message.h"

namespace kesrow {
namespace {

class PartFilesTest : public ::testing::Test {
 protected:
  void SetUp() override { folder = test::MakeTempDir() + "/"; }
  // Both hooks are process-wide, so leaving a scripted random source or a write fault set would
  // change every later test.
  void TearDown() override {
    SetRandom(nullptr);
    SetWriteFaultAfter(-1);
  }
  size_t FilesIn() const { return test::FilesIn(folder); }
  std::string folder;
};

// Always draws the same stem first, then the next ones.
class RepeatingRandom final : public Random {
 public:
  std::vector<uint32_t> values;
  size_t at = 0;
  // Each call takes the next value and stays on the last once the list runs out: with {5, 6} the
  // third draw is 6 again. At most four bytes are copied into the caller's buffer.
  void Fill(void* out, size_t n) override {
    uint32_t v = values[std::min(at++, values.size() - 1)];
    std::memcpy(out, &v, std::min(n, sizeof v));
  }
};

TEST_F(PartFilesTest, NamesContentsAndModes) {
  PartFiles files;
  files.Write(folder, {"first", "", "third\r\n"});
  ASSERT_EQ(files.count(), 3u);
  // The stem is the folder, a tilde, four or five digits and a dash; part files append their
  // number and ".tmp".
  EXPECT_TRUE(std::regex_match(files.stem(), std::regex(folder + "~(\\d{4,5})-")));
  int r = std::stoi(files.stem().substr(folder.size() + 1));
  EXPECT_GE(r, 1000);
  EXPECT_LE(r, 10998);
  EXPECT_EQ(files.PathOf(3), files.stem() + "3.tmp");
  // Every part gets a CRLF appended, even an empty one and one that already ends in CRLF, so
  // "third\r\n" reads back with two.
  EXPECT_EQ(files.Read(1), "first\r\n");
  EXPECT_EQ(files.Read(2), "\r\n");
  EXPECT_EQ(files.Read(3), "third\r\n\r\n");
  struct stat st{};
  ASSERT_EQ(stat(files.PathOf(1).c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0600u);
  // Parts are numbered from 1 to count(), so 4 is out of range for three parts.
  EXPECT_THROW(files.Read(4), AppError);
  files.Remove();
  EXPECT_EQ(FilesIn(), 0u);
  EXPECT_EQ(files.count(), 0u);
}

TEST_F(PartFilesTest, AClashDrawsANewStemAndLeavesTheOtherFileAlone) {
  RepeatingRandom rnd;
  rnd.values = {711, 712, 713};  // R = 1711, 1712, 1713
  SetRandom(&rnd);
  // Someone else's file takes the first stem, a link planted under a later name the second.
  ASSERT_TRUE(WriteFileAtomic(folder + "~1711-1.tmp", "not ours"));
  // The link sits under part 2 of the second stem, so that try writes part 1 before it meets the
  // link; the test expects that part removed and the link's target never created.
  ASSERT_EQ(symlink("/nonexistent-target", (folder + "~1712-2.tmp").c_str()), 0);
  PartFiles files;
  files.Write(folder, {"a", "b"});
  EXPECT_EQ(files.stem(), folder + "~1713-");
  std::string got;
  ASSERT_TRUE(ReadWholeFile(folder + "~1711-1.tmp", got));
  EXPECT_EQ(got, "not ours");
  EXPECT_FALSE(FileExists(folder + "~1712-1.tmp"));  // the half-written try was removed
  EXPECT_FALSE(FileExists("/nonexistent-target"));
}

TEST_F(PartFilesTest, StemsOfOtherOpenSetsAreNotReused) {
  RepeatingRandom rnd;
  rnd.values = {5, 6};
  SetRandom(&rnd);
  PartFiles first;
  first.Write(folder, {"one"});
  EXPECT_EQ(first.stem(), folder + "~1005-");
  RemoveFile(first.PathOf(1));  // even with its file gone, the stem stays taken while open
  // Rewinding makes the second set draw 5 first, the stem `first` still holds, and then 6.
  rnd.at = 0;
  PartFiles second;
  second.Write(folder, {"two"});
  EXPECT_EQ(second.stem(), folder + "~1006-");
}

TEST_F(PartFilesTest, FailedWriteLeavesNoFile) {
  PartFiles files;
  // "12345678" with its CRLF is exactly 10 bytes, so the fault lands in the second part; the first
  // part, already written, must be gone too.
  SetWriteFaultAfter(10);
  EXPECT_THROW(files.Write(folder, {"12345678", "this does not fit"}), AppError);
  SetWriteFaultAfter(-1);
  EXPECT_EQ(FilesIn(), 0u);
  EXPECT_EQ(files.count(), 0u);
  try {
    // A folder that does not exist fails with kFileNotFound rather than some other error number.
    files.Write(folder + "missing/", {"x"});
    FAIL();
  } catch (const AppError& e) {
    EXPECT_EQ(e.number, err::kFileNotFound);
  }
}

TEST_F(PartFilesTest, FilesGoWithTheSetAndAtProgramEnd) {
  std::string path;
  {
    PartFiles files;
    files.Write(folder, {"a"});
    path = files.PathOf(1);
    // The moved-from set is left empty, but the file stays with `moved` and goes only when `moved`
    // is destroyed at the closing brace.
    PartFiles moved = std::move(files);
    EXPECT_EQ(files.count(), 0u);
    EXPECT_TRUE(FileExists(path));
  }
  EXPECT_FALSE(FileExists(path));

  PartFiles a, b;
  a.Write(folder, {"1", "2"});
  b.Write(folder, {"3"});
  EXPECT_EQ(FilesIn(), 3u);
  RemoveAllPartFiles();
  EXPECT_EQ(FilesIn(), 0u);
}

}  // namespace
}  // namespace kesrow

namespace kesrow {
namespace {

TEST_F(PartFilesTest, ProgramEndRemovesFilesOfSetsStillOpen) {
  // The child exits without destroying its set, so the parent can check that program end alone
  // removed the files. Exit code 3 means the child did not see both files before exiting.
  pid_t child = fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    auto* open = new PartFiles;  // never destroyed, like a viewer still open at quit
    open->Write(folder, {"a", "b"});
    std::exit(FilesIn() == 2 ? 0 : 3);
  }
  int status = 0;
  ASSERT_EQ(waitpid(child, &status, 0), child);
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 0);
  EXPECT_EQ(FilesIn(), 0u);
}

}  // namespace
}  // namespace kesrow
