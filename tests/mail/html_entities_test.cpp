#include "mail/html_entities.h"

#include <gtest/gtest.h>

namespace kesrow {
namespace {

TEST(HtmlEntities, NamedAndNumericReferences) {
  struct Case { std::string in, out; } cases[] = {
      {"&lt;&gt;&amp;&quot;&apos;", "<>&\"'"},
      {"&eacute;&Eacute;&EACUTE;", "\xC3\xA9\xC3\x89&EACUTE;"},  // letter case counts
      {"&CounterClockwiseContourIntegral;", "\xE2\x88\xB3"},       // the longest name
      {"&NotEqualTilde;", "\xE2\x89\x82\xCC\xB8"},                  // two code points
      {"&copy2024 &amp &ampx", "\xC2\xA9" "2024 & &x"},             // legacy names without ";"
      {"&notit; &notin;", "\xC2\xACit; \xE2\x88\x89"},
      {"&#39;&#x41;&#X42;&#67", "'ABC"},
      {"&#0;&#xD800;&#x110000;&#99999999999999;", "\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD"},
      {"&#x80;&#150;", "\xE2\x82\xAC\xE2\x80\x93"},                  // read as Windows-1252
      {"&amp;lt; & &; &#; &#x; &zzz;", "&lt; & &; &#; &#x; &zzz;"},
  };
  for (const Case& c : cases) EXPECT_EQ(DecodeHtmlEntities(c.in), c.out) << c.in;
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
