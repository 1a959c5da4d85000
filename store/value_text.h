// Reading the program's stored texts as values: "set", numbers, twips.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace kesrow {

// Neither the missing-value text "False" nor the empty text.
inline bool IsSet(const std::string& value) { return value != "False" && !value.empty(); }

// A decimal number with optional blanks around it, a sign and a fraction ("7965", " -15 ",
// "8.25"); nullopt for anything else.
std::optional<double> NumberFromText(std::string_view text);

// A whole number as a window length or place takes it: the number rounded to the nearest
// whole twip; nullopt when the text is not a number or the value is out of range.
std::optional<int64_t> TwipsFromText(std::string_view text);

// The same, but a text that is no number is the error "Type mismatch" (AppError 13), as a
// procedure that assigns it to a window property meets it.
int64_t TwipsOrThrow(std::string_view text);

// Blanks removed at both ends (blanks only, as the command line is trimmed).
std::string TrimBlanks(std::string_view text);

}  // namespace kesrow
