/*
 * Reads numbers out of text the user typed. Most readers strip leading and trailing spaces (only
 * the space character) first. The strict readers check the text's shape character by character
 * before converting. WholeNumberFromText and RealFromText instead let strtoll and strtod judge the
 * text and require that they consume all of it. Failure is nullopt, except for LeadingNumber,
 * which returns what it read, and TwipsOrThrow, which throws.
 */
#include "platform/core/value_text.h"

#include <cerrno>
#include <charconv>
#include <cmath>
#include <cstdlib>

#include "platform/core/app_error.h"

namespace kesrow {

// Only spaces are trimmed; a text with nothing else in it gives "".
std::string TrimBlanks(std::string_view text) {
  size_t b = text.find_first_not_of(' ');
  if (b == std::string_view::npos) return {};
  size_t e = text.find_last_not_of(' ');
  return std::string(text.substr(b, e - b + 1));
}

// Tabs, CR and LF are trimmed as well as spaces.
std::string TrimWhiteSpace(std::string_view text) {
  size_t b = text.find_first_not_of(" \t\r\n");
  if (b == std::string_view::npos) return {};
  size_t e = text.find_last_not_of(" \t\r\n");
  return std::string(text.substr(b, e - b + 1));
}

// Accepts an optional sign, then digits with at most one point, and at least one digit in all. So
// "-.5" and "3." pass, while "1e3" and "." do not.
std::optional<double> NumberFromText(std::string_view text) {
  std::string t = TrimBlanks(text);
  size_t i = 0;
  if (i < t.size() && (t[i] == '+' || t[i] == '-')) ++i;
  size_t digits = 0;
  while (i < t.size() && t[i] >= '0' && t[i] <= '9') ++i, ++digits;
  if (i < t.size() && t[i] == '.') {
    ++i;
    while (i < t.size() && t[i] >= '0' && t[i] <= '9') ++i, ++digits;
  }
  if (digits == 0 || i != t.size()) return std::nullopt;
  // The shape was checked above, so strtod reads the whole text. A digit string too long for a
  // double becomes infinity, which is rejected next.
  double v = std::strtod(t.c_str(), nullptr);
  if (!std::isfinite(v)) return std::nullopt;
  return v;
}

// Reads digits from the start of the trimmed text up to the first non-digit. No sign is read, so
// "-5" and "abc" give 0, and "12ab" gives 12.
int64_t LeadingNumber(std::string_view text) {
  std::string t = TrimBlanks(text);
  int64_t v = 0;
  for (char c : t) {
    if (c < '0' || c > '9') break;
    // The value saturates at INT64_MAX once one more digit could overflow.
    if (v > (INT64_MAX - 9) / 10) return INT64_MAX;
    v = v * 10 + (c - '0');
  }
  return v;
}

// True for an optional sign followed by one or more digits. A lone sign, or a text that is empty
// after trimming, is false.
bool IsNumber(std::string_view text) {
  std::string t = TrimBlanks(text);
  size_t i = 0;
  if (i < t.size() && (t[i] == '-' || t[i] == '+')) ++i;
  if (i == t.size()) return false;
  for (; i < t.size(); ++i)
    if (t[i] < '0' || t[i] > '9') return false;
  return true;
}

std::optional<int64_t> DecimalFromText(std::string_view text) {
  if (!IsNumber(text)) return std::nullopt;
  std::string t = TrimBlanks(text);
  // from_chars reads a minus sign but not a plus, so a leading plus is stepped over. A value
  // outside int64 fails with an error code.
  const char* b = t.data() + (t[0] == '+' ? 1 : 0);
  int64_t v = 0;
  auto [ptr, ec] = std::from_chars(b, t.data() + t.size(), v);
  if (ec != std::errc() || ptr != t.data() + t.size()) return std::nullopt;
  return v;
}

namespace {

// The whole trimmed text read by a C library reader; nullopt when it stops early or the
// value is out of range.
template <typename T, typename Reader>
std::optional<T> ReadWithCLibrary(std::string_view text, Reader read) {
  std::string t = TrimBlanks(text);
  if (t.empty()) return std::nullopt;
  // errno is cleared first, so an ERANGE left here can only come from this call and marks a value
  // out of range.
  errno = 0;
  char* end = nullptr;
  T v = read(t.c_str(), &end);
  if (errno != 0 || end != t.c_str() + t.size()) return std::nullopt;
  return v;
}

}  // namespace

std::optional<int64_t> WholeNumberFromText(std::string_view text) {
  return ReadWithCLibrary<int64_t>(
      text, [](const char* s, char** end) { return std::strtoll(s, end, 10); });
}

std::optional<double> RealFromText(std::string_view text) {
  std::optional<double> v = ReadWithCLibrary<double>(
      text, [](const char* s, char** end) { return std::strtod(s, end); });
  // strtod also accepts words for infinity and NaN; those are turned away here.
  if (v && !std::isfinite(*v)) return std::nullopt;
  return v;
}

// There is no trimming and no sign. An empty text, or one longer than maxDigits, is false.
bool AllDigits(std::string_view text, size_t maxDigits) {
  return !text.empty() && text.size() <= maxDigits &&
         text.find_first_not_of("0123456789") == std::string_view::npos;
}

std::optional<uint64_t> DigitsValue(std::string_view text, size_t maxDigits) {
  if (!AllDigits(text, maxDigits)) return std::nullopt;
  uint64_t v = 0;
  // A text of digits within the limit can still overflow uint64 (21 digits, say); from_chars then
  // reports out of range.
  auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), v);
  if (ec != std::errc() || end != text.data() + text.size()) return std::nullopt;
  return v;
}

std::optional<int64_t> TwipsFromText(std::string_view text) {
  auto v = NumberFromText(text);
  // The 1e15 bound keeps the rounded value well inside int64. llround rounds halves away from
  // zero, so "2.5" gives 3 and "-2.5" gives -3.
  if (!v || std::fabs(*v) > 1e15) return std::nullopt;
  return static_cast<int64_t>(std::llround(*v));
}

int64_t TwipsOrThrow(std::string_view text) {
  auto v = TwipsFromText(text);
  if (!v) throw AppError(err::kTypeMismatch, "Type mismatch");
  return *v;
}

}  // namespace kesrow
