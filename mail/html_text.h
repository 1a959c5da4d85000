// HTML reduced to the text a reader sees, laid out as a browser's text view lays it out.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace kesrow {

// The text of an HTML document as UTF-8 with CR LF line breaks, for the body box:
// - block elements (p, div, br, li, tr, h1-h6, blockquote, pre, hr, table, dl ...) end
//   lines; paragraphs, headings, lists, quotes and pre stand apart by an empty line;
// - list items are marked ("•", or "1." in an ordered list) and lists, quotes and
//   definitions are indented by four blanks a level; table cells of a row stand side by
//   side in aligned columns while the table is narrow enough, else one after another;
// - pre keeps its blanks and lines; elsewhere source whitespace collapses to one blank;
// - style, script, title, comments and declarations show nothing; an image shows its alt;
// - every numeric and named character reference is decoded (&nbsp; to U+00A0);
// - a tag without its ">", a quote that never closes and a "<" that begins no tag keep
//   the text around them; a text without any markup keeps its lines as they are;
// - a link shows its web or mail address after its words, in angle brackets, unless the
//   words are that address.
// `charset` (the part's charset parameter) says what the bytes are: any charset
// IsKnownCharset knows; when it is unknown, missing or cannot describe the bytes (8-bit
// bytes under us-ascii, invalid UTF-8), a <meta> charset in the document's start is tried
// the same way, else valid UTF-8 stays and any other byte is read as Windows-1252.
// Linear in the length of the text.
std::string HtmlToText(std::string_view html, std::string_view charset = {});
// The work the calling thread's last HtmlToText did, counted in bytes searched or written
// and elements opened, closed and laid out: a measure that grows with the input's length
// as long as the layout stays linear.
size_t HtmlToTextSteps();

}  // namespace kesrow
