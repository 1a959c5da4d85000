#include "platform/core/screen_text.h"

#include <cstdint>

namespace kesrow {
namespace {

// Windows-1252 for 0x80..0x9F; the five unassigned bytes keep their C1 code points.
constexpr char16_t kCp1252High[32] = {
    0x20AC, 0x0081, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160,
    0x2039, 0x0152, 0x008D, 0x017D, 0x008F, 0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022,
    0x2013, 0x2014, 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x009D, 0x017E, 0x0178};

// Length of the valid UTF-8 sequence at s[i] (2 to 4), or 0 when there is none.
size_t Utf8SequenceAt(std::string_view s, size_t i, char32_t& cp) {
  const auto b = [&](size_t k) { return static_cast<unsigned char>(s[k]); };
  unsigned char c = b(i);
  size_t len;
  char32_t min;
  if (c >= 0xC2 && c <= 0xDF) { len = 2; cp = c & 0x1F; min = 0x80; }
  else if (c >= 0xE0 && c <= 0xEF) { len = 3; cp = c & 0x0F; min = 0x800; }
  else if (c >= 0xF0 && c <= 0xF4) { len = 4; cp = c & 0x07; min = 0x10000; }
  else return 0;
  if (i + len > s.size()) return 0;
  for (size_t k = 1; k < len; ++k) {
    unsigned char t = b(i + k);
    if ((t & 0xC0) != 0x80) return 0;
    cp = (cp << 6) | (t & 0x3F);
  }
  if (cp < min || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) return 0;
  return len;
}

// One shown character: how many bytes it takes and the UTF-16 units it shows as.
struct Unit {
  size_t bytes;
  char16_t text[2];
  size_t units;
};

Unit UnitAt(std::string_view s, size_t i, LineBreaks mode) {
  unsigned char c = static_cast<unsigned char>(s[i]);
  if (mode == LineBreaks::Join && (c == '\r' || c == '\n')) {
    size_t n = (c == '\r' && i + 1 < s.size() && s[i + 1] == '\n') ? 2 : 1;
    return {n, {u'\n', 0}, 1};
  }
  if (c < 0x80) return {1, {char16_t(c), 0}, 1};
  char32_t cp = 0;
  if (size_t len = Utf8SequenceAt(s, i, cp)) {
    if (cp < 0x10000) return {len, {char16_t(cp), 0}, 1};
    cp -= 0x10000;
    return {len, {char16_t(0xD800 + (cp >> 10)), char16_t(0xDC00 + (cp & 0x3FF))}, 2};
  }
  char16_t w = c < 0xA0 ? kCp1252High[c - 0x80] : char16_t(c);
  return {1, {w, 0}, 1};
}

void AppendUtf8(std::string& out, char32_t cp) {
  if (cp < 0x80) {
    out += char(cp);
  } else if (cp < 0x800) {
    out += char(0xC0 | (cp >> 6));
    out += char(0x80 | (cp & 0x3F));
  } else if (cp < 0x10000) {
    out += char(0xE0 | (cp >> 12));
    out += char(0x80 | ((cp >> 6) & 0x3F));
    out += char(0x80 | (cp & 0x3F));
  } else {
    out += char(0xF0 | (cp >> 18));
    out += char(0x80 | ((cp >> 12) & 0x3F));
    out += char(0x80 | ((cp >> 6) & 0x3F));
    out += char(0x80 | (cp & 0x3F));
  }
}

}  // namespace

bool IsValidUtf8(std::string_view bytes) {
  for (size_t i = 0; i < bytes.size();) {
    if (static_cast<unsigned char>(bytes[i]) < 0x80) {
      ++i;
      continue;
    }
    char32_t cp;
    size_t len = Utf8SequenceAt(bytes, i, cp);
    if (!len) return false;
    i += len;
  }
  return true;
}

std::u16string ScreenFromBytes(std::string_view bytes, LineBreaks mode) {
  std::u16string out;
  out.reserve(bytes.size());
  for (size_t i = 0; i < bytes.size();) {
    Unit u = UnitAt(bytes, i, mode);
    out.append(u.text, u.units);
    i += u.bytes;
  }
  return out;
}

std::string BytesFromScreen(std::u16string_view text, LineBreaks mode) {
  std::string out;
  out.reserve(text.size());
  for (size_t i = 0; i < text.size(); ++i) {
    char32_t c = text[i];
    if (mode == LineBreaks::Join) {
      // A line break typed or pasted in any form comes back as CR LF.
      if (c == u'\r' && i + 1 < text.size() && text[i + 1] == u'\n') ++i;
      if (c == u'\r' || c == u'\n' || c == 0x2028 || c == 0x2029) {
        out += "\r\n";
        continue;
      }
    }
    if (c >= 0xD800 && c <= 0xDBFF && i + 1 < text.size() && text[i + 1] >= 0xDC00 &&
        text[i + 1] <= 0xDFFF) {
      c = 0x10000 + ((c - 0xD800) << 10) + (text[i + 1] - 0xDC00);
      ++i;
    } else if (c >= 0xD800 && c <= 0xDFFF) {
      c = 0xFFFD;  // a lone surrogate cannot be written as UTF-8
    }
    AppendUtf8(out, c);
  }
  return out;
}

size_t ScreenPosFromBytePos(std::string_view bytes, size_t bytePos, LineBreaks mode) {
  size_t screen = 0;
  for (size_t i = 0; i < bytes.size();) {
    Unit u = UnitAt(bytes, i, mode);
    if (bytePos < i + u.bytes) return screen;
    screen += u.units;
    i += u.bytes;
  }
  return screen;
}

size_t BytePosFromScreenPos(std::string_view bytes, size_t screenPos, LineBreaks mode) {
  size_t screen = 0;
  for (size_t i = 0; i < bytes.size();) {
    Unit u = UnitAt(bytes, i, mode);
    if (screenPos < screen + u.units) return i;
    screen += u.units;
    i += u.bytes;
  }
  return bytes.size();
}

}  // namespace kesrow
