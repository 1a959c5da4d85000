// Reads RTF into a rich-text document: what WriteRtf writes, and the common RTF that
// other programs write (font and colour tables, \'hh and \uN escapes with \ucN fallback
// counts, \par \line \tab, \b \i \ul \f \fs \cf \ql \qr \qc \qj \plain \pard). Ignorable
// destinations ({\*...}) and those a text reader has no use for (document info, style
// sheet, pictures, objects, field instructions, headers, footers, footnotes, list and
// revision tables) are skipped; a field shows its result text. Hidden text is dropped.
//
// The input is outside data (a message part): the reader works in one pass without
// recursion, nests groups to a fixed depth, bounds every length and count by the input
// (\bin included) and cuts font names at 255 bytes. Anything that is not RTF still gives
// a document, of whatever text it could find.
//
// Text comes out as UTF-8. \'hh and 8-bit bytes are read as code page 1252 whatever the
// document declares (\ansicpg, \fcharset); \uN carries every other character. \line and
// \row end a paragraph like \par (the model has no soft line break), \cell is a tab, and
// a trailing \par before the document's end closes the last paragraph rather than
// opening an empty one. What the document leaves unsaid (no font, no size, the automatic
// colour) takes the given defaults.
#pragma once

#include <cstddef>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "platform/core/rich_doc.h"

namespace kesrow {

// The document's paragraphs, normalised (see Normalized).
RichDoc ReadRtf(std::string_view rtf, const CharFormat& defaults = {});

// Text set as a box's rich text: an RTF document is read, any other text is plain text
// in the default format.
RichDoc ReadRichText(std::string_view text, const CharFormat& defaults = {});

// An RTF document read a piece at a time, so that a big one goes into a box in steps: the
// paragraphs ReadRtf gives, in order, the document never held whole as paragraphs.
class RtfStream {
 public:
  // `rtf` is an RTF document (IsRtfDocument); blanks before its opening brace are skipped.
  explicit RtfStream(std::string rtf, const CharFormat& defaults = {});
  ~RtfStream();
  RtfStream(const RtfStream&) = delete;
  RtfStream& operator=(const RtfStream&) = delete;
  // Reads on for about `bytes` more of the input and gives the paragraphs ended meanwhile;
  // the read that reaches the end gives the last paragraph as well, later reads nothing.
  std::vector<Paragraph> Read(size_t bytes);
  bool Done() const;
  // How far it has read, of Size bytes (for a progress bar).
  size_t BytesRead() const;
  size_t Size() const;

 private:
  struct Impl;
  std::unique_ptr<Impl> impl_;
};

}  // namespace kesrow
