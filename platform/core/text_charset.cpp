#include "platform/core/text_charset.h"

#include <algorithm>
#include <cstring>

namespace kesrow {
namespace {

// UTF-8 as a state machine for IsValidUtf8. A state is a shift (6 bits a state); next[b]
// holds, for each state, the shift of the state that byte b leads to.
enum Utf8Class { kAscii, kCont80, kCont90, kContA0, kLead2, kE0, kE1, kED, kF0, kF1, kF4, kBad };
constexpr Utf8Class ClassOf(unsigned b) {
  if (b < 0x80) return kAscii;
  if (b < 0x90) return kCont80;
  if (b < 0xA0) return kCont90;
  if (b < 0xC0) return kContA0;
  if (b < 0xC2) return kBad;  // overlong two-byte forms
  if (b < 0xE0) return kLead2;
  if (b == 0xE0) return kE0;
  if (b == 0xED) return kED;
  if (b < 0xF0) return kE1;
  if (b == 0xF0) return kF0;
  if (b < 0xF4) return kF1;
  if (b == 0xF4) return kF4;
  return kBad;
}
// States: 0 accept, 1-3 that many continuation bytes owed, 4 after E0 (A0-BF next), 5 after
// ED (80-9F next, no surrogates), 6 after F0 (90-BF next), 7 after F4 (80-8F next, nothing
// past U+10FFFF), 8 reject.
constexpr int NextState(int state, Utf8Class c) {
  const bool cont = c == kCont80 || c == kCont90 || c == kContA0;
  switch (state) {
    case 0:
      switch (c) {
        case kAscii: return 0;
        case kLead2: return 1;
        case kE1: return 2;
        case kF1: return 3;
        case kE0: return 4;
        case kED: return 5;
        case kF0: return 6;
        case kF4: return 7;
        default: return 8;
      }
    case 1: return cont ? 0 : 8;
    case 2: return cont ? 1 : 8;
    case 3: return cont ? 2 : 8;
    case 4: return c == kContA0 ? 1 : 8;
    case 5: return c == kCont80 || c == kCont90 ? 1 : 8;
    case 6: return c == kCont90 || c == kContA0 ? 2 : 8;
    case 7: return c == kCont80 ? 2 : 8;
    default: return 8;
  }
}
struct Utf8Machine {
  uint64_t next[256] = {};
  constexpr Utf8Machine() {
    for (unsigned b = 0; b < 256; ++b)
      for (int state = 0; state <= 8; ++state)
        next[b] |= static_cast<uint64_t>(NextState(state, ClassOf(b)) * 6) << (state * 6);
  }
};
constexpr Utf8Machine kUtf8Machine;
constexpr uint64_t kUtf8Accept = 0, kUtf8Reject = 8 * 6;

// Bytes 0x80..0x9F of Windows-1252; the rest of the code page equals Latin-1.
constexpr char16_t kCp1252High[32] = {
    0x20AC, 0x0081, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021,
    0x02C6, 0x2030, 0x0160, 0x2039, 0x0152, 0x008D, 0x017D, 0x008F,
    0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014,
    0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x009D, 0x017E, 0x0178};

char32_t Latin9CodePoint(uint8_t b) {
  switch (b) {
    case 0xA4: return 0x20AC;
    case 0xA6: return 0x0160;
    case 0xA8: return 0x0161;
    case 0xB4: return 0x017D;
    case 0xB8: return 0x017E;
    case 0xBC: return 0x0152;
    case 0xBD: return 0x0153;
    case 0xBE: return 0x0178;
    default: return b;
  }
}

}  // namespace

size_t DecodeUtf8At(std::string_view s, size_t i, char32_t& cp) {
  auto b = [&](size_t k) { return static_cast<uint8_t>(s[k]); };
  uint8_t c = b(i);
  if (c < 0x80) {
    cp = c;
    return 1;
  }
  size_t len;
  char32_t min;
  if ((c & 0xE0) == 0xC0) {
    len = 2, cp = c & 0x1F, min = 0x80;
  } else if ((c & 0xF0) == 0xE0) {
    len = 3, cp = c & 0x0F, min = 0x800;
  } else if ((c & 0xF8) == 0xF0) {
    len = 4, cp = c & 0x07, min = 0x10000;
  } else {
    return 0;
  }
  if (s.size() - i < len) return 0;
  for (size_t k = 1; k < len; ++k) {
    if ((b(i + k) & 0xC0) != 0x80) return 0;
    cp = (cp << 6) | (b(i + k) & 0x3F);
  }
  if (cp < min || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) return 0;
  return len;
}

size_t AsciiRunEnd(std::string_view bytes, size_t i) {
  // Eight bytes at a time while there are eight: most of a big text is ASCII.
  const size_t n = bytes.size();
  for (uint64_t word; i + 8 <= n; i += 8) {
    std::memcpy(&word, bytes.data() + i, 8);
    if (word & 0x8080808080808080ull) break;
  }
  while (i < n && static_cast<unsigned char>(bytes[i]) < 0x80) ++i;
  return i;
}

bool IsValidUtf8(std::string_view bytes) { return ValidUtf8Prefix(bytes) == bytes.size(); }

size_t ValidUtf8Prefix(std::string_view bytes) {
  // The rules of DecodeUtf8At as a state machine, one shift a byte: a big text is checked
  // before it is shown.
  const auto* p = reinterpret_cast<const unsigned char*>(bytes.data());
  const size_t n = bytes.size();
  uint64_t state = kUtf8Accept;
  size_t whole = 0;  // where a whole sequence was last seen to end
  // Byte by byte from there, to the first byte of the sequence that fails or to the end.
  auto exact = [&] {
    state = kUtf8Accept;
    for (size_t k = whole; k < n; ++k) {
      if (state == kUtf8Accept) whole = k;
      state = (kUtf8Machine.next[p[k]] >> state) & 63;
      if (state == kUtf8Reject) return whole;
    }
    return state == kUtf8Accept ? n : whole;
  };
  // ASCII runs skipped while no sequence is open, then sixteen bytes through the machine,
  // until a rejection (which stays rejected) says where to look closely.
  for (size_t i = 0; i < n;) {
    if (state == kUtf8Accept) {
      whole = i = AsciiRunEnd(bytes, i);
      if (i == n) break;
    }
    const size_t stop = std::min(n, i + 16);
    for (; i < stop; ++i) state = (kUtf8Machine.next[p[i]] >> state) & 63;
    if (state == kUtf8Reject) return exact();
  }
  return state == kUtf8Accept ? n : exact();
}

std::u32string DecodeProgramText(std::string_view bytes) {
  std::u32string out;
  out.reserve(bytes.size());
  if (IsValidUtf8(bytes)) {
    char32_t cp;
    for (size_t i = 0; i < bytes.size();) {
      i += DecodeUtf8At(bytes, i, cp);
      out.push_back(cp);
    }
  } else {
    for (char c : bytes) out.push_back(CodePointFromCp1252(static_cast<uint8_t>(c)));
  }
  return out;
}

void AppendUtf8(std::string& out, char32_t cp) {
  if (cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) cp = 0xFFFD;
  if (cp < 0x80) {
    out.push_back(static_cast<char>(cp));
  } else if (cp < 0x800) {
    out.push_back(static_cast<char>(0xC0 | (cp >> 6)));
    out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
  } else if (cp < 0x10000) {
    out.push_back(static_cast<char>(0xE0 | (cp >> 12)));
    out.push_back(static_cast<char>(0x80 | ((cp >> 6) & 0x3F)));
    out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
  } else {
    out.push_back(static_cast<char>(0xF0 | (cp >> 18)));
    out.push_back(static_cast<char>(0x80 | ((cp >> 12) & 0x3F)));
    out.push_back(static_cast<char>(0x80 | ((cp >> 6) & 0x3F)));
    out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
  }
}

std::string EncodeUtf8(std::u32string_view text) {
  std::string out;
  out.reserve(text.size());
  for (char32_t cp : text) AppendUtf8(out, cp);
  return out;
}

char32_t CodePointFromCp1252(uint8_t byte) {
  if (byte >= 0x80 && byte < 0xA0) return kCp1252High[byte - 0x80];
  return byte;
}

int Cp1252FromCodePoint(char32_t cp) {
  if (cp < 0x80 || (cp >= 0xA0 && cp <= 0xFF)) return static_cast<int>(cp);
  for (int k = 0; k < 32; ++k) {
    // The undefined bytes stand for themselves only one way: U+0081 is no 1252 character.
    if (kCp1252High[k] == cp && cp >= 0x100) return 0x80 + k;
  }
  return -1;
}

void AppendAsUtf8(std::string& out, std::string_view bytes, ReadableCharset cs) {
  // A big text is mostly ASCII or valid UTF-8: taken in runs, not byte by byte.
  if (cs == ReadableCharset::Utf8) {
    if (IsValidUtf8(bytes)) {
      out.append(bytes);
      return;
    }
    // Valid runs whole; a byte that begins no valid sequence is one U+FFFD.
    for (size_t i = 0; i < bytes.size();) {
      const size_t valid = ValidUtf8Prefix(bytes.substr(i));
      out.append(bytes.substr(i, valid));
      i += valid;
      if (i < bytes.size()) {
        AppendUtf8(out, 0xFFFD);
        ++i;
      }
    }
    return;
  }
  // An ASCII label describes no 8-bit byte: such text is read as if it had no label.
  if (cs == ReadableCharset::Ascii && AsciiRunEnd(bytes, 0) != bytes.size()) {
    AppendProgramTextAsUtf8(out, bytes);
    return;
  }
  for (size_t i = 0; i < bytes.size();) {
    uint8_t b = static_cast<uint8_t>(bytes[i]);
    if (b < 0x80) {
      size_t run = AsciiRunEnd(bytes, i + 1);
      out.append(bytes.substr(i, run - i));
      i = run;
      continue;
    }
    if (cs == ReadableCharset::Latin9)
      AppendUtf8(out, Latin9CodePoint(b));
    else
      AppendUtf8(out, CodePointFromCp1252(b));
    ++i;
  }
}

void AppendProgramTextAsUtf8(std::string& out, std::string_view bytes) {
  if (IsValidUtf8(bytes)) {
    out.append(bytes);
  } else {
    AppendAsUtf8(out, bytes, ReadableCharset::Cp1252);
  }
}

}  // namespace kesrow
