/*
 * Tests the attachment list, which turns files into base64 MIME parts separated by a boundary,
 * along with the helpers for the boundary, the part heads, leaf names and the text box. The
 * fixture writes files into a temporary folder and builds each expected text from AttachmentHead
 * and EncodeBase64, so the list's output is compared with the pieces it is made of. Each part is
 * "--" and the boundary, the head, an empty line, the base64 lines and a CRLF. The closing
 * delimiter follows the last part, and an empty list renders as that delimiter alone.
 */
#include "composer/attachments.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "mail/base64.h"
#include "mail/mime_parameters.h"
#include "platform/core/file_io.h"
#include "tests/support/test_env.h"

namespace kesrow {
namespace {

TEST(DrawBoundary, TwentyOneEqualsRandomDigitsAndTheTail) {
  std::string a = DrawBoundary(), b = DrawBoundary();
  for (const std::string& s : {a, b}) {
    // 45 = 21 '=' + 20 digits + the 4 characters of "==_0".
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
  // A fixed boundary of the shape DrawBoundary makes, so the expected texts can be written out.
  const std::string boundary_ = "=====================12345678901234567890==_0";
  AttachmentList list_{boundary_};

  std::string File(const std::string& name, const std::string& bytes) {
    std::string path = dir_ + "/" + name;
    // Names such as one/same.txt need their subfolder made first.
    MakeDirectories(DirName(path));
    EXPECT_TRUE(WriteFileAtomic(path, bytes));
    return path;
  }
  // The expected text of one part: a boundary line opens every part, and the closing line is added
  // only once, after the last.
  std::string Part(const std::string& name, const std::string& bytes) const {
    return "--" + boundary_ + "\r\n" + AttachmentHead(name) + "\r\n" + EncodeBase64(bytes, Base64Lines::Mail) +
           "\r\n";
  }
  std::string Closing() const { return "--" + boundary_ + "--"; }
  std::vector<std::string> Names() const {
    std::vector<std::string> names;
    for (const AttachmentPart& p : list_.Parts()) names.push_back(p.listedName);
    return names;
  }
};

TEST_F(AttachmentListTest, PartsGoInTheOrderTheListShows) {
  EXPECT_TRUE(list_.Empty());
  EXPECT_EQ(list_.AttachmentText(), Closing());
  AttachOutcome a = list_.Add(File("a.txt", "first file"));
  // The bytes NUL, 0xFF, CR and LF show that binary content goes through base64 unchanged.
  AttachOutcome b = list_.Add(File("b.bin", std::string("\0\xff\r\n", 4)));
  EXPECT_TRUE(a.attached);
  EXPECT_EQ(a.text, "a.txt");
  EXPECT_EQ(b.text, "b.bin");
  EXPECT_EQ(Names(), (std::vector<std::string>{"a.txt", "b.bin"}));
  EXPECT_EQ(list_.AttachmentText(),
            Part("a.txt", "first file") + Part("b.bin", std::string("\0\xff\r\n", 4)) + Closing());
  // RenderedLength gives the same count as the size of the built text.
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
  // Removal is by list position, not by name: both parts are listed as same.txt, and index 0 takes
  // the older one.
  ASSERT_TRUE(list_.RemoveAt(0));  // the older same.txt
  EXPECT_EQ(list_.AttachmentText(), Part("same.txt", "newer") + Part("c.txt", "third") + Closing());
  // After one removal only indexes 0 and 1 exist, so 2 is refused and the count stays 2.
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
  // An empty file gives empty base64, so the head's empty line is followed straight by the part's
  // CRLF.
  EXPECT_EQ(list_.AttachmentText(), "--" + boundary_ + "\r\n" + AttachmentHead("empty.dat") +
                                        "\r\n\r\n" + Closing());
}

TEST_F(AttachmentListTest, FolderOrUnreadablePathAttachesNothing) {
  for (const std::string& path : {dir_, dir_ + "/missing.txt"}) {
    AttachOutcome r = list_.Add(path);
    EXPECT_FALSE(r.attached);
    // The outcome text names the path that failed, and for a folder it also says "folder".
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
  // Quotes, a backslash, UTF-8 Ü and a single 8-bit byte each force the name*= and filename*=
  // form, and the head then has no quote character and only ASCII bytes.
  for (std::string name : {"say \"hi\".txt", "Übung.txt", "back\\slash", "caf\xe9.txt"}) {
    SCOPED_TRACE(name);
    std::string head = AttachmentHead(name);
    EXPECT_NE(head.find("; name*="), std::string::npos) << head;
    EXPECT_NE(head.find("; filename*="), std::string::npos) << head;
    EXPECT_EQ(head.find("name=\""), std::string::npos) << head;
    EXPECT_EQ(head.find('"'), std::string::npos) << head;
    for (unsigned char c : head) EXPECT_TRUE(c < 0x80) << head;
    // Reading the filename parameter back through the MIME reader must give the original name.
    std::optional<std::string> back = ReadMimeParameter(head, "filename");
    ASSERT_TRUE(back);
    // A windows-1252 name comes back as UTF-8.
    EXPECT_EQ(*back, name == "caf\xe9.txt" ? "caf\xc3\xa9.txt" : name);
  }
}

TEST_F(AttachmentListTest, BoxShowsAtMost64KbAndSaysSo) {
  list_.Add(File("small.txt", "abc"));
  // Under the limit, the box shows the attachment text unchanged.
  EXPECT_EQ(AttachmentBoxText(list_), list_.AttachmentText());
  list_.Add(File("big.bin", std::string(100000, 'z')));
  std::string text = list_.AttachmentText();
  std::string box = AttachmentBoxText(list_);
  // The box is longer than the limit because a note follows the cut text, and that note names 64
  // KB and the full length.
  ASSERT_GT(box.size(), kAttachmentBoxLimit);
  EXPECT_EQ(box.substr(0, kAttachmentBoxLimit), text.substr(0, kAttachmentBoxLimit));
  EXPECT_NE(box.find("64 KB", kAttachmentBoxLimit), std::string::npos);
  EXPECT_NE(box.find(std::to_string(text.size()), kAttachmentBoxLimit), std::string::npos);
}

}  // namespace
}  // namespace kesrow
