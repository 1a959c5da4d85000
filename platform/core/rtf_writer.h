// Writes a rich-text document as standard RTF 1.x in code page 1252.
//
// The output is stable (the same document always gives the same bytes) and has a fixed
// shape that callers may rely on:
//   {\rtf1\ansi\ansicpg1252\deff0\uc1{\fonttbl...}CR LF
//   {\colortbl ;...}CR LF
//   \pard\plain\ql\f0\fs24\cf1 text\par CR LF        one line group per paragraph
//   ...
//   \pard\plain\ql\f0\fs24\cf1 last\par }CR LF       the last paragraph
// - It ends with exactly the 8 characters "\par }" CR LF, the last paragraph mark and
//   the document's close, so another document's paragraphs can be spliced in there.
// - The first "\par" in it is the "\pard" that opens the first paragraph: the tables
//   never hold that sequence (a backslash in a font name is written \'5c).
// - It holds no double quote (written \'22), so it survives a store that ends a value
//   at the next double quote.
// - A blank that follows a blank is written \'20, for readers that fold blanks.
// - Long paragraphs are broken into lines (RTF ignores line breaks), so no line comes
//   near the 998-byte limit of mail.
// Each paragraph states its whole format after \pard\plain, then changes per run.
// Characters of code page 1252 are written \'hh, all others \uN? (UTF-16 units, with
// surrogate pairs past U+FFFF); a run's bytes are read as UTF-8 when valid, else 1252.
#pragma once

#include <string>

#include "platform/core/rich_doc.h"

namespace kesrow {

// Writes the normalised form of doc (see Normalized).
std::string WriteRtf(const RichDoc& doc);

}  // namespace kesrow
