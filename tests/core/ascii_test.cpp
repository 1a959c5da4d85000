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

}  // namespace
}  // namespace kesrow
