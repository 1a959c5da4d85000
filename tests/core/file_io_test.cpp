#include "platform/core/file_io.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>

#include "tests/support/test_env.h"

namespace kesrow {
namespace {

TEST(FileIo, AtomicWriteReplacesWholeAndKeepsMode) {
  std::string dir = test::MakeTempDir();
  std::string path = dir + "/f.dat";
  ASSERT_TRUE(WriteFileAtomic(path, "first"));
  struct stat st{};
  ASSERT_EQ(stat(path.c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0600u);
  chmod(path.c_str(), 0640);
  ASSERT_TRUE(WriteFileAtomic(path, "second"));
  std::string got;
  ASSERT_TRUE(ReadWholeFile(path, got));
  EXPECT_EQ(got, "second");
  ASSERT_EQ(stat(path.c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0640u);
}

TEST(FileIo, FullDiskLeavesOldContentsAndNoTemporaryFile) {
  std::string dir = test::MakeTempDir();
  std::string path = dir + "/f.dat";
  ASSERT_TRUE(WriteFileAtomic(path, "old contents"));
  SetWriteFaultAfter(3);
  int e = 0;
  EXPECT_FALSE(WriteFileAtomic(path, "new contents that do not fit", &e));
  EXPECT_EQ(e, ENOSPC);
  EXPECT_FALSE(AppendToFile(path, "tail"));
  SetWriteFaultAfter(-1);
  std::string got;
  ASSERT_TRUE(ReadWholeFile(path, got));
  EXPECT_EQ(got, "old contents");  // the failed append left no partial tail
  int entries = 0;
  for (auto& p : std::filesystem::directory_iterator(dir)) entries += p.is_regular_file();
  EXPECT_EQ(entries, 1);
}

TEST(FileIo, RenameNoReplaceRefusesExistingTarget) {
  std::string dir = test::MakeTempDir();
  ASSERT_TRUE(WriteFileAtomic(dir + "/a", "A"));
  ASSERT_TRUE(WriteFileAtomic(dir + "/b", "B"));
  int e = 0;
  EXPECT_FALSE(RenameNoReplace(dir + "/a", dir + "/b", &e));
  EXPECT_EQ(e, EEXIST);
  std::string got;
  ASSERT_TRUE(ReadWholeFile(dir + "/b", got));
  EXPECT_EQ(got, "B");
  EXPECT_TRUE(RenameNoReplace(dir + "/a", dir + "/c"));
  EXPECT_FALSE(FileExists(dir + "/a"));
}

TEST(FileIo, FolderTextsGetOneTrailingSlash) {
  struct Case { const char* in; const char* out; } cases[] = {
      {"/home/u/mail", "/home/u/mail/"}, {"/home/u/mail/", "/home/u/mail/"},
      {"/home/u/mail\\", "/home/u/mail/"}, {"/home/u/mail//", "/home/u/mail/"}, {"", "/"}};
  for (auto& c : cases) EXPECT_EQ(WithTrailingSlash(c.in), c.out) << c.in;
}

}  // namespace
}  // namespace kesrow
