/*
 * Implements the hex conversions and the letter-case-blind search declared in the header; the
 * search jumps between places of the needle's first letter in either case, then compares the rest
 * with A-Z folded.
 */
#include "platform/core/ascii.h"

#include <algorithm>

namespace kesrow {

std::string HexText(std::string_view bytes) {
  std::string s;
  s.reserve(bytes.size() * 2);
  for (char ch : bytes) {
    auto c = static_cast<unsigned char>(ch);
    // High half first: the byte 0xAB gives 10 and then 11, so "ab".
    s += LowerHexDigit(c >> 4);
    s += LowerHexDigit(c);
  }
  return s;
}

bool BytesFromHex(std::string_view hex, std::string& out) {
  if (hex.size() % 2) return false;
  out.assign(hex.size() / 2, '\0');
  for (size_t i = 0; i < out.size(); ++i) {
    int hi = HexDigitValue(hex[2 * i]), lo = HexDigitValue(hex[2 * i + 1]);
    if (hi < 0 || lo < 0) return false;
    out[i] = static_cast<char>(hi * 16 + lo);
  }
  return true;
}

size_t FindNoCase(std::string_view text, std::string_view lowerNeedle, size_t from) {
  // An empty needle matches wherever the search starts, unless that lies past the end.
  if (lowerNeedle.empty()) return from <= text.size() ? from : std::string_view::npos;
  if (lowerNeedle.size() > text.size()) return std::string_view::npos;
  const size_t last = text.size() - lowerNeedle.size();  // the last place it can begin
  const char first = lowerNeedle[0];
  const char upper = (first >= 'a' && first <= 'z') ? static_cast<char>(first - 32) : first;
  // The next place of each form of the first letter, each searched once by memchr.
  auto next = [&](char c, size_t at) {
    // Searching only the first last+1 bytes leaves room for the whole needle after every
    // candidate, so text[i + k] below stays in range.
    return at > last ? std::string_view::npos : text.substr(0, last + 1).find(c, at);
  };
  size_t lower = next(first, from), up = upper == first ? std::string_view::npos : next(upper, from);
  for (;;) {
    const size_t i = std::min(lower, up);
    if (i == std::string_view::npos) return std::string_view::npos;
    size_t k = 1;
    while (k < lowerNeedle.size() && LowerChar(text[i + k]) == lowerNeedle[k]) ++k;
    if (k == lowerNeedle.size()) return i;
    // Only the case form that gave this candidate moves on; "Hello" searched for "ll" finds no
    // 'L', takes 'l' at 2, matches text[3] and returns 2.
    if (i == lower)
      lower = next(first, i + 1);
    else
      up = next(upper, i + 1);
  }
}

}  // namespace kesrow
