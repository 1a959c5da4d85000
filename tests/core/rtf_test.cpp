/*
 * Tests the rich-text model, a RichDoc made of paragraphs of formatted runs, together with its RTF
 * writer, reader and piecewise stream reader. Small builders (Fmt, Para, Doc) make the expected
 * documents, and Normalized gives the canonical form that every read must reproduce. Written RTF
 * must read back to the normalized document and write again to the same bytes; this is checked on
 * fixed tables and on seeded random documents. The reader is also fed RTF from other sources and
 * hostile input, and when unrtf is installed its text output is compared with the document's text.
 */
#include <gtest/gtest.h>

#include <cstdio>
#include <ostream>
#include <string>
#include <vector>

#include "platform/core/file_io.h"
#include "platform/core/random.h"
#include "platform/core/rich_doc.h"
#include "platform/core/rtf_reader.h"
#include "platform/core/rtf_writer.h"
#include "platform/core/text_charset.h"
#include "tests/support/test_env.h"

namespace kesrow {

// Readable documents in failure messages.
void PrintTo(const RichDoc& d, std::ostream* os) {
  // Each paragraph prints its alignment as a number, then every run as <font size #colour flags>
  // followed by its quoted text, and finally its mark's format.
  for (const Paragraph& p : d.paragraphs) {
    *os << "\n  [align " << static_cast<int>(p.align) << "]";
    auto fmt = [&](const CharFormat& f) {
      *os << "<" << f.fontName << " " << f.halfPoints << " #" << std::hex << f.color
          << std::dec << " " << (f.bold ? "b" : "") << (f.italic ? "i" : "")
          << (f.underline ? "u" : "") << ">";
    };
    for (const TextRun& r : p.runs) {
      fmt(r.format);
      *os << "\"" << r.text << "\" ";
    }
    *os << "mark";
    fmt(p.mark);
  }
}

namespace {

// flags is a string of letters, where b, i and u switch on bold, italic and underline; the
// defaults give Arial at 20 half-points in colour 0.
CharFormat Fmt(std::string font = "Arial", int half = 20, uint32_t color = 0,
               std::string flags = "") {
  CharFormat f;
  f.fontName = std::move(font);
  f.halfPoints = half;
  f.color = color;
  f.bold = flags.find('b') != std::string::npos;
  f.italic = flags.find('i') != std::string::npos;
  f.underline = flags.find('u') != std::string::npos;
  return f;
}

Paragraph Para(std::vector<TextRun> runs, ParaAlign align = ParaAlign::Left,
               CharFormat mark = Fmt()) {
  Paragraph p;
  p.align = align;
  p.runs = std::move(runs);
  p.mark = std::move(mark);
  return p;
}

RichDoc Doc(std::vector<Paragraph> paras) {
  RichDoc d;
  d.paragraphs = std::move(paras);
  return d;
}

// Joins each paragraph's runs and drops their formats, for checks that compare text only.
std::vector<std::string> ParagraphTexts(const RichDoc& d) {
  std::vector<std::string> out;
  for (const Paragraph& p : d.paragraphs) {
    std::string t;
    for (const TextRun& r : p.runs) t += r.text;
    out.push_back(t);
  }
  return out;
}

// ---- the model ----

TEST(RichDoc, PlainTextAndNormalForm) {
  // CRLF, a lone CR and a lone LF each end a paragraph; the trailing CRLF leaves a fifth, empty
  // paragraph that still takes the given alignment.
  RichDoc d = DocFromPlainText("one\r\ntwo\rthree\nfour\r\n", Fmt(), ParaAlign::Right);
  EXPECT_EQ(ParagraphTexts(d), (std::vector<std::string>{"one", "two", "three", "four", ""}));
  EXPECT_EQ(d.paragraphs[4].align, ParaAlign::Right);
  // PlainText puts CRLF between paragraphs, so the empty last paragraph gives back the trailing
  // CRLF.
  EXPECT_EQ(PlainText(d), "one\r\ntwo\r\nthree\r\nfour\r\n");
  EXPECT_EQ(DocFromPlainText("", Fmt()).paragraphs.size(), 1u);
  // A document with no paragraphs normalizes to one empty paragraph whose mark is a
  // default-constructed CharFormat.
  EXPECT_EQ(Normalized(RichDoc{}), Doc({Para({}, ParaAlign::Left, CharFormat{})}));

  // Runs split at a line break end their paragraph in their own format; equal
  // neighbours merge, empty runs go, sizes and colours are brought into range.
  RichDoc n = Normalized(Doc({Para({{"a", Fmt()}, {"", Fmt("X")}, {"b\r\nc", Fmt()},
                                    {"d", Fmt("Arial", 99999, 0xFF123456, "b")}},
                                   ParaAlign::Center, Fmt("Mark"))}));
  // Traced: the empty run in font X is dropped, so "a" and "b" merge into "ab". The break in
  // "b\r\nc" ends the first paragraph, whose mark becomes that run's format Fmt(), while the
  // second paragraph keeps the mark Fmt("Mark"); both keep Center. For "d", the size is clamped to
  // kMaxHalfPoints and the colour is cut to its low 24 bits, 0xFF123456 becoming 0x123456.
  EXPECT_EQ(n, Doc({Para({{"ab", Fmt()}}, ParaAlign::Center, Fmt()),
                    Para({{"c", Fmt()}, {"d", Fmt("Arial", kMaxHalfPoints, 0x123456, "b")}},
                         ParaAlign::Center, Fmt("Mark"))}));
}

TEST(RichDoc, WhatCountsAsAnRtfDocument) {
  // Only blanks may come before "{\rtf", which must be lower case; a short "{\rt" or any other
  // first character means the text is not RTF.
  EXPECT_TRUE(IsRtfDocument("{\\rtf1 x}"));
  EXPECT_TRUE(IsRtfDocument(" \r\n\t{\\rtf"));
  EXPECT_FALSE(IsRtfDocument("x{\\rtf1 x}"));
  EXPECT_FALSE(IsRtfDocument("{\\rt"));
  EXPECT_FALSE(IsRtfDocument("{\\RTF1 x}"));
  EXPECT_FALSE(IsRtfDocument(""));

  CharFormat def = Fmt("Courier", 18, 0x00FF00);
  // Non-RTF input is read as plain text in the given format, braces and backslashes included, and
  // the line break splits it into paragraphs.
  RichDoc plain = ReadRichText("Dear {\\b Sir}\r\nhello", def);
  EXPECT_EQ(plain, Doc({Para({{"Dear {\\b Sir}", def}}, ParaAlign::Left, def),
                        Para({{"hello", def}}, ParaAlign::Left, def)}));
  EXPECT_EQ(PlainText(ReadRichText("\r\n{\\rtf1 {\\b Sir}}", def)), "Sir");
}

// ---- the writer ----

TEST(RtfWriter, WritesStableStandardRtf) {
  RichDoc d = Doc({Para({{"Hi ", Fmt()}, {"there", Fmt("Arial", 20, 255, "b")},
                         {" {x} \\ \"q\" caf\xC3\xA9 \xE2\x82\xAC \xD0\x96\t\xF0\x9F\x98\x80",
                          Fmt("Times New Roman", 29, 0, "iu")}}),
                   Para({}, ParaAlign::Center, Fmt("Arial", 20, 255, "b"))});
  const std::string expected =
      "{\\rtf1\\ansi\\ansicpg1252\\deff0\\uc1{\\fonttbl{\\f0\\fnil\\fcharset0 Arial;}"
      "{\\f1\\fnil\\fcharset0 Times New Roman;}}\r\n"
      "{\\colortbl ;\\red0\\green0\\blue0;\\red255\\green0\\blue0;}\r\n"
      "\\pard\\plain\\ql\\f0\\fs20\\cf1 Hi \\cf2\\b there\\f1\\fs29\\cf1\\b0\\i\\ul  \\{x\\} "
      "\\\\ \\'22q\\'22 caf\\'e9 \\'80 \\u1046?\\tab\\u-10179?\\u-8704?"
      "\\f0\\fs20\\i0\\ulnone\\par\r\n"
      "\\pard\\plain\\qc\\f0\\fs20\\cf2\\b\\par }\r\n";
  EXPECT_EQ(WriteRtf(d), expected);
  // Reading the expected text and writing it again must give the same bytes.
  EXPECT_EQ(WriteRtf(d), WriteRtf(ReadRtf(expected)));
}

// The shape other code builds on: the fixed tail, no "\par" before the first
// paragraph, no double quote, and no line near mail's 998-byte limit.
TEST(RtfWriter, KeepsItsShapeForAnyContent) {
  std::string longWord(5000, 'w');
  std::string longText;
  for (int i = 0; i < 400; ++i) longText += "word \xD0\x96 {b} ";
  // Font names made of control-word text, quotes, semicolons and braces, an empty font name and a
  // 5000-byte word test escaping and line breaking in a single document.
  RichDoc d = Doc({Para({{longWord, Fmt("\\par\"quoted\";{x}")}, {longText, Fmt("", 20, 0, "b")}}),
                   Para({{"\"", Fmt("\xC3\x9C" "ber")}})});
  std::string rtf = WriteRtf(d);
  ASSERT_GE(rtf.size(), 8u);
  // Every document ends with these 8 bytes, which SignatureSplicesOntoBody relies on when it cuts
  // the body.
  EXPECT_EQ(rtf.substr(rtf.size() - 8), "\\par }\r\n");
  size_t firstPar = rtf.find("\\par");
  EXPECT_EQ(rtf.substr(firstPar, 5), "\\pard");
  // The first "\par" is a "\pard" at the very start of a line, so cutting there keeps whole lines
  // of the body.
  EXPECT_EQ(rtf.rfind("\r\n", firstPar) + 2, firstPar);  // it opens the body's first line
  // No '"' appears anywhere, not even from font names, because double quotes are written as \'22.
  EXPECT_EQ(rtf.find('"'), std::string::npos);
  size_t lineStart = 0, longest = 0;
  // Measures the longest CRLF-ended line; the output always ends with CRLF, so no trailing piece
  // is left unmeasured.
  for (size_t e; (e = rtf.find("\r\n", lineStart)) != std::string::npos; lineStart = e + 2) {
    longest = std::max(longest, e - lineStart);
  }
  // The writer breaks lines so that none comes near the limit, even inside the 5000-byte word.
  EXPECT_LT(longest, 998u);
  EXPECT_EQ(ReadRtf(rtf), Normalized(d));
}

// Text the program holds in Windows-1252 (not valid UTF-8) is written as those
// characters and reads back as UTF-8.
TEST(RtfWriter, Windows1252TextReadsBackAsUtf8) {
  // These bytes are not valid UTF-8, so the writer reads them as 1252 and writes each one as its
  // \'hh escape.
  RichDoc d = Doc({Para({{"caf\xE9 \x80", Fmt("Fran\xE7" "ais")}})});
  std::string rtf = WriteRtf(d);
  EXPECT_NE(rtf.find("caf\\'e9 \\'80\\"), std::string::npos);
  RichDoc back = ReadRtf(rtf);
  // Reading converts the text to UTF-8, so the round trip changes the bytes, and the font name is
  // converted the same way.
  EXPECT_EQ(PlainText(back), "caf\xC3\xA9 \xE2\x82\xAC");
  EXPECT_EQ(back.paragraphs[0].runs[0].format.fontName, "Fran\xC3\xA7" "ais");
}

// A rich signature is appended to a rich body by cutting the body's last 8 characters,
// adding "\par" and a line break, and taking the signature from its first "\par".
TEST(RtfWriter, SignatureSplicesOntoBody) {
  RichDoc body = Doc({Para({{"Dear all,", Fmt()}}), Para({{"see you", Fmt("Arial", 24, 0, "i")}})});
  RichDoc sig = Doc({Para({{"--", Fmt()}}),
                     Para({{"Jo ", Fmt()}, {"Bloggs", Fmt("Arial", 20, 0, "b")}},
                          ParaAlign::Right)});
  std::string r = WriteRtf(body), g = WriteRtf(sig);
  // The signature's own font and colour tables are dropped by the cut. The result matches only
  // because both documents use the same font and colours, so their numbering agrees.
  std::string joined = r.substr(0, r.size() - 8) + "\\par\r\n" + g.substr(g.find("\\par"));
  RichDoc both = body;
  both.paragraphs.insert(both.paragraphs.end(), sig.paragraphs.begin(), sig.paragraphs.end());
  EXPECT_EQ(ReadRtf(joined), Normalized(both));
}

// ---- round trips ----

TEST(RtfRoundTrip, TableOfDocuments) {
  // The table covers empty paragraphs, marks without text, each flag on its own, blanks at run
  // edges, text and font names that look like RTF, characters above 16 bits, control bytes
  // including NUL, the size limits and an empty font name.
  const RichDoc docs[] = {
      Doc({Para({})}),
      Doc({Para({{"plain", Fmt()}})}),
      Doc({Para({}), Para({}), Para({})}),
      Doc({Para({{"a", Fmt()}}), Para({}, ParaAlign::Right, Fmt("Big", 72, 0xFF0000, "biu")),
           Para({{"b", Fmt()}}, ParaAlign::Center)}),
      Doc({Para({{"bold", Fmt("Arial", 20, 0, "b")}, {"ital", Fmt("Arial", 20, 0, "i")},
                 {"under", Fmt("Arial", 20, 0, "u")}, {"all", Fmt("Arial", 21, 0x10203, "biu")},
                 {"none", Fmt()}})}),
      Doc({Para({{" lead and trail ", Fmt()}, {"  ", Fmt("Arial", 20, 0, "b")},
                 {"\t\ttabs\t", Fmt()}})}),
      Doc({Para({{"\\par \\b {\\*\\x} \\'41 \\u65? ;\"", Fmt("Semi;colon\\{}")}})}),
      Doc({Para({{"\xC3\xA9\xE2\x82\xAC\xE2\x80\x9C\xD0\x96\xE4\xB8\xAD\xF0\x9F\x98\x80"
                  "\xC2\xA0\xC2\x81\xEF\xBF\xBD",
                  Fmt("\xE5\xAE\x8B\xE4\xBD\x93")}})}),
      Doc({Para({{std::string("ctl\x01\x1F\x7F", 6) + std::string(1, '\0') + "x", Fmt()}})}),
      Doc({Para({{"min", Fmt("A", 1)}, {"max", Fmt("A", kMaxHalfPoints, 0xFFFFFF)}})}),
      Doc({Para({{"no font name", Fmt("")}}, ParaAlign::Left, Fmt(""))}),
  };
  for (const RichDoc& d : docs) {
    std::string rtf = WriteRtf(d);
    EXPECT_EQ(ReadRtf(rtf), Normalized(d)) << rtf;
    // Writing what was read gives the same bytes, so the writer's output is a fixed point.
    EXPECT_EQ(WriteRtf(ReadRtf(rtf)), rtf);
  }
}

std::string RandomText(Random& rnd) {
  // The pieces mix text that looks like RTF, characters of one to four UTF-8 bytes, control bytes
  // and CRLF, so paragraph breaks fall inside runs.
  static const char* const kPieces[] = {
      "a", "Zy", "0", " ", "  ", "\t", "\\", "{", "}", ";", "\"", "?", "-", "\\par",
      "\\'41", "\\u65?", "\xC3\xA9", "\xE2\x82\xAC", "\xE2\x80\x9C", "\xD0\x96",
      "\xE4\xB8\xAD", "\xF0\x9F\x98\x80", "\xC2\xA0", "\xC2\x81", "\x01", "\x7F", "\r\n",
      "word ", "\xC3\xBF"};
  std::string t;
  for (uint32_t n = rnd.Below(8); n > 0; --n) t += kPieces[rnd.Below(std::size(kPieces))];
  return t;
}

CharFormat RandomFormat(Random& rnd) {
  // Fonts, sizes and colours are drawn from small sets, so neighbouring runs often share a format
  // and get merged by normalization.
  static const char* const kFonts[] = {"", "Arial", "Times New Roman", "\xC3\x9Cnicode",
                                       "Semi;colon", "Back\\slash{}\"", "\\par"};
  CharFormat f;
  f.fontName = kFonts[rnd.Below(std::size(kFonts))];
  f.halfPoints = rnd.Below(4) == 0 ? 1 + static_cast<int>(rnd.Below(kMaxHalfPoints))
                                   : 16 + 2 * static_cast<int>(rnd.Below(8));
  // The mask keeps random colours within 24 bits; otherwise the colour is 255 or 0.
  f.color = rnd.Below(3) == 0 ? rnd.Next() & 0xFFFFFF : (rnd.Below(2) ? 255u : 0u);
  f.bold = rnd.Below(2);
  f.italic = rnd.Below(2);
  f.underline = rnd.Below(2);
  return f;
}

RichDoc RandomDoc(Random& rnd) {
  RichDoc d;
  // The paragraph count and the run count can both be zero, so empty documents and empty
  // paragraphs are covered.
  for (uint32_t p = rnd.Below(6); p > 0; --p) {
    Paragraph para;
    para.align = static_cast<ParaAlign>(rnd.Below(3));
    para.mark = RandomFormat(rnd);
    for (uint32_t r = rnd.Below(6); r > 0; --r) {
      para.runs.push_back(TextRun{RandomText(rnd), RandomFormat(rnd)});
    }
    d.paragraphs.push_back(std::move(para));
  }
  return d;
}

TEST(RtfRoundTrip, RandomDocuments) {
  // A fixed seed gives the same 2000 documents on every run, so a failing document number can be
  // rebuilt.
  SequenceRandom rnd(20240611);
  for (int i = 0; i < 2000; ++i) {
    RichDoc d = RandomDoc(rnd);
    std::string rtf = WriteRtf(d);
    RichDoc back = ReadRtf(rtf);
    ASSERT_EQ(back, Normalized(d)) << "document " << i << ":\n" << rtf;
    // The plain text must also survive unchanged, which is compared against the original document,
    // not the normalized one.
    ASSERT_EQ(PlainText(back), PlainText(d)) << rtf;
  }
}

// ---- the reader on RTF from elsewhere ----

TEST(RtfReader, TextOfCommonRtf) {
  struct Case {
    const char* name;
    std::string rtf;
    std::vector<std::string> paragraphs;
  } cases[] = {
      {"word processor",
       "{\\rtf1\\ansi\\ansicpg1252\\deff0\\deflang1033{\\fonttbl{\\f0\\fswiss\\fcharset0 "
       "Arial;}}\r\n{\\*\\generator Writer 5.1;}\\viewkind4\\uc1\\pard\\f0\\fs20 Hello\\par\r\n"
       "World\\par\r\n}\r\n" + std::string(1, '\0'),
       {"Hello", "World"}},
      {"no closing paragraph mark", "{\\rtf1 one\\par two}", {"one", "two"}},
      {"trailing empty paragraph", "{\\rtf1 one\\par\\par}", {"one", ""}},
      {"empty", "{\\rtf1}", {""}},
      {"hex escapes as 1252", "{\\rtf1 caf\\'e9 \\'80\\'93\\'9F}",
       {"caf\xC3\xA9 \xE2\x82\xAC\xE2\x80\x9C\xC5\xB8"}},
      {"raw 8-bit bytes as 1252", "{\\rtf1 caf\xE9}", {"caf\xC3\xA9"}},
      {"unicode with one fallback", "{\\rtf1 \\u1046?\\u-3?x}", {"\xD0\x96\xEF\xBF\xBDx"}},
      {"fallback count 2 of escapes", "{\\rtf1\\uc2 \\u1046\\'3f\\'3fx}", {"\xD0\x96x"}},
      {"fallback count 0", "{\\rtf1\\uc0 \\u1046 x}", {"\xD0\x96x"}},
      {"fallback ended by a group", "{\\rtf1\\uc3 \\u1046{}x}", {"\xD0\x96x"}},
      {"fallback count is group-scoped", "{\\rtf1 {\\uc2 \\u1046??}\\u1046?x}",
       {"\xD0\x96\xD0\x96x"}},
      {"surrogate pair", "{\\rtf1 \\u-10179?\\u-8704?}", {"\xF0\x9F\x98\x80"}},
      {"lone surrogates", "{\\rtf1 \\u-10179?x\\u-8704?}", {"\xEF\xBF\xBDx\xEF\xBF\xBD"}},
      {"symbols", "{\\rtf1 a\\~b\\_c\\-d\\{\\}\\\\\\emdash\\bullet\\lquote\\rdblquote}",
       {"a\xC2\xA0" "b-cd{}\\\xE2\x80\x94\xE2\x80\xA2\xE2\x80\x98\xE2\x80\x9D"}},
      {"tab line and backslash-newline",
       "{\\rtf1 a\\tab b\\line c\\\r\nd\\\ne}", {"a\tb", "c", "d", "e"}},
      {"line breaks in the source are not text", "{\\rtf1 ab\r\ncd\ref}", {"abcdef"}},
      {"table cells and rows", "{\\rtf1 \\trowd a\\cell b\\cell\\row c}", {"a\tb\t", "c"}},
      {"field keeps its result",
       "{\\rtf1 see {\\field{\\*\\fldinst{HYPERLINK \"http://x/\"}}{\\fldrslt{\\ul here}}}.}",
       {"see here."}},
      {"unstarred field instruction", "{\\rtf1 {\\field{\\fldinst PAGE}{\\fldrslt 7}}}", {"7"}},
      {"skipped destinations",
       "{\\rtf1{\\info{\\title T}{\\author A}}{\\stylesheet{\\s0 Normal;}}"
       "{\\*\\unknown {nested} text}{\\header H}{\\footnote F}{\\object{\\objdata 0102}}x}",
       {"x"}},
      {"picture with binary data",
       "{\\rtf1 a{\\pict\\pngblip\\bin6 }{\\}{ 89504e}b}", {"ab"}},
      {"binary data at top level is not text", "{\\rtf1 a\\bin3 xyzb}", {"ab"}},
      {"binary length past the end", "{\\rtf1 a\\bin999999 xyz", {"a"}},
      {"negative binary length", "{\\rtf1 a\\bin-5 b}", {"ab"}},
      {"hidden text", "{\\rtf1 a{\\v hidden}b\\v c\\v0 d}", {"abd"}},
      {"list bullet text", "{\\rtf1 {\\pntext\\'b7\\tab}{\\*\\pn\\pnlvlblt{\\pntxtb x}}item}",
       {"\xC2\xB7\titem"}},
      {"text after the document", "{\\rtf1 in}out", {"in"}},
      {"truncated", "{\\rtf1 abc\\b", {"abc"}},
      {"truncated escape", "{\\rtf1 abc\\'4", {"abc"}},
      {"bad hex escape", "{\\rtf1 a\\'zzb}", {"azzb"}},
      {"not RTF at all", "just text } with { braces", {"just text  with  braces"}},
      {"huge numbers", "{\\rtf1\\fs99999999999999999999\\u99999999999999999?x}",
       {"\xEF\xBF\xBFx"}},
      {"escaped line breaks are dropped", "{\\rtf1 a\\'0d\\'0ab\\u13?c}", {"abc"}},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(ParagraphTexts(ReadRtf(c.rtf)), c.paragraphs) << c.name;
  }
}

TEST(RtfReader, FormattingOfCommonRtf) {
  const std::string rtf =
      "{\\rtf1\\ansi\\deff1{\\fonttbl{\\f0\\froman Times;}{\\f1\\fswiss\\fcharset0"
      "{\\*\\panose 020b0604}Arial{\\*\\falt Helvetica};}\\f2\\fnil Flat One;\\f3 Uni\\u1046?;}"
      "{\\colortbl;\\red255\\green0\\blue0;\\red0\\green0\\blue255;}"
      "\\pard\\qc plain {\\b\\cf1 red bold}\\i\\ul italic under\\ulnone\\i0\\par"
      "\\pard\\qr\\f0\\fs30 times {\\plain reset}\\cf9 badcolour\\f7 badfont\\fs0 keep\\par"
      "\\pard\\qj\\f2\\cf2\\b1 flat\\b0\\f3 uni\\par"
      "{\\qc grouped}}";
  // def supplies what the RTF leaves unset, here the size 22 and the green colour; the font comes
  // from \deff1 instead.
  CharFormat def = Fmt("Default", 22, 0x00AA00);
  RichDoc d = ReadRtf(rtf, def);
  auto F = [&](std::string font, int half, uint32_t color, std::string flags) {
    return Fmt(std::move(font), half, color, std::move(flags));
  };
  const uint32_t kGreen = 0x00AA00;
  // Traced: \plain goes back to Arial, 22 and green. \cf9 names no colour, and the colour stays
  // green. \f7 names no font, so the font falls back to def's font name instead of staying Times.
  // \fs0 is ignored, so 30 stays. \qj reads as Left, and \blue255 gives 0xFF0000. Each paragraph's
  // mark is the format in force at its \par.
  RichDoc expected = Doc({
      Para({{"plain ", F("Arial", 22, kGreen, "")}, {"red bold", F("Arial", 22, 255, "b")},
            {"italic under", F("Arial", 22, kGreen, "iu")}},
           ParaAlign::Center, F("Arial", 22, kGreen, "")),
      Para({{"times ", F("Times", 30, kGreen, "")}, {"reset", F("Arial", 22, kGreen, "")},
            {"badcolour", F("Times", 30, kGreen, "")},
            {"badfontkeep", F("Default", 30, kGreen, "")}},
           ParaAlign::Right, F("Default", 30, kGreen, "")),
      Para({{"flat", F("Flat One", 30, 0xFF0000, "b")},
            {"uni", F("Uni\xD0\x96", 30, 0xFF0000, "")}},
           ParaAlign::Left, F("Uni\xD0\x96", 30, 0xFF0000, "")),
      // \pard resets the paragraph only; the last paragraph's format is the one at the end.
      Para({{"grouped", F("Uni\xD0\x96", 30, 0xFF0000, "")}}, ParaAlign::Left,
           F("Uni\xD0\x96", 30, 0xFF0000, "")),
  });
  EXPECT_EQ(d, expected);
}

TEST(RtfReader, SurvivesHostileNesting) {
  const size_t n = 200000;
  // With 200000 levels of nesting, text inside deep groups still counts, text after the document's
  // close is not read, unclosed groups end at the end of input, and closing braces before the
  // document are ignored.
  std::string deep = std::string(n, '{') + "\\rtf1 deep" + std::string(n, '}') + "after";
  EXPECT_EQ(PlainText(ReadRtf(deep)), "deep");
  std::string open = "{\\rtf1 " + std::string(n, '{') + "x";
  EXPECT_EQ(PlainText(ReadRtf(open)), "x");
  std::string closes = std::string(n, '}') + "{\\rtf1 y}";
  EXPECT_EQ(PlainText(ReadRtf(closes)), "y");
  // A skipped destination beyond the nesting limit still ends where it closes.
  std::string skipped = "{\\rtf1 " + std::string(2000, '{') + "{\\*\\x hidden}" +
                        std::string(2000, '}') + "z}";
  EXPECT_EQ(PlainText(ReadRtf(skipped)), "z");
}

TEST(RtfReader, FontNamesAreCutAt255Bytes) {
  std::string name(1000, 'N');
  // The name is 1000 bytes long, but only its first 255 are kept.
  RichDoc d = ReadRtf("{\\rtf1{\\fonttbl{\\f0 " + name + ";}}x}");
  EXPECT_EQ(d.paragraphs[0].runs[0].format.fontName, std::string(255, 'N'));
}

// ---- the independent judge ----

bool HaveUnrtf() { return std::system("command -v unrtf >/dev/null 2>&1") == 0; }

// unrtf's text output, without its comment lines and the rule under them.
std::string UnrtfText(const std::string& rtf) {
  // unrtf reads from a file, so the RTF is first written into a fresh temp folder.
  std::string path = test::MakeTempDir("unrtf") + "/doc.rtf";
  EXPECT_TRUE(WriteFileAtomic(path, rtf));
  std::string out;
  // The path is single-quoted for the shell and stderr is discarded; if popen fails, out stays
  // empty.
  if (FILE* p = popen(("unrtf --text '" + path + "' 2>/dev/null").c_str(), "r")) {
    char buf[4096];
    for (size_t n; (n = fread(buf, 1, sizeof buf, p)) > 0;) out.append(buf, n);
    pclose(p);
  }
  const std::string rule = "-----------------\n";
  size_t at = out.find(rule);
  // The body is everything after the rule line; when there is no rule, the raw output gets a
  // marker so the comparison fails visibly.
  return at == std::string::npos ? "(no body) " + out : out.substr(at + rule.size());
}

// unrtf writes Latin-1, one line per paragraph, and shows a tab as a table cell and
// characters past U+00FF as "?", so the judged documents keep to printable Latin-1.
std::string ExpectedUnrtf(const RichDoc& d) {
  std::string out;
  for (const std::string& para : ParagraphTexts(d)) {
    // Each code point is narrowed to one byte, which matches unrtf's Latin-1 output only for code
    // points up to U+00FF.
    for (char32_t cp : DecodeProgramText(para)) out.push_back(static_cast<char>(cp));
    out += '\n';
  }
  return out;
}

TEST(RtfUnrtfJudge, UnrtfReadsTheTextWeWrite) {
  // The test is skipped rather than failed on machines without the tool.
  if (!HaveUnrtf()) GTEST_SKIP() << "unrtf is not installed";
  std::vector<RichDoc> docs = {
      Doc({Para({{"Hello world", Fmt()}})}),
      Doc({Para({{"one", Fmt()}}), Para({}), Para({{"three", Fmt()}}, ParaAlign::Center)}),
      Doc({Para({{"braces {x} back\\slash \"quotes\" semi;colon ?", Fmt("Semi;colon\\{}")}})}),
      Doc({Para({{"caf\xC3\xA9 \xC3\xBC\xC3\x9F \xC2\xBD \xC3\xBF", Fmt()},
                 {" bold", Fmt("Arial", 20, 255, "b")}, {" big", Fmt("Times", 48, 0, "iu")},
                 {"  two  spaces ", Fmt()}}),
           Para({{"right", Fmt()}}, ParaAlign::Right)}),
  };
  std::string longText;
  for (int i = 0; i < 300; ++i) longText += "long line \xC3\xA9 {" + std::to_string(i) + "} ";
  // Three hundred repeats and a 3000-byte word force the writer to break lines, yet unrtf must
  // still read them as one paragraph.
  docs.push_back(Doc({Para({{longText, Fmt()}, {std::string(3000, 'w'), Fmt("B")}})}));
  SequenceRandom rnd(7);
  // These pieces leave out tabs, control bytes and CRLF, which ExpectedUnrtf cannot predict.
  static const char* const kPieces[] = {"a", "Zy", " ", "\\", "{", "}", ";", "\"", "?",
                                        "\xC3\xA9", "\xC3\xBF", "\\par", "word "};
  for (int i = 0; i < 20; ++i) {
    RichDoc d;
    // Every document has at least one paragraph, while runs and their text may be empty.
    for (uint32_t p = 1 + rnd.Below(4); p > 0; --p) {
      Paragraph para;
      for (uint32_t r = rnd.Below(4); r > 0; --r) {
        std::string t;
        for (uint32_t k = rnd.Below(6); k > 0; --k) t += kPieces[rnd.Below(std::size(kPieces))];
        para.runs.push_back(TextRun{t, RandomFormat(rnd)});
      }
      d.paragraphs.push_back(para);
    }
    docs.push_back(d);
  }
  for (const RichDoc& d : docs) {
    std::string rtf = WriteRtf(d);
    // The comparison uses the normalized form, since that is the document the written RTF reads
    // back as.
    EXPECT_EQ(UnrtfText(rtf), ExpectedUnrtf(Normalized(d))) << rtf;
  }
}

}  // namespace
}  // namespace kesrow

namespace kesrow {
namespace {

TEST(RtfLeadingBlanks, BlankLinesBeforeTheDocumentAreNoText) {
  // The leading CRLF and spaces before the RTF produce no paragraph of their own.
  EXPECT_EQ(PlainText(ReadRichText("\r\n  {\\rtf1 x\\par}")), "x");
}

// Read a piece at a time, cut anywhere (inside a control word, an escape, a \uN fallback or
// a surrogate pair), a document comes out paragraph by paragraph as ReadRtf reads it whole.
TEST(RtfStream, GivesTheDocumentReadRtfGivesWhereverItIsCut) {
  // The fixed cases cover leading blanks, an empty document, a trailing empty paragraph, \bin past
  // the end, text after the close, fallbacks with a surrogate pair, a font table after text, and
  // alignment and colour. Two hundred written random documents follow.
  std::vector<std::string> docs = {
      "\r\n {\\rtf1 x\\par}",
      "{\\rtf1}",
      "{\\rtf1 one\\par\\par}",
      "{\\rtf1 a\\bin999999 xyz",
      "{\\rtf1 in}out {\\b more}\\par",
      "{\\rtf1\\uc2 \\u1046\\'3f\\'3fx\\u-10179?\\u-8704?\\par"
      "{\\fonttbl{\\f1 Cour;}}\\f1 caf\\'e9}",
      "{\\rtf1{\\colortbl;\\red255\\green0\\blue0;}\\qc\\cf1 red\\par\\pard\\b bold\\line x}",
  };
  SequenceRandom rnd(20261218);
  for (int i = 0; i < 200; ++i) docs.push_back(WriteRtf(RandomDoc(rnd)));
  for (const std::string& rtf : docs) {
    const RichDoc whole = ReadRichText(rtf);
    // Pieces of 1 and 7 bytes cut inside control words, escapes and fallbacks, and rtf.size()
    // reads everything in one call.
    for (size_t piece : {size_t{1}, size_t{7}, size_t{64}, rtf.size()}) {
      RtfStream stream(rtf);
      RichDoc read;
      int reads = 0;
      // Reads are capped at one per byte plus one, so a stream that never reports Done ends the
      // loop instead of hanging.
      while (!stream.Done() && reads++ <= static_cast<int>(rtf.size())) {
        for (Paragraph& p : stream.Read(piece)) read.paragraphs.push_back(std::move(p));
      }
      // A Read after Done is still collected, so paragraphs handed out at that point are not lost;
      // a further Read must return nothing.
      for (Paragraph& p : stream.Read(piece)) read.paragraphs.push_back(std::move(p));
      EXPECT_TRUE(stream.Read(piece).empty());
      ASSERT_TRUE(stream.Done());
      // BytesRead may stay below Size, as with text after the document's closing brace.
      EXPECT_LE(stream.BytesRead(), stream.Size());
      // The pieced result must equal a whole read by ReadRichText, which also skips the leading
      // blanks of the first case.
      ASSERT_EQ(read, whole) << "in pieces of " << piece << ":\n" << rtf;
    }
  }
}

}  // namespace
}  // namespace kesrow
