/*
 * Decodes HTML character references. DecodeHtmlEntityAt looks at one "&", appends the decoded text
 * and returns the bytes it used, or returns 0 and appends nothing. Named references are found by
 * binary search in a table, first with their ";" and then as short names without it. Numeric
 * references are read with a cap. DecodeEntitiesLeftToRight scans a text for a few fixed names and
 * decodes each match through DecodeHtmlEntityAt.
 */
#include "mail/html_entities.h"

#include <algorithm>
#include <cstdint>

#include "platform/core/ascii.h"
#include "platform/core/text_charset.h"
#include "platform/core/text_helpers.h"

namespace kesrow {
namespace {

struct NamedEntity {
  std::string_view name, value;
};

constexpr NamedEntity kNamedEntities[] = {
#include "mail/html_entity_table.inc"
};
constexpr size_t kLongestName = 32;  // "CounterClockwiseContourIntegral;"

const NamedEntity* FindNamed(std::string_view name) {
  auto end = std::end(kNamedEntities);
  // std::lower_bound needs kNamedEntities sorted by string_view order of name.
  auto it = std::lower_bound(std::begin(kNamedEntities), end, name,
                             [](const NamedEntity& e, std::string_view n) { return e.name < n; });
  return it != end && it->name == name ? it : nullptr;
}


size_t DecodeNumeric(std::string_view text, size_t at, std::string& out) {
  size_t i = at + 2;  // after "&#"
  bool hex = i < text.size() && (text[i] == 'x' || text[i] == 'X');
  if (hex) ++i;
  const size_t digitsBegin = i;
  uint32_t value = 0;
  constexpr uint32_t kCap = 0x110000;  // any value past it reads as "too large"
  for (; i < text.size(); ++i) {
    int d = hex ? HexDigitValue(text[i]) : (IsDigit(text[i]) ? text[i] - '0' : -1);
    if (d < 0) break;
    // Clamping at each step keeps the value from wrapping. For example, "&#99999999999;" stays at
    // 0x110000 and becomes U+FFFD.
    value = std::min<uint32_t>(value * (hex ? 16 : 10) + static_cast<uint32_t>(d), kCap);
  }
  // "&#;" or "&#x;" has no digits, so the reference is not decoded.
  if (i == digitsBegin) return 0;
  if (i < text.size() && text[i] == ';') ++i;
  char32_t cp = value;
  // Zero, values past U+10FFFF and surrogates become U+FFFD. Values 0x80 to 0x9F are mapped by
  // CodePointFromCp1252.
  if (cp == 0 || cp >= kCap || (cp >= 0xD800 && cp <= 0xDFFF)) cp = 0xFFFD;
  else if (cp >= 0x80 && cp <= 0x9F) cp = CodePointFromCp1252(static_cast<uint8_t>(cp));
  AppendUtf8(out, cp);
  // The count covers "&#", any "x", the digits and the optional ";".
  return i - at;
}

}  // namespace

size_t DecodeHtmlEntityAt(std::string_view text, size_t at, std::string& out, bool inAttribute) {
  if (at + 1 >= text.size() || text[at] != '&') return 0;
  if (text[at + 1] == '#') return DecodeNumeric(text, at, out);
  size_t end = at + 1;
  while (end < text.size() && end - at - 1 < kLongestName && IsAlnum(text[end])) ++end;
  if (end == at + 1) return 0;
  std::string_view run = text.substr(at + 1, end - at - 1);
  if (end < text.size() && text[end] == ';') {
    // The key includes the ";", so "&amp;" is looked up as "amp;".
    if (const NamedEntity* e = FindNamed(text.substr(at + 1, end - at))) {
      out.append(e->value);
      return end + 1 - at;
    }
  }
  // The legacy names stand without ";": the longest of them that begins the run.
  for (size_t n = std::min<size_t>(run.size(), 6); n >= 2; --n) {
    const NamedEntity* e = FindNamed(run.substr(0, n));
    if (e == nullptr) continue;
    size_t next = at + 1 + n;
    // Inside an attribute, a name without ";" followed by a letter, digit or "=" stays literal
    // text.
    if (inAttribute && next < text.size() && (IsAlnum(text[next]) || text[next] == '='))
      return 0;
    out.append(e->value);
    // One byte for "&" plus the n of the name.
    return n + 1;
  }
  return 0;
}

std::string DecodeEntitiesLeftToRight(std::string_view text, bool nbsp) {
  // The names web mail's pages escape; what each stands for is the shared table's.
  static constexpr std::string_view kNames[] = {"&lt;", "&gt;", "&amp;", "&quot;"};
  constexpr std::string_view kNbsp = "&nbsp;";
  std::string out;
  out.reserve(text.size());
  size_t i = 0;
  while (i < text.size()) {
    size_t amp = text.find('&', i);
    if (amp == std::string_view::npos) break;
    out.append(text.substr(i, amp - i));
    i = amp + 1;
    // The compare ignores letter case, and substr stops at the text's end when fewer bytes remain.
    if (nbsp && EqualNoCase(text.substr(amp, kNbsp.size()), kNbsp)) {
      out += "   ";  // the page's blank runs: three blanks, as the stored messages have them
      i = amp + kNbsp.size();
      continue;
    }
    const std::string_view* name =
        std::find_if(std::begin(kNames), std::end(kNames),
                     [&](std::string_view n) { return EqualNoCase(text.substr(amp, n.size()), n); });
    if (name == std::end(kNames)) {
      // An "&" that begins none of the names is kept, and scanning resumes right after it.
      out += '&';
      continue;
    }
    // Lower-casing makes "&AMP;" decode like "&amp;". The match is decoded from a separate string,
    // starting at 0.
    DecodeHtmlEntityAt(LowerCase(*name), 0, out);
    i = amp + name->size();
  }
  out.append(text.substr(std::min(i, text.size())));
  return out;
}

}  // namespace kesrow
