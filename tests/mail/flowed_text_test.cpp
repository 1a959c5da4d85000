/*
 * Checks FlowText, which writes typed text as flowed lines, and UnflowText, which reads them back,
 * plus FlowedFormOf, which reads the flowed and delsp parameters from a header. FlowText breaks a
 * long line softly after a blank, leaving that blank at the line's end, and keeps each word whole.
 * It drops blanks before a hard break, stuffs a blank before lines that would read as a quote or a
 * "From " line, and writes quote marks contiguously on every line of a quoted paragraph. Table
 * tests pin single cases, while a round-trip test and a seeded random test check that
 * UnflowText(FlowText(x), false) gives back the typed lines.
 */
#include "mail/flowed_text.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace kesrow {
namespace {

std::string Repeat(char c, size_t n) { return std::string(n, c); }

// Splits only at CR LF, so a bare LF stays inside a line. A text ending in CR LF yields a last
// empty element ("a\r\nb\r\n" gives "a", "b", ""), and the empty text yields one empty line.
std::vector<std::string> Lines(const std::string& text) {
  std::vector<std::string> out;
  for (size_t at = 0;;) {
    size_t e = text.find("\r\n", at);
    // When no CR LF is left, e is npos and substr(at, npos) takes the rest of the text.
    out.push_back(text.substr(at, e == std::string::npos ? e : e - at));
    if (e == std::string::npos) return out;
    at = e + 2;
  }
}

// The expected lines show a width of 78: fifteen "word"s with their blanks fill 75 characters, and
// a sixteenth would make 79. So the paragraph splits 15, 15 and 9 words, and each soft line keeps
// its trailing blank.
TEST(FlowText, Table) {
  // 39 words of four letters and a blank: 195 characters in one paragraph.
  std::string para;
  for (int i = 0; i < 39; ++i) para += (i ? " " : "") + std::string("word");
  const std::string soft75 = "word word word word word word word word word word word word word "
                             "word word ";  // 75 characters, the last blank kept
  // At 120 characters with no blank, the link is wider than any line. It can only stand alone on a
  // line, with soft breaks before and after it.
  const std::string link = "https://example.com/" + Repeat('l', 100);
  struct Case {
    std::string name, text, expected;
  } cases[] = {
      {"empty", "", ""},
      {"short lines pass", "one\r\n\r\ntwo", "one\r\n\r\ntwo"},
      {"78 characters stay one line", Repeat('a', 78), Repeat('a', 78)},
      {"a paragraph breaks softly at blanks", para,
       soft75 + "\r\n" + soft75 + "\r\nword word word word word word word word word"},
      {"the user's breaks stay hard", "a b\r\nc d\r\n", "a b\r\nc d\r\n"},
      {"a long word stands whole on its own line", "see " + link + " now",
       "see \r\n" + link + " \r\nnow"},
      {"a long word at the start", link + " now", link + " \r\nnow"},
      {"a long word alone", link, link},
      {"blanks before a hard break go", "end   \r\nnext ", "end\r\nnext"},
      {"the signature separator keeps its blank", "-- \r\nAnn", "-- \r\nAnn"},
      {"blank and From lines are stuffed", " indented\r\nFrom here", "  indented\r\n From here"},
      {"not stuffed: From without a blank, other case", "From\r\nfrom here\r\nFromage x",
       "From\r\nfrom here\r\nFromage x"},
      {"a continuation that begins with > or From is stuffed",
       Repeat('a', 70) + " >" + Repeat('b', 10) + " From x",
       Repeat('a', 70) + " \r\n >" + Repeat('b', 10) + " From x"},
      {"a continuation that begins with From and a blank", Repeat('a', 74) + " From " + Repeat('b', 10),
       Repeat('a', 74) + " \r\n From " + Repeat('b', 10)},
      {"two blanks at a break: the second stuffed", Repeat('a', 77) + "  b",
       Repeat('a', 77) + " \r\n  b"},
      {"a stuffed line leaves room for its blank", " " + Repeat('a', 75) + " bb",
       "  " + Repeat('a', 75) + " \r\nbb"},
      {"a soft line is never the signature separator alone", "-- " + link + " x",
       "-- " + link + " \r\nx"},
      {"UTF-8 is never split", Repeat('a', 76) + " \xe4\xb8\xad\xe4\xb8\xad",
       Repeat('a', 76) + " \r\n\xe4\xb8\xad\xe4\xb8\xad"},
  };
  for (const Case& c : cases) EXPECT_EQ(FlowText(c.text), c.expected) << c.name << "|" << c.text;
}

// A line that begins with ">" is a quote in any message: written unstuffed, its depth as
// contiguous marks and one blank on every line it is broken into.
TEST(FlowText, QuotedLines) {
  // Each soft line below holds twelve words (72 characters). With "> " that is 74, and a
  // thirteenth word would reach 79. At depth 3, ">>> " makes 76 and 81, so twelve words still fit
  // at every depth shown.
  std::string para;  // 30 words of five letters: 179 characters
  for (int i = 0; i < 30; ++i) para += (i ? " " : "") + std::string("words");
  const std::string twelve = "words words words words words words words words words words words "
                             "words ";  // 72 characters, the soft blank kept
  struct Case {
    std::string name, text, expected;
  } cases[] = {
      {"depth 1", "> x", "> x"},
      {"a reply to a reply: marks become contiguous", "> > x", ">> x"},
      {"depth 3", "> > > x\r\n>>> y\r\n>> >z", ">>> x\r\n>>> y\r\n>>> z"},
      {"a typed quote in a new message, no blank after the mark", ">x\r\nmine", "> x\r\nmine"},
      {"an empty quoted line has no soft blank", "> a\r\n> \r\n> b\r\n> > \r\n>",
       "> a\r\n>\r\n> b\r\n>>\r\n>"},
      {"a long quoted paragraph: every line has its marks", "> " + para,
       "> " + twelve + "\r\n> " + twelve + "\r\n> words words words words words words"},
      {"at depth 2 the marks take room", "> > " + para,
       ">> " + twelve + "\r\n>> " + twelve + "\r\n>> words words words words words words"},
      {"at depth 3", "> > > " + para,
       ">>> " + twelve + "\r\n>>> " + twelve + "\r\n>>> words words words words words words"},
      {"the marks count in the width", "> > " + std::string(74, 'a') + " b",
       ">> " + std::string(74, 'a') + " \r\n>> b"},
      {"blanks before the break go, the quoted signature separator stays", "> end  \r\n> -- \r\n> Ann",
       "> end\r\n> -- \r\n> Ann"},
      {"a quoted continuation that begins with > keeps one depth", "> " + std::string(75, 'a') + " >b",
       "> " + std::string(75, 'a') + " \r\n> >b"},
      {"a depth-0 continuation that begins with > is stuffed", std::string(76, 'a') + " >b",
       std::string(76, 'a') + " \r\n >b"},
      {"a blank before > is no quote", " > x", "  > x"},
      {"marks past the width: a word a line", std::string(80, '>') + " a b",
       std::string(80, '>') + " a \r\n" + std::string(80, '>') + " b"},
  };
  for (const Case& c : cases) EXPECT_EQ(FlowText(c.text), c.expected) << c.name << "|" << c.text;
}

// A reply's draft, sent and read back (the Outbox copy, Resend), is the draft.
TEST(FlowText, AReplyReadsBackAsDrafted) {
  // Forty words are far wider than a line, so both quoted copies of para must be broken and read
  // back joined.
  std::string para;
  for (int i = 0; i < 40; ++i) para += (i ? " " : "") + std::string("quoted");
  // The draft writes quote levels as "> " per level and an empty quoted line as "> ". UnflowText
  // writes them the same way, which is what lets the round trip compare equal.
  const std::string draft = "Thanks.\r\n\r\nAnn writes:\r\n\r\n> " + para + "\r\n> \r\n> > " + para +
                            "\r\n> > > deep\r\n> -- \r\n> Ann\r\n\r\n";
  // No typed line here starts with a blank, a "From " or an unquoted ">", so no sent line may be
  // stuffed.
  const std::string sent = FlowText(draft);
  for (const std::string& line : Lines(sent)) {
    EXPECT_LE(line.size(), kFlowedLineWidth) << line;
    EXPECT_FALSE(line.starts_with(" ")) << line;
  }
  EXPECT_EQ(UnflowText(sent, false), draft);
}

// A typed line as it reads back: blanks before its hard break gone ("-- " keeps its own),
// a quoted line as "> " a level and its text.
std::string AsReadBack(std::string line) {
  // Every '>' in the leading run of marks and blanks becomes one "> " level, and the run is erased
  // with the blanks inside it. For example, "> > x  " reads back as "> > x", and a line of marks
  // alone ("> ") reads back as "> ".
  std::string marks;
  if (line.starts_with(">")) {
    // find_first_not_of returns npos for a line of marks and blanks only; std::min bounds the
    // loop, and erase(0, npos) then empties the line.
    size_t run = line.find_first_not_of("> ");
    for (size_t i = 0; i < std::min(run, line.size()); ++i)
      if (line[i] == '>') marks += "> ";
    line.erase(0, run);
  }
  // Only the exact signature separator keeps its trailing blank; every other line loses its blanks
  // before the hard break.
  if (line != "-- ")
    while (!line.empty() && line.back() == ' ') line.pop_back();
  return marks + line;
}

// Whatever is typed, no line of the result passes the width unless it is one word (a
// leading "-- " and the quote marks stay with their word), no line reads as a "From " line
// and only a typed quote as a quote, and the reader gets back the text as AsReadBack says.
TEST(FlowText, ReadsBackAsTypedAndNoWordIsCut) {
  // The ten pieces mix blanks, hard breaks, quote marks, "From ", "-- ", a link wider than a line
  // and two-byte UTF-8, so all the rules are met in random order.
  std::string text;
  const char* pieces[] = {"word", " ", "  ", "\r\n", "> ", "From ", "x", "-- ",
                          "https://example.org/averyveryveryverylonglinkthatgoesonandon"
                          "andonandonandonandonandonwithoutablank",
                          "\xc3\xa9t\xc3\xa9"};
  // A fixed seed gives the same 6000 pieces on every run, so a failure can be reproduced.
  unsigned seed = 7;
  for (int i = 0; i < 6000; ++i) {
    seed = seed * 1103515245u + 12345u;
    text += pieces[(seed >> 16) % 10];
  }
  std::string flowed = FlowText(text);
  // The expected read-back is each typed line as AsReadBack gives it, joined by CR LF. The resize
  // drops the CR LF added after the last line.
  std::string expected;
  size_t quoted = 0;
  for (const std::string& line : Lines(text)) {
    expected += AsReadBack(line) + "\r\n";
    if (line.starts_with(">")) ++quoted;
  }
  expected.resize(expected.size() - 2);
  // Makes sure the random text held enough quoted lines for the quote rules to have been
  // exercised.
  ASSERT_GT(quoted, 10u);
  EXPECT_EQ(UnflowText(flowed, false), expected);
  for (const std::string& line : Lines(flowed)) {
    std::string_view word(line);
    // A quoted flowed line must be its marks, then exactly one blank before any text. After this
    // the view holds only the text.
    if (word.starts_with(">")) {  // only the marks and one blank, then the text
      word.remove_prefix(std::min(word.find_first_not_of('>'), word.size()));
      if (!word.empty()) {
        EXPECT_TRUE(word.starts_with(" ")) << line;
        word.remove_prefix(1);
      }
    }
    // An overlong line is allowed only when it is one word. A stuffed blank, the soft trailing
    // blank and a leading "-- " are removed before the remainder is checked for blanks.
    if (line.size() > kFlowedLineWidth) {
      if (word.front() == ' ') word.remove_prefix(1);
      if (word.back() == ' ') word.remove_suffix(1);
      if (word.starts_with("-- ")) word.remove_prefix(3);  // kept with the word after it
      EXPECT_EQ(word.find(' '), std::string_view::npos) << line;
    }
    // Checks every flowed line, quoted or not; stuffing must keep any line from starting with
    // "From ".
    EXPECT_FALSE(line.starts_with("From ")) << line;
  }
}

// delsp=true removes the soft blank where lines join. Stuffing is removed only as one blank at the
// start, or one blank after the marks. Lines join only at equal quote depth, and a bare LF counts
// as a line break.
TEST(UnflowText, Table) {
  struct Case {
    std::string name, text;
    bool delsp;
    std::string expected;
  } cases[] = {
      {"soft lines join, hard ones stay", "one \r\ntwo\r\nthree", false, "one two\r\nthree"},
      {"delsp removes the soft blank", "long\xc3\xa9 \r\nword\r\n", true, "long\xc3\xa9word\r\n"},
      {"stuffing goes", " >x\r\n From y\r\n  z", false, ">x\r\nFrom y\r\n z"},
      {"quoted soft lines join at their depth", "> a \r\n> b\r\n>> c \r\n>> d", false,
       "> a b\r\n> > c d"},
      {"only contiguous marks count; one blank after them is stuffing",
       ">>>x \r\n>>> y\r\n> > z\r\n>  indented", false, "> > > x y\r\n> > z\r\n>  indented"},
      {"an empty quoted line", ">\r\n>> \r\n>>", false, "> \r\n> > \r\n> > "},
      {"a quoted signature separator is hard", "> -- \r\n> Ann", false, "> -- \r\n> Ann"},
      {"a soft line before another depth stays broken", "> a \r\nb", false, "> a \r\nb"},
      {"nor joins a deeper one", "> a \r\n>> b \r\n> c", false, "> a \r\n> > b \r\n> c"},
      {"a stuffed quote of an older copy stays text", " > a \r\nb", false, "> a b"},
      {"the signature separator is hard", "-- \r\nAnn", false, "-- \r\nAnn"},
      {"a soft last line keeps its break", "a \r\n", false, "a \r\n"},
      {"bare LF is a line break", "a \nb\n", false, "a b\r\n"},
      {"empty lines stay", "a\r\n\r\n\r\nb", false, "a\r\n\r\n\r\nb"},
  };
  for (const Case& c : cases) EXPECT_EQ(UnflowText(c.text, c.delsp), c.expected) << c.name;
}

// The parameters are read case-insensitively, quoted or not, across folds and TABs. They count
// only from the Content-Type field itself and only for text/plain, and a blank before the colon
// makes it no field.
TEST(FlowedFormOf, ReadsTheContentTypeFieldInEveryForm) {
  struct Case {
    const char* header;
    bool flowed, delsp;
  } cases[] = {
      {"Content-Type: text/plain;charset=us-ascii; format=flowed; delsp=no\r\n", true, false},
      {"Content-Type: text/plain; Format=\"Flowed\";\r\n DelSp=Yes\r\n", true, true},
      {"Content-Type:text/plain; format=flowed", true, false},               // no blank
      {"Content-Type:\ttext/plain;\tformat=flowed;\tdelsp=yes", true, true},  // TABs
      {"Content-Type:\r\n text/plain;\r\n\tformat=flowed", true, false},      // folded
      {"X-Original-Content-Type: text/plain\r\nContent-Type: text/plain; format=flowed", true, false},
      {"Content-Type: text/plain;charset=us-ascii\r\n", false, false},
      {"Content-Type: text/html; format=flowed\r\n", false, false},
      // The parameters of another field say nothing of the text.
      {"Content-Type: text/plain\r\nX-Note: a; format=flowed; delsp=yes", false, false},
      {"Content-Type : text/plain; format=flowed", false, false},
  };
  for (const Case& c : cases) {
    FlowedForm f = FlowedFormOf(c.header);
    EXPECT_EQ(f.flowed, c.flowed) << c.header;
    EXPECT_EQ(f.delsp, c.delsp) << c.header;
  }
}

}  // namespace
}  // namespace kesrow
