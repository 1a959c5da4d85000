#include "viewer/html_text.h"

#include <gtest/gtest.h>

namespace kesrow {
namespace {

TEST(HtmlText, TagsEntitiesAndOuterLineBreaks) {
  struct Case { std::string in, out; } cases[] = {
      {"<p>Hello <b>you</b></p>", "Hello you"},
      {"a > b <i>c</i>", "a > b c"},                  // ">" before any tag stays
      {"x < y", "x < y"},                              // "<" without ">" stays
      {"<a<b>c>", "c>"},
      {"&lt;b&gt;bold&lt;/b&gt;", "<b>bold</b>"},      // escaped tags survive as text
      {"\r\n\r\n<p>mid\r\n\r\nline</p>\r\n\r\n", "mid\r\n\r\nline"},
      {"", ""},
  };
  for (auto& c : cases) EXPECT_EQ(HtmlToText(c.in), c.out) << c.in;
}
}  // namespace
}  // namespace kesrow
