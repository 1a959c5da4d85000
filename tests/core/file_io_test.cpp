/*
 * Tests the file helpers through the failures they must survive. It covers atomic whole-file
 * writes that keep the mode, a fault hook (SetWriteFaultAfter) that makes writes fail with ENOSPC
 * after a byte budget (-1 turns it off), and a rename that refuses to replace. It also covers
 * PendingFile, which builds a file from byte ranges of a source and puts it in place only on
 * Commit. Each range test runs once with kernel copying allowed and once without, then restores
 * the default. After any failure the target must hold its old bytes and no temporary file may
 * remain in the folder.
 */
#include "platform/core/file_io.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <vector>

#include "tests/support/test_env.h"

namespace kesrow {
namespace {

TEST(FileIo, AtomicWriteReplacesWholeAndKeepsMode) {
  std::string dir = test::MakeTempDir();
  std::string path = dir + "/f.dat";
  ASSERT_TRUE(WriteFileAtomic(path, "first"));
  struct stat st{};
  ASSERT_EQ(stat(path.c_str(), &st), 0);
  // A newly created file gets mode 0600.
  EXPECT_EQ(st.st_mode & 0777, 0600u);
  // A mode changed by hand must survive the replace, so the rewrite carries the permission bits
  // over to the new file.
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
  // Writes now fail after 3 bytes, partway into both the rewrite and the append.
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
  // Only f.dat may remain: the failed atomic write must have removed its temporary file.
  for (auto& p : std::filesystem::directory_iterator(dir)) entries += p.is_regular_file();
  EXPECT_EQ(entries, 1);
}

TEST(FileIo, RenameNoReplaceRefusesExistingTarget) {
  std::string dir = test::MakeTempDir();
  ASSERT_TRUE(WriteFileAtomic(dir + "/a", "A"));
  ASSERT_TRUE(WriteFileAtomic(dir + "/b", "B"));
  int e = 0;
  // The refusal reports EEXIST and leaves b untouched; renaming to a free name then succeeds and
  // removes the source name.
  EXPECT_FALSE(RenameNoReplace(dir + "/a", dir + "/b", &e));
  EXPECT_EQ(e, EEXIST);
  std::string got;
  ASSERT_TRUE(ReadWholeFile(dir + "/b", got));
  EXPECT_EQ(got, "B");
  EXPECT_TRUE(RenameNoReplace(dir + "/a", dir + "/c"));
  EXPECT_FALSE(FileExists(dir + "/a"));
}

// Regular files in dir other than the ones named.
int OtherFiles(const std::string& dir, std::initializer_list<std::string> known) {
  // Compares each entry's file name, not its full path, against the known names; folders are not
  // counted.
  int n = 0;
  for (auto& p : std::filesystem::directory_iterator(dir)) {
    bool k = false;
    for (const std::string& name : known) k = k || p.path().filename() == name;
    n += p.is_regular_file() && !k;
  }
  return n;
}

TEST(FileIo, PreparedFromRangesHoldsExactlyThoseBytesByEitherCopy) {
  std::string dir = test::MakeTempDir();
  const std::string src = dir + "/src.dat", out = dir + "/out.dat";
  std::string content;
  // A little over 3 MB of varying bytes, so ranges cross the 1 MB marks and any misplaced byte
  // changes the result.
  for (size_t i = 0; content.size() < (3u << 20) + 12345; ++i)
    content += static_cast<char>((i * 131 + i / 977) & 0xff);
  ASSERT_TRUE(WriteFileAtomic(src, content));
  const int64_t size = static_cast<int64_t>(content.size());
  const int64_t mb = 1 << 20;
  // An empty list must give an empty file, a zero-length range adds nothing, and the ranges are
  // joined in list order, not offset order.
  const std::vector<std::vector<ByteRange>> cases = {
      {},
      {{0, size}},
      {{0, 1}, {size - 1, 1}},
      {{5, 0}, {10, 2 * mb + 17}},
      {{mb - 3, mb + 7}, {0, 10}, {size - mb, mb}},  // any order, pieces crossing 1 MB
  };
  for (bool kernel : {true, false}) {
    SetKernelCopyAllowed(kernel);
    for (size_t c = 0; c < cases.size(); ++c) {
      SCOPED_TRACE(testing::Message() << "kernel " << kernel << " case " << c);
      std::string want;
      // The expected bytes are the ranges joined in list order; in case 2, for example, they are
      // the source's first byte followed by its last.
      for (const ByteRange& r : cases[c])
        want += content.substr(static_cast<size_t>(r.offset), static_cast<size_t>(r.length));
      // Seeding out with "old" lets the check before Commit prove that PrepareFromRanges wrote
      // somewhere else.
      ASSERT_TRUE(WriteFileAtomic(out, "old"));
      // The stamp taken now matches the source, so no staleness is reported here.
      FileStamp stamp = StatFile(src);
      PendingFile f;
      ASSERT_TRUE(f.PrepareFromRanges(out, src, cases[c], &stamp));
      std::string got;
      ASSERT_TRUE(ReadWholeFile(out, got));
      EXPECT_EQ(got, "old");  // nothing in place before the commit
      ASSERT_TRUE(f.Commit());
      ASSERT_TRUE(ReadWholeFile(out, got));
      EXPECT_TRUE(got == want) << got.size() << " bytes, want " << want.size();
    }
  }
  // Restores the default for later tests.
  SetKernelCopyAllowed(true);
}

TEST(FileIo, PreparingFromRangesFailsWithoutATraceOnAFullDiskAStaleOrShortSource) {
  std::string dir = test::MakeTempDir();
  const std::string src = dir + "/src.dat", out = dir + "/out.dat";
  const std::string content(200000, 'k');
  ASSERT_TRUE(WriteFileAtomic(src, content));
  ASSERT_TRUE(WriteFileAtomic(out, "old"));
  const std::vector<ByteRange> all = {{0, 100000}, {100000, 100000}};
  const FileStamp stamp = StatFile(src);
  FileStamp stale = stamp;
  // One byte added to the size makes the stamp disagree with the source, which must give ESTALE.
  stale.size += 1;
  struct Case {
    const char* what;
    int64_t budget;
    std::vector<ByteRange> ranges;
    const FileStamp* expect;
    int error;
  } cases[] = {
      {"disk full at once", 0, all, &stamp, ENOSPC},
      {"disk full inside the second range", 150000, all, &stamp, ENOSPC},
      {"source changed", -1, all, &stale, ESTALE},
      {"range past the end", -1, {{199990, 20}}, nullptr, EIO},
  };
  for (bool kernel : {true, false}) {
    SetKernelCopyAllowed(kernel);
    for (const Case& c : cases) {
      SCOPED_TRACE(testing::Message() << c.what << ", kernel " << kernel);
      SetWriteFaultAfter(c.budget);
      PendingFile f;
      int e = 0;
      EXPECT_FALSE(f.PrepareFromRanges(out, src, c.ranges, c.expect, &e));
      // Turns the fault off before the checks, so reading out and listing the folder cannot fail.
      SetWriteFaultAfter(-1);
      EXPECT_EQ(e, c.error);
      // A failed prepare leaves nothing to commit, so Commit must fail too.
      EXPECT_FALSE(f.Commit());
      std::string got;
      ASSERT_TRUE(ReadWholeFile(out, got));
      EXPECT_EQ(got, "old");
      // No temporary file may remain beside the source and the target.
      EXPECT_EQ(OtherFiles(dir, {"src.dat", "out.dat"}), 0);
    }
  }
  SetKernelCopyAllowed(true);
}

TEST(FileIo, FolderTextsGetOneTrailingSlash) {
  struct Case { const char* in; const char* out; } cases[] = {
      {"/home/u/mail", "/home/u/mail/"}, {"/home/u/mail/", "/home/u/mail/"},
      {"/home/u/mail\\", "/home/u/mail/"}, {"/home/u/mail//", "/home/u/mail/"}, {"", "/"}};
  // A backslash counts as a separator, repeated slashes collapse to one, and empty text becomes
  // "/".
  for (auto& c : cases) EXPECT_EQ(WithTrailingSlash(c.in), c.out) << c.in;
}

}  // namespace
}  // namespace kesrow
