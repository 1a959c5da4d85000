#include "platform/core/screen_text.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace kesrow {
namespace {

TEST(ScreenText, ValidUtf8ShowsAsUtf8AndOtherBytesAsWindows1252) {
  struct Case {
    std::string bytes;
    std::u16string shown;
  } cases[] = {
      {"plain ascii", u"plain ascii"},
      {"caf\xC3\xA9", u"caf\u00E9"},                      // UTF-8
      {"caf\xE9", u"caf\u00E9"},                          // the same word in Windows-1252
      {"\x80 \x85 \x9F", u"\u20AC \u2026 \u0178"},       // Windows-1252's own 0x80..0x9F
      {"\x81\x8D\x8F\x90\x9D", u"\u0081\u008D\u008F\u0090\u009D"},  // its unassigned bytes
      {"\xE9 \xC3\xA9", u"\u00E9 \u00E9"},               // mixed in one text
      {"\xC0\xAF", u"\u00C0\u00AF"},                      // overlong: not UTF-8
      {"\xED\xA0\x80", u"\u00ED\u00A0\u20AC"},            // a surrogate: not UTF-8
      {"\xE2\x82", u"\u00E2\u201A"},                      // cut short
      {"\xF4\x90\x80\x80", u"\u00F4\u0090\u20AC\u20AC"},  // beyond U+10FFFF
      {"\xF0\x9F\x98\x80!", u"\U0001F600!"},              // four bytes: a surrogate pair
      {std::string("K\x05M\0", 4), std::u16string(u"K\u0005M\0", 4)},  // control bytes kept
  };
  for (const auto& c : cases) EXPECT_EQ(ScreenFromBytes(c.bytes), c.shown) << c.bytes;
}

TEST(ScreenText, TypedTextComesBackAsUtf8) {
  EXPECT_EQ(BytesFromScreen(u"caf\u00E9 \u20AC"), "caf\xC3\xA9 \xE2\x82\xAC");
  EXPECT_EQ(BytesFromScreen(u"\U0001F600"), "\xF0\x9F\x98\x80");
  EXPECT_EQ(BytesFromScreen(std::u16string(1, char16_t(0xD800))), "\xEF\xBF\xBD");
  // Text from a cp1252 byte, once edited, is stored as UTF-8.
  EXPECT_EQ(BytesFromScreen(ScreenFromBytes("caf\xE9")), "caf\xC3\xA9");
  // Valid UTF-8 survives the way to the screen and back unchanged.
  std::string utf8 = "Gr\xC3\xBC\xC3\x9F" "e \xE2\x82\xAC \xF0\x9F\x98\x80\r\n";
  EXPECT_EQ(BytesFromScreen(ScreenFromBytes(utf8)), utf8);
}

TEST(ScreenText, MultiLineBoxesShowEveryLineEndAsOneBreakAndGiveBackCrLf) {
  EXPECT_EQ(ScreenFromBytes("a\r\nb\rc\nd", LineBreaks::Join), u"a\nb\nc\nd");
  EXPECT_EQ(ScreenFromBytes("a\r\nb", LineBreaks::Keep), u"a\r\nb");
  EXPECT_EQ(BytesFromScreen(u"a\nb\r\nc\u2029d\u2028e", LineBreaks::Join),
            "a\r\nb\r\nc\r\nd\r\ne");
  EXPECT_EQ(BytesFromScreen(u"a\nb", LineBreaks::Keep), "a\nb");
}

TEST(ScreenText, PositionsTranslateBetweenBytesAndScreenUnits) {
  struct Case {
    std::string bytes;
    LineBreaks mode;
    size_t byte, screen;  // byte -> screen
  } toScreen[] = {
      {"a\r\nb", LineBreaks::Join, 0, 0},
      {"a\r\nb", LineBreaks::Join, 1, 1},
      {"a\r\nb", LineBreaks::Join, 2, 1},  // between CR and LF: the break's start
      {"a\r\nb", LineBreaks::Join, 3, 2},
      {"a\r\nb", LineBreaks::Join, 4, 3},  // the end
      {"a\r\nb", LineBreaks::Join, 99, 3},
      {"a\r\nb", LineBreaks::Keep, 3, 3},
      {"\xC3\xA9x", LineBreaks::Keep, 1, 0},  // inside a UTF-8 sequence
      {"\xC3\xA9x", LineBreaks::Keep, 2, 1},
      {"\xE9x", LineBreaks::Keep, 1, 1},
      {"\xF0\x9F\x98\x80x", LineBreaks::Keep, 4, 2},
  };
  for (const auto& c : toScreen)
    EXPECT_EQ(ScreenPosFromBytePos(c.bytes, c.byte, c.mode), c.screen) << c.bytes << " " << c.byte;

  struct Back {
    std::string bytes;
    LineBreaks mode;
    size_t screen, byte;
  } toBytes[] = {
      {"a\r\nb", LineBreaks::Join, 1, 1},
      {"a\r\nb", LineBreaks::Join, 2, 3},
      {"a\r\nb", LineBreaks::Join, 3, 4},
      {"a\r\nb", LineBreaks::Join, 50, 4},
      {"\xC3\xA9x", LineBreaks::Keep, 1, 2},
      {"\xF0\x9F\x98\x80x", LineBreaks::Keep, 1, 0},  // inside the surrogate pair
      {"\xF0\x9F\x98\x80x", LineBreaks::Keep, 2, 4},
  };
  for (const auto& c : toBytes)
    EXPECT_EQ(BytePosFromScreenPos(c.bytes, c.screen, c.mode), c.byte) << c.bytes << " " << c.screen;
}

TEST(ScreenText, Utf8Validity) {
  EXPECT_TRUE(IsValidUtf8(""));
  EXPECT_TRUE(IsValidUtf8("ascii \xC3\xA9 \xF0\x9F\x98\x80"));
  EXPECT_FALSE(IsValidUtf8("caf\xE9"));
  EXPECT_FALSE(IsValidUtf8("\xC0\x80"));
  EXPECT_FALSE(IsValidUtf8("\xED\xBF\xBF"));
  // Every edge of the shortest forms, surrogates and U+10FFFF, also after a run of ASCII
  // long enough to be checked a word at a time, agrees with DecodeUtf8At.
  const std::string edges[] = {"\xC2\x80", "\xDF\xBF", "\xE0\xA0\x80", "\xE0\x9F\xBF",
                               "\xED\x9F\xBF", "\xED\xA0\x80", "\xEF\xBF\xBF", "\xF0\x90\x80\x80",
                               "\xF0\x8F\xBF\xBF", "\xF4\x8F\xBF\xBF", "\xF4\x90\x80\x80", "\xF5\x80\x80\x80",
                               "\xC3", "\xE2\x82", "\x80", "\xC3\xA9\xA9"};
  // Also after runs of two-, three- and four-byte letters that end anywhere in a sixteen-
  // byte step of the check.
  std::vector<std::string> befores = {"", std::string(21, 'a')};
  for (const char* letter : {"\xC3\xA9", "\xE2\x82\xAC", "\xF0\x9F\x98\x80"})
    for (int count = 1; count <= 12; ++count) {
      std::string run;
      for (int k = 0; k < count; ++k) run += letter;
      befores.push_back(run);
    }
  std::vector<std::string> texts;
  for (const std::string& e : edges)
    for (const std::string& before : befores) {
      texts.push_back(before + e);
      texts.push_back(before + e + std::string(19, 'b'));
    }
  for (const std::string& text : texts) {
    char32_t cp;
    bool one = true;
    size_t whole = 0;
    for (size_t i = 0; i < text.size() && one;) {
      size_t n = DecodeUtf8At(text, i, cp);
      one = n > 0;
      i += n;
      if (one) whole = i;
    }
    EXPECT_EQ(IsValidUtf8(text), one) << text;
    EXPECT_EQ(ValidUtf8Prefix(text), whole) << text;
  }
}

}  // namespace
}  // namespace kesrow
