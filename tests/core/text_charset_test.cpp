/*
 * Checks that program text decodes as UTF-8 when the whole text is valid UTF-8 and otherwise byte
 * by byte as Windows-1252, so a malformed sequence turns into one character per byte. It also
 * checks the Windows-1252 mapping in both directions and that EncodeUtf8 writes U+FFFD for a lone
 * surrogate.
 */
#include "platform/core/text_charset.h"

#include <gtest/gtest.h>

namespace kesrow {
namespace {

TEST(TextCharset, ProgramBytesAreUtf8WhenValidElseWindows1252) {
  struct Case {
    std::string bytes;
    std::u32string chars;
  } cases[] = {
      {"plain", U"plain"},
      {"caf\xC3\xA9 \xE2\x82\xAC \xF0\x9F\x98\x80", U"caf\u00E9 \u20AC \U0001F600"},
      {"caf\xE9 \x80\x93", U"caf\u00E9 \u20AC\u201C"},
      {"\xC0\x80", U"\u00C0\u20AC"},              // overlong form
      {"\xED\xA0\x80", U"\u00ED\u00A0\u20AC"},    // an encoded surrogate
      {"\xF4\x90\x80\x80", U"\u00F4\u0090\u20AC\u20AC"},  // past U+10FFFF
      {"\xE2\x82", U"\u00E2\u201A"},              // cut short
      {"\x81\x8D", U"\u0081\u008D"},              // bytes the code page leaves undefined
  };
  for (const Case& c : cases) {
    EXPECT_EQ(DecodeProgramText(c.bytes), c.chars) << c.bytes;
    // IsValidUtf8 must agree with a round trip: only a valid text encodes back to the same bytes.
    EXPECT_EQ(IsValidUtf8(c.bytes), EncodeUtf8(c.chars) == c.bytes) << c.bytes;
  }
}

TEST(TextCharset, Windows1252BytesOfCodePoints) {
  EXPECT_EQ(Cp1252FromCodePoint(U'A'), 'A');
  EXPECT_EQ(Cp1252FromCodePoint(0xE9), 0xE9);
  EXPECT_EQ(Cp1252FromCodePoint(0x20AC), 0x80);
  EXPECT_EQ(Cp1252FromCodePoint(0x0178), 0x9F);
  EXPECT_EQ(Cp1252FromCodePoint(0x0081), -1);
  EXPECT_EQ(Cp1252FromCodePoint(0x0416), -1);
  for (int b = 0; b < 256; ++b) {
    char32_t cp = CodePointFromCp1252(static_cast<uint8_t>(b));
    int back = Cp1252FromCodePoint(cp);
    // Bytes the code page leaves undefined come back as the same-numbered control code points,
    // which have no byte; for example 0x81 gives U+0081, which gives -1, while 0x80 gives U+20AC,
    // which gives 0x80 again.
    if (cp >= 0x80 && cp < 0xA0) {
      EXPECT_EQ(back, -1) << b;
    } else {
      EXPECT_EQ(back, b) << b;
    }
  }
  EXPECT_EQ(EncodeUtf8(std::u32string(1, char32_t(0xD800))), "\xEF\xBF\xBD");
}

}  // namespace
}  // namespace kesrow
