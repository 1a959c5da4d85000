// Reading the program's stored texts as values: "set", numbers, twips, trimming.
//
// Which number reader to call. The readers differ because the values were always read so,
// and files written by earlier builds must keep reading the same:
//   reader                   what it serves                                   why its rule
//   NumberFromText           font sizes typed in a box, the default account,  decimal with a
//                            splash times                                     fraction, no exponent
//   LeadingNumber            a port or count typed as text, filter fields,    "110 mail" is 110,
//                            server reply numbers                             never an error
//   IsNumber/DecimalFromText the mailbox index's numbers (MsgID, MsgLen;      whole and signed;
//                            Length through TocLengthFromText), the stored    anything else is
//                            account numbers, a port                          damage or refused
//   WholeNumberFromText      window tags, stored places and intervals,        as the C library
//                            the signature count                              reads it
//   RealFromText             stored colours and sizes of the viewer's look    "1e1" is 10
//   AllDigits/DigitsValue    texts that are only digits: message sizes,       no sign, no blanks,
//                            search hits, build numbers, repeat counts        bounded length
//   TwipsFromText/OrThrow    window lengths and places                        rounded to a twip
// When a new value fits none of these, add a reader named for its rule here, not a private
// one beside the caller.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace kesrow {

// Neither the missing-value text "False" nor the empty text.
inline bool IsSet(const std::string& value) { return value != "False" && !value.empty(); }

// The number readers. Callers read numbers by different rules, each kept as its own member:
// NumberFromText: a decimal number with optional blanks around it, a sign and a fraction
// ("7965", " -15 ", "8.25"); nullopt for anything else.
std::optional<double> NumberFromText(std::string_view text);
// LeadingNumber: the digits at the start after leading blanks, 0 when there are none ("110
// mail" gives 110, "-5" gives 0); the way a port or a count typed as text is read. Stops at
// the largest int64_t rather than wrapping.
int64_t LeadingNumber(std::string_view text);
// IsNumber: a whole decimal number, an optional sign, blanks at the ends ("+7", " 12 ");
// no fraction.
bool IsNumber(std::string_view text);
// DecimalFromText: the value of a text IsNumber accepts (how the mailbox index's numbers
// are read); nullopt for any other text or a value beyond int64_t.
std::optional<int64_t> DecimalFromText(std::string_view text);
// WholeNumberFromText: a whole number as the C library reads it, after the blanks at both
// ends are dropped: a sign, decimal digits, other white space before it allowed; nullopt
// for anything else or a value beyond int64_t.
std::optional<int64_t> WholeNumberFromText(std::string_view text);
// RealFromText: a real number as the C library reads it, after the blanks at both ends are
// dropped ("8.25", "1e1", "0x10"); nullopt for anything else or a value that is not finite.
std::optional<double> RealFromText(std::string_view text);
// AllDigits: nothing but digits, at least one and at most maxDigits (no sign, no blanks),
// so that the value fits the caller's integer.
bool AllDigits(std::string_view text, size_t maxDigits = 18);
// DigitsValue: the value of a text AllDigits accepts under the same limit (npos for none);
// nullopt for any other text or a value beyond uint64_t.
std::optional<uint64_t> DigitsValue(std::string_view text, size_t maxDigits = 18);

// A whole number as a window length or place takes it: the number rounded to the nearest
// whole twip; nullopt when the text is not a number or the value is out of range.
std::optional<int64_t> TwipsFromText(std::string_view text);

// The same, but a text that is no number is the error "Type mismatch" (AppError 13), as a
// procedure that assigns it to a window property meets it.
int64_t TwipsOrThrow(std::string_view text);

// Blanks removed at both ends (blanks only, as the command line is trimmed).
std::string TrimBlanks(std::string_view text);
// Blanks, TABs, CR and LF removed at both ends: a text a desktop or a person handed over,
// such as a mailto: argument, whose line breaks are no part of its value.
std::string TrimWhiteSpace(std::string_view text);

}  // namespace kesrow
