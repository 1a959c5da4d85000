#include "viewer/decoders.h"

#include <array>

namespace kesrow {
namespace {

int HexDigit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  return -1;
}

// Value of each byte in the base64 alphabet; -1 outside it, -2 for the pad character.
constexpr std::array<int8_t, 256> kBase64Values = [] {
  std::array<int8_t, 256> t{};
  for (auto& v : t) v = -1;
  const char* alphabet = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
  for (int i = 0; i < 64; ++i) t[static_cast<unsigned char>(alphabet[i])] = static_cast<int8_t>(i);
  t['='] = -2;
  return t;
}();

}  // namespace

std::string DecodeQuotedPrintable(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  size_t i = 0;
  while (i < text.size()) {
    size_t eq = text.find('=', i);
    if (eq == std::string_view::npos) {
      out.append(text.substr(i));
      break;
    }
    out.append(text.substr(i, eq - i));
    if (eq + 2 < text.size() && HexDigit(text[eq + 1]) >= 0 && HexDigit(text[eq + 2]) >= 0) {
      out.push_back(static_cast<char>(HexDigit(text[eq + 1]) * 16 + HexDigit(text[eq + 2])));
      i = eq + 3;
      continue;
    }
    size_t j = eq + 1;
    while (j < text.size() && (text[j] == ' ' || text[j] == '\t')) ++j;
    if (j + 1 < text.size() && text[j] == '\r' && text[j + 1] == '\n') {
      i = j + 2;  // soft line break
      continue;
    }
    out.push_back('=');
    i = eq + 1;
  }
  return out;
}

std::string DecodeBase64(std::string_view text) {
  std::string out;
  out.reserve(text.size() / 4 * 3 + 3);
  uint32_t bits = 0;
  int count = 0;
  for (unsigned char c : text) {
    int v = kBase64Values[c];
    if (v == -2) break;
    if (v < 0) continue;
    bits = (bits << 6) | static_cast<uint32_t>(v);
    if (++count == 4) {
      out.push_back(static_cast<char>(bits >> 16));
      out.push_back(static_cast<char>(bits >> 8));
      out.push_back(static_cast<char>(bits));
      bits = 0;
      count = 0;
    }
  }
  // A short last group: two characters carry one byte, three carry two.
  if (count == 2) {
    out.push_back(static_cast<char>(bits >> 4));
  } else if (count == 3) {
    out.push_back(static_cast<char>(bits >> 10));
    out.push_back(static_cast<char>(bits >> 2));
  }
  return out;
}

uint64_t Base64DecodedSize(std::string_view text) {
  uint64_t n = 0;
  for (unsigned char c : text) {
    int v = kBase64Values[c];
    if (v == -2) break;
    if (v >= 0) ++n;
  }
  return n / 4 * 3 + (n % 4 == 0 ? 0 : n % 4 - 1);
}

}  // namespace kesrow
