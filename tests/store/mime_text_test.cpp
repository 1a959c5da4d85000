#include "store/mime_text.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/core/text_charset.h"

namespace kesrow {
namespace {

std::vector<std::string> Lines(const std::string& text) {
  std::vector<std::string> lines;
  size_t begin = 0;
  for (size_t crlf; (crlf = text.find("\r\n", begin)) != std::string::npos; begin = crlf + 2)
    lines.push_back(text.substr(begin, crlf - begin));
  lines.push_back(text.substr(begin));
  return lines;
}

TEST(ChooseCharset, Table) {
  const std::string line998(998, 'a');
  const struct {
    std::string text;
    TextCharset expected;
  } cases[] = {
      {"", TextCharset::UsAscii},
      {"Hello\r\n\tthere\x01\x7F", TextCharset::UsAscii},
      {line998 + "\r\n" + line998, TextCharset::UsAscii},
      // A line too long for SMTP needs quoted-printable, so it leaves us-ascii.
      {line998 + "a", TextCharset::Utf8},
      {"x\r\n" + line998 + "a\r\n", TextCharset::Utf8},
      {std::string("a\0b", 3), TextCharset::Utf8},
      {"Caf\xC3\xA9", TextCharset::Utf8},
      {"Caf\xE9", TextCharset::Windows1252},
      {"\xC3\xA9 and \xE9", TextCharset::Windows1252},
  };
  for (const auto& c : cases) EXPECT_EQ(ChooseCharset(c.text), c.expected) << c.text.substr(0, 20);
  EXPECT_EQ(CharsetName(TextCharset::UsAscii), "us-ascii");
  EXPECT_EQ(CharsetName(TextCharset::Utf8), "utf-8");
  EXPECT_EQ(CharsetName(TextCharset::Windows1252), "windows-1252");
}

TEST(EncodeQuotedPrintable, Table) {
  const struct {
    std::string text, expected;
  } cases[] = {
      {"", ""},
      {"a=b", "a=3Db"},
      {"Caf\xC3\xA9\r\nna\xEFve", "Caf=C3=A9\r\nna=EFve"},
      {"tab\tinside", "tab\tinside"},
      // Blanks before a line end or the end of the text would be lost in transport.
      {"end \r\nx\t\r\n \r\n", "end=20\r\nx=09\r\n=20\r\n"},
      {"last ", "last=20"},
      // Controls and lone line-break bytes are encoded; CR LF stays a hard break.
      {std::string("a\nb\rc\0\x1F\x7F", 8), "a=0Ab=0Dc=00=1F=7F"},
      {"\r\n\r\n", "\r\n\r\n"},
      {std::string(76, 'a'), std::string(76, 'a')},
      {std::string(77, 'a'), std::string(75, 'a') + "=\r\naa"},
      // An =XX triple is never cut by a soft break.
      {std::string(74, 'a') + "=", std::string(74, 'a') + "=\r\n=3D"},
      {std::string(73, 'a') + "=", std::string(73, 'a') + "=3D"},
  };
  for (const auto& c : cases) EXPECT_EQ(EncodeQuotedPrintable(c.text), c.expected) << c.text;
}

TEST(EncodeQuotedPrintable, LongLinesStayWithin76) {
  std::string text;
  for (int i = 0; i < 500; ++i) text += (i % 7 == 0) ? "\xE9 " : "word= ";
  text += "\r\n" + std::string(300, 'x') + " \r\n";
  for (const auto& line : Lines(EncodeQuotedPrintable(text))) EXPECT_LE(line.size(), 76u) << line;
}

TEST(MakeTextEntity, AsciiKeepsBytesOtherTextIsQuotedPrintable) {
  TextEntity ascii = MakeTextEntity("Hello =\r\nthere ");
  EXPECT_EQ(ascii.headLines, "Content-Type: text/plain;charset=us-ascii\r\n");
  EXPECT_EQ(ascii.content, "Hello =\r\nthere ");

  TextEntity utf8 = MakeTextEntity("Gr\xC3\xBC\xC3\x9F" "e");
  EXPECT_EQ(utf8.headLines,
            "Content-Type: text/plain;charset=utf-8\r\nContent-Transfer-Encoding: quoted-printable\r\n");
  EXPECT_EQ(utf8.content, "Gr=C3=BC=C3=9Fe");

  TextEntity cp1252 = MakeTextEntity("caf\xE9", "html");
  EXPECT_EQ(cp1252.headLines,
            "Content-Type: text/html;charset=windows-1252\r\n"
            "Content-Transfer-Encoding: quoted-printable\r\n");
  EXPECT_EQ(cp1252.content, "caf=E9");
}

TEST(EncodeHeaderText, Table) {
  const struct {
    std::string text;
    size_t used;
    std::string expected;
  } cases[] = {
      {"", 9, ""},
      {"Plain subject, with \"specials\" =?x?q?y?= and\ttab", 9,
       "Plain subject, with \"specials\" =?x?q?y?= and\ttab"},
      {std::string(200, 'a'), 9, std::string(200, 'a')},  // ASCII is never touched
      {"Re: Caf\xC3\xA9 au lait", 9, "=?utf-8?Q?Re=3A_Caf=C3=A9_au_lait?="},
      {"Caf\xE9 au lait", 9, "=?windows-1252?Q?Caf=E9_au_lait?="},
      // Mostly non-Latin text is shorter in B.
      {"\xD0\x9F\xD1\x80\xD0\xB8\xD0\xB2\xD0\xB5\xD1\x82", 9, "=?utf-8?B?0J/RgNC40LLQtdGC?="},
      // Controls in ASCII text are encoded, never passed into the header.
      {"a\r\nBcc: x", 9, "=?utf-8?B?YQ0KQmNjOiB4?="},
      {"tab\tand\x01", 9, "=?utf-8?Q?tab=09and=01?="},
      // No room after a long field name: the first word starts on a folded line.
      {"\xE9", 70, "\r\n =?windows-1252?Q?=E9?="},
  };
  for (const auto& c : cases) EXPECT_EQ(EncodeHeaderText(c.text, c.used), c.expected) << c.text;
}

TEST(EncodeHeaderText, FoldsWholeCharactersWithin76AndDecodesBack) {
  std::string mixed;  // Q-friendly Latin text
  for (int i = 0; i < 40; ++i) mixed += "r\xC3\xA9sum\xC3\xA9 ";
  std::string cjk;  // B-friendly
  for (int i = 0; i < 60; ++i) cjk += "\xE6\xBC\xA2\xF0\x9F\x98\x80";
  for (const std::string& text : {mixed, cjk}) {
    std::string encoded = EncodeHeaderText(text, 9);
    std::vector<std::string> lines = Lines(encoded);
    ASSERT_GT(lines.size(), 3u);
    EXPECT_LE(lines[0].size() + 9, 76u);
    for (size_t i = 0; i < lines.size(); ++i) {
      EXPECT_LE(lines[i].size(), 76u) << lines[i];
      if (i > 0) {
        EXPECT_EQ(lines[i][0], ' ');
      }
      // Each word on its own decodes to valid UTF-8: no character was cut.
      std::string word = DecodeHeaderText(lines[i]);
      EXPECT_TRUE(IsValidUtf8(word)) << lines[i];
      EXPECT_EQ(word.find("=?"), std::string::npos) << lines[i];
    }
    EXPECT_EQ(DecodeHeaderText(encoded), text);
  }
}

TEST(EncodeDisplayName, Table) {
  const struct {
    std::string name, expected;
  } cases[] = {
      {"", ""},
      {"Ana Lopez", "Ana Lopez"},
      {"o'brien+list", "o'brien+list"},
      {"Lopez, Ana", "\"Lopez, Ana\""},
      {"Ana (work) <x>", "\"Ana (work) <x>\""},
      {"Ana \"the\" \\ L.", "\"Ana \\\"the\\\" \\\\ L.\""},
      {"Jos\xC3\xA9", "=?utf-8?B?Sm9zw6k=?="},
      {"Jos\xE9 Mar\xEDn", "=?windows-1252?Q?Jos=E9_Mar=EDn?="},
      // A line break cannot be quoted: it is encoded, so it never starts a header line.
      {"Ana\r\nBcc: x@y", "=?utf-8?B?QW5hDQpCY2M6IHhAeQ==?="},
  };
  for (const auto& c : cases) EXPECT_EQ(EncodeDisplayName(c.name), c.expected) << c.name;
}

TEST(DecodeHeaderText, Table) {
  const struct {
    std::string text, expected;
  } cases[] = {
      {"", ""},
      {"plain text", "plain text"},
      {"Caf\xE9", "Caf\xE9"},  // no word: the bytes as they came
      {"=?utf-8?Q?Caf=C3=A9_au_lait?=", "Caf\xC3\xA9 au lait"},
      {"=?UTF-8?b?Q2Fmw6k=?=", "Caf\xC3\xA9"},
      {"=?iso-8859-1?q?caf=E9?=", "caf\xC3\xA9"},
      {"=?ISO-8859-15?Q?=A4=BD?=", "\xE2\x82\xAC\xC5\x93"},
      {"=?windows-1252?q?=80=E9?=", "\xE2\x82\xAC\xC3\xA9"},
      {"=?us-ascii?q?a_b?=", "a b"},
      {"=?utf-8*en?q?hi?=", "hi"},
      {"=?utf-8?q?" "?=", ""},
      // Blanks between adjacent words go, folding included; other text keeps its blanks.
      {"=?utf-8?q?a?= =?utf-8?q?b?=", "ab"},
      {"=?utf-8?q?a?=\r\n =?utf-8?b?Yg==?=", "ab"},
      {"Re: =?utf-8?q?a?= x =?utf-8?q?b?= ", "Re: a x b "},
      {"=?utf-8?q?a?=b", "ab"},
      // Unknown charsets and malformed words stay as they came, with the blanks around.
      {"=?koi8-r?q?=C1?= =?utf-8?q?b?=", "=?koi8-r?q?=C1?= b"},
      {"=?utf-8?x?abc?=", "=?utf-8?x?abc?="},
      {"=?utf-8?q?abc", "=?utf-8?q?abc"},
      {"=?utf-8?q?a b?=", "=?utf-8?q?a b?="},
      {"=?" "?q?a?=", "=?" "?q?a?="},
      {"=?utf-8?b?!!!?=", "=?utf-8?b?!!!?="},
      {"=?utf-8?q?a=Zb?= =?utf-8?q?ok?=", "=?utf-8?q?a=Zb?= ok"},
      {"=?=?utf-8?q?x?=", "=?x"},
      {"=?", "=?"},
      // Decoded text is UTF-8 throughout: 8-bit text beside a word is read as Windows-1252.
      {"Caf\xE9 =?utf-8?q?=C3=A9?=", "Caf\xC3\xA9 \xC3\xA9"},
      {"=?utf-8?q?=FF?=", "\xEF\xBF\xBD"},
      // Line breaks and NUL smuggled inside a word become blanks.
      {"=?utf-8?q?a=0D=0Ab=00?=\tc", "a  b \tc"},
  };
  for (const auto& c : cases) EXPECT_EQ(DecodeHeaderText(c.text), c.expected) << c.text;
}

TEST(MimeParameter, Table) {
  const struct {
    std::string attribute, value, expected;
  } cases[] = {
      {"name", "report 2024.pdf", "name=\"report 2024.pdf\""},
      {"filename", "", "filename=\"\""},
      {"filename", "Gr\xC3\xB6\xC3\x9F" "e.txt", "filename*=utf-8''Gr%C3%B6%C3%9Fe.txt"},
      {"name", "say \"hi\"\\.txt", "name*=us-ascii''say%20%22hi%22%5C.txt"},
      {"name", "caf\xE9;x=1", "name*=windows-1252''caf%E9%3Bx%3D1"},
      {"name", "a\r\nb", "name*=us-ascii''a%0D%0Ab"},
  };
  for (const auto& c : cases) EXPECT_EQ(MimeParameter(c.attribute, c.value), c.expected) << c.value;
}

TEST(ReadMimeParameter, Table) {
  const std::string part =
      "Content-Type: application/octet-stream; name=\"n.bin\"\r\n"
      "Content-Disposition: attachment;\r\n"
      "\tfilename=\"f.bin\"\r\n";
  const struct {
    std::string header, attribute;
    std::optional<std::string> expected;
  } cases[] = {
      {part, "name", "n.bin"},
      {part, "filename", "f.bin"},
      {part, "size", std::nullopt},
      {"Content-Disposition: attachment; filename=\"a.txt\"", "name", std::nullopt},
      {"Content-Type: text/plain; NAME=token.txt ; x=1", "name", "token.txt"},
      {"Content-Type: text/plain; x=\"a;name=b\"", "name", std::nullopt},
      {"Content-Type: text/plain; name=\"a\\\"b;c\"", "name", "a\"b;c"},
      {"attachment; filename = \"spaced.txt\"", "filename", "spaced.txt"},
      {"X: y; name=\"unterminated", "name", "unterminated"},
      // RFC 2231: charset, language, percent escapes; the extended form beats the plain one.
      {"Content-Type: a/b; name*=utf-8''%C3%A9.txt", "name", "\xC3\xA9.txt"},
      {"Content-Type: a/b; name=\"fallback\"; name*=iso-8859-1'en'%E9", "name", "\xC3\xA9"},
      {"Content-Type: a/b; name*=''%E9", "name", "\xC3\xA9"},
      {"Content-Type: a/b; name*=koi8-r''%C1", "name", "\xC1"},
      {"Content-Type: a/b; name*=utf-8''a%zz%4", "name", "a%zz%4"},
      {"Content-Type: a/b; name*=no-quotes%41", "name", "no-quotesA"},
      // Continuations join before the charset applies, so a character may span sections.
      {"Content-Disposition: attachment; filename*0*=utf-8''%C3; filename*1*=%A9;\r\n"
       " filename*2=\".txt\"",
       "filename", "\xC3\xA9.txt"},
      {"Content-Disposition: attachment;\r\n filename*1=\"name.txt\";\r\n filename*0=\"long\"",
       "filename", "longname.txt"},
      {"X: y; name*0=\"a\"; name*2=\"c\"", "name", "a"},
      {"X: y; name*1=\"b\"; name=\"plain\"", "name", "plain"},
      {"X: y; name*x=\"b\"", "name", std::nullopt},
  };
  for (const auto& c : cases) EXPECT_EQ(ReadMimeParameter(c.header, c.attribute), c.expected) << c.header;
}

TEST(MimeParameter, ReadsBackWhatItWrites) {
  for (std::string value : {"plain.txt", "Gr\xC3\xB6\xC3\x9F" "e \"x\".txt", "caf\xE9.doc", "%41'*"}) {
    std::string header = "Content-Disposition: attachment; " + MimeParameter("filename", value);
    std::string expected = IsValidUtf8(value) ? value : "caf\xC3\xA9.doc";
    EXPECT_EQ(ReadMimeParameter(header, "filename"), expected) << header;
  }
}

}  // namespace
}  // namespace kesrow
