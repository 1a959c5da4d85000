#include "mail/quoted_printable.h"

#include <gtest/gtest.h>

#include <string>

#include "tests/support/crlf_lines.h"

namespace kesrow {
namespace {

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
  for (const auto& line : test::CrLfLines(EncodeQuotedPrintable(text))) EXPECT_LE(line.size(), 76u) << line;
}

TEST(QuotedPrintable, EscapesSoftBreaksAndLiteralEquals) {
  struct Case { std::string in, out; } cases[] = {
      {"a=3Db=3dc", "a=b=c"},
      {"soft=\r\nbreak", "softbreak"},
      {"soft= \t\r\nbreak", "softbreak"},             // blanks before the line end
      {"one=\r\n=3D two", "one= two"},                // an escape right after a soft break
      {"=E9t=E9", "\xE9t\xE9"},
      {"=4G and =GG", "=4G and =GG"},                 // not two hex digits: stays
      {"ends with =", "ends with ="},
      {"ends with =4", "ends with =4"},
      {"= x\r\n", "= x\r\n"},                          // blanks then text: no break
      {"=\n", "=\n"},                                  // a bare LF is no soft break
      {"keep  \r\nline ends", "keep  \r\nline ends"},
      {"=3D=3D", "=="},
      {"", ""},
  };
  for (auto& c : cases) EXPECT_EQ(DecodeQuotedPrintable(c.in), c.out) << c.in;
}

TEST(QuotedPrintable, NoPositionLimit) {
  std::string text(40000, 'x');
  text += "=41=\r\nB";
  std::string out = DecodeQuotedPrintable(text);
  EXPECT_EQ(out.size(), 40002u);
  EXPECT_EQ(out.substr(40000), "AB");
}

// What the senders encode, the viewer reads back byte for byte: every byte value, blanks
// before line ends, "=" sequences that look like escapes, long lines and lone CR or LF.
TEST(QuotedPrintable, SendersOutputDecodesBackExactly) {
  std::string all;
  for (int b = 0; b < 256; ++b) all.push_back(static_cast<char>(b));
  const std::string cases[] = {
      all,
      all + all + "\r\n" + all,
      "=3D literal = signs =\r\n=20 and = at the end =",
      "trailing blanks \r\n\t\r\n \r\nend \t",
      std::string(1000, 'x') + "\r\n" + std::string(75, 'y') + "=\r\n" + std::string(200, '\xE9'),
      "lone\rcr and lone\nlf\r\r\n\n",
      "",
  };
  for (const std::string& text : cases) {
    std::string encoded = EncodeQuotedPrintable(text);
    EXPECT_EQ(DecodeQuotedPrintable(encoded), text);
    for (char c : encoded) {
      unsigned char b = static_cast<unsigned char>(c);
      EXPECT_TRUE(b == '\r' || b == '\n' || b == '\t' || (b >= 32 && b < 127)) << int(b);
    }
  }
}
}  // namespace
}  // namespace kesrow
