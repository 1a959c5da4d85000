#include "platform/core/ascii.h"

#include <gtest/gtest.h>

namespace kesrow {
namespace {

TEST(Ascii, ControlIsBelowBlankOrDelNeverAHighByte) {
  struct Case { char c; bool control; } cases[] = {
      {'\0', true}, {'\t', true}, {'\r', true}, {'\x1F', true}, {'\x7F', true},
      {' ', false}, {'~', false}, {'\x80', false}, {'\xFF', false},
  };
  for (const Case& c : cases) EXPECT_EQ(IsControl(c.c), c.control) << int(c.c);
  EXPECT_FALSE(HasControl(""));
  EXPECT_FALSE(HasControl("caf\xC3\xA9 ~"));
  EXPECT_TRUE(HasControl("a\x7F"));
  EXPECT_TRUE(HasControl(std::string_view("a\0b", 3)));
}

TEST(Ascii, AlnumAndLowerHexAreAsciiOnly) {
  struct Case { char c; bool alnum; } cases[] = {
      {'a', true}, {'z', true}, {'A', true}, {'Z', true}, {'0', true}, {'9', true},
      {'@', false}, {'[', false}, {'`', false}, {'{', false}, {'/', false}, {':', false},
      {'-', false}, {'\xC3', false}, {'\xE9', false},
  };
  for (const Case& c : cases) EXPECT_EQ(IsAlnum(c.c), c.alnum) << int(c.c);
  struct HexCase { std::string_view s; bool lowerHex; } hex[] = {
      {"", true}, {"0123456789abcdef", true}, {"00ff", true},
      {"00FF", false}, {"0g", false}, {"ab ", false}, {"a\xE1", false},
  };
  for (const HexCase& h : hex) EXPECT_EQ(IsLowerHex(h.s), h.lowerHex) << h.s;
}

}  // namespace
}  // namespace kesrow
