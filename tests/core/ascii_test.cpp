/*
 * Checks the ASCII character tests and the case-blind search. IsControl accepts bytes below blank
 * and DEL, and never a byte at 0x80 or above. IsAlnum and IsLowerHex accept only ASCII. FindNoCase
 * returns the first offset at or after a start position where a lowercase needle matches the text
 * in either case. Each test walks a table of cases and prints the failing input.
 */
#include "platform/core/ascii.h"

#include <gtest/gtest.h>

namespace kesrow {
namespace {

TEST(Ascii, ControlIsBelowBlankOrDelNeverAHighByte) {
  struct Case { char c; bool control; } cases[] = {
      {'\0', true}, {'\t', true}, {'\r', true}, {'\x1F', true}, {'\x7F', true},
      {' ', false}, {'~', false}, {'\x80', false}, {'\xFF', false},
  };
  // The byte is printed as a number because control characters don't print; high bytes show as
  // negative where char is signed.
  for (const Case& c : cases) EXPECT_EQ(IsControl(c.c), c.control) << int(c.c);
  EXPECT_FALSE(HasControl(""));
  EXPECT_FALSE(HasControl("caf\xC3\xA9 ~"));
  EXPECT_TRUE(HasControl("a\x7F"));
  // The explicit length of 3 keeps the embedded NUL, which a plain C-string literal would cut off.
  EXPECT_TRUE(HasControl(std::string_view("a\0b", 3)));
}

TEST(Ascii, AlnumAndLowerHexAreAsciiOnly) {
  struct Case { char c; bool alnum; } cases[] = {
      {'a', true}, {'z', true}, {'A', true}, {'Z', true}, {'0', true}, {'9', true},
      {'@', false}, {'[', false}, {'`', false}, {'{', false}, {'/', false}, {':', false},
      {'-', false}, {'\xC3', false}, {'\xE9', false},
  };
  for (const Case& c : cases) EXPECT_EQ(IsAlnum(c.c), c.alnum) << int(c.c);
  // The empty string counts as lower hex, while uppercase digits, a blank or a non-ASCII byte each
  // fail.
  struct HexCase { std::string_view s; bool lowerHex; } hex[] = {
      {"", true}, {"0123456789abcdef", true}, {"00ff", true},
      {"00FF", false}, {"0g", false}, {"ab ", false}, {"a\xE1", false},
  };
  for (const HexCase& h : hex) EXPECT_EQ(IsLowerHex(h.s), h.lowerHex) << h.s;
}

TEST(Ascii, FindNoCaseFindsTheFirstPlaceInEitherCase) {
  const size_t no = std::string_view::npos;
  // The needle is given already lowercase. "aAab" against "aab" finds offset 1, so a failed
  // partial match at 0 is retried one place on. An empty needle is found at the start offset.
  // Non-ASCII bytes match as they stand, so the UTF-8 word is found at byte 3.
  struct Case {
    std::string_view text, lowerNeedle;
    size_t from, at;
  } cases[] = {
      {"Zebrafish", "zebra", 0, 0},       {"a zEBRA b", "zebra", 0, 2},
      {"aAab", "aab", 0, 1},              {"AaAaB", "aab", 0, 2},
      {"xx-y", "-y", 0, 2},               {"end: FISH", "fish", 0, 5},
      {"fish Fish", "fish", 1, 5},        {"fish", "fishes", 0, no},
      {"no such word", "zebra", 0, no},   {"abc", "", 1, 1},
      {"\xC3\xA4 M\xC3\xA4rz", "m\xC3\xA4rz", 0, 3},
  };
  for (const Case& c : cases)
    EXPECT_EQ(FindNoCase(c.text, c.lowerNeedle, c.from), c.at) << c.text << " / " << c.lowerNeedle;
}

}  // namespace
}  // namespace kesrow
