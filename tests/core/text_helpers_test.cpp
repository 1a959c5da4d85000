/*
 * Table tests for the free text helpers: case-folding replace, value extraction between a key and
 * a terminator, hex reading, 80-column word wrap, line-end fixes, form URL encoding and tag
 * stripping. Each test passes inputs straight to one function and compares the returned string, so
 * the cases themselves record each helper's edge rules.
 */
#include "platform/core/text_helpers.h"

#include <gtest/gtest.h>

#include <string>

namespace kesrow {
namespace {

struct ReplaceCase {
  std::string text, find, replacement, expected;
};

TEST(ReplaceText, Table) {
  // Only A-Z fold, so 'HELLO' finds 'Hello' and 'hello' but 0xC4 never matches 0xE4. In 'abb' the
  // first 'ab' becomes 'xa', and the 'ab' made of that replacement's last letter and the next 'b'
  // becomes 'xa' as well, giving 'xxa'.
  const ReplaceCase cases[] = {
      {"Hello hello", "HELLO", "x", "x x"},
      // Adjacent occurrences all go when the replacement is empty.
      {"abab", "ab", "", ""},
      {"\r\n\r\n\r\n", "\r\n\r\n", "\r\n", "\r\n\r\n"},
      {"a\r\n\r\nb", "\r\n\r\n", "\r\n", "a\r\nb"},
      // A replacement that begins with the search text is not replaced again.
      {"a\r\nb\r\nc", "\r\n", "\r\n> ", "a\r\n> b\r\n> c"},
      // An occurrence beginning inside a same-length replacement is found too.
      {"abb", "ab", "xa", "xxa"},
      // Replacements holding the search text never loop.
      {"aaa", "a", "aa", "aaaaaa"},
      {"xax", "a", "bab", "xbabx"},
      {"AB", "b", "bb", "Abb"},
      // Letter case of the rest of the text is kept; only A-Z fold.
      {"Ab\xC4" "c\xE4", "\xE4", "-", "Ab\xC4" "c-"},
      {"short", "longer than text", "x", "short"},
      {"unchanged", "", "x", "unchanged"},
      {"", "a", "b", ""},
      {"[Msg10][Msg1]", "[msg1]", "[Msg0]", "[Msg10][Msg0]"},
  };
  for (const auto& c : cases)
    EXPECT_EQ(ReplaceText(c.text, c.find, c.replacement), c.expected)
        << "'" << c.text << "' find '" << c.find << "' by '" << c.replacement << "'";
}

TEST(ReplaceText, WorksOnTextsBeyondSixteenBitPositions) {
  std::string text;
  // 20000 lines of six bytes make a 120000-byte text, far past 65535, so any position held in 16
  // bits would wrap.
  for (int i = 0; i < 20000; ++i) text += "line\r\n";
  std::string out = ReplaceText(text, "\r\n", "\r\n> ");
  // Each of the 20000 CR LF pairs gains the two bytes '> '.
  EXPECT_EQ(out.size(), text.size() + 2 * 20000);
  EXPECT_EQ(out.substr(out.size() - 8), "line\r\n> ");
  // With case folded, 'LINE\r\n' matches every line, and an empty replacement leaves nothing.
  EXPECT_EQ(ReplaceText(text, "LINE\r\n", ""), "");
}

// The key is found without regard to case and the value runs from just after it to the terminator
// or the end of the text; a missing key gives the empty text, and the value keeps its own case and
// quotes.
TEST(ExtractValue, Table) {
  struct Case {
    std::string text, key, terminator, expected;
  } cases[] = {
      {"Content-Type: text/plain\r\nX: 1", "content-type: ", "\r\n", "text/plain"},
      {"Content-Type: text/plain", "content-type: ", "\r\n", "text/plain"},
      {"Subject: none", "content-type: ", "\r\n", ""},
      {"X: 1\r\nCONTENT-TYPE: Multipart/Mixed; Boundary=\"AbC\"\r\n", "boundary=", "\r\n", "\"AbC\""},
      // A key that begins with the terminator: the search from two on passes over it.
      {"a\nContent-Type: text/html\nrest", "\ncontent-type:", "\n", " text/html"},
      {"You have 3 messages, 2 new", "messages, ", "new", "2 "},
  };
  for (const auto& c : cases) EXPECT_EQ(ExtractValue(c.text, c.key, c.terminator), c.expected) << c.text;
}

TEST(HexToInt, Table) {
  // Characters that are not hex digits are passed over, so 'G1' gives 1 and '1 2' gives 0x12 = 18;
  // letter case does not matter and the empty text gives 0. The expected values for four-digit and
  // longer inputs fix how the function treats values beyond 0x7FFF.
  const std::pair<std::string, int> cases[] = {
      {"0A", 10}, {"a", 10}, {"G1", 1}, {"1 2", 18}, {"", 0}, {"FFFF", 4095}, {"8000", 0},
      {"7FFF", 32767}, {"3D", 61}, {"ff", 255}, {"18000", 0}, {"10000", 0}, {"0007FFF", 32767},
  };
  for (const auto& [hex, value] : cases) EXPECT_EQ(HexToInt(hex), value) << hex;
}

std::string Repeat(char c, size_t n) { return std::string(n, c); }

TEST(WordWrap, Table) {
  const std::string x80 = Repeat('x', 80);
  // 100 characters, blanks at positions 70 and 90.
  const std::string blanks7090 = Repeat('a', 69) + " " + Repeat('b', 19) + " " + Repeat('c', 10);
  // 100 characters, last blank at or before 80 at position 50.
  const std::string blank50 = Repeat('a', 49) + " " + Repeat('b', 50);
  // A blank near the end of a long line, at 63, 66 or 70 here, is replaced by CR LF; the blank at
  // 50 in 'blank only at 50' is too far back, so that line is cut hard after its 80th byte
  // instead. A hard cut moves a whole UTF-8 character to the next line, and bytes that form no
  // valid sequence are cut as single bytes.
  struct Case {
    std::string name, text, expected;
  } cases[] = {
      {"80 without a break", x80, x80},
      {"81 without a blank", x80 + "y", x80 + "\r\ny"},
      {"blanks at 70 and 90", blanks7090, Repeat('a', 69) + "\r\n" + Repeat('b', 19) + " " + Repeat('c', 10)},
      {"blank only at 50", blank50, Repeat('a', 49) + " " + Repeat('b', 30) + "\r\n" + Repeat('b', 20)},
      {"80 and CR LF stays", x80 + "\r\n" + x80 + "\r\nend", x80 + "\r\n" + x80 + "\r\nend"},
      {"81 and CR LF", Repeat('a', 65) + " " + Repeat('b', 15) + "\r\nz",
       Repeat('a', 65) + "\r\n" + Repeat('b', 15) + "\r\nz"},
      {"short lines pass", "one\r\n\r\ntwo\r\n" + Repeat('c', 79) + "\r\n" + x80,
       "one\r\n\r\ntwo\r\n" + Repeat('c', 79) + "\r\n" + x80},
      {"long word after the break",
       Repeat('a', 62) + " " + Repeat('b', 100),
       Repeat('a', 62) + "\r\n" + Repeat('b', 80) + "\r\n" + Repeat('b', 20)},
      {"empty", "", ""},
      // A hard break never splits a UTF-8 character: "\xe4\xb8\xad" is three bytes.
      {"UTF-8 character across column 80", Repeat('a', 79) + "\xe4\xb8\xad" + "b",
       Repeat('a', 79) + "\r\n\xe4\xb8\xad" + "b"},
      {"UTF-8 character ending at column 80", Repeat('a', 77) + "\xe4\xb8\xad" + "b",
       Repeat('a', 77) + "\xe4\xb8\xad" + "\r\nb"},
      {"bytes that are no UTF-8 break at 80", Repeat('a', 79) + "\xc0\x80\x80",
       Repeat('a', 79) + "\xc0\r\n\x80\x80"},
  };
  for (const auto& c : cases) EXPECT_EQ(WordWrap(c.text), c.expected) << c.name;
}

TEST(WordWrap, EveryLineOfTheResultFitsAndNothingButBreakBlanksIsLost) {
  // Every seventh piece is CR LF and every fifth other one a blank, between four-letter words, and
  // the closing 300-letter run forces hard cuts, so the checks cover every line rather than picked
  // cases.
  std::string text;
  for (int i = 0; i < 5000; ++i) text += (i % 7 == 0) ? "\r\n" : (i % 5 == 0 ? " " : "word");
  text += Repeat('z', 300);
  std::string out = WordWrap(text);
  size_t start = 0, longest = 0;
  // When the result ends in CR LF, start reaches out.size() and the empty last line is measured
  // too; otherwise start passes the end and the loop stops.
  while (start <= out.size()) {
    size_t e = out.find("\r\n", start);
    if (e == std::string::npos) e = out.size();
    longest = std::max(longest, e - start);
    start = e + 2;
  }
  EXPECT_LE(longest, 80u);
  auto strip = [](std::string s) {
    std::string r;
    for (char c : s)
      if (c != ' ' && c != '\r' && c != '\n') r += c;
    return r;
  };
  // Dropping blanks and line ends from both texts shows that wrapping only replaces blanks by
  // breaks or adds breaks, and keeps every other byte in order.
  EXPECT_EQ(strip(out), strip(text));
}

TEST(LineEnds, BareLfToCrLfAndTrimCrLfAtEnds) {
  struct Case { std::string in, out; } crlf[] = {
      {"a\nb", "a\r\nb"}, {"\n\n", "\r\n\r\n"}, {"a\r\nb\r", "a\r\nb\r"}, {"\r\r\n", "\r\r\n"}, {"", ""},
  };
  // Only an LF with no CR before it gains one; an existing CR LF and a lone CR stay as they are.
  for (const Case& c : crlf) EXPECT_EQ(BareLfToCrLf(c.in), c.out) << c.in;
  Case trim[] = {
      {"\r\n\r\na\r\n\r\nb\r\n", "a\r\n\r\nb"},
      {"\r\n", ""},
      {"\r\n\r\n\r", "\r"},  // a lone CR is no pair
      {"\n\r\n", "\n"},
      {"\r\na\n", "a\n"},
  };
  // Whole CR LF pairs are removed from both ends, and trimming stops at anything else, a lone CR
  // or LF included.
  for (const Case& c : trim) EXPECT_EQ(TrimCrLfAtEnds(c.in), c.out) << c.in;
}

// The two callers differ in one byte: the update check keeps "~", web-mail's login "*".
TEST(FormUrlEncode, BothSafeByteVariants) {
  // Letters, digits, '-', '.', '_' and the one extra safe byte pass unchanged, a blank becomes
  // '+', and every other byte becomes '%' and two upper-case hex digits, each byte of a UTF-8
  // character on its own.
  struct Case { std::string in; char extraSafe; std::string out; } cases[] = {
      {"az-._~09\xE9", '~', "az-._~09%E9"},
      {"aZ09.-_*~/=%+", '~', "aZ09.-_%2A~%2F%3D%25%2B"},
      {"pa&ss word", '*', "pa%26ss+word"},
      {"aZ09.-_*~/=%+", '*', "aZ09.-_*%7E%2F%3D%25%2B"},
      {"\xc3\xa9\r\n", '*', "%C3%A9%0D%0A"},
      {"", '*', ""},
  };
  for (const Case& c : cases) EXPECT_EQ(FormUrlEncode(c.in, c.extraSafe), c.out) << c.in;
}

TEST(StripTags, OnePass) {
  // A tag runs from '<' to the next '>'; a '>' with no open tag and a '<' never closed stay. In
  // '<<x>>y' the tag is '<<x>', because the second '<' lies inside it, leaving '>y'.
  EXPECT_EQ(StripTags("a<b>c</b>d>e<f"), "acd>e<f");
  EXPECT_EQ(StripTags("<<x>>y"), ">y");
}

}  // namespace
}  // namespace kesrow
