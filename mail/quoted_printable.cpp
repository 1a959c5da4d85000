#include "mail/quoted_printable.h"

#include <cstdint>

#include "platform/core/ascii.h"

namespace kesrow {
namespace {

constexpr size_t kMaxLine = 76;

}  // namespace

std::string EncodeQuotedPrintable(std::string_view text) {
  // Written into a buffer of the largest size it can take (every byte as =XX, a soft
  // break every 25 of them), then cut to what was written.
  const size_t n = text.size();
  std::string out(3 * n + (n / 25 + 1) * 3, '\0');
  char* o = out.data();
  size_t column = 0;
  for (size_t i = 0; i < n; ++i) {
    char c = text[i];
    bool crlfNext = i + 2 < n && text[i + 1] == '\r' && text[i + 2] == '\n';
    if (c == '\r' && i + 1 < n && text[i + 1] == '\n') {
      *o++ = '\r';
      *o++ = '\n';
      ++i;
      column = 0;
      continue;
    }
    bool lineEnd = i + 1 == n || crlfNext;
    uint8_t b = static_cast<uint8_t>(c);
    bool literal = (b >= 33 && b <= 126 && c != '=') || (IsBlankOrTab(c) && !lineEnd);
    size_t width = literal ? 1 : 3;
    // The last character of a line may fill column 76; any other leaves room for the "="
    // of a soft break.
    if (column + width > (lineEnd ? kMaxLine : kMaxLine - 1)) {
      *o++ = '=';
      *o++ = '\r';
      *o++ = '\n';
      column = 0;
    }
    if (literal) {
      *o++ = c;
    } else {
      *o++ = '=';
      *o++ = UpperHexDigit(b >> 4);
      *o++ = UpperHexDigit(b);
    }
    column += width;
  }
  out.resize(static_cast<size_t>(o - out.data()));
  return out;
}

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
    while (j < text.size() && IsBlankOrTab(text[j])) ++j;
    if (j + 1 < text.size() && text[j] == '\r' && text[j + 1] == '\n') {
      i = j + 2;  // soft line break
      continue;
    }
    out.push_back('=');
    i = eq + 1;
  }
  return out;
}

}  // namespace kesrow
