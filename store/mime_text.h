// Text in MIME form, both directions, for every sender and reader of mail: the charset a
// text is labelled with, quoted-printable, encoded-words in header text and display names,
// and MIME parameters with their RFC 2231 form. It lives in the store because the composer,
// the viewer's Forward, the transfer and the windows that show headers all need it.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

namespace kesrow {

enum class TextCharset { UsAscii, Utf8, Windows1252 };
// us-ascii: only bytes 1..127 and no line longer than 998 bytes (CR LF not counted);
// else utf-8 when the bytes are valid UTF-8, else windows-1252.
TextCharset ChooseCharset(std::string_view text);
std::string_view CharsetName(TextCharset);  // "us-ascii", "utf-8", "windows-1252"

// Quoted-printable (RFC 2045): CR LF stays a hard line break; "=", 8-bit bytes and controls
// other than TAB (a lone CR or LF too) become =XX; a blank or TAB before a line end or the
// end of the text is encoded; soft breaks keep every line at most 76 characters.
std::string EncodeQuotedPrintable(std::string_view text);

// A text entity's head lines and content: us-ascii text keeps its bytes
// ("Content-Type: text/plain;charset=us-ascii"); other text gets charset=utf-8 or
// windows-1252 and quoted-printable. `subtype` is "plain" unless the caller says.
struct TextEntity {
  std::string headLines;  // each ends CR LF
  std::string content;
};
TextEntity MakeTextEntity(std::string_view text, std::string_view subtype = "plain");

// RFC 2047 for unstructured header text (Subject): ASCII without controls (TAB allowed)
// stays byte for byte; otherwise encoded-words in the charset of ChooseCharset, folded with
// CR LF SP so no line passes 76 characters; `used` is how much of the first line the field
// name takes.
std::string EncodeHeaderText(std::string_view text, size_t used);

// A display name for From/To: kept when it is ASCII atoms separated by blanks, quoted
// (with \ before " and \) when it is other printable ASCII, encoded-words otherwise (folded
// as EncodeHeaderText folds them, the first line counting `used` characters before it).
std::string EncodeDisplayName(std::string_view name, size_t used = 6);

// Decodes RFC 2047 encoded-words (B and Q; utf-8, us-ascii, iso-8859-1, iso-8859-15,
// windows-1252 into UTF-8; other charsets and malformed words stay as they came; blanks
// between adjacent encoded-words go). Text without a decodable word comes back unchanged;
// with one, the text around the words is UTF-8 too (windows-1252 when it was not valid
// UTF-8) and control bytes a word carried, TAB aside, become blanks. Linear, never out of
// range.
std::string DecodeHeaderText(std::string_view text);

// A MIME parameter for a part head: printable ASCII without '"' or '\' gives name="N";
// anything else gives the RFC 2231 form name*=utf-8''%XX... (charset as ChooseCharset).
std::string MimeParameter(std::string_view attribute, std::string_view value);

// Reads a parameter from a header's text: attribute*= (with continuations *0*, *1 ...),
// else attribute="..." or attribute=token; the value as UTF-8 (RFC 2231 charsets as in
// DecodeHeaderText; an unknown charset or a bad %XX gives the value's bytes as they
// stand). Parameters are the ";"-separated pieces after the field value, folded lines
// included; the attribute in any letter case. nullopt when absent.
std::optional<std::string> ReadMimeParameter(std::string_view header, std::string_view attribute);
// The same for the RFC 2231 forms only (attribute*= or its continuations); nullopt when
// the header has neither.
std::optional<std::string> ReadExtendedMimeParameter(std::string_view header, std::string_view attribute);

}  // namespace kesrow
