/*
 * Tests the viewer's command helpers one at a time: the banners placed at the head of saved and
 * printed messages, rich-text choice by file name, plain saves wrapped at 80 columns, the save
 * dialog setup, keeping the old file when a write fails, previous and next message numbers, and an
 * address book entry built from the sender. A second fixture sets DataFolder to a temporary folder
 * and opens single-part base64 messages in a MessageView. It checks that text types are shown
 * decoded, and that any other type becomes one extractable part whose file Close removes.
 */
#include "viewer/viewer_commands.h"

#include <gtest/gtest.h>

#include <functional>

#include "platform/core/file_io.h"
#include "platform/core/app_error.h"
#include "platform/core/text_helpers.h"
#include "store/globals.h"
#include "tests/support/test_env.h"
#include "viewer/message_display.h"

namespace kesrow {
namespace {

// A fixed local time keeps the banners deterministic; the weekday set here does not appear in the
// expected text.
LocalTime Noon() {
  LocalTime t;
  t.year = 2026, t.month = 12, t.day = 16, t.hour = 12, t.minute = 5, t.second = 9;
  t.weekday = 3;
  return t;
}

TEST(ViewerCommandsTest, BannersCarryTheLocaleDateSubjectAndSender) {
  // The tests run in the C locale: its short date and 24-hour time.
  EXPECT_EQ(LocaleDateTimeText(Noon()), "12/16/26 12:05:09");
  EXPECT_EQ(SaveBanner("Lunch", "Ann <a@x.test>", Noon()),
            "Saved from Kesrow Mail at 12/16/26 12:05:09\r\nSubject: Lunch\r\n"
            "From: Ann <a@x.test>\r\n\r\n");
  // The print banner has two spaces before "at", and an empty subject still gives its own
  // "Subject: " line.
  EXPECT_EQ(PrintBanner("", "a@x.test", Noon()),
            "Printed from Kesrow Mail  at 12/16/26 12:05:09\r\nSubject: \r\n"
            "From: a@x.test\r\n\r\n");
}

// The expected values show a lower-case "rtf" ending is enough with no dot ("/t/nortf" is rich),
// and a two-character name is not.
TEST(ViewerCommandsTest, OnlyALowerCaseRtfEndingTakesRichText) {
  for (auto [name, rich] : {std::pair{"/t/a.rtf", true}, {"/t/a.RTF", false}, {"/t/a.Rtf", false},
                            {"/t/a.txt", false}, {"/t/nortf", true}, {"rt", false}})
    EXPECT_EQ(IsRtfFileName(name), rich) << name;
}

// Written as it is wrapped, a megabyte at a time: the file is the banner, the text wrapped
// at 80 and CR LF, whatever falls on the edge of a megabyte.
TEST(ViewerCommandsTest, APlainSaveIsTheBannerAndTheTextWrappedAt80) {
  // 70 a's, a space and 20 b's make 91 characters, over 80, so the wrap breaks at the space.
  std::string line(70, 'a');
  line += ' ';
  line += std::string(20, 'b');
  std::string big;
  // Grows to at least 5 << 19 = 2,621,440 bytes, several megabyte chunks. Varying run lengths and
  // mixed spaces and CR LF put breaks at different offsets around each chunk edge. The result must
  // equal WordWrap of the whole text.
  for (int i = 0; big.size() < (size_t{5} << 19); ++i)
    big += std::string(i % 97, 'x') + (i % 3 ? " " : "\r\n") + std::string(i % 131, 'y');
  const std::string path = test::MakeTempDir() + "/m.txt";
  struct Case {
    std::string text, wrapped;
  } cases[] = {
      {line + "\r\nshort", std::string(70, 'a') + "\r\n" + std::string(20, 'b') + "\r\nshort"},
      {"", ""},
      {big, WordWrap(big)},
  };
  for (const Case& c : cases) {
    WritePlainSavedMessage(path, "B\r\n\r\n", c.text);
    std::string got;
    ASSERT_TRUE(ReadWholeFile(path, got));
    // Compared inside EXPECT_TRUE so a failure prints the byte count and not megabytes of text.
    EXPECT_TRUE(got == "B\r\n\r\n" + c.wrapped + "\r\n") << c.text.size() << " bytes";
  }
}

TEST(ViewerCommandsTest, TheSaveDialogProposesNoNameAndAsksBeforeReplacing) {
  FileDialogRequest d;
  // A name left in the request must be cleared, and a false confirmOverwrite turned back on.
  d.fileName = "invoice.pdf";  // left by Extract
  d.confirmOverwrite = false;
  SetUpSaveDialog(d);
  EXPECT_TRUE(d.save);
  EXPECT_EQ(d.title, "Save Message As");
  EXPECT_EQ(d.filter, "All Files (*.*)|*.*|Text Files (*.txt)|*.txt|Rich Text Files (*.rtf)|*.rtf");
  EXPECT_EQ(d.filterIndex, 3);
  EXPECT_EQ(d.fileName, "");
  EXPECT_TRUE(d.confirmOverwrite);
}

TEST(ViewerCommandsTest, AFailedWriteKeepsTheOldFileAndReportsTheError) {
  std::string path = test::MakeTempDir() + "/m.txt";
  WriteSavedMessage(path, "old");
  std::string got;
  ASSERT_TRUE(ReadWholeFile(path, got));
  // WriteSavedMessage ends the text with CR LF, so "old" reads back as "old\r\n".
  EXPECT_EQ(got, "old\r\n");
  // 3 << 20 bytes is 3 MiB.
  const std::string big(size_t{3} << 20, 'w');  // past the write buffer
  const std::function<void(const std::string&)> saves[] = {
      [&](const std::string& text) { WriteSavedMessage(path, text); },
      [&](const std::string& text) { WritePlainSavedMessage(path, "B\r\n", text); }};
  for (const auto& save : saves) {
    // A budget of 2 bytes fails the first write and 2 << 20 fails a later one. Either way the
    // error is disk full and the file still reads "old\r\n".
    for (int64_t budget : {int64_t{2}, int64_t{2} << 20}) {  // in the first write, or a later one
      SetWriteFaultAfter(budget);
      try {
        save(big);
        ADD_FAILURE() << "no error";
      } catch (const AppError& e) {
        EXPECT_EQ(e.number, err::kDiskFull);
      }
      SetWriteFaultAfter(-1);
      ASSERT_TRUE(ReadWholeFile(path, got));
      EXPECT_EQ(got, "old\r\n");
    }
  }
}

// Previous is number minus 1 only above 0, even past the end (5 of 3 gives 4). Next is number plus
// 1 only below length minus 1. An empty mailbox or a negative number gives neither.
TEST(ViewerCommandsTest, PrevAndNextNeverLeaveTheMailbox) {
  struct Case {
    int64_t number;
    int64_t length;
    std::optional<int64_t> prev, next;
  } cases[] = {
      {0, 3, std::nullopt, 1},
      {1, 3, 0, 2},
      {2, 3, 1, std::nullopt},          // the last
      {5, 3, 4, std::nullopt},          // beyond the end after a delete
      {0, 0, std::nullopt, std::nullopt},
      {-1, 3, std::nullopt, std::nullopt},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(PrevMessageNumber(c.number), c.prev) << c.number;
    EXPECT_EQ(NextMessageNumber(c.number, c.length), c.next) << c.number << " of " << c.length;
  }
}

// Reply-To wins over From, and a bare address gives an empty name. A name with a comma stays
// whole, and a list keeps every address joined by ", " with the name of the one that has one.
TEST(ViewerCommandsTest, AddStoresTheSendersAddressAndName) {
  struct Case {
    const char *replyTo, *from, *address, *name;
  } cases[] = {
      {"", "Ann <ann@x.test>", "ann@x.test", "Ann"},
      {"<r@x.test>", "Ann <ann@x.test>", "r@x.test", ""},
      {"Doe, John <jdoe@corp.example>", "", "jdoe@corp.example", "Doe, John"},
      {"a@x.test, Bee <b@y.test>", "", "a@x.test, b@y.test", "Bee"},
  };
  for (const Case& c : cases) {
    MailAddress e = AddSenderEntry(c.replyTo, c.from);
    EXPECT_EQ(e.address, c.address) << c.replyTo << c.from;
    EXPECT_EQ(e.name, c.name) << c.replyTo << c.from;
  }
  EXPECT_EQ(AddSenderPrompt("a@x.test"),
            "Nickname for address book entry with the email address a@x.test?");
}

// A single-part base64 body: text is shown decoded, anything else is one listed part.
class SingleBase64Test : public ::testing::Test {
 protected:
  void SetUp() override {
    saved = DataFolder;
    // Part files of the opened messages go into this temporary folder.
    DataFolder = test::MakeTempDir() + "/";
  }
  void TearDown() override { DataFolder = saved; }
  // The header declares the given type with base64 transfer encoding.
  static MsgRecord Message(std::string type, std::string body) {
    MsgRecord m;
    m.Header = "Content-Type: " + type + "\r\nContent-Transfer-Encoding: base64";
    m.Body = std::move(body);
    return m;
  }
  std::string saved;
};

TEST_F(SingleBase64Test, TextIsDecodedAndHtmlReduced) {
  struct Case {
    const char* type;
    const char* body;
    const char* shown;
    bool rtf;
  } cases[] = {
      {"text/plain; charset=utf-8", "SGVsbG8s\r\nIHdvcmxk", "Hello, world", false},
      {"text/html", "PGI+SGk8L2I+ICZhbXA7IHlvdQ==", "Hi & you", false},
      {"text/rtf", "e1xydGYxIEhpfQ==", "{\\rtf1 Hi}", true},
  };
  for (const Case& c : cases) {
    MessageView v;
    v.Open(Message(c.type, c.body), 0, 1, std::nullopt);
    const MessageDisplay& d = v.display();
    EXPECT_EQ(d.body.text, c.shown) << c.type;
    EXPECT_EQ(d.body.rtf, c.rtf) << c.type;
    EXPECT_FALSE(d.showPartList) << c.type;
    // A text body leaves no part file behind.
    EXPECT_EQ(v.partFiles().count(), 0u);
  }
}

TEST_F(SingleBase64Test, AnyOtherTypeIsOnePartThatExtracts) {
  MsgRecord m = Message("application/pdf; name=\"r.pdf\"", "JVBERi0x\r\nLjQK");
  MessageView v;
  v.Open(m, 0, 1, std::nullopt);
  const MessageDisplay& d = v.display();
  EXPECT_TRUE(d.showPartList);
  // The single part is listed by its whole Content-Type value.
  EXPECT_EQ(d.partEntries, std::vector<std::string>{"application/pdf; name=\"r.pdf\""});
  EXPECT_EQ(d.selectedPart, 0);
  EXPECT_TRUE(d.body.showExtract);
  EXPECT_EQ(d.body.text, kBase64BodyText);
  // The filename comes from the name parameter with its quotes, and the MIME type is the whole
  // Content-Type value.
  EXPECT_EQ(v.ShowPart(0).text,
            "Base64 File Attachment\r\n\r\nFilename: \"r.pdf\"\r\n"
            "MIME Type: \"application/pdf; name=\"r.pdf\"\"");
  // The proposed name is the name parameter without its quotes.
  EXPECT_EQ(v.ProposedFileName(0), "r.pdf");
  std::string out = DataFolder + "out.pdf", got;
  v.ExtractPart(0, out);
  ASSERT_TRUE(ReadWholeFile(out, got));
  EXPECT_EQ(got, "%PDF-1.4\n");
  // The part file is looked up as number 1 in partFiles, while ShowPart numbers the same part 0.
  std::string partFile = v.partFiles().PathOf(1);
  // Close deletes the part file.
  v.Close();
  EXPECT_FALSE(FileExists(partFile));

  // Without a data folder for the part file it is no less a file: nothing to extract.
  DataFolder.clear();
  MessageView raw;
  raw.Open(m, 0, 1, std::nullopt);
  EXPECT_FALSE(raw.display().showPartList);
  EXPECT_EQ(raw.display().body.text, kBase64BodyText);
}

}  // namespace
}  // namespace kesrow
