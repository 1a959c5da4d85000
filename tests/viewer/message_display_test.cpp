/*
 * Checks MessageView from opening a message to closing it. Open reads a MsgRecord's header and
 * body and fills a MessageDisplay with header labels, a part list, the part chosen for display and
 * the body text with its status line. For a multipart body it also writes one part file per listed
 * part into DataFolder. ShowPart, ChoosePart, ExtractPart, ExtractToFile and ProposedFileName read
 * those files back, and Close deletes them. Search hits, progress bars and prompts are checked
 * through globals and test doubles.
 */
#include "viewer/message_display.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>

#include "platform/core/file_io.h"
#include "mail/flowed_text.h"
#include "store/globals.h"
#include "mail/quoted_printable.h"
#include "platform/core/text_helpers.h"
#include "tests/support/fake_prompter.h"
#include "tests/support/test_env.h"
#include "tests/viewer/fixture_message.h"
#include "mail/html_text.h"
#include "platform/core/rich_doc.h"
#include "platform/core/rtf_reader.h"

namespace kesrow {
namespace {

// Each test gets a fresh temporary DataFolder, so FilesInDataFolder counts only the part files
// this view writes. The global is restored in TearDown so later suites see their own value.
class MessageDisplayTest : public ::testing::Test {
 protected:
  void SetUp() override {
    savedFolder = DataFolder;
    DataFolder = test::MakeTempDir() + "/";
  }
  void TearDown() override { DataFolder = savedFolder; }

  size_t FilesInDataFolder() const { return test::FilesIn(DataFolder); }
  // Passes message number 7 and tag 3, which the first test reads back as msgNumber 7 and tag "3",
  // and no search hit.
  const MessageDisplay& Open(const MsgRecord& msg) {
    view.Open(msg, 7, 3, std::nullopt);
    return view.display();
  }
  // Each extraction goes to a new temporary folder, so no file from an earlier call is read back.
  // If the file cannot be read, the string stays empty and the caller's comparison fails.
  std::string ExtractToString(int index) {
    std::string path = test::MakeTempDir() + "/out.bin";
    view.ExtractPart(index, path);
    std::string bytes;
    EXPECT_TRUE(ReadWholeFile(path, bytes));
    return bytes;
  }

  std::string savedFolder;
  MessageView view;
};

// The HTML part is chosen over the plain one because it is the richer part of the alternative. The
// caption is the bare subject, while the labels carry their field names.
TEST_F(MessageDisplayTest, AlternativeWithQuotedFoldedBoundaryShowsTheHtmlPart) {
  const MessageDisplay& d = Open(test::LoadFixture("alternative_folded.eml"));
  EXPECT_EQ(d.toLabel, "To: bob@example.net");
  EXPECT_EQ(d.fromLabel, "From: Ann Example <ann@example.org>");
  EXPECT_EQ(d.subjectLabel, "Subject: Folded boundary");
  EXPECT_EQ(d.timeLabel, "Time: Mon, 05 Mar 2001 10:00:00 +0000");
  EXPECT_EQ(d.caption, "Folded boundary");
  EXPECT_EQ(d.tag, "3");
  EXPECT_EQ(d.msgNumber, 7);
  EXPECT_FALSE(d.outbox);
  EXPECT_EQ(d.forwardToolTip, "&Forward");
  EXPECT_TRUE(d.showPartList);
  EXPECT_EQ(d.partEntries, (std::vector<std::string>{"text/plain; charset=\"iso-8859-1\"",
                                                     "text/html; charset=\"iso-8859-1\""}));
  EXPECT_EQ(d.selectedPart, 1);
  // Paragraphs stand apart; the part's iso-8859-1 shows as UTF-8.
  EXPECT_EQ(d.body.text, "Hello Bob,\r\n\r\nCaf\xC3\xA9 & more <b> &nbsp;");
  EXPECT_FALSE(d.body.rtf);
  EXPECT_FALSE(d.body.showExtract);
  // The status counts bytes of the shown, converted text, not of the raw part.
  EXPECT_EQ(d.body.status, "Message Length: " + std::to_string(d.body.text.size()) + " bytes");

  // The part file named stem + "1.tmp" holds the first listed part, so part files are numbered
  // from 1. Each file keeps the part's header, a blank line and the still-encoded body.
  ASSERT_EQ(view.partFiles().count(), 2u);
  EXPECT_EQ(d.partStem, view.partFiles().stem());
  std::string file;
  ASSERT_TRUE(ReadWholeFile(d.partStem + "1.tmp", file));
  EXPECT_EQ(file,
            "Content-Type: text/plain; charset=\"iso-8859-1\"\r\n"
            "Content-Transfer-Encoding: quoted-printable\r\n\r\n"
            "Hello Bob,=20\r\nthis line is soft=\r\n broken. Caf=E9 =3D fine.\r\n\r\n");
  // Decoding the file: "=20" keeps the blank before the line end, "=\r\n" joins the lines and
  // "=3D" gives "=". Where the file ends in two CR LF, the shown text ends in one.
  BodyDisplay plain = view.ShowPart(0);
  EXPECT_EQ(plain.text, "Hello Bob, \r\nthis line is soft broken. Caf\xC3\xA9 = fine.\r\n");
  EXPECT_FALSE(plain.rtf);  // only RTF-typed parts are read as RTF

  // Close removes every part file it wrote.
  view.Close();
  EXPECT_EQ(FilesInDataFolder(), 0u);
}

TEST_F(MessageDisplayTest, MixedWithNestedAlternativeAndAttachments) {
  // Four listed parts give four part files in the data folder.
  const MessageDisplay& d = Open(test::LoadFixture("mixed_attachment.eml"));
  ASSERT_EQ(d.partEntries.size(), 4u);
  EXPECT_EQ(d.partEntries[0], "text/plain; charset=us-ascii");
  EXPECT_EQ(d.partEntries[2], "application/octet-stream; name=\"report.bin\"");
  EXPECT_EQ(d.selectedPart, 1);
  EXPECT_EQ(d.body.text, "See the report.");
  EXPECT_EQ(FilesInDataFolder(), 4u);

  // An attachment shows a summary instead of its bytes, and offers Extract.
  BodyDisplay att = view.ShowPart(2);
  EXPECT_TRUE(att.showExtract);
  EXPECT_FALSE(att.rtf);
  EXPECT_EQ(att.text,
            "Base64 File Attachment\r\n\r\nFilename: \"report.bin\"\r\n"
            "MIME Type: \"application/octet-stream; name=\"report.bin\"\"");
  // 300 decoded bytes need 400 base64 characters. The encoded length of 412 also counts the part's
  // other bytes, such as line breaks.
  EXPECT_EQ(att.status, "Encoded length: 412 bytes, decoded length: 300 bytes.");
  EXPECT_EQ(ExtractToString(2).size(), 300u);

  // Only the last path segment of a name is proposed. A part that names no file proposes an empty
  // name.
  EXPECT_EQ(view.ProposedFileName(2), "report.bin");
  EXPECT_EQ(view.ProposedFileName(3), "evil.bat");  // never a path
  EXPECT_EQ(view.ProposedFileName(0), "");
  EXPECT_EQ(view.ShowPart(0).showExtract, false);
}

TEST_F(MessageDisplayTest, RelatedHtmlWithInlineImagesIsListed) {
  const MessageDisplay& d = Open(test::LoadFixture("related_inline.eml"));
  EXPECT_EQ(d.partEntries,
            (std::vector<std::string>{"text/html; charset=us-ascii", "image/png; name=\"logo.png\"",
                                      "image/gif; name=\"dot.gif\"",
                                      "application/zip; name=\"archive.zip\""}));
  EXPECT_EQ(d.selectedPart, 0);
  EXPECT_EQ(d.body.text, "News \"today\"");
  BodyDisplay gif = view.ShowPart(2);
  // 47 bytes cover exactly "Base64 File Attachment" (22), two CR LF (4), "Filename: " (10), the
  // quoted name (9) and one CR LF (2).
  EXPECT_EQ(gif.text.substr(0, 47), "Base64 File Attachment\r\n\r\nFilename: \"dot.gif\"\r\n");
  // The extract starts with the GIF signature, so the base64 was decoded into the real file bytes.
  EXPECT_EQ(ExtractToString(2).substr(0, 6), "GIF89a");
}

TEST_F(MessageDisplayTest, OutboxCopyShowsItsRichTextPartInResendMode) {
  // The ReplyTo value marks the copy as an outbox message, which switches the forward button to
  // resend.
  const MessageDisplay& d = Open(test::LoadFixture("outbox_copy.eml"));
  EXPECT_TRUE(d.outbox);
  EXPECT_EQ(d.forwardToolTip, "Resend Message");
  EXPECT_EQ(d.replyTo, "OUTBOX1991");
  EXPECT_EQ(d.partEntries,
            (std::vector<std::string>{"text/plain;charset=us-ascii",
                                      "application/rtf; name=\"EMail.rtf\"",
                                      "application/octet-stream; name=\"data.bin\""}));
  // The RTF part is shown even though it carries a file name.
  EXPECT_EQ(d.selectedPart, 1);  // the alternative's RTF, though named as a file
  EXPECT_TRUE(d.body.rtf);
  EXPECT_EQ(d.body.text.substr(0, 6), "{\\rtf1");
  EXPECT_EQ(d.body.text.substr(d.body.text.size() - 7), "\\par\r\n}");
  std::string expected;
  // Bytes 0, 3, …, 255 make 86 values per round, so 172 bytes in all.
  for (int round = 0; round < 2; ++round)
    for (int b = 0; b < 256; b += 3) expected.push_back(static_cast<char>(b));
  EXPECT_EQ(ExtractToString(2), expected);
  EXPECT_EQ(view.ProposedFileName(2), "data.bin");
}

// Flowed text (as the composer sends it and stores it in the Outbox) shows as typed, so
// Resend and Reply take it back whole; plain text without the parameter stays as it is.
TEST_F(MessageDisplayTest, FlowedTextShowsItsParagraphsAsTyped) {
  // The long address and the long line make FlowText wrap, so the flowed form differs from what
  // was typed.
  const std::string typed = "See https://example.org/" + std::string(120, 'l') +
                            " and the rest of a long line that goes on past the width\r\n"
                            "> a quote typed in a new message\r\nFrom here";
  const std::string flowed = FlowText(typed);
  ASSERT_NE(flowed, typed);
  MsgRecord copy;
  copy.ReplyTo = "OUTBOX1990";
  copy.Header = "Content-Type: text/plain;charset=us-ascii; format=flowed; delsp=no\r\n"
                "Reply-To: OUTBOX1990";
  copy.Body = flowed;
  // With format=flowed the display joins the flowed lines back into the typed text. Without the
  // parameter it shows the lines exactly as they were sent.
  EXPECT_EQ(Open(copy).body.text, typed);
  copy.Header = "Content-Type: text/plain;charset=us-ascii\r\nReply-To: OUTBOX1990";
  EXPECT_EQ(Open(copy).body.text, flowed);

  // A part of a multipart copy, quoted-printable for a line past 998 bytes.
  const std::string b = "=====================12345678901234567890==_0";
  // A single line of over 1500 bytes cannot be sent as it is, so the part is quoted-printable and
  // then flowed.
  const std::string longTyped = "Link: https://example.org/" + std::string(1500, 'x') + " end";
  MsgRecord mixed;
  mixed.Header = "Content-Type: multipart/mixed;boundary=\"" + b + "\"";
  mixed.Body = "--" + b + "\r\nContent-Type: text/plain;charset=utf-8; format=flowed; delsp=no\r\n"
               "Content-Transfer-Encoding: quoted-printable\r\n\r\n" +
               EncodeQuotedPrintable(FlowText(longTyped)) + "\r\n\r\n--" + b +
               "\r\nContent-Type: application/octet-stream; name=\"a.bin\"\r\n"
               "Content-Transfer-Encoding: base64\r\n\r\nYQ==\r\n--" + b + "--";
  const MessageDisplay& d = Open(mixed);
  ASSERT_TRUE(d.showPartList);
  // The part's content is followed by two CR LF: one belongs to the next delimiter and the other
  // stays as the text's last line end.
  EXPECT_EQ(d.body.text, longTyped + "\r\n");
  EXPECT_EQ(view.ShowPart(0).text, longTyped + "\r\n");
}

TEST_F(MessageDisplayTest, PreferredBase64PartShowsTheShortTextAndRealSizes) {
  MsgRecord m;
  // One unnamed octet-stream part: no text part to prefer, so part 0 is shown.
  m.Header = "Content-Type: multipart/mixed; boundary=zz";
  m.Body = "--zz\r\nContent-Type: application/octet-stream\r\nContent-Transfer-Encoding: base64\r\n\r\n" +
           std::string(76, 'A') + "\r\n" + std::string(24, 'B') + "\r\n--zz--\r\n";
  const MessageDisplay& d = Open(m);
  EXPECT_EQ(d.selectedPart, 0);  // nothing preferred: the first part
  EXPECT_EQ(d.body.text, "Base64 MIME File Attachment");
  EXPECT_TRUE(d.body.showExtract);
  // The encoded length runs up to the CR LF before the delimiter: 76 + 2 + 24 = 102. The 100
  // base64 characters decode to 75 bytes.
  EXPECT_EQ(d.body.status, "Encoded length: 102 bytes, decoded length: 75 bytes.");
  BodyDisplay again = view.ShowPart(0);
  // ShowPart gives the long summary, with "None" where no file is named.
  EXPECT_EQ(again.text, "Base64 File Attachment\r\n\r\nFilename: None\r\n"
                        "MIME Type: \"application/octet-stream\"");
  EXPECT_EQ(view.ProposedFileName(0), "");
}

// The shown part is chosen in the structure: an alternative's richest part among its own,
// a mixed level's first text; a file the message carries is never its text.
TEST_F(MessageDisplayTest, ShownPartIsChosenInTheStructure) {
  // Builds one part: the "--p" delimiter, its type, a blank line, the text and a CR LF.
  auto part = [](const std::string& type, const std::string& text) {
    return "--p\r\nContent-Type: " + type + "\r\n\r\n" + text + "\r\n";
  };
  // Inside an alternative, RTF wins over HTML and HTML wins over plain text. Inside a mixed level
  // the first plain text part is shown. A text part carrying a name counts as a file. If there is
  // no text at all, the first part shows.
  struct Case { std::string type, body; int selected; std::string text; bool rtf; } cases[] = {
      {"alternative", part("text/plain", "plain") + part("text/html", "<b>html</b>") + "--p--", 1,
       "html", false},
      {"alternative", part("text/plain", "plain") + part("text/html", "h") +
           part("application/rtf", "{\\rtf1 r}") + "--p--", 2, "{\\rtf1 r}", true},
      {"mixed", part("text/plain", "plain") + part("text/html", "<b>html</b>") + "--p--", 0,
       "plain", false},
      {"mixed", part("text/plain; name=a.txt", "file") + part("text/plain", "the text") + "--p--",
       1, "the text", false},
      {"mixed", part("application/octet-stream", "bin") + part("text/plain", "the text") + "--p--",
       1, "the text", false},
      {"mixed", part("text/plain", "plain") + part("application/rtf; name=x.rtf", "{\\rtf1 r}") +
           "--p--", 0, "plain", false},
      {"mixed", part("image/png", "img") + part("audio/basic", "snd") + "--p--", 0, "img", false},
  };
  for (auto& c : cases) {
    MsgRecord m;
    m.Header = "Content-Type: multipart/" + c.type + "; boundary=p";
    m.Body = c.body;
    const MessageDisplay& d = Open(m);
    EXPECT_EQ(d.selectedPart, c.selected) << c.body;
    EXPECT_EQ(d.body.text, c.text) << c.body;
    EXPECT_EQ(d.body.rtf, c.rtf) << c.body;
  }
}

// A cut-off message lists the part after its last delimiter; a part without a blank line
// is all text.
TEST_F(MessageDisplayTest, TruncatedAndMalformedMultipartAreReadAsText) {
  // A part cut off before its next delimiter is still listed and shown up to the cut. Parts with
  // no blank line are listed by number, and all their lines are text.
  struct Case { std::string name; std::vector<std::string> entries; std::string text; } cases[] = {
      {"truncated.eml", {"text/plain"}, "The message was cut before its next delimit"},
      {"no_blank_part.eml", {"MIME Part 1", "MIME Part 2"}, "X-Note: a part that is all header"},
  };
  for (const Case& c : cases) {
    const MessageDisplay& d = Open(test::LoadFixture(c.name));
    EXPECT_TRUE(d.showPartList) << c.name;
    EXPECT_EQ(d.partEntries, c.entries) << c.name;
    EXPECT_EQ(d.body.text, c.text) << c.name;
    EXPECT_EQ(d.body.status, "Message Length: " + std::to_string(c.text.size()) + " bytes");
  }
  // A nested part whose boundary never comes is one text part; the rest stays listed and
  // the message's next text shows.
  MsgRecord m = test::LoadFixture("malformed_inner.eml");
  const MessageDisplay& d = Open(m);
  EXPECT_TRUE(d.showPartList);
  EXPECT_EQ(d.partEntries, (std::vector<std::string>{"multipart/alternative; boundary=\"never-here\"",
                                                     "text/plain"}));
  EXPECT_EQ(d.body.text, "second");
  view.Close();
  EXPECT_EQ(FilesInDataFolder(), 0u);
}

// In this own rich mail with an attached file, the RTF at index 1 is shown as RTF, keeping its
// bold and colour table codes.
TEST_F(MessageDisplayTest, OwnRichMailWithAFileOpensOnItsRtf) {
  const MessageDisplay& d = Open(test::LoadFixture("outbox_rich_mixed.eml"));
  ASSERT_EQ(d.partEntries.size(), 3u);
  EXPECT_EQ(d.selectedPart, 1);
  EXPECT_TRUE(d.body.rtf);
  EXPECT_NE(d.body.text.find("\\b bold\\b0"), std::string::npos);
  EXPECT_NE(d.body.text.find("\\red255"), std::string::npos);
}

TEST_F(MessageDisplayTest, TheListStopsAtItsBoundAndSaysHowManyItLeavesOut) {
  // 1003 image parts plus one text part make 1004 parts. With 4 left out, kMaxListedParts is 1000.
  std::string body;
  for (int i = 0; i < 1003; ++i)
    body += "--m\r\nContent-Type: image/gif; name=\"i" + std::to_string(i) +
            ".gif\"\r\nContent-Transfer-Encoding: base64\r\n\r\nR0lG\r\n";
  body += "--m\r\nContent-Type: text/plain\r\n\r\nlast words\r\n--m--\r\n";
  MsgRecord m;
  m.Header = "Content-Type: multipart/mixed; boundary=m";
  m.Body = body;
  const MessageDisplay& d = Open(m);
  ASSERT_EQ(d.partEntries.size(), kMaxListedParts + 1);
  EXPECT_EQ(d.partEntries.back(), "4 more parts not listed");
  // The shown text part, number 1004, lies past the list, so no row is selected, yet its text
  // still shows.
  EXPECT_EQ(d.selectedPart, -1);  // the shown text part lies past the list
  EXPECT_EQ(d.body.text, "last words");
  // Only listed parts get a part file. The "more parts" row has none, so choosing it fails.
  EXPECT_EQ(view.partFiles().count(), kMaxListedParts);
  EXPECT_FALSE(view.ChoosePart(static_cast<int>(kMaxListedParts)));  // no file behind it
  view.Close();
  EXPECT_EQ(FilesInDataFolder(), 0u);
}

TEST_F(MessageDisplayTest, AnAttachedMessageFollowsRichTextAsParagraphs) {
  MsgRecord m;
  m.Header = "Content-Type: multipart/mixed; boundary=m";
  // An RTF note followed by an attached message.
  m.Body = "--m\r\nContent-Type: application/rtf\r\n\r\n{\\rtf1 \\b Rich\\b0  note\\par }\r\n--m\r\n"
           "Content-Type: message/rfc822\r\n\r\nSubject: Old\r\n\r\nold words\r\n--m--\r\n";
  const MessageDisplay& d = Open(m);
  // The attached message is added to the RTF body as paragraphs. Reading the RTF back as plain
  // text finds both the note and the inner message's header and text.
  EXPECT_TRUE(d.body.rtf);
  std::string text = PlainText(ReadRtf(d.body.text));
  EXPECT_NE(text.find("Rich note"), std::string::npos);
  EXPECT_NE(text.find("Subject: Old\r\n\r\nold words"), std::string::npos);
}

TEST_F(MessageDisplayTest, LargeQuotedPrintableHtmlOpensWhole) {
  MsgRecord m = test::LoadFixture("qp_html_large.eml");
  // The body is larger than 32768 bytes, so the whole message is decoded with no size bound.
  ASSERT_GT(m.Body.size(), 32768u);
  const MessageDisplay& d = Open(m);
  const std::string& t = d.body.text;
  // The first "<" left is the start of an escaped "<tag>", so no markup comes before it.
  EXPECT_EQ(t.find('<'), t.find("<tag>"));  // every tag removed; escaped ones are text
  size_t lines = 0;
  for (size_t at = t.find("Line "); at != std::string::npos; at = t.find("Line ", at + 1)) ++lines;
  // 699 "Line " markers are counted, so every line survives.
  EXPECT_EQ(lines, 699u);
  EXPECT_NE(t.find("Line 698: caf\xC3\xA9 & cr\xC3\xA8me = 3 <tag>\r\n\r\nLine 699: "), std::string::npos);
  EXPECT_EQ(t.substr(t.size() - 15), "END=MARK &nbsp;");
  EXPECT_EQ(t.find("=\r\n"), std::string::npos);  // every soft break joined
}

TEST_F(MessageDisplayTest, SinglePartDisplayRules) {
  struct Case {
    std::string header, body, text;
    bool rtf;
  } cases[] = {
      {"Content-Type: text/html; charset=x", "<b>bold</b>", "bold", false},
      {"Content-Type:text/html", "<b>bold</b>", "bold", false},  // no blank after the colon
      {"Content-Type: text/plain\r\nContent-Transfer-Encoding: quoted-printable", "a=3Db",
       "a=b", false},
      {"Content-Type: application/rtf", "{\\rtf1 x}", "{\\rtf1 x}", true},
      {"Content-Type: text/rtf", "{\\rtf1 x}", "{\\rtf1 x}", true},
      {"Content-Type: text/plain", "{\\rtf1 x}", "{\\rtf1 x}", false},
      {"Content-Type: image/x-rtf-lookalike", "{\\rtf1 x}", "{\\rtf1 x}", false},
      {"", "{\\rtf1 x}", "{\\rtf1 x}", false},
      {"Content-Type: multipart/mixed", "--x\r\nA: b\r\n\r\nc\r\n--x--", "--x\r\nA: b\r\n\r\nc\r\n--x--",
       false},
      {"Content-Type: multipart/mixed; boundary=absent", "--x\r\nA: b\r\n\r\nc\r\n--x--",
       "--x\r\nA: b\r\n\r\nc\r\n--x--", false},
  };
  for (auto& c : cases) {
    MsgRecord m;
    m.Header = c.header;
    m.Body = c.body;
    const MessageDisplay& d = Open(m);
    EXPECT_EQ(d.body.text, c.text) << c.header;
    EXPECT_EQ(d.body.rtf, c.rtf) << c.header;
    EXPECT_FALSE(d.showPartList) << c.header;
    EXPECT_EQ(d.body.status, "Message Length: " + std::to_string(c.text.size()) + " bytes");
  }
}

// Undeclared 8-bit bytes show as the list, Find and the filters read them.
TEST_F(MessageDisplayTest, UndeclaredBytesInFieldsShowAsEveryWindowReadsThem) {
  // The raw 8-bit bytes in From and Subject are undeclared. The labels show them as UTF-8.
  MsgRecord m = ParseMessage("From: Andr\xE9 <a@x.test>\r\nSubject: Gr\xFC\xDF" "e\r\n\r\nhi");
  const MessageDisplay& d = Open(m);
  EXPECT_EQ(d.fromLabel, "From: Andr\xC3\xA9 <a@x.test>");
  EXPECT_EQ(d.subjectLabel, "Subject: Gr\xC3\xBC\xC3\x9F" "e");
}

TEST_F(MessageDisplayTest, EncodedHeadersAndNamesShowDecoded) {
  MsgRecord m;
  m.To = "=?utf-8?Q?Jos=C3=A9?= <j@x.test>";
  m.From = "=?windows-1252?Q?M=FCller?= <m@y.test>";
  // Under RFC 2047, "_" in a Q word is a space and blanks between adjacent encoded words are
  // dropped, so the subject ends in " !".
  m.Subject = "Re: =?utf-8?B?0J/RgNC40LLQtdGC?= =?utf-8?Q?_!?=";
  m.Header = "Content-Type: multipart/mixed; boundary=\"b\"";
  // The attachment's name uses RFC 2231 percent encoding and decodes to a full path.
  m.Body = "--b\r\nContent-Type: text/plain\r\n\r\nhi\r\n"
           "--b\r\nContent-Type: application/octet-stream\r\nContent-Transfer-Encoding: base64\r\n"
           "Content-Disposition: attachment; filename*=utf-8''%2Fetc%2Fr%C3%A9sum%C3%A9.txt\r\n\r\n"
           "aGk=\r\n--b--\r\n";
  const MessageDisplay& d = Open(m);
  EXPECT_EQ(d.toLabel, "To: Jos\xC3\xA9 <j@x.test>");
  EXPECT_EQ(d.fromLabel, "From: M\xC3\xBCller <m@y.test>");
  const std::string subject = "Re: \xD0\x9F\xD1\x80\xD0\xB8\xD0\xB2\xD0\xB5\xD1\x82 !";
  EXPECT_EQ(d.subjectLabel, "Subject: " + subject);
  EXPECT_EQ(d.caption, subject);
  ASSERT_EQ(d.partEntries.size(), 2u);
  // The summary shows the decoded name with its path, but Extract proposes only the last segment.
  EXPECT_NE(view.ShowPart(1).text.find("Filename: \"/etc/r\xC3\xA9sum\xC3\xA9.txt\""), std::string::npos);
  EXPECT_EQ(view.ProposedFileName(1), "r\xC3\xA9sum\xC3\xA9.txt");
}

// The list shows the name a part carries as Extract proposes it, never the raw RFC 2231
// or encoded-word parameter.
TEST_F(MessageDisplayTest, PartListShowsAttachmentNamesDecoded) {
  MsgRecord m;
  m.Header = "Content-Type: multipart/mixed; boundary=\"b\"";
  // Names come from an RFC 2231 name*, an encoded word, a path that must be cut to its leaf, and a
  // Content-Disposition filename for a part whose type names none.
  m.Body = "--b\r\nContent-Type: text/plain; charset=us-ascii\r\n\r\nhi\r\n"
           "--b\r\nContent-Type: application/octet-stream; name*=utf-8''photo-%C3%A9.jpg\r\n"
           "Content-Transfer-Encoding: base64\r\n\r\naGk=\r\n"
           "--b\r\nContent-Type: text/plain; charset=utf-8; name=\"=?utf-8?Q?caf=C3=A9.txt?=\"\r\n\r\nx\r\n"
           "--b\r\nContent-Type: application/zip; name=\"../up/evil.zip\"\r\n\r\nx\r\n"
           "--b\r\nContent-Type: image/png\r\n"
           "Content-Disposition: attachment; filename=\"dot.png\"\r\n\r\nx\r\n--b--\r\n";
  // A named part's entry shows its type and the decoded leaf name only; the text part's charset is
  // dropped there. An unnamed part keeps its full Content-Type value.
  EXPECT_EQ(Open(m).partEntries,
            (std::vector<std::string>{"text/plain; charset=us-ascii",
                                      "application/octet-stream; name=\"photo-\xC3\xA9.jpg\"",
                                      "text/plain; name=\"caf\xC3\xA9.txt\"",
                                      "application/zip; name=\"evil.zip\"",
                                      "image/png; name=\"dot.png\""}));
  EXPECT_EQ(view.ProposedFileName(1), "photo-\xC3\xA9.jpg");

  // A single-part message that carries a name still gets one list entry. Its iso-8859-1 name shows
  // as UTF-8.
  MsgRecord single;
  single.Header = "Content-Type: application/pdf; name*=iso-8859-1''r%E9sum%E9.pdf\r\n"
                  "Content-Transfer-Encoding: base64";
  single.Body = "aGk=";
  EXPECT_EQ(Open(single).partEntries,
            std::vector<std::string>{"application/pdf; name=\"r\xC3\xA9sum\xC3\xA9.pdf\""});
}

TEST_F(MessageDisplayTest, EmptyBodyAndNoDataFolder) {
  // An empty body shows empty text and no length line.
  MsgRecord m;
  m.Subject = "Nothing";
  // The lower-case ReplyTo does not mark the message as an outbox copy.
  m.ReplyTo = "outbox1991";
  const MessageDisplay& d = Open(m);
  EXPECT_EQ(d.body.text, "");
  EXPECT_EQ(d.body.status, std::nullopt);
  EXPECT_FALSE(d.showPartList);
  EXPECT_FALSE(d.outbox);
  EXPECT_EQ(d.toLabel, "To: ");
  EXPECT_EQ(d.caption, "Nothing");

  // Without a data folder there is nowhere for part files: the message shows its text alone.
  MsgRecord multi = test::LoadFixture("mixed_attachment.eml");
  std::string folder = DataFolder;
  DataFolder.clear();
  const MessageDisplay& raw = Open(multi);
  DataFolder = folder;
  EXPECT_FALSE(raw.showPartList);
  EXPECT_EQ(raw.body.text, "See the report.");
  EXPECT_EQ(FilesInDataFolder(), 0u);
}

TEST_F(MessageDisplayTest, SearchHitIsTakenOnceAndCarriesTheFoundText) {
  // With SearchHit at -1 there is a hit to take. Taking it returns start, length and case mode,
  // then resets every SearchHit global, so a second take finds nothing.
  SearchHit = -1;
  SearchHitStart = 120;
  SearchHitLength = 5;
  SearchHitIgnoreCase = true;
  auto hit = TakeSearchHit();
  ASSERT_TRUE(hit);
  EXPECT_EQ(hit->start, 120u);
  EXPECT_EQ(hit->length, 5u);
  EXPECT_TRUE(hit->ignoreCase);
  EXPECT_EQ(SearchHit, 0);
  EXPECT_FALSE(SearchHitIgnoreCase);
  EXPECT_FALSE(TakeSearchHit());
  EXPECT_EQ(SearchHitStart, 0u);
  EXPECT_EQ(SearchHitLength, 0u);

  MsgRecord m;
  m.Header = "Content-Type: text/plain";
  m.Body = std::string(200, 'x') + "ab";
  // The text is 202 bytes long, so a 5-byte mark at 200 is cut to the 2 bytes there, "ab".
  view.Open(m, 0, 0, SearchHitMark{200, 5, false});  // clamped to the shown text
  ASSERT_TRUE(view.display().find);
  EXPECT_EQ(view.display().find->text, "ab");
  // Opening without a mark clears the previous find.
  view.Open(m, 0, 0, std::nullopt);
  EXPECT_FALSE(view.display().find);
}

// The search's offset counts bytes of the shown text (Find in Emails reads the message as
// the viewer does): a quoted-printable, HTML or multipart body has the word selected there,
// the first occurrence in the letter case the search compared.
TEST_F(MessageDisplayTest, SearchHitIsSelectedInTheShownText) {
  // The offsets count bytes of the shown text. In the first case, "caf" plus two UTF-8 bytes, " ==
  // " and "softbreak " make 19. In the last case, the HTML part is shown, and "html & " puts the
  // needle at 7. A tag attribute holding the word is dropped along with the tag.
  struct Case { std::string header, body, wanted; bool ignoreCase; size_t shownAt; } cases[] = {
      {"Content-Type: text/plain\r\nContent-Transfer-Encoding: quoted-printable",
       "caf=E9 =3D=3D soft=\r\nbreak needle", "needle", false, 19},  // \xE9 shows as UTF-8
      {"Content-Type: text/html", "<div class=\"needle\">Hi</div><div>the <b>Needle</b></div>",
       "needle", true, 8},
      {"Content-Type: text/html", "<p>needle</p><p>Needle</p>", "Needle", false, 10},
      {"Content-Type: multipart/alternative; boundary=\"b\"",
       "--b\r\nContent-Type: text/plain\r\n\r\nplain needle\r\n--b\r\n"
       "Content-Type: text/html\r\n\r\n<p>html &amp; needle</p>\r\n--b--\r\n",
       "needle", false, 7},
  };
  for (const Case& c : cases) {
    MsgRecord m;
    m.Header = c.header;
    m.Body = c.body;
    view.Open(m, 0, 0, SearchHitMark{c.shownAt, c.wanted.size(), c.ignoreCase});
    const MessageDisplay& d = view.display();
    ASSERT_TRUE(d.find) << c.body;
    // FindShownHit looks for the found text in the shown text, using the case mode of the search.
    auto s = FindShownHit(d.body.text, *d.find);
    ASSERT_TRUE(s) << c.body << " shows " << d.body.text;
    EXPECT_EQ(s->start, c.shownAt) << d.body.text;
    EXPECT_TRUE(EqualNoCase(d.body.text.substr(s->start, s->length), c.wanted)) << d.body.text;
  }
  // Letter case as the search compared; found only in a hidden part: nothing selected.
  EXPECT_FALSE(FindShownHit("Needle", FoundText{"needle", false}));
  EXPECT_EQ(FindShownHit("a Needle", FoundText{"nEEDLE", true})->start, 2u);
  EXPECT_FALSE(FindShownHit("only html", FoundText{"plain", true}));
  EXPECT_EQ(FindShownHit("text", FoundText{"", false})->length, 0u);
}

TEST_F(MessageDisplayTest, ExtractAsksProposesALeafAndReplacesOnlyWhenDone) {
  Open(test::LoadFixture("all_bytes.eml"));
  test::FakePrompter p;
  std::string target = test::MakeTempDir() + "/bytes.bin";
  // The target starts at 1000 bytes, so any part of the old content left behind would show.
  ASSERT_TRUE(WriteFileAtomic(target, std::string(1000, 'o')));  // longer than the result

  // Cancelling the save dialog writes nothing. The request still shows the dialog's settings and
  // the proposed leaf name.
  p.fileAnswers = {std::nullopt};  // cancelled: nothing written
  EXPECT_FALSE(view.ExtractToFile(1));
  ASSERT_EQ(p.fileRequests.size(), 1u);
  EXPECT_TRUE(p.fileRequests[0].save);
  EXPECT_TRUE(p.fileRequests[0].confirmOverwrite);
  EXPECT_EQ(p.fileRequests[0].title, "Save");
  EXPECT_EQ(p.fileRequests[0].fileName, "bytes.bin");

  p.fileAnswers = {target, target};  // this extract and the next one
  EXPECT_TRUE(view.ExtractToFile(1));
  std::string bytes;
  ASSERT_TRUE(ReadWholeFile(target, bytes));
  // The file now holds exactly the 256 decoded bytes in order; the longer old content is gone.
  ASSERT_EQ(bytes.size(), 256u);
  for (int i = 0; i < 256; ++i) EXPECT_EQ(static_cast<unsigned char>(bytes[i]), i);

  // The viewer's bar follows the decoding and is hidden again.
  struct Bar final : ProgressView {
    std::vector<int> seen;  // -1 shown, -2 hidden
    void Show() override { seen.push_back(-1); }
    void Set(int percent) override { seen.push_back(percent); }
    void Hide() override { seen.push_back(-2); }
  } bar;
  view.SetProgressBar(&bar);
  EXPECT_TRUE(view.ExtractToFile(1));
  view.SetProgressBar(nullptr);
  ASSERT_GE(bar.seen.size(), 3u);
  EXPECT_EQ(bar.seen.front(), -1);
  EXPECT_EQ(bar.seen[bar.seen.size() - 2], 100);
  EXPECT_EQ(bar.seen.back(), -2);

  // A part that names no file proposes none, not the name left from the last use.
  p.fileAnswers = {std::nullopt};
  // Part 0 names no file, so the proposal is empty rather than the last name used.
  view.ExtractToFile(0);
  EXPECT_EQ(p.fileRequests.back().fileName, "");

  // A full disk: the old file stays as it was and the user is told.
  p.fileAnswers = {target};
  // The injected write fault makes the extract fail. The old 256-byte file stays whole, and one
  // message names the routine and the disk-full error.
  SetWriteFaultAfter(100);
  EXPECT_FALSE(view.ExtractToFile(1));
  SetWriteFaultAfter(-1);
  ASSERT_TRUE(ReadWholeFile(target, bytes));
  EXPECT_EQ(bytes.size(), 256u);
  ASSERT_EQ(p.MsgBoxTexts().size(), 1u);
  EXPECT_NE(p.MsgBoxTexts()[0].find("In Module: frmDisp, In Subroutine: cmdExtract"), std::string::npos);
  EXPECT_NE(p.MsgBoxTexts()[0].find("Disk full"), std::string::npos);
  // Only the target is left in its folder, so no temporary file remains.
  EXPECT_EQ(test::FilesIn(std::filesystem::path(target).parent_path()), 1u);  // no temporary left
}

TEST_F(MessageDisplayTest, AMissingPartFileIsReportedByTheListChoice) {
  Open(test::LoadFixture("mixed_attachment.eml"));
  test::FakePrompter p;
  // Part files are numbered from 1, so PathOf(3) is the file of list index 2.
  RemoveFile(view.partFiles().PathOf(3));
  EXPECT_FALSE(view.ChoosePart(2));
  ASSERT_EQ(p.shown.size(), 1u);
  EXPECT_NE(p.shown[0].text.find("In Subroutine: cboMIME_Click"), std::string::npos);
  EXPECT_TRUE(view.ChoosePart(1));
  // Indexes outside the list just return false; no message is shown.
  EXPECT_FALSE(view.ChoosePart(-1));
  EXPECT_FALSE(view.ChoosePart(4));
  EXPECT_EQ(p.shown.size(), 1u);
}

// A part is extracted and shown from its part file as the reader read it: a single part
// whose header holds a line that is no field, and a digest's part without a type of its
// own (a message), never split or typed anew.
TEST_F(MessageDisplayTest, PartFilesReadBackAsTheReaderReadTheParts) {
  // A stored header that holds a line that is no field (mail stored before the header was
  // cut there): that line and the ones after it are the body's first, as Python's email
  // package reads the message, not fields of a file.
  MsgRecord single;
  // A header line that is no field makes it and every line after it part of the body. The body
  // text is those lines, a blank line and then the stored body, and nothing is listed.
  single.Header =
      "Subject: s\r\n--not a field\r\nContent-Type: application/pdf\r\n"
      "Content-Transfer-Encoding: base64";
  single.Body = "JVBERi0=\r\n";
  const MessageDisplay& d = Open(single);
  EXPECT_TRUE(d.partEntries.empty());
  EXPECT_EQ(d.body.text, "--not a field\r\nContent-Type: application/pdf\r\n"
                         "Content-Transfer-Encoding: base64\r\n\r\nJVBERi0=\r\n");
  single.Body.clear();
  // With an empty body, only the moved header lines show, with no blank line after them.
  EXPECT_EQ(Open(single).body.text, "--not a field\r\nContent-Type: application/pdf\r\n"
                                    "Content-Transfer-Encoding: base64");
  MsgRecord part;
  part.Header = "Content-Type: multipart/mixed; boundary=b";
  part.Body = "--b\r\nContent-Type: application/pdf\r\nContent-Transfer-Encoding: base64\r\n\r\nJVBERi0=\r\n--b--\r\n";
  Open(part);
  ASSERT_EQ(view.display().partEntries.size(), 1u);
  // "JVBERi0=" decodes to the five bytes "%PDF-".
  EXPECT_EQ(ExtractToString(0), "%PDF-");

  MsgRecord digest;
  digest.Header = "Content-Type: multipart/digest; boundary=d";
  // A digest part without a header of its own is a message/rfc822 part by default in MIME, so its
  // inner header and text show.
  digest.Body = "--d\r\n\r\nSubject: inner\r\n\r\ninner text\r\n--d--\r\n";
  Open(digest);
  ASSERT_EQ(view.display().partEntries.size(), 1u);
  EXPECT_NE(view.ShowPart(0).text.find("Subject: inner"), std::string::npos);
  EXPECT_NE(view.ShowPart(0).text.find("inner text"), std::string::npos);
}

// A part that is no text reads the same wherever it is read: decoded in its charset as the
// body box first shows it and shows it again from the list, as Find and the filters read it.
TEST_F(MessageDisplayTest, APartThatIsNoTextReadsTheSameEverywhere) {
  const std::string head =
      "Content-Type: application/x-note; charset=iso-8859-1\r\n"
      "Content-Transfer-Encoding: quoted-printable";
  // Decoding joins the soft break and turns "=3D" into "=". The iso-8859-1 byte is converted to
  // UTF-8.
  const std::string content = "caf=E9 =3D soft=\r\nbreak";
  const std::string shown = "caf\xC3\xA9 = softbreak";
  for (const bool multipart : {false, true}) {
    SCOPED_TRACE(multipart ? "in a multipart body" : "the message itself");
    MsgRecord m;
    m.Header = multipart ? "Content-Type: multipart/mixed; boundary=b" : head;
    m.Body = multipart ? "--b\r\n" + head + "\r\n\r\n" + content + "\r\n--b--\r\n" : content;
    EXPECT_EQ(Open(m).body.text, shown);
    if (multipart) {
      EXPECT_EQ(view.ShowPart(0).text, shown);
    }
    // ReadMessageOf must give the same shown text as the viewer, and its full text must contain
    // it.
    const ReadMessage read = ReadMessageOf(m);
    EXPECT_EQ(read.ShownText(), shown);
    EXPECT_NE(read.AllText().find(shown), std::string::npos);
  }
}

// Every base64 part, extracted, equals what Python's email package decodes from the file.
TEST_F(MessageDisplayTest, AttachmentsMatchAnIndependentReader) {
  // Without python3 the cross-check cannot run, so the test is skipped.
  if (std::system("command -v python3 >/dev/null 2>&1") != 0)
    GTEST_SKIP() << "python3 is not available";
  const char* names[] = {"mixed_attachment.eml", "related_inline.eml", "all_bytes.eml"};
  std::string out = test::MakeTempDir();
  // The script writes each fixture's decoded parts to <out>/<fixture>/<n>.bin, numbered from 1.
  // Every path is single-quoted for the shell.
  std::string cmd = "python3 '" + std::string(KESROW_SOURCE_DIR) + "/tests/viewer/email_parts.py' '" + out + "'";
  for (const char* name : names) cmd += " '" + test::FixturePath(name) + "'";
  ASSERT_EQ(std::system(cmd.c_str()), 0);
  for (std::string name : names) {
    const MessageDisplay& d = Open(test::LoadFixture(name));
    size_t checked = 0;
    for (size_t i = 0; i < d.partEntries.size(); ++i) {
      std::string expected;
      // A missing .bin means the script decoded nothing for that part, so it is skipped.
      if (!ReadWholeFile(out + "/" + name + "/" + std::to_string(i + 1) + ".bin", expected)) continue;
      EXPECT_EQ(ExtractToString(static_cast<int>(i)), expected) << name << " part " << i + 1;
      ++checked;
    }
    size_t decoded = 0;
    for (auto& e : std::filesystem::directory_iterator(out + "/" + name)) decoded += e.is_regular_file();
    EXPECT_GT(checked, 0u) << name;
    // Every file the script wrote must match one extracted part, and at least one part must be
    // checked per fixture.
    EXPECT_EQ(checked, decoded) << name;  // the same parts, in the same order
  }
}

}  // namespace
}  // namespace kesrow
