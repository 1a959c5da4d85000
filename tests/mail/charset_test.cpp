/*
 * Checks which charset ChooseCharset picks for a body, and what MakeTextEntity writes for it. Text
 * stays us-ascii only with no byte above 0x7F, no NUL and no line over 998 characters. Valid UTF-8
 * becomes utf-8, and anything else becomes windows-1252. Only us-ascii keeps its bytes unchanged;
 * the other charsets get quoted-printable.
 */
#include "mail/charset.h"

#include <gtest/gtest.h>

#include <string>

namespace kesrow {
namespace {

TEST(ChooseCharset, Table) {
  // 998 characters is the longest line that stays us-ascii: two such lines pass, and 999
  // characters move the text to utf-8.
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

TEST(MakeTextEntity, AsciiKeepsBytesOtherTextIsQuotedPrintable) {
  TextEntity ascii = MakeTextEntity("Hello =\r\nthere ");
  // The "=" and the trailing space stay raw because us-ascii gets no transfer-encoding header.
  EXPECT_EQ(ascii.headLines, "Content-Type: text/plain;charset=us-ascii\r\n");
  EXPECT_EQ(ascii.content, "Hello =\r\nthere ");

  TextEntity utf8 = MakeTextEntity("Gr\xC3\xBC\xC3\x9F" "e");
  EXPECT_EQ(utf8.headLines,
            "Content-Type: text/plain;charset=utf-8\r\nContent-Transfer-Encoding: quoted-printable\r\n");
  EXPECT_EQ(utf8.content, "Gr=C3=BC=C3=9Fe");

  // The second argument sets the text subtype in Content-Type.
  TextEntity cp1252 = MakeTextEntity("caf\xE9", "html");
  EXPECT_EQ(cp1252.headLines,
            "Content-Type: text/html;charset=windows-1252\r\n"
            "Content-Transfer-Encoding: quoted-printable\r\n");
  EXPECT_EQ(cp1252.content, "caf=E9");
}
}  // namespace
}  // namespace kesrow
