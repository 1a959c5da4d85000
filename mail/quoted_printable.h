// Quoted-printable both ways: the senders' encoder and the viewer's decoder.
#pragma once

#include <string>
#include <string_view>

namespace kesrow {

// Quoted-printable (RFC 2045): CR LF stays a hard line break; "=", 8-bit bytes and controls
// other than TAB (a lone CR or LF too) become =XX; a blank or TAB before a line end or the
// end of the text is encoded; soft breaks keep every line at most 76 characters.
std::string EncodeQuotedPrintable(std::string_view text);

// "=" and two hex digits give that byte; "=" followed by blanks or tabs and CR LF is a soft
// line break and goes; every other "=" stays as it is. Nothing else changes.
std::string DecodeQuotedPrintable(std::string_view text);

}  // namespace kesrow
