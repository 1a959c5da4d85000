// Base64 decoding of enciphered message bodies, and the decoder core others may reuse.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

#include "store/progress.h"

namespace kesrow {

// Appends the bytes of `in` to `out`. CR, LF and blanks anywhere are passed over; the rest
// is read in groups of four characters of "A-Za-z0-9+/=". A group gives the bytes of the
// characters before its first "=": 4 give 3 bytes, 3 give 2, 2 give 1, fewer give none
// (a short last group the same way). `progress`, when given, is set to 100 * groups done
// / groups each time that value changes. A character outside the alphabet stops the
// decoding: the result is false, *badOffset (when given) is its offset in `in`, and `out`
// holds the bytes of the groups before its group.
bool DecodeBase64Into(std::string_view in, std::string& out, ProgressView* progress = nullptr,
                      size_t* badOffset = nullptr);

// The decoded bytes of the text, shown on the main window's bar (hidden again in any case).
// A character outside the alphabet throws AppError.
std::string Base64Decode(std::string_view text);

}  // namespace kesrow
