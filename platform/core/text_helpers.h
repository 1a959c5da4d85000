// Small text routines shared by the whole program: case, replace, line ends, form encoding,
// HTML tags, extract, hex numbers and rewrap.
// Texts are 8-bit; letter case is folded for A-Z only, so bytes of other encodings never
// match one another by accident.
#pragma once

#include <cstddef>
#include <functional>
#include <string>
#include <string_view>

#include "platform/core/ascii.h"  // LowerChar, IsAlnum, HexDigitValue

namespace kesrow {

inline constexpr std::string_view kCrLf = "\r\n";

// A-Z become a-z; every other byte stays.
std::string LowerCase(std::string_view text);

// Every occurrence of `find`, compared without regard to letter case, replaced by
// `replacement`, scanning from the left. After a replacement the search goes on one
// character after its start (so an occurrence beginning inside a same-length replacement
// is found, and a replacement that begins with `find` is not replaced again); after an
// empty replacement it goes on where the removed text stood, so adjacent occurrences all
// go. An occurrence lying wholly inside the last replacement is passed over, so the scan
// always ends. An empty `find` leaves the text as it is.
std::string ReplaceText(std::string_view text, std::string_view find, std::string_view replacement);

// Every LF without a CR in front becomes CR LF; the rest stays.
std::string BareLfToCrLf(std::string_view text);

// CR LF pairs removed from the start, then from the end; a lone CR or LF stays.
std::string_view TrimCrLfAtEnds(std::string_view text);

// A value for a form or a query string: letters, digits, "-", ".", "_" and `extraSafe` stay
// (the one byte where the peers that read our forms disagree); a blank becomes "+"; every
// other byte is "%" and two upper-case hex digits.
std::string FormUrlEncode(std::string_view value, char extraSafe);

// Every "<" with a ">" after it, both and what stands between, removed: one pass, each tag
// running from a "<" to the first ">" after it.
std::string StripTags(std::string_view text);

// The text after the first occurrence of `key` (given in lower case) in the lower-cased
// text, in its own letter case, up to the first `terminator` that begins at least two
// characters after the start of the key; to the end when there is none; "" without the key.
std::string ExtractValue(std::string_view text, std::string_view key, std::string_view terminator);

// The value of the hexadecimal digits (either case), read from the right; other characters
// are skipped and take no digit place. An addition that would carry the value beyond 32767
// is left out while the place value still grows ("FFFF" gives 4095, "8000" gives 0).
int HexToInt(std::string_view hex);

// Every line of more than 80 characters broken at its last blank in columns 61 to 80 (the
// blank is dropped), else after its 80th character (before it when that would split a
// UTF-8 character); the breaks added are CR LF and the line breaks already there stay.
std::string WordWrap(std::string text);
// The same handed to `out` in pieces, in order, without the result ever held whole.
void WordWrapInto(std::string_view text, const std::function<void(std::string_view)>& out);

}  // namespace kesrow
