#include "store/html_text.h"

#include <gtest/gtest.h>

#include <string>

namespace kesrow {
namespace {

// Line breaks written as "\n" here; the result has CR LF.
std::string Lines(std::string text) {
  std::string out;
  for (char c : text) {
    if (c == '\n') out += '\r';
    out += c;
  }
  return out;
}

TEST(HtmlText, BlocksBreakLinesAndParagraphsStandApart) {
  struct Case { std::string in, out; } cases[] = {
      {"<div>Hi Bob,</div><div><br></div><div>Lunch at noon?</div><div>Ann</div>",
       "Hi Bob,\n\nLunch at noon?\nAnn"},
      {"<p>One</p><p>Two</p>", "One\n\nTwo"},
      {"a<br>b<br><br>c", "a\nb\n\nc"},
      {"<div>a<br></div><div>b</div>", "a\nb"},  // a <br> ending a block adds no line
      {"<h1>Title</h1>Text", "Title\n\nText"},
      {"x<hr>y", "x\n" + std::string(40 * 3, '\0') + "\ny"},  // checked below
      {"<p>Hello <b>you</b>,\n   how   are\tyou?</p>", "Hello you, how are you?"},
      {"\r\n\r\n<p>mid</p>\r\n\r\n", "mid"},
      {"<td>cell</td> <tr>row", "cell\nrow"},  // cells and rows outside a table
      {"", ""},
  };
  for (auto& c : cases) {
    if (c.in == "x<hr>y") {
      std::string rule;
      for (int i = 0; i < 40; ++i) rule += "\xE2\x94\x80";
      c.out = "x\n" + rule + "\ny";
    }
    EXPECT_EQ(HtmlToText(c.in), Lines(c.out)) << c.in;
  }
}

TEST(HtmlText, ListsQuotesAndPre) {
  EXPECT_EQ(HtmlToText("<p>Topics:</p><ul><li>One<li>Two<ul><li>Sub</li></ul></li></ul>End"),
            Lines("Topics:\n\n  \xE2\x80\xA2 One\n  \xE2\x80\xA2 Two\n      \xE2\x97\xA6 Sub\n\nEnd"));
  EXPECT_EQ(HtmlToText("<ol start=\"9\"><li>nine</li><li>ten</li></ol>"),
            Lines(" 9. nine\n10. ten"));
  // A number at the end of the range stays there rather than wrapping.
  EXPECT_NE(HtmlToText("<ol start=\"9223372036854775807\"><li>a<li>b</ol>")
                .find("9223372036854775807. b"),
            std::string::npos);
  EXPECT_EQ(HtmlToText("wrote:<blockquote><div>Are we on?</div><div>Bob</div></blockquote>ok"),
            Lines("wrote:\n\n    Are we on?\n    Bob\n\nok"));
  EXPECT_EQ(HtmlToText("<dl><dt>Term</dt><dd>Meaning</dd></dl>"), Lines("Term\n    Meaning"));
  EXPECT_EQ(HtmlToText("a<pre>\n  x = 1;\n\n    y  &lt; 2</pre>b"),
            Lines("a\n\n  x = 1;\n\n    y  < 2\n\nb"));
  EXPECT_EQ(HtmlToText("<pre>a&#13;b</pre>"), Lines("a\nb"));  // never a lone CR
  // A stray end tag closes nothing that is not open.
  EXPECT_EQ(HtmlToText("</blockquote></ul>a<blockquote>b</ul>c</blockquote>d"),
            Lines("a\n\n    bc\n\nd"));
}

TEST(HtmlText, TablesKeepTheirRows) {
  EXPECT_EQ(HtmlToText("<p>Order</p><table><tr><th>Item</th><th>Price</th></tr>"
                       "<tr><td>Coffee</td><td>&euro;3.50</td></tr><tr><td>Tea</td><td>2</td>"
                       "</tr><tr><td></td></tr></table>Thanks"),
            Lines("Order\n\nItem    Price\nCoffee  \xE2\x82\xAC" "3.50\nTea     2\n\nThanks"));
  // Cells of several lines stand side by side; a layout table inside a cell is laid out there.
  EXPECT_EQ(HtmlToText("<table><tr><td>Shoes<br>49</td><td><table><tr><td>Hats</td></tr>"
                       "<tr><td>19</td></tr></table></td></tr></table>"),
            Lines("Shoes  Hats\n49     19"));
  // Unclosed cells, rows and tables still show every word.
  EXPECT_EQ(HtmlToText("<table><tr><td>a<td>b<tr><td>c"), Lines("a  b\nc"));
  // A table too wide to align: one-line rows stay lines, others go cell after cell.
  std::string wide(120, 'w');
  EXPECT_EQ(HtmlToText("<table><tr><td>" + wide + "</td><td>x</td></tr><tr><td>p<br>q</td>"
                       "<td>r</td></tr></table>"),
            Lines(wide + "  x\np\nq\nr"));
}

TEST(HtmlText, HiddenContentShowsNothing) {
  EXPECT_EQ(HtmlToText("<html><head><title>T</title><meta charset=utf-8>"
                       "<style>p { color: red }</style></head><body>"
                       "<script type=\"text/javascript\">var a = '</p>';</script>"
                       "<!-- a comment --><!DOCTYPE x><?xml x?>Shown"
                       "<!--[if mso]><xml><o:x>hidden</o:x></xml><![endif]--></body></html>"),
            "Shown");
  EXPECT_EQ(HtmlToText("<img src=\"a.png\" alt=\"Logo &amp; co\"><img src=\"pixel.gif\">x"),
            "Logo & cox");
  EXPECT_EQ(HtmlToText("a<STYLE>x</Style >b<script>never closed"), "ab");
}

TEST(HtmlText, EntitiesDecodeToUtf8) {
  EXPECT_EQ(HtmlToText("I&#39;m late &mdash; caf&eacute; &copy 2024 &#x263A; &NotAnEntity; &amp;lt;"),
            "I'm late \xE2\x80\x94 caf\xC3\xA9 \xC2\xA9 2024 \xE2\x98\xBA &NotAnEntity; &lt;");
  EXPECT_EQ(HtmlToText("a&nbsp;&nbsp;b"), "a\xC2\xA0\xC2\xA0" "b");  // one no-break space each
}

TEST(HtmlText, BrokenMarkupKeepsTheTextAroundIt) {
  struct Case { std::string in, out; } cases[] = {
      {"x < y and y > z", "x < y and y > z"},
      {"a<b", "a<b"},                                   // a tag without its ">"
      {"1<2 <3 and <= 4", "1<2 <3 and <= 4"},
      {"<p class=\"open>Text</p> more", "Text\r\n\r\nmore"},  // a quote never closed
      {"<a href='x'>link</a> <a title=\"a>b\">c</a>", "link c"},
      {"before<!-- never closed> after", "before after"},
      {"<p>a</b></i></x>b", "ab"},
      {"</>a<//x>b", "ab"},
      {"<title>no end, so not hidden", "no end, so not hidden"},
  };
  for (auto& c : cases) EXPECT_EQ(HtmlToText(c.in), c.out) << c.in;
}

TEST(HtmlText, TextWithoutMarkupKeepsItsLines) {
  EXPECT_EQ(HtmlToText("Dear Ann,\r\n\r\n  fish &amp; chips\r\nBob\r\n"),
            "Dear Ann,\r\n\r\n  fish & chips\r\nBob");
}

TEST(HtmlText, TheCharsetSaysWhatTheBytesAre) {
  EXPECT_EQ(HtmlToText("<p>caf\xE9</p>", "iso-8859-1"), "caf\xC3\xA9");
  EXPECT_EQ(HtmlToText("<p>\xA4</p>", "ISO-8859-15"), "\xE2\x82\xAC");
  EXPECT_EQ(HtmlToText("<p>caf\xC3\xA9</p>", "utf-8"), "caf\xC3\xA9");
  EXPECT_EQ(HtmlToText("<p>bad \xFF</p>", "utf-8"), "bad \xEF\xBF\xBD");
  // No charset given: the document's own, else UTF-8 when valid, else Windows-1252.
  EXPECT_EQ(HtmlToText("<meta http-equiv=Content-Type content=\"text/html; charset=iso-8859-1\">"
                       "caf\xE9"),
            "caf\xC3\xA9");
  EXPECT_EQ(HtmlToText("<b>caf\xC3\xA9</b>"), "caf\xC3\xA9");
  EXPECT_EQ(HtmlToText("<b>\x93quoted\x94</b>", "x-unknown"), "\xE2\x80\x9Cquoted\xE2\x80\x9D");
}

TEST(HtmlText, LargeAndHostileInputsStayLinear) {
  std::string body;
  for (int i = 0; i < 40000; ++i) body += "<div>Line <b>" + std::to_string(i) + "</b> &amp; more</div>\n";
  std::string unclosed, quoted;
  for (int i = 0; i < 50000; ++i) unclosed += "<a b";
  for (int i = 0; i < 50000; ++i) quoted += "<!--<title><a x=\">\"";
  // Each "<" that is no tag used to rescan the rest of the text.
  EXPECT_NE(HtmlToText(body).find("Line 39999 & more"), std::string::npos);
  EXPECT_EQ(HtmlToText(unclosed), unclosed);
  EXPECT_LE(HtmlToText(quoted).size(), quoted.size());
  // Deep nesting and a tall cell beside many empty ones used to cost the square of their size.
  std::string nested = "<ul>", tall = "<table><tr><td>";
  for (int i = 0; i < 20000; ++i) nested += "<blockquote>";
  for (int i = 0; i < 20000; ++i) nested += "<li>x";
  for (int i = 0; i < 20000; ++i) tall += "x<br>";
  for (int i = 0; i < 20000; ++i) tall += "<td>";
  EXPECT_NE(HtmlToText(nested).find("x"), std::string::npos);
  EXPECT_NE(HtmlToText(tall + "</table>").find("x"), std::string::npos);
}

}  // namespace
}  // namespace kesrow
