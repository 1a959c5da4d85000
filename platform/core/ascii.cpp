#include "platform/core/ascii.h"

namespace kesrow {

std::string HexText(std::string_view bytes) {
  std::string s;
  s.reserve(bytes.size() * 2);
  for (char ch : bytes) {
    auto c = static_cast<unsigned char>(ch);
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
  if (lowerNeedle.empty()) return from <= text.size() ? from : std::string_view::npos;
  char first = lowerNeedle[0];
  char upper = (first >= 'a' && first <= 'z') ? static_cast<char>(first - 32) : first;
  for (size_t i = from; i + lowerNeedle.size() <= text.size(); ++i) {
    if (text[i] != first && text[i] != upper) continue;
    size_t k = 1;
    while (k < lowerNeedle.size() && LowerChar(text[i + k]) == lowerNeedle[k]) ++k;
    if (k == lowerNeedle.size()) return i;
  }
  return std::string_view::npos;
}

}  // namespace kesrow
