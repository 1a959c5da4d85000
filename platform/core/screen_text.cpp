/*
 * Maps program bytes to UTF-16 screen text and back, one shown character at a time. UnitAt decodes
 * the character at a byte offset: a line break in Join mode, an ASCII byte, a valid UTF-8
 * sequence, or else a single byte read as 1252. ScreenFromBytes and both position functions walk
 * the same units, so their positions agree with what is shown. BytesFromScreen goes the other way
 * and always writes UTF-8.
 */
#include "platform/core/screen_text.h"

#include <cstdint>

#include "platform/core/text_charset.h"

namespace kesrow {
namespace {

// One shown character: how many bytes it takes and the UTF-16 units it shows as.
struct Unit {
  size_t bytes;
  char16_t text[2];
  size_t units;
};

Unit UnitAt(std::string_view s, size_t i, LineBreaks mode) {
  unsigned char c = static_cast<unsigned char>(s[i]);
  if (mode == LineBreaks::Join && (c == '\r' || c == '\n')) {
    // CR LF is taken as one two-byte unit; a lone CR or LF takes one byte.
    size_t n = (c == '\r' && i + 1 < s.size() && s[i + 1] == '\n') ? 2 : 1;
    return {n, {u'\n', 0}, 1};
  }
  if (c < 0x80) return {1, {char16_t(c), 0}, 1};
  char32_t cp = 0;
  // A zero length means no valid sequence starts at i, so the byte is read alone as 1252.
  if (size_t len = DecodeUtf8At(s, i, cp)) {
    if (cp < 0x10000) return {len, {char16_t(cp), 0}, 1};
    cp -= 0x10000;
    // U+1F600 takes four bytes and shows as the two units D83D DE00.
    return {len, {char16_t(0xD800 + (cp >> 10)), char16_t(0xDC00 + (cp & 0x3FF))}, 2};
  }
  auto w = static_cast<char16_t>(CodePointFromCp1252(c));
  return {1, {w, 0}, 1};
}

}  // namespace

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
      // D83D DE00 gives 0x10000 + (0x3D << 10) + 0x200 = 0x1F600.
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
    // In Join mode, for "a" CR LF "b", byte 2 (the LF) lies in the unit covering bytes 1 to 2 and
    // maps to screen position 1.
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
    // A position between the two units of a surrogate pair maps to the first byte of its UTF-8
    // sequence.
    if (screenPos < screen + u.units) return i;
    screen += u.units;
    i += u.bytes;
  }
  return bytes.size();
}

}  // namespace kesrow
