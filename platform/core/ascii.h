// Byte-level ASCII rules shared by the whole program. Letter case is folded for A-Z only, so
// bytes of other encodings never match one another by accident.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace kesrow {

// The value of a hexadecimal digit of either case; -1 for any other byte.
constexpr int HexDigitValue(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// The upper-case and lower-case hex digit of the low four bits of `v`.
constexpr char UpperHexDigit(unsigned v) { return "0123456789ABCDEF"[v & 15]; }
constexpr char LowerHexDigit(unsigned v) { return "0123456789abcdef"[v & 15]; }

// 0-9.
constexpr bool IsDigit(char c) { return c >= '0' && c <= '9'; }
// A-Z, a-z or 0-9; bytes from 128 up are never letters here.
constexpr bool IsAlnum(char c) {
  return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9');
}
// Nothing but 0-9 and a-f (true for the empty text): hex as this program writes it.
constexpr bool IsLowerHex(std::string_view s) {
  for (char c : s)
    if (!((c >= '0' && c <= '9') || (c >= 'a' && c <= 'f'))) return false;
  return true;
}

// A blank or a TAB.
constexpr bool IsBlankOrTab(char c) { return c == ' ' || c == '\t'; }
// A blank, a TAB, CR or LF: what may stand between the words of a folded header.
constexpr bool IsBlankTabOrLineBreak(char c) { return IsBlankOrTab(c) || c == '\r' || c == '\n'; }

// A byte below 32 or DEL; bytes from 128 up are text of some other encoding, not control.
constexpr bool IsControl(char c) {
  auto u = static_cast<unsigned char>(c);
  return u < 32 || u == 127;
}
constexpr bool HasControl(std::string_view s) {
  for (char c : s)
    if (IsControl(c)) return true;
  return false;
}

// A-Z become a-z; every other byte stays.
constexpr char LowerChar(char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c + 32) : c; }

// Equal texts when A-Z and a-z are taken for the same letters.
constexpr bool EqualNoCase(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i)
    if (LowerChar(a[i]) != LowerChar(b[i])) return false;
  return true;
}

// Letter-case-blind search for `lowerNeedle`, which is given in lower case; npos when absent.
size_t FindNoCase(std::string_view text, std::string_view lowerNeedle, size_t from = 0);
inline bool ContainsNoCase(std::string_view text, std::string_view lowerNeedle) {
  return FindNoCase(text, lowerNeedle) != std::string_view::npos;
}

// Each byte as two lower-case hex digits.
std::string HexText(std::string_view bytes);
// The bytes spelled by pairs of hex digits of either case; false (out unspecified) for an
// odd length or any other byte.
bool BytesFromHex(std::string_view hex, std::string& out);

}  // namespace kesrow
