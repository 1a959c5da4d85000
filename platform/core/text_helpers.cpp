#include "platform/core/text_helpers.h"

#include <algorithm>
#include <functional>

namespace kesrow {

std::string LowerCase(std::string_view text) {
  std::string out(text);
  for (char& c : out) c = LowerChar(c);
  return out;
}

std::string BareLfToCrLf(std::string_view text) {
  std::string out;
  out.reserve(text.size() + text.size() / 32 + 2);
  for (size_t i = 0; i < text.size(); ++i) {
    if (text[i] == '\n' && (i == 0 || text[i - 1] != '\r')) out += '\r';
    out += text[i];
  }
  return out;
}

std::string_view TrimCrLfAtEnds(std::string_view text) {
  while (text.starts_with(kCrLf)) text.remove_prefix(2);
  while (text.ends_with(kCrLf)) text.remove_suffix(2);
  return text;
}

std::string FormUrlEncode(std::string_view value, char extraSafe) {
  std::string out;
  out.reserve(value.size());
  for (char c : value) {
    if (IsAlnum(c) || c == '-' || c == '.' || c == '_' || c == extraSafe) {
      out += c;
    } else if (c == ' ') {
      out += '+';
    } else {
      auto b = static_cast<unsigned char>(c);
      out += '%';
      out += UpperHexDigit(b >> 4);
      out += UpperHexDigit(b);
    }
  }
  return out;
}

std::string StripTags(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  size_t i = 0;
  while (i < text.size()) {
    size_t lt = text.find('<', i);
    size_t gt = lt == std::string_view::npos ? lt : text.find('>', lt + 1);
    if (gt == std::string_view::npos) break;
    out.append(text.substr(i, lt - i));
    i = gt + 1;
  }
  out.append(text.substr(std::min(i, text.size())));
  return out;
}

std::string ReplaceText(std::string_view text, std::string_view find, std::string_view replacement) {
  if (find.empty() || find.size() > text.size()) return std::string(text);
  const std::string lowerText = LowerCase(text);
  const std::string lowerFind = LowerCase(find);
  const std::string_view hay(lowerText);
  const size_t m = find.size();
  const size_t r = replacement.size();

  // The text as it stands is out + (the last replacement, while an occurrence may still
  // begin inside it) + text[i..].
  std::string out;
  out.reserve(text.size());
  size_t i = 0;
  bool pending = false;  // the last replacement still follows `out`
  for (;;) {
    if (pending) {
      // An occurrence that begins at the second character of the replacement or later and
      // reaches into the text after it. One lying wholly inside is passed over.
      size_t k = r > m ? r - m + 1 : 1;
      bool found = false;
      for (; k < r; ++k) {
        size_t inTail = r - k;          // characters of find that lie in the replacement
        size_t fromText = m - inTail;   // the rest, taken from the text that follows
        if (i + fromText > text.size()) continue;
        if (EqualNoCase(replacement.substr(k), std::string_view(lowerFind).substr(0, inTail)) &&
            hay.substr(i, fromText) == std::string_view(lowerFind).substr(inTail)) {
          found = true;
          break;
        }
      }
      if (found) {
        out.append(replacement.substr(0, k));
        i += m - (r - k);
        continue;  // the new replacement is pending now
      }
      out.append(replacement);
      pending = false;
    }
    size_t j = hay.find(lowerFind, i);
    if (j == std::string_view::npos) {
      out.append(text.substr(i));
      return out;
    }
    out.append(text.substr(i, j - i));
    i = j + m;
    pending = r > 0;
  }
}

std::string ExtractValue(std::string_view text, std::string_view key, std::string_view terminator) {
  const std::string lower = LowerCase(text);
  size_t p = lower.find(key);
  if (p == std::string::npos || key.empty()) return {};
  size_t start = p + key.size();
  size_t e = terminator.empty() ? std::string::npos : lower.find(terminator, p + 2);
  if (e == std::string::npos) return std::string(text.substr(start));
  // A terminator inside the key itself leaves nothing to return.
  if (e < start) return {};
  return std::string(text.substr(start, e - start));
}

int HexToInt(std::string_view hex) {
  int value = 0;
  int64_t place = 1;
  constexpr int64_t kMax = 32767;
  for (size_t n = hex.size(); n-- > 0;) {
    const int d = HexDigitValue(hex[n]);
    if (d < 0) continue;
    if (d != 0 && place <= kMax && value + d * place <= kMax) value += static_cast<int>(d * place);
    // Past 32767 every non-zero digit is left out, so the place value may stop growing.
    if (place <= kMax) place *= 16;
  }
  return value;
}

namespace {

// Where a line of `width` bytes from `pos` may be cut: at `width`, or, when that falls inside
// a UTF-8 character, before the character, so a break never splits one.
size_t Utf8SafeCut(std::string_view s, size_t pos, size_t width) {
  auto byte = [&](size_t i) { return static_cast<unsigned char>(s[i]); };
  auto continuation = [&](size_t i) { return i < s.size() && (byte(i) & 0xC0) == 0x80; };
  const size_t next = pos + width;
  if (!continuation(next)) return width;
  for (size_t k = next - 1; k > pos && next - k <= 3; --k) {
    unsigned char lead = byte(k);
    if (continuation(k)) continue;
    size_t length = lead >= 0xC2 && lead <= 0xDF ? 2 : lead >= 0xE0 && lead <= 0xEF ? 3
                    : lead >= 0xF0 && lead <= 0xF4 ? 4 : 0;
    if (length == 0 || k + length <= next) return width;
    for (size_t i = k + 1; i < k + length; ++i)
      if (!continuation(i)) return width;
    return k - pos;
  }
  return width;
}

}  // namespace

void WordWrapInto(std::string_view s, const std::function<void(std::string_view)>& out) {
  constexpr size_t kWidth = 80;
  constexpr size_t kFirstBreakColumn = 61;
  size_t pos = 0;
  size_t nextBreak = s.find(kCrLf);  // the first CR LF at or after pos
  size_t passed = 0;  // lines from here on pass whole: handed on as one piece
  while (s.size() - pos > kWidth) {
    if (nextBreak != std::string_view::npos && nextBreak < pos) nextBreak = s.find(kCrLf, pos);
    if (nextBreak != std::string_view::npos && nextBreak - pos <= kWidth) {
      // A line of at most 80 characters passes with its CR LF.
      pos = nextBreak + 2;
      continue;
    }
    if (pos > passed) out(s.substr(passed, pos - passed));
    // The line runs past column 80: break at its last blank in columns 61 to 80.
    size_t blank = s.substr(pos, kWidth).rfind(' ');
    if (blank != std::string_view::npos && blank + 1 >= kFirstBreakColumn) {
      out(s.substr(pos, blank));
      out(kCrLf);
      pos += blank + 1;
    } else {
      size_t cut = Utf8SafeCut(s, pos, kWidth);
      out(s.substr(pos, cut));
      out(kCrLf);
      pos += cut;
    }
    passed = pos;
  }
  if (s.size() > passed) out(s.substr(passed));
}

std::string WordWrap(std::string text) {
  std::string out;
  out.reserve(text.size() + text.size() / 64 + 2);
  WordWrapInto(text, [&out](std::string_view piece) { out.append(piece); });
  return out;
}

}  // namespace kesrow
