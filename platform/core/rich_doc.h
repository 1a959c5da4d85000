// The content of a rich-text box, as the RTF reader and writer and the box share it:
// paragraphs of runs of equally formatted text. Text is the program's bytes (UTF-8 when
// valid, else Windows-1252, see text_charset.h); what the RTF reader produces is UTF-8.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace kesrow {

// The box's alignment codes.
enum class ParaAlign : int { Left = 0, Right = 1, Center = 2 };

// Font sizes are kept in half points (RTF's unit), from 1 to kMaxHalfPoints.
inline constexpr int kMaxHalfPoints = 3276;

struct CharFormat {
  std::string fontName;  // "" = the box's default font
  int halfPoints = 24;   // 12 pt
  uint32_t color = 0;    // 0x00BBGGRR: 255 is red, 0 black
  bool bold = false;
  bool italic = false;
  bool underline = false;
  double Points() const { return halfPoints / 2.0; }
  bool operator==(const CharFormat&) const = default;
};

struct TextRun {
  std::string text;  // no CR or LF: line breaks are paragraph ends
  CharFormat format;
  bool operator==(const TextRun&) const = default;
};

struct Paragraph {
  ParaAlign align = ParaAlign::Left;
  std::vector<TextRun> runs;
  // The format of the paragraph's end mark: what an empty paragraph shows in and what
  // text typed at its end takes.
  CharFormat mark;
  bool operator==(const Paragraph&) const = default;
};

struct RichDoc {
  std::vector<Paragraph> paragraphs;  // a normalised document has at least one
  bool operator==(const RichDoc&) const = default;
};

// The plain text: the paragraphs' text joined by CR LF (no line break after the last).
std::string PlainText(const RichDoc& doc);

// A document of plain text in one format; CR LF, a lone CR and a lone LF each end a
// paragraph. The empty text gives one empty paragraph.
RichDoc DocFromPlainText(std::string_view text, const CharFormat& format,
                         ParaAlign align = ParaAlign::Left);

// The canonical form of a document, which the RTF reader produces and the writer
// writes: line breaks inside runs become paragraph ends, empty runs are dropped,
// neighbouring runs of equal format are merged, sizes are clamped to 1..kMaxHalfPoints,
// colours keep their low 24 bits, and an empty document gets one empty paragraph.
RichDoc Normalized(RichDoc doc);
bool IsNormalized(const RichDoc& doc);

// True when text is an RTF document: "{\rtf" after optional blanks and line breaks.
bool IsRtfDocument(std::string_view text);

}  // namespace kesrow
