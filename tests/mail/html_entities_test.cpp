#include "mail/html_entities.h"

#include <gtest/gtest.h>

namespace kesrow {
namespace {

// Each reference at the start of a text: what it gives and how many bytes it takes (0:
// no reference begins there, nothing given).
TEST(HtmlEntities, NamedAndNumericReferences) {
  struct Case { std::string in, out; size_t used; } cases[] = {
      {"&lt;", "<", 4}, {"&gt;", ">", 4}, {"&amp;", "&", 5}, {"&quot;", "\"", 6}, {"&apos;", "'", 6},
      {"&eacute;", "\xC3\xA9", 8}, {"&Eacute;", "\xC3\x89", 8},
      {"&EACUTE;", "", 0},                                                 // letter case counts
      {"&CounterClockwiseContourIntegral;", "\xE2\x88\xB3", 33},          // the longest name
      {"&NotEqualTilde;", "\xE2\x89\x82\xCC\xB8", 15},                    // two code points
      {"&copy2024", "\xC2\xA9", 5}, {"&amp x", "&", 4}, {"&ampx", "&", 4}, // legacy names without ";"
      {"&notit;", "\xC2\xAC", 4}, {"&notin;", "\xE2\x88\x89", 7},
      {"&#39;", "'", 5}, {"&#x41;", "A", 6}, {"&#X42;", "B", 6}, {"&#67 ", "C", 4},
      {"&#0;", "\xEF\xBF\xBD", 4}, {"&#xD800;", "\xEF\xBF\xBD", 8},
      {"&#x110000;", "\xEF\xBF\xBD", 10}, {"&#99999999999999;", "\xEF\xBF\xBD", 17},
      {"&#x80;", "\xE2\x82\xAC", 6}, {"&#150;", "\xE2\x80\x93", 6},       // read as Windows-1252
      {"&amp;lt;", "&", 5},  // what it gives begins no reference of its own
      {"& ", "", 0}, {"&;", "", 0}, {"&#;", "", 0}, {"&#x;", "", 0}, {"&zzz;", "", 0},
  };
  for (const Case& c : cases) {
    std::string out = "kept:";
    EXPECT_EQ(DecodeHtmlEntityAt(c.in, 0, out), c.used) << c.in;
    EXPECT_EQ(out, "kept:" + c.out) << c.in;
  }
}

TEST(HtmlEntities, InAnAttributeALegacyNameBeforeALetterStays) {
  std::string out;
  EXPECT_EQ(DecodeHtmlEntityAt("&copy=1", 0, out, true), 0u);
  EXPECT_EQ(DecodeHtmlEntityAt("&copyx", 0, out, true), 0u);
  EXPECT_EQ(DecodeHtmlEntityAt("&copy x", 0, out, true), 5u);
  EXPECT_EQ(DecodeHtmlEntityAt("&copy;x", 0, out, true), 6u);
  EXPECT_EQ(out, "\xC2\xA9\xC2\xA9");
}

TEST(DecodeEntitiesLeftToRight, OnePass) {
  EXPECT_EQ(DecodeEntitiesLeftToRight("&amp;quot; &AMP;nbsp; &Lt;&gT; &quot &amp;amp;", true), "&quot; &nbsp; <> &quot &amp;");
  EXPECT_EQ(DecodeEntitiesLeftToRight("&nbsp;&&", false), "&nbsp;&&");
  EXPECT_EQ(DecodeEntitiesLeftToRight("&NBSP;x&eacute;&#39;&lt", true), "   x&eacute;&#39;&lt");
}

}  // namespace
}  // namespace kesrow
