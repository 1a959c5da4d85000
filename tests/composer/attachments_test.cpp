#include "composer/attachments.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/core/file_io.h"
#include "platform/core/random.h"
#include "store/base64.h"
#include "store/mime_text.h"
#include "tests/support/test_base64.h"
#include "tests/support/test_env.h"

namespace kesrow {
namespace {

// The reference: OpenSSL's base64 cut into lines of 56, then 60.
std::string ReferenceLines(std::string_view data) {
  std::string flat = test::EncodeBase64ForTest(data, 0);
  std::string out;
  size_t at = 0, width = 56;
  while (at < flat.size()) {
    if (at > 0) out += "\r\n";
    out += flat.substr(at, width);
    at += width;
    width = 60;
  }
  return out;
}

std::vector<size_t> LineLengths(const std::string& text) {
  std::vector<size_t> lengths;
  size_t at = 0;
  for (;;) {
    size_t e = text.find("\r\n", at);
    lengths.push_back((e == std::string::npos ? text.size() : e) - at);
    if (e == std::string::npos) return lengths;
    at = e + 2;
  }
}

TEST(EncodeBase64Lines, LinesOf56Then60WithoutATrailingBreak) {
  struct Case {
    size_t bytes;
    std::vector<size_t> lines;
    std::string_view lastEnd;  // how the last line ends
  };
  const Case cases[] = {
      {1, {4}, "=="},       {42, {56}, ""},          {43, {56, 4}, "=="},
      {45, {56, 4}, ""},    {101, {56, 60, 20}, "="}, {47, {56, 8}, "="},
  };
  SequenceRandom rng(7);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.bytes);
    std::string data = rng.Bytes(c.bytes);
    std::string out = EncodeBase64Lines(data);
    EXPECT_EQ(out, ReferenceLines(data));
    EXPECT_EQ(LineLengths(out), c.lines);
    EXPECT_EQ(out.size(), Base64LinesLength(c.bytes));
    EXPECT_TRUE(out.ends_with(c.lastEnd));
    EXPECT_NE(out.substr(out.size() - 1), "\n");
  }
  EXPECT_EQ(EncodeBase64Lines(""), "");
}

TEST(EncodeBase64Lines, EveryByteValueReadsBack) {
  std::string all;
  for (int i = 0; i < 256; ++i) all += static_cast<char>(i);
  std::string out = EncodeBase64Lines(all);
  EXPECT_EQ(out, ReferenceLines(all));
  std::string back;
  ASSERT_TRUE(DecodeBase64Into(out, back));
  EXPECT_EQ(back, all);
}

TEST(EncodeBase64Lines, ProgressOnlyWhenThePercentageChanges) {
  std::vector<int> seen;
  EncodeBase64Lines(std::string(45 * 1000, 'a'), [&](int p) { seen.push_back(p); });
  ASSERT_FALSE(seen.empty());
  for (size_t i = 1; i < seen.size(); ++i) EXPECT_GT(seen[i], seen[i - 1]);
  EXPECT_EQ(seen.back(), 100);
  EXPECT_LE(seen.size(), 100u);

  seen.clear();
  EncodeBase64Lines("abc", [&](int p) { seen.push_back(p); });
  EXPECT_EQ(seen, std::vector<int>{100});
  seen.clear();
  EncodeBase64Lines("", [&](int p) { seen.push_back(p); });
  EXPECT_TRUE(seen.empty());
}

TEST(DrawBoundary, TwentyOneEqualsRandomDigitsAndTheTail) {
  std::string a = DrawBoundary(), b = DrawBoundary();
  for (const std::string& s : {a, b}) {
    ASSERT_EQ(s.size(), 45u);
    EXPECT_EQ(s.substr(0, 21), std::string(21, '='));
    EXPECT_EQ(s.substr(21, 20).find_first_not_of("0123456789"), std::string::npos);
    EXPECT_EQ(s.substr(41), "==_0");
  }
  EXPECT_NE(a, b);  // from the CSPRNG: 20 digits never repeat by chance
}

class AttachmentListTest : public ::testing::Test {
 protected:
  std::string dir_ = test::MakeTempDir("attach");
  const std::string boundary_ = "=====================12345678901234567890==_0";
  AttachmentList list_{boundary_};

  std::string File(const std::string& name, const std::string& bytes) {
    std::string path = dir_ + "/" + name;
    MakeDirectories(DirName(path));
    EXPECT_TRUE(WriteFileAtomic(path, bytes));
    return path;
  }
  std::string Part(const std::string& name, const std::string& bytes) const {
    return "--" + boundary_ + "\r\n" + AttachmentHead(name) + "\r\n" + EncodeBase64Lines(bytes) +
           "\r\n";
  }
  std::string Closing() const { return "--" + boundary_ + "--"; }
  std::vector<std::string> Names() const {
    std::vector<std::string> names;
    for (const AttachmentPart& p : list_.Parts()) names.push_back(p.listedName);
    return names;
  }
};

TEST_F(AttachmentListTest, NewestPartFirstListOldestFirst) {
  EXPECT_TRUE(list_.Empty());
  EXPECT_EQ(list_.AttachmentText(), Closing());
  AttachOutcome a = list_.Add(File("a.txt", "first file"));
  AttachOutcome b = list_.Add(File("b.bin", std::string("\0\xff\r\n", 4)));
  EXPECT_TRUE(a.attached);
  EXPECT_EQ(a.text, "a.txt");
  EXPECT_EQ(b.text, "b.bin");
  EXPECT_EQ(Names(), (std::vector<std::string>{"a.txt", "b.bin"}));
  EXPECT_EQ(list_.AttachmentText(),
            Part("b.bin", std::string("\0\xff\r\n", 4)) + Part("a.txt", "first file") + Closing());
  EXPECT_EQ(list_.RenderedLength(boundary_), list_.AttachmentText().size());
  EXPECT_EQ(AttachmentHead("a.txt"),
            "Content-Type: application/octet-stream; name=\"a.txt\"\r\n"
            "Content-Transfer-Encoding: base64\r\n"
            "Content-Disposition: attachment; filename=\"a.txt\"\r\n");
}

TEST_F(AttachmentListTest, RemoveByIndexTakesTheSelectedOfTwoSameNames) {
  list_.Add(File("one/same.txt", "older"));
  list_.Add(File("two/same.txt", "newer"));
  list_.Add(File("c.txt", "third"));
  ASSERT_TRUE(list_.RemoveAt(0));  // the older same.txt, though the newer one comes first in the text
  EXPECT_EQ(list_.AttachmentText(), Part("c.txt", "third") + Part("same.txt", "newer") + Closing());
  EXPECT_FALSE(list_.RemoveAt(2));
  EXPECT_EQ(list_.Count(), 2u);
  ASSERT_TRUE(list_.RemoveAt(1));
  ASSERT_TRUE(list_.RemoveAt(0));
  EXPECT_EQ(list_.AttachmentText(), Closing());
  list_.Add(File("d.txt", "x"));
  list_.Clear();
  EXPECT_TRUE(list_.Empty());
}

TEST_F(AttachmentListTest, EmptyFileIsAttachedWithAnEmptyText) {
  AttachOutcome r = list_.Add(File("empty.dat", ""));
  EXPECT_TRUE(r.attached);
  EXPECT_EQ(list_.AttachmentText(), "--" + boundary_ + "\r\n" + AttachmentHead("empty.dat") +
                                        "\r\n\r\n" + Closing());
}

TEST_F(AttachmentListTest, FolderOrUnreadablePathAttachesNothing) {
  for (const std::string& path : {dir_, dir_ + "/missing.txt"}) {
    AttachOutcome r = list_.Add(path);
    EXPECT_FALSE(r.attached);
    EXPECT_NE(r.text.find(path), std::string::npos) << r.text;
  }
  EXPECT_NE(list_.Add(dir_).text.find("folder"), std::string::npos);
  EXPECT_TRUE(list_.Empty());
}

TEST(AttachmentNames, LeafAfterEitherSlashWithControlsAsUnderscore) {
  struct Case {
    std::string path, leaf;
  };
  const Case cases[] = {
      {"/home/ann/report.pdf", "report.pdf"},
      {"C:\\Docs\\report.pdf", "report.pdf"},
      {"/home/ann/a\\b.txt", "b.txt"},
      {"plain.txt", "plain.txt"},
      {"/tmp/line\r\nbreak\t.txt", "line__break_.txt"},
  };
  for (const Case& c : cases) EXPECT_EQ(AttachmentLeafName(c.path), c.leaf) << c.path;
}

TEST(AttachmentNames, OtherThanPlainAsciiOnlyInRfc2231Form) {
  for (std::string name : {"say \"hi\".txt", "Übung.txt", "back\\slash", "caf\xe9.txt"}) {
    SCOPED_TRACE(name);
    std::string head = AttachmentHead(name);
    EXPECT_NE(head.find("; name*="), std::string::npos) << head;
    EXPECT_NE(head.find("; filename*="), std::string::npos) << head;
    EXPECT_EQ(head.find("name=\""), std::string::npos) << head;
    EXPECT_EQ(head.find('"'), std::string::npos) << head;
    for (unsigned char c : head) EXPECT_TRUE(c < 0x80) << head;
    std::optional<std::string> back = ReadMimeParameter(head, "filename");
    ASSERT_TRUE(back);
    // A windows-1252 name comes back as UTF-8.
    EXPECT_EQ(*back, name == "caf\xe9.txt" ? "caf\xc3\xa9.txt" : name);
  }
}

TEST_F(AttachmentListTest, BoxShowsAtMost64KbAndSaysSo) {
  list_.Add(File("small.txt", "abc"));
  EXPECT_EQ(AttachmentBoxText(list_), list_.AttachmentText());
  list_.Add(File("big.bin", std::string(100000, 'z')));
  std::string text = list_.AttachmentText();
  std::string box = AttachmentBoxText(list_);
  ASSERT_GT(box.size(), kAttachmentBoxLimit);
  EXPECT_EQ(box.substr(0, kAttachmentBoxLimit), text.substr(0, kAttachmentBoxLimit));
  EXPECT_NE(box.find("64 KB", kAttachmentBoxLimit), std::string::npos);
  EXPECT_NE(box.find(std::to_string(text.size()), kAttachmentBoxLimit), std::string::npos);
}

}  // namespace
}  // namespace kesrow
