#include "viewer/decoders.h"

#include <gtest/gtest.h>

#include "store/mime_text.h"
#include "viewer/html_text.h"

namespace kesrow {
namespace {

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

TEST(Base64, GroupsPaddingAndSkippedCharacters) {
  struct Case { std::string in, out; } cases[] = {
      {"QUJD", "ABC"},
      {"QUI=", "AB"},
      {"QQ==", "A"},
      {"QQ", "A"},                 // short last group: only its whole bytes
      {"QUI", "AB"},
      {"Q", ""},
      {"QU\r\nJD", "ABC"},
      {"Q U\tJ*D!", "ABC"},        // characters outside the alphabet are skipped
      {"QQ==QUJD", "A"},           // decoding stops at the padding
      {"=QUJD", ""},
      {"", ""},
  };
  for (auto& c : cases) {
    EXPECT_EQ(DecodeBase64(c.in), c.out) << c.in;
    EXPECT_EQ(Base64DecodedSize(c.in), c.out.size()) << c.in;
  }
}

TEST(Base64, EveryByteValueAndNoSizeLimit) {
  // 200,000 groups: far beyond any 16-bit counter.
  std::string text;
  for (int i = 0; i < 200000; ++i) text += "AP8A";  // 00 FF 00
  std::string bytes = DecodeBase64(text);
  ASSERT_EQ(bytes.size(), 600000u);
  EXPECT_EQ(bytes.substr(599997), std::string("\x00\xFF\x00", 3));
  EXPECT_EQ(Base64DecodedSize(text), 600000u);
}

TEST(HtmlText, TagsEntitiesAndOuterLineBreaks) {
  struct Case { std::string in, out; } cases[] = {
      {"<p>Hello <b>you</b></p>", "Hello you"},
      {"a > b <i>c</i>", "a > b c"},                  // ">" before any tag stays
      {"x < y", "x < y"},                              // "<" without ">" stays
      {"<a<b>c>", "c>"},
      {"&lt;b&gt;bold&lt;/b&gt;", "<b>bold</b>"},      // escaped tags survive as text
      {"a&nbsp;b", "a   b"},
      {"&QUOT;q&quot;", "\"q\""},
      {"&amp;nbsp;", "&nbsp;"},                        // &amp; is decoded last
      {"&amp;amp;", "&amp;"},
      {"&#39;", "&#39;"},
      {"\r\n\r\n<p>mid\r\n\r\nline</p>\r\n\r\n", "mid\r\n\r\nline"},
      {"\r\n", ""},
      {"", ""},
  };
  for (auto& c : cases) EXPECT_EQ(HtmlToText(c.in), c.out) << c.in;
}

}  // namespace
}  // namespace kesrow
