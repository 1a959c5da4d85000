#include "mail/html_text.h"

#include <gtest/gtest.h>

#include <functional>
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
  std::string rule;
  for (int i = 0; i < 40; ++i) rule += "\xE2\x94\x80";
  struct Case { std::string in, out; } cases[] = {
      {"<div>Hi Bob,</div><div><br></div><div>Lunch at noon?</div><div>Ann</div>",
       "Hi Bob,\n\nLunch at noon?\nAnn"},
      {"<p>One</p><p>Two</p>", "One\n\nTwo"},
      {"a<br>b<br><br>c", "a\nb\n\nc"},
      {"<div>a<br></div><div>b</div>", "a\nb"},  // a <br> ending a block adds no line
      {"<h1>Title</h1>Text", "Title\n\nText"},
      {"x<hr>y", "x\n" + rule + "\ny"},
      {"<p>Hello <b>you</b>,\n   how   are\tyou?</p>", "Hello you, how are you?"},
      {"\r\n\r\n<p>mid</p>\r\n\r\n", "mid"},
      {"<td>cell</td> <tr>row", "cell\nrow"},  // cells and rows outside a table
      {"", ""},
  };
  for (const Case& c : cases) EXPECT_EQ(HtmlToText(c.in), Lines(c.out)) << c.in;
}

TEST(HtmlText, ListsQuotesAndPre) {
  struct Case { std::string in, out; } cases[] = {
      {"<p>Topics:</p><ul><li>One<li>Two<ul><li>Sub</li></ul></li></ul>End",
       "Topics:\n\n  \xE2\x80\xA2 One\n  \xE2\x80\xA2 Two\n      \xE2\x97\xA6 Sub\n\nEnd"},
      {"<ol start=\"9\"><li>nine</li><li>ten</li></ol>", " 9. nine\n10. ten"},
      {"wrote:<blockquote><div>Are we on?</div><div>Bob</div></blockquote>ok",
       "wrote:\n\n    Are we on?\n    Bob\n\nok"},
      {"<dl><dt>Term</dt><dd>Meaning</dd></dl>", "Term\n    Meaning"},
      {"a<pre>\n  x = 1;\n\n    y  &lt; 2</pre>b", "a\n\n  x = 1;\n\n    y  < 2\n\nb"},
      {"<pre>a&#13;b</pre>", "a\nb"},  // never a lone CR
      // A stray end tag closes nothing that is not open.
      {"</blockquote></ul>a<blockquote>b</ul>c</blockquote>d", "a\n\n    bc\n\nd"},
  };
  for (const Case& c : cases) EXPECT_EQ(HtmlToText(c.in), Lines(c.out)) << c.in;
  // A number at the end of the range stays there rather than wrapping.
  EXPECT_NE(HtmlToText("<ol start=\"9223372036854775807\"><li>a<li>b</ol>")
                .find("9223372036854775807. b"),
            std::string::npos);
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

// White space between words, in every mix of blanks, line breaks, TABs and form feeds
// and at any place of a word-at-a-time scan, reads as one blank.
TEST(HtmlText, WhiteSpaceBetweenWordsIsOneBlank) {
  const std::string pieces[] = {"a", "word", "M\xC3\xA4rz", " ", "  ", "\n", "\r\n", "\t", "\f", " \n "};
  uint32_t seed = 7;
  for (int round = 0; round < 400; ++round) {
    std::string text, words, word;
    for (int k = 0; k < 1 + round % 40; ++k) {
      seed = seed * 1103515245 + 12345;
      text += pieces[(seed >> 16) % std::size(pieces)];
    }
    for (char c : text) {
      if (c == ' ' || c == '\n' || c == '\r' || c == '\t' || c == '\f') {
        if (!word.empty()) words += (words.empty() ? "" : " ") + word;
        word.clear();
      } else {
        word += c;
      }
    }
    if (!word.empty()) words += (words.empty() ? "" : " ") + word;
    EXPECT_EQ(HtmlToText("<p>" + text + "</p><p>" + text + "</p>", "utf-8"),
              words.empty() ? "" : words + "\r\n\r\n" + words)
        << text;
  }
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
  struct Case { std::string html, charset, out; } cases[] = {
      {"<p>caf\xE9</p>", "iso-8859-1", "caf\xC3\xA9"},
      {"<p>\xA4</p>", "ISO-8859-15", "\xE2\x82\xAC"},
      {"<p>caf\xC3\xA9</p>", "utf-8", "caf\xC3\xA9"},
      // A label that cannot describe the bytes loses to the <meta> one; neither fitting,
      // the bytes read as unlabelled (valid UTF-8, else Windows-1252).
      {"<p>bad \xFF</p>", "utf-8", "bad \xC3\xBF"},
      {"<meta charset=\"utf-8\"><p>Gr\xC3\xBC\xC3\x9F" "e</p>", "us-ascii", "Gr\xC3\xBC\xC3\x9F" "e"},
      {"<meta charset=\"us-ascii\"><p>Gr\xC3\xBC\xC3\x9F" "e</p>", "utf-8", "Gr\xC3\xBC\xC3\x9F" "e"},
      {"<meta charset=\"utf-8\"><p>It\x92s</p>", "us-ascii", "It\xE2\x80\x99s"},
      {"<p>\xEF\xF0\xE8</p>", "windows-1251", "\xD0\xBF\xD1\x80\xD0\xB8"},
      // No charset given: the document's own, else UTF-8 when valid, else Windows-1252.
      {"<meta http-equiv=Content-Type content=\"text/html; charset=iso-8859-1\">caf\xE9", "",
       "caf\xC3\xA9"},
      {"<meta charset=\"koi8-r\"><p>\xD0\xD2\xC9</p>", "x-unknown", "\xD0\xBF\xD1\x80\xD0\xB8"},
      {"<b>caf\xC3\xA9</b>", "", "caf\xC3\xA9"},
      {"<b>\x93quoted\x94</b>", "x-unknown", "\xE2\x80\x9Cquoted\xE2\x80\x9D"},
  };
  for (const Case& c : cases) EXPECT_EQ(HtmlToText(c.html, c.charset), c.out) << c.html;
}

// The layout's work at twice the size is about twice the work: each hostile shape once
// cost the square of its size (a "<" that is no tag rescanning the rest, deep nesting, a
// tall cell beside many empty ones).
TEST(HtmlText, LargeAndHostileInputsStayLinear) {
  auto repeat = [](std::string_view piece, int n) {
    std::string out;
    for (int i = 0; i < n; ++i) out += piece;
    return out;
  };
  struct Shape {
    const char* what;
    std::function<std::string(int)> make;
  } shapes[] = {
      {"many lines", [&](int n) { return repeat("<div>Line <b>7</b> &amp; more</div>\n", n); }},
      {"unclosed tags", [&](int n) { return repeat("<a b", n); }},
      {"comments and quotes that never close",
       [&](int n) { return repeat("<!--<title><a x=\">\"", n); }},
      {"deep nesting", [&](int n) { return "<ul>" + repeat("<blockquote>", n) + repeat("<li>x", n); }},
      {"a tall cell beside empty ones",
       [&](int n) { return "<table><tr><td>" + repeat("x<br>", n) + repeat("<td>", n) + "</table>"; }},
      {"links", [&](int n) { return repeat("<a href=\"http://a.example/\">a <b>b</b></a> ", n); }},
      {"hidden elements never closed", [&](int n) { return repeat("<style>", n) + repeat("</", n); }},
  };
  for (const Shape& s : shapes) {
    std::string small = s.make(10000), large = s.make(20000);
    HtmlToText(small);
    const double smallSteps = static_cast<double>(HtmlToTextSteps());
    std::string text = HtmlToText(large);
    const double largeSteps = static_cast<double>(HtmlToTextSteps());
    EXPECT_GT(smallSteps, 0) << s.what;
    EXPECT_LT(largeSteps, 2.5 * smallSteps) << s.what;
    EXPECT_LT(largeSteps, 20.0 * static_cast<double>(large.size())) << s.what;
  }
  // What they show is kept.
  EXPECT_EQ(HtmlToText(repeat("<a b", 1000)), repeat("<a b", 1000));
  EXPECT_NE(HtmlToText(shapes[0].make(100)).find("Line 7 & more"), std::string::npos);
  EXPECT_NE(HtmlToText(shapes[4].make(100)).find("x"), std::string::npos);
}

}  // namespace
}  // namespace kesrow
