/*
 * Tests BuildSend, which turns a composer Draft and a local time into a SendPlan: the account and
 * server, a send job with the expanded recipients and the MIME body, and the copy for the Outbox,
 * or else a stop box when a check fails. The fixture sets up a settings key, a temporary data
 * folder, a SequenceRandom installed through SetRandom, a fake prompter and an address book. Later
 * tests pass a built plan to StoreOutboxCopy, which stores it in mailbox 0, then read it back with
 * ReadMsg and GetMsg; the stored content lines plus the body must give back exactly the job's
 * body. Recipient expansion is tested on its own through ExpandRecipients and again inside a
 * draft.
 */
#include "composer/send_command.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "composer/attachments.h"
#include "mail/base64.h"
#include "mail/charset.h"
#include "mail/cipher.h"
#include "mail/flowed_text.h"
#include "mail/quoted_printable.h"
#include "platform/core/file_io.h"
#include "platform/core/random.h"
#include "platform/core/rich_doc.h"
#include "platform/core/rtf_writer.h"
#include "store/globals.h"
#include "store/ini_access.h"
#include "store/mailbox_store.h"
#include "store/outbox_copy.h"
#include "store/settings.h"
#include "tests/support/fake_prompter.h"
#include "tests/support/fresh_settings.h"
#include "tests/support/test_env.h"

namespace kesrow {
namespace {

using namespace std::string_literals;

constexpr const char* kBoundary = "=====================12345678901234567890==_0";

class SendTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // The settings key must exist before any WriteSetting call; without it the test stops here.
    ASSERT_TRUE(test::CreateSettingsKey());
    DataFolder = test::MakeTempDir("send") + "/";
    LogPath = DataFolder + "kesrow.log";
    // CRLF line ends, which every expected text below assumes.
    NewLine = "\r\n";
    SetRandom(&random_);
    // Account 1: A1 holds the incoming and outgoing servers separated by a comma, R1 the return
    // address and N1 the name. The lowercase smtp, email and Name settings are the global values
    // used when the account lacks its own.
    WriteSetting("A1", "pop.example.org, smtp.example.org:2525");
    WriteSetting("R1", "ann@example.org");
    WriteSetting("N1", "Ann Example");
    WriteSetting("smtp", "smtp.global.example");
    WriteSetting("email", "global@example.org");
    WriteSetting("Name", "Global Name");
    // In the address book, Nobody has no email and Jorg's email holds an 8-bit byte; both are
    // refused when used.
    Nick(0, "Bob", "bob@example.net");
    Nick(1, "Team", "a@example.net, b@example.net");
    Nick(2, "Nobody", "");
    Nick(3, "Jorg", "j\xf6rg@example.net");
    // A fixed local time 60 minutes ahead of UTC, which the Date line shows as +0100.
    now_.year = 1999; now_.month = 3; now_.day = 27;
    now_.hour = 14; now_.minute = 5; now_.second = 9;
    now_.utcOffsetMinutes = 60;
  }
  void TearDown() override {
    // Unhooks the random source before random_ is destroyed with the fixture.
    SetRandom(nullptr);
    SetWriteFaultAfter(-1);
    SetMailboxChangedHandler(nullptr);
    LogPath.clear();
  }
  // Writes straight into kradd.ini in the data folder; an empty email leaves the entry without an
  // Email key.
  static void Nick(int i, const std::string& nick, const std::string& email) {
    const std::string file = DataFolder + "kradd.ini";
    WriteIni("Index", "Nick" + std::to_string(i), nick, file);
    if (!email.empty()) WriteIni("Nick" + std::to_string(i), "Email", email, file);
  }
  // To mixes a nickname with a plain address, tag "1" picks account 1, and the fixed boundary
  // makes the multipart bodies exact.
  Draft Plain() const {
    Draft d;
    d.to = "Bob, carl@example.com";
    d.subject = "Hello";
    d.plainText = "Hi Carl,\r\nsee you.";
    d.tag = "1";
    d.boundary = kBoundary;
    return d;
  }
  std::string File(const std::string& name, const std::string& bytes) {
    std::string path = DataFolder + name;
    EXPECT_TRUE(WriteFileAtomic(path, bytes));
    return path;
  }
  SendPlan Build(const Draft& d) { return BuildSend(d, now_); }

  test::FreshFolders folders_;
  SequenceRandom random_{5};
  test::FakePrompter prompter_;
  LocalTime now_;
};

// The expected header of the Outbox copy: the body's content lines, then Reply-To, To, Subject,
// From with the account number after the address, and Date.
std::string CopyHeaderAfter(const std::string& contentLines, const std::string& replyTo,
                            const std::string& to) {
  return contentLines + "\r\nReply-To: " + replyTo + "\r\nTo: " + to +
         "\r\nSubject: Hello\r\nFrom: Ann Example <ann@example.org> 1\r\n"
         "Date: 27 Mar 1999 14:05:09 +0100";
}

TEST_F(SendTest, PlainFormWithTheJobAndTheCopy) {
  SendPlan p = Build(Plain());
  // On failure, prints the stop box's text.
  ASSERT_FALSE(p.Stopped()) << p.box->text;
  EXPECT_EQ(p.account, 1);
  EXPECT_EQ(p.server, "smtp.example.org:2525");
  EXPECT_EQ(p.job.recipients, "bob@example.net, carl@example.com");
  EXPECT_EQ(p.job.account, 1);
  EXPECT_EQ(p.job.subject, "Hello");
  EXPECT_EQ(p.job.body, "Content-Type: text/plain;charset=us-ascii; format=flowed; delsp=no\r\n\r\nHi Carl,\r\nsee you.");
  const MsgRecord& c = p.outboxCopy;
  EXPECT_EQ(c.To, "Bob, carl@example.com");  // nicknames as typed
  EXPECT_EQ(c.ReplyTo, "OUTBOX1990");
  EXPECT_EQ(c.Subject, "Hello");
  // OutboxBody is what follows the content lines, which for plain text is the text itself.
  EXPECT_EQ(p.OutboxBody(), "Hi Carl,\r\nsee you.");
  EXPECT_EQ(c.Date, "27 Mar 1999 14:05:09 +0100");
  EXPECT_EQ(c.Header, CopyHeaderAfter("Content-Type: text/plain;charset=us-ascii; format=flowed; delsp=no", "OUTBOX1990",
                                      "Bob, carl@example.com"));
  // The copy's From field stays empty; the sender appears only in its header line.
  EXPECT_TRUE(c.From.empty());
}

TEST_F(SendTest, PlainSignatureOnlyWithItsFile) {
  Draft d = Plain();
  d.signatureOn = true;
  d.plainSignature = "-- \r\nAnn";
  d.richSignature = std::nullopt;
  EXPECT_EQ(Build(d).job.body,
            "Content-Type: text/plain;charset=us-ascii; format=flowed; delsp=no\r\n\r\nHi Carl,\r\nsee you.\r\n-- \r\nAnn");
  // A signature goes into a plain message only from plainSignature; a rich signature alone adds
  // nothing, and neither does plainSignature while signatureOn is false.
  d.plainSignature = std::nullopt;
  d.richSignature = "{\\rtf1 sig\\par }";
  EXPECT_EQ(Build(d).job.body, "Content-Type: text/plain;charset=us-ascii; format=flowed; delsp=no\r\n\r\nHi Carl,\r\nsee you.");
  d.signatureOn = false;
  d.plainSignature = "unused";
  EXPECT_EQ(Build(d).job.body, "Content-Type: text/plain;charset=us-ascii; format=flowed; delsp=no\r\n\r\nHi Carl,\r\nsee you.");
}

TEST_F(SendTest, RichTextWithAFileIsMixedWithAQuotedPrintableRtfPart) {
  AttachmentList files(kBoundary);
  ASSERT_TRUE(files.Add(File("a.txt", "first")).attached);
  Draft d = Plain();
  d.richTextMode = true;
  // The '=' and the 0xE9 byte must be escaped in the quoted-printable RTF part, as =3D and =E9.
  d.richText = "{\\rtf1\\ansi x=1 caf\xe9\\par }\r\n";
  d.attachments = &files;
  d.signatureOn = true;  // only one signature file: no signature in either part
  d.plainSignature = "-- \r\nAnn";
  SendPlan p = Build(d);
  const std::string b = kBoundary;
  const std::string head = "Content-Type: multipart/mixed;boundary=\"" + b + "\"";
  EXPECT_EQ(p.job.body,
            head + "\r\n\r\n"
            "--" + b + "\r\n"
            "Content-Type: text/plain;charset=us-ascii; format=flowed; delsp=no\r\n\r\n"
            "Hi Carl,\r\nsee you.\r\n\r\n"
            "--" + b + "\r\n"
            "Content-Transfer-Encoding: Quoted-Printable\r\n"
            "Content-Type: application/rtf\r\n"
            "Content-Disposition: attachment; filename=\"EMail.rtf\"\r\n\r\n"
            "{\\rtf1\\ansi x=3D1 caf=E9\\par }\r\n\r\n"
            "--" + b + "\r\n" +
            AttachmentHead("a.txt") + "\r\nZmlyc3Q=\r\n"
            "--" + b + "--");
  // With rich text the Reply-To marker differs from the plain one.
  EXPECT_EQ(p.outboxCopy.ReplyTo, "OUTBOX1991");
  EXPECT_EQ(p.outboxCopy.Header, CopyHeaderAfter(head, "OUTBOX1991", d.to));
  // The copy's body is the job's body without the content-type line and its two CRLFs, the 4 added
  // characters.
  EXPECT_EQ(p.OutboxBody(), p.job.body.substr(head.size() + 4));
}

TEST_F(SendTest, RichTextAloneIsAlternativeAndAFileAloneIsMixed) {
  Draft d = Plain();
  d.richTextMode = true;
  d.richText = "{\\rtf1 x\\par }\r\n";
  // Rich text with no files gives alternative parts, ending with the RTF part and the closing
  // boundary.
  std::string body = Build(d).job.body;
  EXPECT_TRUE(body.starts_with("Content-Type: multipart/alternative;boundary=\"" +
                               std::string(kBoundary) + "\"\r\n\r\n"));
  EXPECT_TRUE(body.ends_with("{\\rtf1 x\\par }\r\n\r\n--" + std::string(kBoundary) + "--"));

  AttachmentList files(kBoundary);
  files.Add(File("b.txt", ""));
  d.richTextMode = false;
  d.attachments = &files;
  d.boundary = "";  // the list's own
  // A file without rich text gives mixed with the text part and the file's part only, and no RTF
  // part.
  body = Build(d).job.body;
  EXPECT_TRUE(body.starts_with("Content-Type: multipart/mixed;"));
  EXPECT_EQ(body.find("application/rtf"), std::string::npos);
  EXPECT_TRUE(body.ends_with("Hi Carl,\r\nsee you.\r\n\r\n--" + std::string(kBoundary) + "\r\n" +
                             AttachmentHead("b.txt") + "\r\n\r\n--" + kBoundary + "--"));
}

TEST_F(SendTest, BothSignaturesMergeIntoOneRichDocument) {
  CharFormat f;
  f.fontName = "Arial";
  Draft d = Plain();
  d.richTextMode = true;
  d.richText = WriteRtf(DocFromPlainText("Hi Carl,\r\nsee you.", f));
  d.signatureOn = true;
  d.plainSignature = "-- \r\nAnn";
  d.richSignature = WriteRtf(DocFromPlainText("-- \r\nAnn", f));
  const std::string b = kBoundary;
  // The signature's paragraphs follow the body's in one document (not a spliced text).
  const std::string merged = WriteRtf(DocFromPlainText("Hi Carl,\r\nsee you.\r\n-- \r\nAnn", f));
  // With both signatures, the plain one is appended to the text part and the rich one is merged
  // into the RTF document, which is then sent quoted-printable.
  EXPECT_EQ(Build(d).job.body,
            "Content-Type: multipart/alternative;boundary=\"" + b + "\"\r\n\r\n"
            "--" + b + "\r\n"
            "Content-Type: text/plain;charset=us-ascii; format=flowed; delsp=no\r\n\r\n"
            "Hi Carl,\r\nsee you.\r\n-- \r\nAnn\r\n"
            "--" + b + "\r\n"
            "Content-Transfer-Encoding: Quoted-Printable\r\n"
            "Content-Type: application/rtf\r\n"
            "Content-Disposition: attachment; filename=\"EMail.rtf\"\r\n\r\n" +
            EncodeQuotedPrintable(merged) + "\r\n"
            "--" + b + "--");
}

TEST_F(SendTest, EncipheredBodyReadsBackAsTheClearEntity) {
  Draft d = Plain();
  const std::string clear = Build(d).job.body;
  d.encryptKey = "secret";
  SendPlan p = Build(d);
  // Enciphering replaces the whole entity with base64 cipher text under this single content line.
  const std::string marker = "Content-Type: application/kr-encrypt;\r\n\r\n";
  ASSERT_TRUE(p.job.body.starts_with(marker));
  const std::string sealed = p.job.body.substr(marker.size());
  ASSERT_GT(sealed.size(), 56u);
  // The first base64 line is 56 characters long.
  EXPECT_EQ(sealed.find("\r\n"), 56u);
  std::string bytes;
  ASSERT_TRUE(DecodeBase64Into(sealed, bytes));
  // Decoding and applying CryptMessage with the same key and the arguments shown gives back the
  // body built without a key.
  EXPECT_EQ(CryptMessage(bytes, "secret", 255, 2), clear);
  EXPECT_EQ(p.OutboxBody(), sealed);
  EXPECT_EQ(p.outboxCopy.Header,
            CopyHeaderAfter("Content-Type: application/kr-encrypt;", "OUTBOX1990", d.to));

  d.encryptKey = std::string(300, 'k');  // more than the cipher takes: never sent in clear
  p = Build(d);
  // The plan stops with an empty body instead of sending the text unsealed.
  ASSERT_TRUE(p.Stopped());
  EXPECT_TRUE(p.job.body.empty());
}

TEST_F(SendTest, NonAsciiTextIsLabelledAndTheCopyKeepsBothContentLines) {
  Draft d = Plain();
  // Non-ASCII UTF-8 bytes and an '=' make the text entity carry charset=utf-8.
  d.plainText = "Gr\xc3\xbc\xc3\x9f" "e = bis bald";
  SendPlan p = Build(d);
  TextEntity e = MakeTextEntity(d.plainText, "plain", kFlowedParameters);
  // The expected body is built with MakeTextEntity: its head lines, an empty line and its content.
  EXPECT_NE(e.headLines.find("charset=utf-8"), std::string::npos);
  EXPECT_EQ(p.job.body, e.headLines + "\r\n" + e.content);
  // The copy's header starts with all of the entity's head lines before Reply-To.
  EXPECT_TRUE(p.outboxCopy.Header.starts_with(e.headLines + "Reply-To: OUTBOX1990\r\n"));
  EXPECT_EQ(p.OutboxBody(), e.content);
}

// The text part and the signature go out flowed: no word cut, a quote marked on each of its
// lines, the paragraphs as typed when read back; the content-type line stays one line.
TEST_F(SendTest, TextAndSignatureGoOutFlowed) {
  Draft d = Plain();
  const std::string link =
      "https://docs.example.com/document/d/1AbCdEfGhIjKlMnOpQrStUvWxYz0123456789abcdefghijklmn"
      "opqrstuvwxyz/edit?usp=sharing&ref=mail";
  const std::string words = "word word word word word word word word word word word word word "
                            "word word word word";  // 84 characters
  // The link is longer than a line and must stay whole; the quoted words show every continued line
  // keeping its "> " mark.
  d.plainText = "See " + link + " and " + words + "\r\n> " + words;
  d.signatureOn = true;
  d.plainSignature = "-- \r\n" + words;
  d.richSignature = "{\\rtf1 sig\\par }";
  d.richTextMode = true;
  d.richText = "{\\rtf1 " + std::string(90, 'r') + "\\par }";
  std::string body = Build(d).job.body;
  const std::string head = "Content-Type: text/plain;charset=us-ascii; format=flowed; delsp=no\r\n\r\n";
  size_t at = body.find(head);
  ASSERT_NE(at, std::string::npos) << body;
  size_t end = body.find("\r\n--" + std::string(kBoundary), at);
  std::string sent = body.substr(at + head.size(), end - at - head.size());
  // Each line cut at a space keeps that space at its end, marking it as continued, while lines
  // that end a typed paragraph have none.
  EXPECT_EQ(sent, "See \r\n" + link + " \r\n"
                  "and word word word word word word word word word word word word word word \r\n"
                  "word word word\r\n"
                  "> word word word word word word word word word word word word word word word \r\n"
                  "> word word\r\n-- \r\n"
                  "word word word word word word word word word word word word word word word \r\n"
                  "word word");
  // Unflowing with delsp=no gives back the typed text and the signature joined by CRLF.
  EXPECT_EQ(UnflowText(sent, false), d.plainText + "\r\n" + *d.plainSignature);
  EXPECT_TRUE(body.starts_with("Content-Type: multipart/alternative;boundary=\"" +
                               std::string(kBoundary) + "\"\r\n\r\n"));

  // A word past 998 bytes stays whole: the part goes quoted-printable, its lines short.
  d = Plain();
  // A single word over 2000 bytes long cannot be cut, so its line would pass 998 bytes.
  const std::string pasted = "https://example.com/" + std::string(2000, 'a');
  d.plainText = "Link: " + pasted + " end";
  body = Build(d).job.body;
  ASSERT_TRUE(body.starts_with("Content-Type: text/plain;charset=utf-8; format=flowed; delsp=no\r\n"
                               "Content-Transfer-Encoding: quoted-printable\r\n\r\n"))
      << body.substr(0, 200);
  // Every line of the whole body, head included, stays at most 998 bytes.
  for (size_t from = 0, e; (e = body.find("\r\n", from)) != std::string::npos; from = e + 2)
    EXPECT_LE(e - from, 998u);
  std::string decoded = DecodeQuotedPrintable(body.substr(body.find("\r\n\r\n") + 4));
  // After decoding, the long word sits whole on its own flowed line.
  EXPECT_EQ(decoded, "Link: \r\n" + pasted + " \r\nend");
  EXPECT_EQ(UnflowText(decoded, false), d.plainText);
}

TEST_F(SendTest, ChecksStopWithTheirBoxes) {
  struct Case {
    const char* a1;
    const char* smtp;
    const char* r1;
    const char* email;
    const char* box;  // nullptr: sends
    const char* server;
  };
  // The outgoing server is the part of A1 after the comma, or else the global smtp, and False
  // counts as unset. The port must be a number from 1 to 65535, a .invalid host or an empty host
  // is refused, and an R1 of False falls back to the global email.
  const Case cases[] = {
      {"pop, out.example.org:587", "", "r@x.org", "", nullptr, "out.example.org:587"},
      {"pop.example.org", "smtp.example.org", "r@x.org", "", nullptr, "smtp.example.org"},
      {"pop.example.org", "False", "r@x.org", "", kNoServerText, ""},
      {"pop.example.org", "", "r@x.org", "", kNoServerText, ""},
      {"pop, mail.example.invalid", "", "r@x.org", "", kNoServerText, ""},
      {"pop, mail.example.invalid:25", "", "r@x.org", "", kNoServerText, ""},
      {"pop, out.example.org:0", "", "r@x.org", "", kNoServerText, ""},
      {"pop, out.example.org:65536", "", "r@x.org", "", kNoServerText, ""},
      {"pop, out.example.org:smtp", "", "r@x.org", "", kNoServerText, ""},
      {"pop, out.example.org:65535", "", "False", "e@x.org", nullptr, "out.example.org:65535"},
      {"pop, out.example.org", "", "", "", kNoReturnAddressText, ""},
      {"pop, :25", "", "r@x.org", "", kNoServerText, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.a1 + std::string(" / ") + c.smtp);
    WriteSetting("A1", c.a1);
    WriteSetting("smtp", c.smtp);
    WriteSetting("R1", c.r1);
    WriteSetting("email", c.email);
    SendPlan p = Build(Plain());
    if (c.box) {
      ASSERT_TRUE(p.Stopped());
      EXPECT_EQ(p.box->text, c.box);
      // A stopped plan keeps the window open and builds neither a body nor a copy header.
      EXPECT_TRUE(p.box->windowStays);
      EXPECT_TRUE(p.job.body.empty());
      EXPECT_TRUE(p.outboxCopy.Header.empty());
    } else {
      ASSERT_FALSE(p.Stopped()) << p.box->text;
      EXPECT_EQ(p.server, c.server);
    }
  }
}

TEST_F(SendTest, FromLineTakesTheReturnAddressAndACleanName) {
  // The '>' and the control byte are removed, leaving two spaces, and the quotes stay.
  WriteSetting("N1", "Ann > \"Boss\"\x01");
  SendPlan p = Build(Plain());
  EXPECT_NE(p.outboxCopy.Header.find("\r\nFrom: Ann  \"Boss\" <ann@example.org> 1\r\n"),
            std::string::npos)
      << p.outboxCopy.Header;
  // With N1 and R1 gone, the global Name and email fill the From line.
  DeleteSetting("N1");
  DeleteSetting("R1");
  p = Build(Plain());
  EXPECT_NE(p.outboxCopy.Header.find("\r\nFrom: Global Name <global@example.org> 1\r\n"),
            std::string::npos);
}

TEST_F(SendTest, WithoutAnAccountTheMessageGoesFromAccountZero) {
  WriteSetting("A0", "pop, zero.example.org");
  WriteSetting("R0", "zero@example.org");
  Draft d = Plain();
  d.tag = "";
  // With no tag and no selected account, the message goes from account 0, using the server after
  // the comma in A0.
  d.selectedAccount = -1;
  SendPlan p = Build(d);
  ASSERT_FALSE(p.Stopped());
  EXPECT_EQ(p.account, 0);
  EXPECT_EQ(p.job.account, 0);
  EXPECT_EQ(p.server, "zero.example.org");
  EXPECT_NE(p.outboxCopy.Header.find("<zero@example.org> 0\r\n"), std::string::npos);
  // When the tag is empty, a selected account is used.
  d.selectedAccount = 1;
  EXPECT_EQ(Build(d).job.account, 1);
}

TEST_F(SendTest, OutsideTextIsCleanedBeforeItIsBuilt) {
  Draft d = Plain();
  // The CRLF becomes two spaces and the DEL one space, so the subject cannot form an extra header
  // line.
  d.subject = "Hi\r\nBcc: victim@example.org\x7f";
  // In the body, controls other than tab are dropped and a lone CR or LF becomes CRLF; the NUL in
  // the signature is dropped as well.
  d.plainText = "a\x01\x06z\tb\rc\nd\r\n\r\ne\x1b";
  d.signatureOn = true;
  d.plainSignature = "s\x00ig\n"s;
  SendPlan p = Build(d);
  EXPECT_EQ(p.job.subject, "Hi  Bcc: victim@example.org ");
  EXPECT_EQ(p.outboxCopy.Subject, "Hi  Bcc: victim@example.org ");
  EXPECT_EQ(p.job.body, "Content-Type: text/plain;charset=us-ascii; format=flowed; delsp=no\r\n\r\n"
                        "az\tb\r\nc\r\nd\r\n\r\ne\r\nsig\r\n");
  for (const std::string* field : {&p.job.recipients, &p.job.subject})
    EXPECT_EQ(field->find_first_of(std::string("\r\n\0", 3)), std::string::npos);
}

TEST_F(SendTest, Recipients) {
  struct Case {
    std::string to, cc;
    std::string list;  // the expanded list, or the box's text
    bool box = false;
  };
  const std::string invalid = kInvalidAddressText;
  const std::string nobody = "Invalid Address Book ID, please re-enter ID: ";
  const Case cases[] = {
      {"bob", "", "bob@example.net"},                    // nickname in another letter case
      {"Bob ", "", "bob@example.net"},                  // blanks around an entry are no part of it
      {"a@x.org, b@y.org", "c@z.org", "a@x.org, b@y.org, c@z.org"},
      {"", "c@z.org", "c@z.org"},
      {"", "", kUnknownNicknameText, true},
      {"a@x.org, Bo", "", nobody + "Bo", true},          // a short rest is looked up, not dropped
      {"Bob, Doe", "", nobody + "Doe", true},             // the refusal names the entry
      // Commas inside quotes, comments and angle brackets belong to the address.
      {"\"Doe, John\" <john@example.test>", "", "\"Doe, John\" <john@example.test>"},
      {"Doe, John <john@example.org>", "bob", "\"Doe, John\" <john@example.org>, bob@example.net"},
      {"john@example.org (Doe, John), <a@x.org>", "", "\"Doe, John\" <john@example.org>, a@x.org"},
      {"Bob, Ann Lee <ann@x.org>", "", "bob@example.net, Ann Lee <ann@x.org>"},  // a nickname first
      {"\"a \\\"b\\\" c\" <q@x.org>", "", "\"a \\\"b\\\" c\" <q@x.org>"},
      {"M\xc3\xbcller, J\xc3\xb6rg <j@x.org>", "", "\"M\xc3\xbcller, J\xc3\xb6rg\" <j@x.org>"},  // 8-bit name
      {"a@x.org, Bob", "", "a@x.org, bob@example.net"},
      {"Team, c@z.org", "", "a@example.net, b@example.net, c@z.org"},
      {"a@x.org,  ", "", "a@x.org"},
      {"Nobody", "", std::string(kNoNicknameAddressBefore) + "Nobody" + kNoNicknameAddressAfter, true},
      // The repeat suffix: x<digits>x at the very end only.
      {"a@x.orgx2x", "", "a@x.org, a@x.org"},
      {"a@x.org, b@y.orgx3x", "", "a@x.org, b@y.org, a@x.org, b@y.org, a@x.org, b@y.org"},
      {"a@x.orgx1x", "", "a@x.org"},
      {"Ann Lee <ann@x.org>x2x", "", "Ann Lee <ann@x.org>, Ann Lee <ann@x.org>"},
      {"Doe, John <j@x.org> x2x", "", "\"Doe, John\" <j@x.org>, \"Doe, John\" <j@x.org>"},
      {"a@x.org x2x", "", "a@x.org, a@x.org"},
      {"a@x.orgx0x", "", "a@x.org"},
      {"alex@correo.mx", "", "alex@correo.mx"},
      {"max@example.org, rex@correo.mx", "", "max@example.org, rex@correo.mx"},
      {"a@x.orgxx", "", "a@x.orgxx"},
      {"a@x.orgx51x", "", "a@x.orgx51x"},
      {"x2x@x.org", "", "x2x@x.org"},
      // Controls anywhere, 8-bit bytes in the address.
      {"a@x.org\r\nRCPT TO:<evil@x.org>", "", invalid + "a@x.org  RCPT TO:<evil@x.org>", true},
      {"a@x.org", "b@y.org\t", invalid + "b@y.org ", true},
      {"j\xf6rg@example.org", "", invalid + "j\xf6rg@example.org", true},
      {"J\xf6rg <jorg@example.org>", "", "J\xf6rg <jorg@example.org>"},
      {"Jorg", "", invalid + "j\xf6rg@example.net", true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.to + " | " + c.cc);
    // A refusal comes back as a box that names the bad entry; otherwise list holds the addresses
    // of To and then Cc, separated by commas.
    Recipients r = ExpandRecipients(c.to, c.cc);
    if (c.box) {
      ASSERT_TRUE(r.box);
      EXPECT_EQ(r.box->text, c.list);
    } else {
      ASSERT_FALSE(r.box) << r.box->text;
      EXPECT_EQ(r.list, c.list);
    }
  }
  // x50x repeats the single address 50 times, one '@' each, while x51x above is left as part of
  // the address.
  std::string fifty = ExpandRecipients("a@x.orgx50x", "").list;
  EXPECT_EQ(std::count(fifty.begin(), fifty.end(), '@'), 50);

  // In the draft: a bad recipient stops the command before anything is built.
  Draft d = Plain();
  d.cc = "Bobby";
  SendPlan p = Build(d);
  ASSERT_TRUE(p.Stopped());
  // An unknown nickname in Cc stops the build with the same box text that ExpandRecipients gives.
  EXPECT_EQ(p.box->text, nobody + "Bobby");
  d.cc = "c@z.org";
  p = Build(d);
  EXPECT_EQ(p.job.recipients, "bob@example.net, carl@example.com, c@z.org");
  // The job carries the expanded list with Cc, while the copy's To keeps To as it was typed.
  EXPECT_EQ(p.outboxCopy.To, "Bob, carl@example.com");
}

// ---- storing the copy ----------------------------------------------------------------------

// What Send Queued sends of a stored copy: its content lines, an empty line and its body.
std::string QueuedBody(const MsgRecord& m) {
  std::string out;
  // Walks the header line by line; the last line has no CRLF, so npos takes the rest of it.
  for (size_t at = 0;;) {
    size_t e = m.Header.find("\r\n", at);
    std::string line = m.Header.substr(at, e == std::string::npos ? e : e - at);
    // Only lines starting with Content- are kept, in header order.
    if (line.compare(0, 8, "Content-") == 0) out += line + "\r\n";
    if (e == std::string::npos) break;
    at = e + 2;
  }
  return out + "\r\n" + m.Body;
}

TEST_F(SendTest, StoredCopyReadsBackAsSendQueuedNeedsIt) {
  int changed = 0;
  // Counts mailbox-changed calls; storing a copy that is not queued triggers none.
  SetMailboxChangedHandler([&] { ++changed; });
  Draft d = Plain();
  d.plainText = "caf\xc3\xa9 =";  // two content lines
  SendPlan p = Build(d);
  // The copy goes into mailbox 0 as Msg0 with flag U.
  StoredCopy s = StoreOutboxCopy(p, /*selectedAccount=*/1);
  ASSERT_TRUE(s.stored) << s.errorText;
  EXPECT_EQ(GetTocLength(0), 1);
  EXPECT_EQ(s.msgId, ReadToc("Msg0", "MsgID", 0));
  EXPECT_EQ(ReadToc("Msg0", "Flag", 0), "U");
  EXPECT_EQ(changed, 0);
  MsgRecord m;
  ASSERT_EQ(ReadMsg(0, 0, m, false, false), ReadOutcome::Read);
  EXPECT_EQ(m.To, "Bob, carl@example.com");
  // The expanded recipients are kept under their own key, while the To field keeps the typed form.
  EXPECT_EQ(ReadTocWhole("Msg0", kOutboxRecipientsKey, 0), "bob@example.net, carl@example.com");
  EXPECT_EQ(m.Subject, "Hello");
  EXPECT_EQ(m.ReplyTo, "OUTBOX1990");
  EXPECT_EQ(OutboxCopyAccount(m.From), 1);
  EXPECT_EQ(QueuedBody(m), p.job.body);

  // Queued and enciphered: the flag becomes Q and the handler is called once.
  d.queueMode = true;
  d.encryptKey = "key";
  p = Build(d);
  s = StoreOutboxCopy(p, /*selectedAccount=*/0);
  ASSERT_TRUE(s.stored);
  EXPECT_EQ(ReadToc("Msg1", "Flag", 0), "Q");
  EXPECT_EQ(changed, 1);
  m = {};
  ASSERT_EQ(ReadMsg(0, 1, m, false, false), ReadOutcome::Read);
  EXPECT_EQ(QueuedBody(m), p.job.body);
  // The reader deciphers it into the entity that was sealed.
  prompter_.inputAnswers.push_back("key");
  m = {};
  ASSERT_TRUE(GetMsg(0, 1, m));
  EXPECT_EQ(m.Body, MakeTextEntity("caf\xc3\xa9 =", "plain", kFlowedParameters).content);
}

// Copies already in users' Outboxes carry this marker, and the viewer and Send Queued know
// them by it: what the composer stores must keep it, whatever account or text mode.
TEST_F(SendTest, StoredCopiesCarryTheOutboxMarkerAndTheirAccount) {
  WriteSetting("A2", "pop, out.example.org");
  WriteSetting("R2", "two@example.org");
  struct Case {
    bool rich;
    const char* tag;
    const char* replyTo;
    int64_t account;
  } cases[] = {{false, "1", "OUTBOX1990", 1}, {true, "2", "OUTBOX1991", 2}};
  for (const Case& c : cases) {
    Draft d = Plain();
    d.richTextMode = c.rich;
    d.richText = "{\\rtf1 x\\par }\r\n";
    d.tag = c.tag;
    StoredCopy s = StoreOutboxCopy(Build(d), 1);
    ASSERT_TRUE(s.stored) << s.errorText;
    MsgRecord m;
    ASSERT_EQ(ReadMsg(0, GetTocLength(0) - 1, m, false, false), ReadOutcome::Read);
    EXPECT_EQ(m.ReplyTo, c.replyTo);
    EXPECT_TRUE(IsOutboxCopy(m.ReplyTo));
    EXPECT_EQ(OutboxCopyAccount(m.From), c.account);
  }
}

TEST_F(SendTest, FailedStoreQueuesNothing) {
  SendPlan p = Build(Plain());
  // Writes fail from the first one on, so nothing reaches the table of contents.
  SetWriteFaultAfter(0);
  StoredCopy s = StoreOutboxCopy(p, 0);
  SetWriteFaultAfter(-1);
  EXPECT_FALSE(s.stored);
  EXPECT_EQ(s.errorText, kOutboxFailedText);
  EXPECT_TRUE(s.msgId.empty());
  EXPECT_EQ(GetTocLength(0), 0);
}

// A "Q" that does not reach the disk must not pass for queued: the copy stays "U", which
// Send Queued never sends. The least disk room that takes the copy leaves none for its flag.
TEST_F(SendTest, AQueueFlagThatCannotBeWrittenIsNotReportedAsQueued) {
  Draft d = Plain();
  d.queueMode = true;
  SendPlan p = Build(d);
  // Stores into a fresh folder under the given write limit; returns nothing when the copy did not
  // reach the table of contents, else the outcome.
  auto storeWithRoom = [&](int64_t room) -> std::optional<StoredCopy> {
    DataFolder = test::MakeTempDir("send-room") + "/";
    SetWriteFaultAfter(room);
    StoredCopy s = StoreOutboxCopy(p, 0);
    SetWriteFaultAfter(-1);
    if (GetTocLength(0) != 1) return std::nullopt;
    return s;
  };
  // A binary search for the smallest limit that still stores the copy; 1 << 20 must be enough, or
  // the assertion stops the test.
  int64_t low = 0, high = 1 << 20;
  ASSERT_TRUE(storeWithRoom(high));
  while (low < high) {
    int64_t mid = (low + high) / 2;
    if (storeWithRoom(mid)) high = mid;
    else low = mid + 1;
  }
  // Clears earlier prompts, so only the boxes of this last store are counted.
  prompter_.shown.clear();
  // At that smallest limit the copy is in, but the write of its Q flag failed.
  std::optional<StoredCopy> s = storeWithRoom(low);
  ASSERT_TRUE(s);
  EXPECT_FALSE(s->stored);
  EXPECT_EQ(s->errorText, kQueueFlagFailedText);
  EXPECT_EQ(ReadToc("Msg0", "Flag", 0), "U");
  EXPECT_EQ(s->msgId, ReadToc("Msg0", "MsgID", 0));
  ASSERT_EQ(prompter_.MsgBoxTexts().size(), 1u);  // the error box of the log
  // The logged error names StoreOutboxCopy.
  EXPECT_NE(prompter_.MsgBoxTexts()[0].find("StoreOutboxCopy"), std::string::npos);
}

}  // namespace
}  // namespace kesrow
