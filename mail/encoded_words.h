// Header text with RFC 2047 encoded-words, both ways: Subject and display names as the
// senders write them, and any header text as the windows show it.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace kesrow {

// RFC 2047 for unstructured header text (Subject): ASCII without controls (TAB allowed)
// stays byte for byte; otherwise encoded-words in the charset of ChooseCharset, folded with
// CR LF SP so no line passes 76 characters; `used` is how much of the first line the field
// name takes.
std::string EncodeHeaderText(std::string_view text, size_t used);

// A display name for From/To: kept when it is ASCII atoms separated by blanks, quoted
// (with \ before " and \) when it is other printable ASCII, encoded-words otherwise (folded
// as EncodeHeaderText folds them, the first line counting `used` characters before it).
std::string EncodeDisplayName(std::string_view name, size_t used = 6);

// Decodes RFC 2047 encoded-words (B and Q; every charset IsKnownCharset knows, into UTF-8;
// words in other charsets and malformed words stay as they came; blanks
// between adjacent encoded-words go, and adjacent words of one charset are read as one
// text, so a character cut between them shows whole). Text without a decodable word comes back unchanged;
// with one, the text around the words is UTF-8 too (windows-1252 when it was not valid
// UTF-8) and control bytes a word carried, TAB aside, become blanks. Linear, never out of
// range.
std::string DecodeHeaderText(std::string_view text);

}  // namespace kesrow
