#include "viewer/decoders.h"

#include <array>
#include <optional>

#include "platform/core/ascii.h"
#include "store/base64.h"

namespace kesrow {
namespace {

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
    if (eq + 2 < text.size() && HexDigitValue(text[eq + 1]) >= 0 && HexDigitValue(text[eq + 2]) >= 0) {
      out.push_back(static_cast<char>(HexDigitValue(text[eq + 1]) * 16 + HexDigitValue(text[eq + 2])));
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

std::string DecodeBase64(std::string_view text, ProgressView* progress) {
  std::optional<ShownProgress> shown;
  if (progress) shown.emplace(*progress);
  std::string out;
  out.reserve(text.size() / 4 * 3 + 3);
  // The shared decoder reads what remains once the characters to skip are gone and the
  // text is cut at its padding; it gets the digits in slices of whole groups.
  char digits[1 << 14];
  size_t n = 0;
  int shownPercent = -1;
  for (size_t i = 0; i < text.size(); ++i) {
    int v = kBase64Values[static_cast<unsigned char>(text[i])];
    if (v == -2) break;
    if (v < 0) continue;
    digits[n++] = text[i];
    if (n < sizeof digits) continue;
    DecodeBase64Into(std::string_view(digits, n), out);
    n = 0;
    int percent = static_cast<int>(i * 100 / text.size());
    if (progress && percent != shownPercent) progress->Set(shownPercent = percent);
  }
  DecodeBase64Into(std::string_view(digits, n), out);
  if (progress) progress->Set(100);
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
