/*
 * Tests the mail reader from raw message text through to what the viewer and the body filters see.
 * Each test parses a text with ParseMessage into a MsgRecord, builds a ReadMessage with
 * ReadMessageOf, and compares ShownText (the viewer's text), AllText (every text part, for
 * filters), the leaf list or part contents with expected values. Tables of Shape records pair each
 * message with its expected shown text, so one loop covers many MIME layouts. Several tests share
 * the Shapes and FieldShapes tables and the charset table, including the last test, which hands
 * the same messages to a Python script and compares its chosen body with the shown text.
 */
#include "mail/message_reader.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "mail/base64.h"
#include "mail/charset.h"
#include "mail/header.h"
#include "platform/core/ascii.h"
#include "platform/core/file_io.h"
#include "platform/core/text_charset.h"
#include "tests/support/test_env.h"

namespace kesrow {
namespace {

// A message file's text (CR LF lines) as the store hands it over: header fields and body.
MsgRecord Message(std::string_view text) { return ParseMessage(text); }

// The text the reader shows for a message file's text.
std::string ShownOf(std::string_view text) {
  // The record is kept in a named local while the reader built from it is used, the same pattern
  // every test here follows.
  const MsgRecord msg = Message(text);
  return ReadMessageOf(msg).ShownText();
}

// Lets test bodies be written as readable bytes and encoded at build time, so a base64 case
// compares against the very bytes that went in.
std::string B64(std::string_view bytes) { return EncodeBase64(bytes, Base64Lines::Mail); }

// One table row: what labels the failure output, message is the raw text with CR LF lines, and
// shown is the exact ShownText expected.
struct Shape {
  const char* what;
  std::string message;
  std::string shown;
};

// Each shape as today's mail programs send it, and the text a reader sees: the text part
// (an alternative's HTML laid out).
std::vector<Shape> Shapes() {
  // The expected texts fix the reader's choice of shown part. An alternative shows its HTML laid
  // out as text, or its RTF as text. A part marked attachment is never shown, even when it is HTML
  // or RTF. An attached message adds its header lines and text below the body after a blank line.
  // Missing closing delimiters, a boundary that never appears, a nested boundary that never closes
  // and a boundary reused by a child all still yield the text.
  return {
      {"single part, base64 UTF-8",
       "Content-Type: text/plain; charset=UTF-8\r\nContent-Transfer-Encoding: base64\r\n\r\n" +
           B64("Gr\xC3\xBC\xC3\x9F" "e aus K\xC3\xB6ln\r\n"),
       "Gr\xC3\xBC\xC3\x9F" "e aus K\xC3\xB6ln\r\n"},
      {"single part, quoted-printable with a soft break",
       "Content-Type: text/plain; charset=utf-8\r\nContent-Transfer-Encoding: quoted-printable\r\n\r\n"
       "Caf=C3=A9 soft=\r\nbreak",
       "Caf\xC3\xA9 softbreak"},
      {"single part, 8 bit iso-8859-2",
       "Content-Type: text/plain; charset=\"iso-8859-2\"\r\nContent-Transfer-Encoding: 8bit\r\n\r\n"
       "Za\xBF\xF3\xB3\xE6",
       "Za\xC5\xBC\xC3\xB3\xC5\x82\xC4\x87"},
      {"alternative, both parts base64: the HTML part",
       "Content-Type: multipart/alternative; boundary=\"b1\"\r\n\r\n--b1\r\n"
       "Content-Type: text/plain; charset=utf-8\r\nContent-Transfer-Encoding: base64\r\n\r\n" +
           B64("Hello Bob") + "\r\n--b1\r\n"
           "Content-Type: text/html; charset=utf-8\r\nContent-Transfer-Encoding: base64\r\n\r\n" +
           B64("<p>Hello <b>Bob</b></p>") + "\r\n--b1--\r\n",
       "Hello Bob"},
      {"mixed: text, then a PDF named by an unquoted token",
       "Content-Type: multipart/mixed; boundary=m\r\n\r\n--m\r\n"
       "Content-Type: text/plain\r\n\r\nSee the report.\r\n--m\r\n"
       "Content-Type: application/pdf\r\nContent-Disposition: attachment; filename=report.pdf\r\n"
       "Content-Transfer-Encoding: base64\r\n\r\nJVBERi0=\r\n--m--\r\n",
       "See the report."},
      {"HTML only, a link whose words are not its address",
       "Content-Type: text/html; charset=utf-8\r\n\r\n<p>To reset your password, "
       "<a href=\"https://shop.example/reset?t=abc123\">click here</a>.</p>",
       "To reset your password, click here <https://shop.example/reset?t=abc123>."},
      {"an attached message and no text of its own: its header lines, then its text",
       "Content-Type: multipart/mixed; boundary=m\r\n\r\n--m\r\nContent-Type: message/rfc822\r\n\r\n"
       "From: Ann <ann@example.org>\r\nSubject: =?UTF-8?Q?M=C3=A4rz?=\r\n"
       "Content-Type: text/plain\r\n\r\nInner words\r\n--m--\r\n",
       "From: Ann <ann@example.org>\r\nSubject: M\xC3\xA4rz\r\n\r\nInner words"},
      {"plain text with an attached .html file: the text",
       "Content-Type: multipart/mixed; boundary=m\r\n\r\n--m\r\n"
       "Content-Type: text/plain\r\n\r\nThe page is attached.\r\n--m\r\n"
       "Content-Type: text/html; name=\"page.html\"\r\nContent-Disposition: attachment\r\n\r\n"
       "<p>Attached page</p>\r\n--m--\r\n",
       "The page is attached."},
      {"mixed of alternative (plain, related HTML with an image) and a file",
       "Content-Type: multipart/mixed; boundary=m\r\n\r\n--m\r\n"
       "Content-Type: multipart/alternative; boundary=a\r\n\r\n--a\r\n"
       "Content-Type: text/plain\r\n\r\nthe words\r\n--a\r\n"
       "Content-Type: multipart/related; boundary=r\r\n\r\n--r\r\n"
       "Content-Type: text/html\r\n\r\n<b>the</b> words\r\n--r\r\n"
       "Content-Type: image/png\r\nContent-Transfer-Encoding: base64\r\n\r\niVBO\r\n--r--\r\n"
       "--a--\r\n--m\r\nContent-Type: text/plain; name=notes.txt\r\n\r\nnotes\r\n--m--\r\n",
       "the words"},
      {"alternative with an RTF part: the RTF, as its text",
       "Content-Type: multipart/alternative; boundary=a\r\n\r\n--a\r\n"
       "Content-Type: text/plain\r\n\r\nrich\r\n--a\r\n"
       "Content-Type: application/rtf\r\n\r\n{\\rtf1 \\b rich}\r\n--a--\r\n",
       "rich"},
      {"a cut-off message: the part after the last delimiter is read",
       "Content-Type: multipart/mixed; boundary=m\r\n\r\n--m\r\n"
       "Content-Type: application/octet-stream\r\nContent-Transfer-Encoding: base64\r\n\r\nAAAA\r\n--m\r\n"
       "Content-Type: text/plain\r\n\r\ncut off here\r\n",
       "cut off here"},
      {"a part without header lines is plain text",
       "Content-Type: multipart/mixed; boundary=m\r\n\r\n--m\r\n\r\nno header\r\n\r\nsecond line\r\n--m--\r\n",
       "no header\r\n\r\nsecond line"},
      {"a part whose header lines run into its text without the blank line: the text",
       "Content-Type: multipart/mixed; boundary=foo\r\n\r\n--foo\r\n"
       "Content-Type: text/plain; charset=utf-8\r\nbar \xC3\xA4\r\n\r\n--foo\r\n"
       "Content-Type: text/html\r\n<p>baz</p>\r\n\r\n--foo--\r\n",
       "bar \xC3\xA4\r\n"},
      {"a line that is no field among a part's header lines begins its text",
       "Content-Type: multipart/mixed; boundary=m\r\n\r\n--m\r\n"
       "Content-Type: text/plain\r\nno field here\r\n\r\nsecond\r\n--m--\r\n",
       "no field here\r\n\r\nsecond"},
      {"a boundary in the RFC 2231 form",
       "Content-Type: multipart/signed; protocol=\"application/pgp-signature\";\r\n"
       "\tboundary*=\"ansi-x3.4-1968''EeQf\"\r\n\r\n--EeQf\r\n"
       "Content-Type: text/plain\r\n\r\npart 1\r\n--EeQf\r\n"
       "Content-Type: application/pgp-signature\r\n\r\nsig\r\n--EeQf--\r\n",
       "part 1"},
      {"a boundary that never comes: the body as text",
       "Content-Type: multipart/mixed; boundary=zz\r\n\r\njust words",
       "just words"},
      {"this program's rich mail with an attachment: its RTF, as without one",
       "Content-Type: multipart/mixed;boundary=\"=_k\"\r\n\r\n--=_k\r\n"
       "Content-Type: text/plain;charset=us-ascii; format=flowed; delsp=no\r\n\r\nHello in rich text\r\n\r\n"
       "--=_k\r\nContent-Transfer-Encoding: Quoted-Printable\r\nContent-Type: application/rtf\r\n"
       "Content-Disposition: attachment; filename=\"EMail.rtf\"\r\n\r\n"
       "{\\rtf1\\ansi Hello in \\b rich\\b0  text\\par }\r\n--=_k\r\n"
       "Content-Type: application/octet-stream; name=\"a1.pdf\"\r\nContent-Transfer-Encoding: base64\r\n"
       "Content-Disposition: attachment; filename=\"a1.pdf\"\r\n\r\nJVBERi0=\r\n--=_k--",
       "Hello in rich text"},
      {"another sender's .rtf file at the mixed level: an attachment",
       "Content-Type: multipart/mixed; boundary=m\r\n\r\n--m\r\n"
       "Content-Type: text/plain\r\n\r\nSee the notes.\r\n--m\r\n"
       "Content-Type: application/rtf\r\nContent-Disposition: attachment; filename=\"notes.rtf\"\r\n\r\n"
       "{\\rtf1 the notes}\r\n--m--\r\n",
       "See the notes."},
      {"an alternative of a calendar, then plain text: the plain text",
       "Content-Type: multipart/alternative; boundary=a\r\n\r\n--a\r\n"
       "Content-Type: text/calendar; method=REQUEST\r\n\r\nBEGIN:VCALENDAR\r\nSUMMARY:Lunch\r\nEND:VCALENDAR\r\n"
       "--a\r\nContent-Type: text/plain\r\n\r\nLunch at noon\r\n--a--\r\n",
       "Lunch at noon"},
      {"the text after 1,000 attachments",
       "Content-Type: multipart/mixed; boundary=m\r\n\r\n" + [] {
         // Builds 1200 base64 parts ahead of the text part, so the shown text has to be found
         // after more parts than the case's title names.
         std::string files;
         for (int i = 0; i < 1200; ++i)
           files += "--m\r\nContent-Type: application/octet-stream\r\nContent-Transfer-Encoding: base64\r\n\r\nAAAA\r\n";
         return files;
       }() + "--m\r\nContent-Type: text/plain\r\n\r\nthe words at the end\r\n--m--\r\n",
       "the words at the end"},
      {"a nested part whose boundary never comes: the text after it",
       "Content-Type: multipart/mixed; boundary=m\r\n\r\n--m\r\n"
       "Content-Type: multipart/alternative; boundary=gone\r\n\r\nbroken part\r\n--m\r\n"
       "Content-Type: text/plain\r\n\r\nkept words\r\n--m\r\n"
       "Content-Type: image/gif; name=a.gif\r\nContent-Transfer-Encoding: base64\r\n\r\nR0lG\r\n--m--\r\n",
       "kept words"},
      {"a nested multipart that reuses its parent's boundary: its text",
       "Content-Type: multipart/mixed; boundary=\"==same==\"\r\n\r\nA preamble.\r\n\r\n--==same==\r\n"
       "Content-Type: multipart/alternative;\r\n\tboundary=\"==same==\"\r\n\r\n\r\n--==same==\r\n"
       "Content-Type: text/plain; charset=\"iso-8859-1\"\r\nContent-Transfer-Encoding: quoted-printable\r\n\r\n"
       "Only these words.\r\n--==same==\r\n"
       "Content-Type: text/html; charset=\"iso-8859-1\"\r\nContent-Transfer-Encoding: quoted-printable\r\n\r\n"
       "<html><body><p>Only these words.</p></body></html>\r\n\r\n--==same==--\r\n\r\n--==same==--\r\n",
       "Only these words."},
      {"a forwarded message below the body, with its header lines",
       "Content-Type: multipart/mixed; boundary=m\r\n\r\n--m\r\n"
       "Content-Type: text/plain\r\n\r\nFYI, see below.\r\n--m\r\n"
       "Content-Type: message/rfc822\r\nContent-Disposition: inline\r\n\r\n"
       "From: Ann <ann@example.org>\r\nSubject: Plans\r\n\r\nThe forwarded words\r\n--m--\r\n",
       "FYI, see below.\r\n\r\nFrom: Ann <ann@example.org>\r\nSubject: Plans\r\n\r\nThe forwarded words\r\n"},
      {"a message marked as an attachment stays in the list",
       "Content-Type: multipart/mixed; boundary=m\r\n\r\n--m\r\n"
       "Content-Type: text/plain\r\n\r\nSee the mail.\r\n--m\r\n"
       "Content-Type: message/rfc822\r\nContent-Disposition: attachment\r\n\r\n"
       "Subject: old\r\n\r\nold words\r\n--m--\r\n",
       "See the mail."},
      {"an inline text footer after an HTML body stays in the list",
       "Content-Type: multipart/mixed; boundary=m\r\n\r\n--m\r\n"
       "Content-Type: multipart/alternative; boundary=a\r\n\r\n--a\r\n"
       "Content-Type: text/plain\r\n\r\nBody words\r\n--a\r\nContent-Type: text/html\r\n\r\n<p>Body words</p>\r\n--a--\r\n"
       "--m\r\nContent-Type: text/plain\r\nContent-Disposition: inline\r\n\r\nList footer\r\n--m--\r\n",
       "Body words"},
      {"a single base64 file: shown as a file",
       "Content-Type: application/zip\r\nContent-Transfer-Encoding: base64\r\n\r\nUEsD\r\n",
       kBase64BodyText},
  };
}

// Besides the shown text, every listed leaf is checked for a round trip through its own part file.
TEST(MessageReader, ShapesShowTheirText) {
  for (const Shape& c : Shapes()) {
    const MsgRecord stored = Message(c.message);
    ReadMessage read = ReadMessageOf(stored);
    EXPECT_EQ(read.ShownText(), c.shown) << c.what;
    // A part read back from its part file (Extract, the part list) splits as the body did.
    for (size_t i = 0; read.IsMultipart() && i < read.Leaves().size(); ++i) {
      std::string text = read.PartText(i);
      MessageLeaf leaf = LeafOfPartText(text);
      // The offsets in leaf are relative to text, not to the whole message, so the slice is taken
      // from text itself.
      EXPECT_EQ(std::string_view(text).substr(leaf.contentBegin, leaf.end - leaf.contentBegin),
                read.Content(i)) << c.what << ", part " << i;
    }
  }
}

// Header fields in every form RFC 5322 allows, and the shapes the reading of fields has to
// get right: each shows its words and none of its MIME lines.
std::vector<Shape> FieldShapes() {
  // Shared body for the multipart field cases: a text part, then a base64 PDF, closed by the final
  // delimiter. Using boundary b in each case lets the test below check that no boundary line
  // reaches AllText.
  const std::string parts =
      "--b\r\nContent-Type: text/plain\r\n\r\nfirst words\r\n"
      "--b\r\nContent-Type: application/pdf; name=\"r.pdf\"\r\nContent-Transfer-Encoding: base64\r\n\r\n"
      "JVBERg==\r\n--b--\r\n";
  // The cases fix how header fields are read. Whitespace or a fold after the colon is allowed. A
  // field whose name only ends in Content-Type does not count. The first of two Content-Type
  // fields wins, and the charset comes only from Content-Type. A header ends at a line that is not
  // a field, including a line with a blank before its colon, and that line starts the text.
  return {
      {"no blank after the colon", "Content-Type:multipart/mixed; boundary=b\r\n\r\n" + parts,
       "first words"},
      {"a TAB after the colon", "Content-Type:\tmultipart/mixed;\tboundary=\"b\"\r\n\r\n" + parts,
       "first words"},
      {"folded after the colon", "Content-Type:\r\n multipart/mixed;\r\n\tboundary=b\r\n\r\n" + parts,
       "first words"},
      {"X-Original-Content-Type before the real one",
       "X-Original-Content-Type: text/plain\r\nContent-Type: multipart/mixed; boundary=b\r\n\r\n" + parts,
       "first words"},
      {"a part header with a TAB and a fold after the colon",
       "Content-Type: multipart/alternative; boundary=a\r\n\r\n"
       "--a\r\nContent-Type:\ttext/plain\r\n\r\nsame words\r\n"
       "--a\r\nContent-Type:\r\n text/html;\r\n charset=utf-8\r\nContent-Transfer-Encoding:quoted-printable\r\n\r\n"
       "<p>same=20words</p>\r\n--a--\r\n",
       "same words"},
      {"flowed text without a blank after the colon",
       "Content-Type:text/plain;format=flowed\r\n\r\nOne paragraph \r\ntyped as one line.\r\n",
       "One paragraph typed as one line.\r\n"},
      {"Content-Type twice: the first, as other readers take it",
       "Content-Type: text/html\r\nContent-Type: text/plain\r\n\r\n<p>twice</p>", "twice"},
      {"charset only from Content-Type",
       "X-Mailer: m; charset=koi8-r\r\nContent-Type: text/plain; charset=windows-1252\r\n\r\nGr\xFC\xDF" "e",
       "Gr\xC3\xBC\xC3\x9F" "e"},
      {"a header that ends without a blank line",
       "Subject: s\r\nContent-Type: text/plain\r\nHello there,\r\nsee you", "Hello there,\r\nsee you"},
      {"a blank before a colon ends the header",
       "Subject: s\r\nNote : this line\r\n\r\nand this", "Note : this line\r\n\r\nand this"},
  };
}

// Checks the shown text, then that AllText carries the same words and none of the MIME structure.
TEST(MessageReader, FieldShapesShowTheirText) {
  for (const Shape& c : FieldShapes()) {
    const MsgRecord stored = Message(c.message);
    ReadMessage read = ReadMessageOf(stored);
    EXPECT_EQ(read.ShownText(), c.shown) << c.what;
    // The body filters read the same words, never the MIME lines.
    EXPECT_NE(read.AllText().find(c.shown.substr(0, 5)), std::string::npos) << c.what;
    // For the single-part cases this holds trivially, since they have no boundary; it bites only
    // for the multipart ones.
    EXPECT_EQ(read.AllText().find("--b"), std::string::npos) << c.what;
  }
}

// Builds MsgRecord fields by hand instead of parsing, to cover records whose Header holds text
// lines after the fields.
TEST(MessageReader, AStoredHeaderThatHoldsBodyLinesShowsThem) {
  // Mail stored before the header was cut at its first line of text: those lines stand in
  // Header, the text after the first empty line in Body.
  MsgRecord msg;
  // The third line is not a field, so the reader treats it and what follows as text even though it
  // sits in Header.
  msg.Header = "Subject: s\r\nContent-Type: text/plain\r\nHello there,\r\nsee you";
  msg.Subject = "s";
  // With an empty Body, the shown text is only those lines.
  EXPECT_EQ(ReadMessageOf(msg).ShownText(), "Hello there,\r\nsee you");
  msg.Body = "second paragraph";
  ReadMessage read = ReadMessageOf(msg);
  // With a Body too, the lines from Header come first, then a blank line (two CR LF), then the
  // body.
  EXPECT_EQ(read.ShownText(), "Hello there,\r\nsee you\r\n\r\nsecond paragraph");
  // Header() returns only the field lines, cut before the first line that is not a field.
  EXPECT_EQ(read.Header(), "Subject: s\r\nContent-Type: text/plain");
  // A header of fields alone is read as it stands.
  msg.Header = "Subject: s\r\nX-Note: a";
  // When every Header line is a field, nothing from it is shown and the body stands alone.
  EXPECT_EQ(ReadMessageOf(msg).ShownText(), "second paragraph");
  // A type among those lines is text as well: the header as read names none.
  MsgRecord old = ParseHeaders("Subject: s\r\nHello\r\nContent-Type: text/html");
  old.Body = "<b>bold</b>";
  EXPECT_EQ(ReadMessageOf(old).ShownText(), "Hello\r\nContent-Type: text/html\r\n\r\n<b>bold</b>");
}


// The words of a text, as the independent reader counts them (letters and digits).
std::vector<std::string> Words(std::string_view text) {
  std::vector<std::string> words;
  std::string word;
  // The appended space makes sure the last word is pushed.
  for (char c : std::string(text) + " ") {
    // Bytes of 0x80 and above count as word bytes, so a multibyte UTF-8 letter never splits a
    // word.
    if (IsAlnum(c) || static_cast<unsigned char>(c) >= 0x80) {
      word += c;
    } else if (!word.empty()) {
      words.push_back(std::move(word));
      word.clear();
    }
  }
  return words;
}

// One text for the viewer, Find (which searches the shown text) and the filters (which
// read every text part): every word the viewer shows is one a body filter sees.
TEST(MessageReader, FiltersReadEveryWordTheViewerShows) {
  // Every shape in the table is checked, plus one nested deeper than the reader walks.
  std::vector<Shape> shapes = Shapes();
  // Below the deepest multipart level walked the part is read as text, shown and read alike.
  std::string deep = "Content-Type: multipart/mixed; boundary=b1\r\n\r\n";
  for (int i = 1; i <= 40; ++i)
    deep += "--b" + std::to_string(i) + "\r\nContent-Type: multipart/mixed; boundary=b" +
            std::to_string(i + 1) + "\r\n\r\n";
  deep += "--b41\r\nContent-Type: text/plain\r\n\r\ndeepest words\r\n--b41--\r\n";
  // The empty expected text is never compared. The loop only checks that each shown word occurs in
  // AllText.
  shapes.push_back({"41 levels", deep, ""});
  for (const Shape& c : shapes) {
    const MsgRecord stored = Message(c.message);
    ReadMessage read = ReadMessageOf(stored);
    std::string shown = read.ShownText(), all = read.AllText();
    // A lone base64 file shows kBase64BodyText, which need not occur in AllText, so that shape is
    // passed over.
    if (shown == kBase64BodyText) continue;
    // Each word is searched anywhere in AllText, not in order, so the check holds even when the
    // two texts join parts differently.
    for (const std::string& w : Words(shown))
      EXPECT_NE(all.find(w), std::string::npos) << c.what << ": " << w;
  }
  // The deep message on its own: its innermost words must reach both texts.
  const MsgRecord stored = Message(deep);
  ReadMessage read = ReadMessageOf(stored);
  EXPECT_NE(read.ShownText().find("deepest words"), std::string::npos);
  EXPECT_NE(read.AllText().find("deepest words"), std::string::npos);
}

// Covers a message with more parts than the part list holds.
TEST(MessageReader, ThePartListStopsAtItsBoundAndTheTextComesFromAll) {
  std::string msg = "Content-Type: multipart/mixed; boundary=m\r\n\r\n";
  // The message has 1100 named files, then a text part (index 1100), then an attached message
  // (index 1101), for 1102 parts in all.
  for (int i = 0; i < 1100; ++i)
    msg += "--m\r\nContent-Type: application/octet-stream; name=f" + std::to_string(i) +
           "\r\nContent-Transfer-Encoding: base64\r\n\r\nAAAA\r\n";
  msg += "--m\r\nContent-Type: text/plain\r\n\r\nhidden words\r\n--m\r\n"
         "Content-Type: message/rfc822\r\n\r\nSubject: late\r\n\r\nlate words\r\n--m--\r\n";
  const MsgRecord stored = Message(msg);
  ReadMessage read = ReadMessageOf(stored);
  // The list of leaves stops at kMaxListedParts, while PartCount below still counts every part.
  EXPECT_EQ(read.Leaves().size(), kMaxListedParts);
  EXPECT_EQ(read.PartCount(), 1102u);
  // ShownLeaf indexes all parts, not only the listed ones, so the text part is 1100.
  EXPECT_EQ(read.ShownLeaf(), 1100);
  // The shown text puts a blank line before the attached message, while AllText joins the two with
  // a single line break.
  EXPECT_EQ(read.ShownText(), "hidden words\r\n\r\nSubject: late\r\n\r\nlate words\r\n");
  EXPECT_EQ(read.AllText(), "hidden words\r\nSubject: late\r\n\r\nlate words\r\n");
  // LeafAt reaches a part by its index, with the name taken from the Content-Type name parameter.
  EXPECT_EQ(read.LeafAt(1099).name, "f1099");
}

// Labels that real mail gets wrong: ISO-8859-1 text with windows-1252 bytes, and 8-bit text
// under an ASCII label. (Python's email reads these as their labels say, C1 controls and
// replacement characters, so they are not compared with it.)
TEST(MessageReader, MislabelledTextReadsAsMailReadersReadIt) {
  struct Case {
    const char* what;
    std::string message, shown;
  } cases[] = {
      {"quoted-printable iso-8859-1 with windows-1252 bytes",
       "Content-Type: text/plain; charset=iso-8859-1\r\nContent-Transfer-Encoding: quoted-printable\r\n\r\n"
       "It=92s =93fine=94 =80",
       "It\xE2\x80\x99s \xE2\x80\x9C" "fine\xE2\x80\x9D \xE2\x82\xAC"},
      {"UTF-8 under us-ascii",
       "Content-Type: text/plain; charset=us-ascii\r\n\r\nGr\xC3\xBC\xC3\x9F" "e aus M\xC3\xBCnchen",
       "Gr\xC3\xBC\xC3\x9F" "e aus M\xC3\xBCnchen"},
      {"windows-1252 under ascii", "Content-Type: text/plain; charset=ascii\r\n\r\n\x93hi\x94",
       "\xE2\x80\x9Chi\xE2\x80\x9D"},
      {"HTML under us-ascii with a UTF-8 meta",
       "Content-Type: text/html; charset=us-ascii\r\n\r\n<html><head><meta charset=\"utf-8\"></head>"
       "<body>Gr\xC3\xBC\xC3\x9F" "e</body></html>",
       "Gr\xC3\xBC\xC3\x9F" "e"},
      {"HTML under utf-8 with a windows-1252 meta and such bytes",
       "Content-Type: text/html; charset=utf-8\r\n\r\n<meta charset=\"windows-1252\"><p>caf\xE9</p>",
       "caf\xC3\xA9"},
      {"UTF-16 without a byte order mark is big-endian",
       "Content-Type: text/plain; charset=utf-16\r\nContent-Transfer-Encoding: base64\r\n\r\n" +
           B64(std::string("\0H\0i\0!", 6)),
       "Hi!"},
      {"UTF-16 with a little-endian mark",
       "Content-Type: text/plain; charset=UTF-16\r\nContent-Transfer-Encoding: base64\r\n\r\n" +
           B64(std::string("\xFF\xFEH\0i\0", 6)),
       "Hi"},
      {"an encoded word in iso-8859-1 with a windows-1252 byte, one in us-ascii with UTF-8",
       "Subject: =?iso-8859-1?Q?It=92s?= =?us-ascii?Q?_Gr=C3=BC=C3=9Fe?=\r\n\r\nx", "x"},
  };
  for (const Case& c : cases) {
    const MsgRecord stored = Message(c.message);
    ReadMessage read = ReadMessageOf(stored);
    EXPECT_EQ(read.ShownText(), c.shown) << c.what;
  }
  // cases[7] is checked above only for its body. Here its Subject is decoded: the iso-8859-1 word
  // is read as windows-1252, the us-ascii word keeps its UTF-8 bytes, the whitespace between the
  // two adjacent encoded words is dropped, and the Q-encoding underscore becomes a space.
  EXPECT_EQ(DecodedField(Message(cases[7].message).Subject),
            "It\xE2\x80\x99s Gr\xC3\xBC\xC3\x9F" "e");
  // Every label the Encoding Standard gives windows-1252 but the ASCII ones.
  for (const char* label : {"iso-8859-1", "ISO8859-1", "iso88591", "iso_8859-1", "iso_8859-1:1987",
                            "latin1", "l1", "cp819", "ibm819", "csisolatin1", "iso-ir-100",
                            "cp1252", "x-cp1252", "windows-1252"}) {
    // The same three high bytes under each label must give one and the same UTF-8, so every such
    // label reads as windows-1252.
    std::string msg = "Content-Type: text/plain; charset=\"" + std::string(label) + "\"\r\n\r\n\x93\xE9\x80";
    EXPECT_EQ(ShownOf(msg), "\xE2\x80\x9C\xC3\xA9\xE2\x82\xAC") << label;
  }
  // Under each ASCII label, bytes that already form valid UTF-8 pass through unchanged.
  for (const char* label : {"us-ascii", "ascii", "ANSI_X3.4-1968", "us", "csASCII"}) {
    std::string msg = "Content-Type: text/plain; charset=" + std::string(label) + "\r\n\r\nK\xC3\xB6ln";
    EXPECT_EQ(ShownOf(msg), "K\xC3\xB6ln") << label;
  }
}

// One charset case: a label, raw bytes in that charset, and the UTF-8 they must become.
struct CharsetCase {
  const char* charset;
  const char* bytes;
  const char* utf8;
};
// The last rows have labels that name no known charset. Valid UTF-8 then stays as it is, and other
// bytes, as with an empty label, are read as windows-1252.
constexpr CharsetCase kCharsetCases[] = {
      {"windows-1251", "\xEF\xF0\xE8\xE2\xE5\xF2 \xEC\xE8\xF0", "\xD0\xBF\xD1\x80\xD0\xB8\xD0\xB2\xD0\xB5\xD1\x82 \xD0\xBC\xD0\xB8\xD1\x80"},
      {"KOI8-R", "\xD0\xD2\xC9\xD7\xC5\xD4 \xCD\xC9\xD2", "\xD0\xBF\xD1\x80\xD0\xB8\xD0\xB2\xD0\xB5\xD1\x82 \xD0\xBC\xD0\xB8\xD1\x80"},
      {"ISO-8859-2", "Za\xBF\xF3\xB3\xE6 g\xEA\xB6l\xB1", "Za\xC5\xBC\xC3\xB3\xC5\x82\xC4\x87 g\xC4\x99\xC5\x9Bl\xC4\x85"},
      {"Shift_JIS", "\x93\xFA\x96{\x8C\xEA\x82\xCC\x83" "e\x83L\x83X\x83g", "\xE6\x97\xA5\xE6\x9C\xAC\xE8\xAA\x9E\xE3\x81\xAE\xE3\x83\x86\xE3\x82\xAD\xE3\x82\xB9\xE3\x83\x88"},
      {"ISO-2022-JP", "\x1B$BF|K\x5C" "8l$N%F%-%9%H\x1B(B", "\xE6\x97\xA5\xE6\x9C\xAC\xE8\xAA\x9E\xE3\x81\xAE\xE3\x83\x86\xE3\x82\xAD\xE3\x82\xB9\xE3\x83\x88"},
      {"GB2312", "\xD6\xD0\xCE\xC4\xD3\xCA\xBC\xFE", "\xE4\xB8\xAD\xE6\x96\x87\xE9\x82\xAE\xE4\xBB\xB6"},
      {"Big5", "\xA4\xA4\xA4\xE5\xB6l\xA5\xF3", "\xE4\xB8\xAD\xE6\x96\x87\xE9\x83\xB5\xE4\xBB\xB6"},
      {"EUC-KR", "\xC7\xD1\xB1\xB9\xBE\xEE \xB8\xDE\xC0\xCF", "\xED\x95\x9C\xEA\xB5\xAD\xEC\x96\xB4 \xEB\xA9\x94\xEC\x9D\xBC"},
      {"utf8", "Gr\xC3\xBC\xC3\x9F" "e", "Gr\xC3\xBC\xC3\x9F" "e"},
      {"latin1", "Gr\xFC\xDF" "e", "Gr\xC3\xBC\xC3\x9F" "e"},
      {"x-sjis", "\x93\xFA\x96{\x8C\xEA", "\xE6\x97\xA5\xE6\x9C\xAC\xE8\xAA\x9E"},
      {"koi8-u", "\xEB\xC9\xA7\xD7", "\xD0\x9A\xD0\xB8\xD1\x97\xD0\xB2"},
      {"unknown-8bit", "Gr\xC3\xBC\xC3\x9F" "e", "Gr\xC3\xBC\xC3\x9F" "e"},  // valid UTF-8 stays
      {"x-no-such-charset", "Gr\xFC\xDF" "e", "Gr\xC3\xBC\xC3\x9F" "e"},     // else windows-1252
      {"", "\x80 euro", "\xE2\x82\xAC euro"},
      {"utf-8//TRANSLIT", "Gr\xFC", "Gr\xC3\xBC"},  // no name: the label steers nothing
};

// Each case is read twice, as a plain part and as an HTML part, and both must give the same UTF-8.
TEST(MessageReader, CharsetsReadIntoUtf8) {
  for (const CharsetCase& c : kCharsetCases) {
    // The label is quoted, so the empty-label row yields charset="".
    std::string head = "Content-Type: text/plain; charset=\"" + std::string(c.charset) + "\"\r\n\r\n";
    EXPECT_EQ(ShownOf(head + c.bytes), c.utf8) << c.charset;
    // An HTML part reads the same, from its part's charset or else its <meta> charset.
    std::string html = "Content-Type: text/html; charset=\"" + std::string(c.charset) +
                       "\"\r\n\r\n<p>" + c.bytes + "</p>";
    EXPECT_EQ(ShownOf(html), c.utf8) << c.charset << " html";
  }
  // With no charset parameter on the part, the HTML's meta charset decides how its bytes are read.
  std::string meta = "Content-Type: text/html\r\n\r\n<meta charset=\"koi8-r\"><p>\xD0\xD2\xC9\xD7\xC5\xD4</p>";
  EXPECT_EQ(ShownOf(meta), "\xD0\xBF\xD1\x80\xD0\xB8\xD0\xB2\xD0\xB5\xD1\x82");
}

// Bad bytes must not swallow neighbouring text or line breaks.
TEST(MessageReader, InvalidBytesBecomeReplacementsAndNoLineIsLost) {
  // A byte Shift_JIS does not define, and a sequence the text ends in the middle of.
  std::string msg = "Content-Type: text/plain; charset=shift_jis\r\n\r\nA\xFF" "B\r\nlast \x93";
  std::string shown = ShownOf(msg);
  // Each bad spot becomes one U+FFFD, and the CR LF and the following line survive: one undefined
  // byte mid-line, and one lead byte cut off at the end of the text.
  EXPECT_EQ(shown, "A\xEF\xBF\xBD" "B\r\nlast \xEF\xBF\xBD");
  // A UTF-8 lead byte followed by a space instead of a continuation byte.
  std::string utf8 = "Content-Type: text/plain; charset=utf-8\r\n\r\nbad \xC3 byte\r\nnext";
  EXPECT_EQ(ShownOf(utf8), "bad \xEF\xBF\xBD byte\r\nnext");
}

TEST(MessageReader, AllTextHoldsEveryTextPart) {
  // The alternative has a quoted-printable plain part with a soft break and an HTML table,
  // followed by a GIF and an attached message.
  MsgRecord msg = Message(
      "Content-Type: multipart/mixed; boundary=m\r\n\r\n--m\r\n"
      "Content-Type: multipart/alternative; boundary=a\r\n\r\n--a\r\n"
      "Content-Type: text/plain; charset=utf-8\r\nContent-Transfer-Encoding: quoted-printable\r\n\r\n"
      "plain inv=\r\noice\r\n--a\r\nContent-Type: text/html\r\n\r\n<table><tr><td>html cell</td></tr></table>\r\n"
      "--a--\r\n--m\r\nContent-Type: image/gif\r\nContent-Transfer-Encoding: base64\r\n\r\nR0lG\r\n--m\r\n"
      "Content-Type: message/rfc822\r\n\r\nSubject: inner\r\n\r\ninner body\r\n--m--\r\n");
  ReadMessage read = ReadMessageOf(msg);
  // AllText takes both alternatives: the plain part, joined across the soft break, and the HTML's
  // cell text, each ending in a line break. The attached message follows. The GIF adds nothing.
  EXPECT_EQ(read.AllText(), "plain invoice\r\nhtml cell\r\nSubject: inner\r\n\r\ninner body\r\n");
  // The attached message shows below the body, with its header lines.
  EXPECT_EQ(read.ShownText(), "html cell\r\n\r\nSubject: inner\r\n\r\ninner body\r\n");
  // The markup and the MIME head lines are no text of the message.
  EXPECT_EQ(read.AllText().find("table"), std::string::npos);
  EXPECT_EQ(read.AllText().find("Content-Type"), std::string::npos);
}

// Covers how each leaf gets its media type, disposition and file name.
TEST(MessageReader, LeavesCarryTypeDispositionAndName) {
  MsgRecord msg = Message(
      "Content-Type: multipart/mixed; boundary=m\r\n\r\n--m\r\n"
      "Content-Type: text/plain\r\n\r\nhi\r\n--m\r\n"
      "Content-Type: application/pdf\r\nContent-Disposition: attachment; filename=report.pdf\r\n"
      "Content-Transfer-Encoding: base64\r\n\r\nJVBERi0=\r\n--m\r\n"
      "Content-Type: text/plain\r\nContent-Disposition: attachment;\r\n filename*0*=utf-8''r%C3%A9;\r\n"
      " filename*1=\"sum\xC3\xA9.txt\"\r\n\r\nnotes\r\n--m\r\n"
      "Content-Type: application/octet-stream\r\nContent-Disposition: attachment;\r\n"
      " filename=\"=?UTF-8?Q?M=C3=A4rz.xls?=\"\r\n\r\nxx\r\n--m\r\n"
      "Content-Type: image/png; name=\"logo.png\"\r\nContent-Transfer-Encoding: base64\r\n\r\niVBO\r\n--m--\r\n");
  ReadMessage read = ReadMessageOf(msg);
  ASSERT_TRUE(read.IsMultipart());
  ASSERT_EQ(read.Leaves().size(), 5u);
  const auto& l = read.Leaves();
  EXPECT_EQ(l[0].mediaType, "text/plain");
  EXPECT_FALSE(l[0].IsAttachment());
  EXPECT_EQ(l[1].disposition, "attachment");
  EXPECT_EQ(l[1].name, "report.pdf");
  // entry restates the type with the disposition's file name as a name parameter.
  EXPECT_EQ(l[1].entry, "application/pdf; name=\"report.pdf\"");
  EXPECT_EQ(l[2].name, "r\xC3\xA9sum\xC3\xA9.txt");
  EXPECT_EQ(l[3].name, "M\xC3\xA4rz.xls");
  EXPECT_EQ(l[4].name, "logo.png");
  // The PNG counts as an attachment without a Content-Disposition, while the text part at index 0
  // does not.
  EXPECT_TRUE(l[4].IsAttachment());
  // DecodedContent undoes the part's base64 transfer encoding.
  EXPECT_EQ(read.DecodedContent(1), "%PDF-");
  EXPECT_EQ(read.ShownLeaf(), 0);
}

// Covers how a link's address is shown next to its words, or left out.
TEST(MessageReader, LinksShowTheirAddressOnce) {
  struct Case {
    const char* html;
    const char* shown;
  } cases[] = {
      {"<a href=\"https://a.example/x\">https://a.example/x</a>", "https://a.example/x"},
      {"<a href=\"https://a.example/\">a.example</a>", "a.example"},
      {"<a href=\"mailto:ann@example.org?subject=Hi\">ann@example.org</a>", "ann@example.org"},
      {"<a href=\"mailto:ann@example.org\">Write to Ann</a>", "Write to Ann <ann@example.org>"},
      {"<a href=\"#top\">Top</a> <a href=\"javascript:go()\">Go</a>", "Top Go"},
      {"<a href=\"http://x.example/?a=1&amp;b=2\"><img alt=\"Logo\"></a>", "Logo <http://x.example/?a=1&b=2>"},
      {"<a href=\"http://x.example/\"></a>end", "<http://x.example/>end"},
  };
  // A link whose text is its address, or that address without scheme and slash, is shown once. A
  // mailto link whose text is the address is shown once, with its query dropped. Other text gets
  // the address in angle brackets, while fragment and javascript links show only their words. An
  // image's alt text counts as link text, entities in href are decoded, and an empty link shows
  // just the bracketed address.
  for (const Case& c : cases) {
    std::string msg = std::string("Content-Type: text/html\r\n\r\n") + c.html;
    EXPECT_EQ(ShownOf(msg), c.shown) << c.html;
  }
}

TEST(MessageReader, MalformedMailNeverThrowsAndShowsValidUtf8) {
  // The shapes are an empty boundary, a delimiter with no line end, a child reusing its parent's
  // boundary without ever closing, a digest entry with a bad byte, a message part that is no
  // message and ends mid-sequence, and an ISO-2022-JP escape cut short.
  const std::string shapes[] = {
      "Content-Type: multipart/mixed; boundary=\r\n\r\n--\r\n",
      "Content-Type: multipart/mixed; boundary=m\r\n\r\n--m",
      "Content-Type: multipart/mixed; boundary=m\r\n\r\n--m\r\nContent-Type: multipart/mixed; boundary=m\r\n\r\n--m--",
      "Content-Type: multipart/digest; boundary=d\r\n\r\n--d\r\n\r\nSubject: s\r\n\r\n\xFF body\r\n--d--",
      "Content-Type: message/rfc822\r\n\r\nnot a message \xC3",
      "Content-Type: text/plain; charset=iso-2022-jp\r\n\r\n\x1B$B\x1B",
  };
  for (const std::string& s : shapes) {
    const MsgRecord stored = Message(s);
    ReadMessage read = ReadMessageOf(stored);
    // Only the outputs' validity is checked. An exception escaping ReadMessageOf would fail the
    // test.
    EXPECT_TRUE(IsValidUtf8(read.ShownText())) << s;
    EXPECT_TRUE(IsValidUtf8(read.AllText())) << s;
  }
}

// Python's email package reads the same bytes: every word of the body it picks
// (get_body, plain before HTML) is in the text shown; shapes where it finds no body (an
// attached message alone, a file) are left to the table above.
TEST(MessageReader, ShownWordsMatchAnIndependentReader) {
  // The check needs python3 on the path; without it the test is skipped rather than failed.
  if (std::system("command -v python3 >/dev/null 2>&1") != 0) GTEST_SKIP() << "no python3";
  std::string dir = test::MakeTempDir();
  // Paths are quoted with single quotes, and the script gets a pair of arguments per case: the
  // message file, then the file of its shown text.
  std::string cmd = "python3 '" + std::string(KESROW_SOURCE_DIR) + "/tests/mail/email_body.py'";
  std::vector<std::string> names;
  // Writes case number n as n.eml and n.txt. names keeps the case labels in the same order as the
  // script's output lines.
  auto add = [&](const std::string& what, const std::string& message) {
    std::string file = dir + "/" + std::to_string(names.size());
    ASSERT_TRUE(WriteFileAtomic(file + ".eml", message));
    ASSERT_TRUE(WriteFileAtomic(file + ".txt", ShownOf(message)));
    cmd += " '" + file + ".eml' '" + file + ".txt'";
    names.push_back(what);
  };
  for (const Shape& c : Shapes()) add(c.what, c.message);
  for (const Shape& c : FieldShapes()) add(c.what, c.message);
  for (const CharsetCase& c : kCharsetCases)
    if (IsKnownCharset(c.charset))  // an unknown one follows this program's own rule
      add(c.charset, "Content-Type: text/plain; charset=\"" + std::string(c.charset) + "\"\r\n\r\n" + c.bytes);
  // All pairs run in one python3 process, whose standard output is read to its end.
  FILE* p = popen(cmd.c_str(), "r");
  ASSERT_NE(p, nullptr);
  std::string out;
  char buf[4096];
  for (size_t n; (n = fread(buf, 1, sizeof buf, p)) > 0;) out.append(buf, n);
  // The script must exit with status 0.
  ASSERT_EQ(pclose(p), 0);
  std::vector<std::string> lines;
  // Splits the output at each newline. Text after the last newline is not taken as a line.
  for (size_t b = 0, e; (e = out.find('\n', b)) != std::string::npos; b = e + 1) lines.push_back(out.substr(b, e - b));
  // There must be exactly one line per case, so each line maps to the case at the same index.
  ASSERT_EQ(lines.size(), names.size()) << out;
  for (size_t i = 0; i < names.size(); ++i)
    EXPECT_TRUE(lines[i] == "ok" || lines[i] == "none") << names[i] << ": " << lines[i];
}

}  // namespace
}  // namespace kesrow
