#include "store/mime_text.h"

#include <algorithm>
#include <cstdint>
#include <map>

#include "platform/core/ascii.h"
#include "platform/core/text_charset.h"
#include "store/base64.h"

namespace kesrow {
namespace {

constexpr char kHex[] = "0123456789ABCDEF";
constexpr size_t kMaxLine = 76;     // a quoted-printable or folded header line
constexpr size_t kMaxWord = 75;     // one encoded-word
constexpr size_t kMaxAsciiLine = 998;

uint8_t Byte(char c) { return static_cast<uint8_t>(c); }

void AppendHex(std::string& out, uint8_t b) {
  out.push_back('=');
  out.push_back(kHex[b >> 4]);
  out.push_back(kHex[b & 15]);
}

bool IsBlank(char c) { return c == ' ' || c == '\t'; }
bool IsWhite(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; }

// ---- charsets into UTF-8 ---------------------------------------------------------------

enum class Known { None, Utf8, Ascii, Latin1, Latin9, Cp1252 };

Known KnownCharset(std::string_view name) {
  // A language suffix ("utf-8*en", RFC 2231) is no part of the charset.
  if (size_t star = name.find('*'); star != std::string_view::npos) name = name.substr(0, star);
  if (EqualNoCase(name, "utf-8")) return Known::Utf8;
  if (EqualNoCase(name, "us-ascii")) return Known::Ascii;
  if (EqualNoCase(name, "iso-8859-1")) return Known::Latin1;
  if (EqualNoCase(name, "iso-8859-15")) return Known::Latin9;
  if (EqualNoCase(name, "windows-1252")) return Known::Cp1252;
  return Known::None;
}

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

// Appends bytes of a known charset as UTF-8. Invalid UTF-8 gives U+FFFD per bad byte;
// 8-bit bytes labelled us-ascii are read as windows-1252, as the program reads its text.
void AppendAsUtf8(std::string& out, std::string_view bytes, Known cs) {
  for (size_t i = 0; i < bytes.size();) {
    uint8_t b = Byte(bytes[i]);
    if (b < 0x80) {
      out.push_back(bytes[i++]);
      continue;
    }
    switch (cs) {
      case Known::Utf8: {
        char32_t cp;
        size_t n = DecodeUtf8At(bytes, i, cp);
        if (n == 0) {
          AppendUtf8(out, 0xFFFD);
          ++i;
        } else {
          out.append(bytes.substr(i, n));
          i += n;
        }
        continue;
      }
      case Known::Latin1: AppendUtf8(out, b); break;
      case Known::Latin9: AppendUtf8(out, Latin9CodePoint(b)); break;
      default: AppendUtf8(out, CodePointFromCp1252(b)); break;
    }
    ++i;
  }
}

// Program text (valid UTF-8, else windows-1252) as UTF-8.
void AppendProgramTextAsUtf8(std::string& out, std::string_view bytes) {
  if (IsValidUtf8(bytes)) {
    out.append(bytes);
  } else {
    AppendAsUtf8(out, bytes, Known::Cp1252);
  }
}

// ---- encoded-words out -------------------------------------------------------------------

// The length of one character's bytes at text[i] in the given charset: a whole UTF-8
// sequence (the text is valid UTF-8 when labelled so), else one byte.
size_t CharLength(std::string_view text, size_t i, TextCharset cs) {
  if (cs != TextCharset::Utf8) return 1;
  char32_t cp;
  size_t n = DecodeUtf8At(text, i, cp);
  return n == 0 ? 1 : n;
}

// In Q the letters, digits and "!*+-/" stand for themselves (the set allowed in a phrase,
// so one encoder serves Subject and display names); a blank is "_".
bool QLiteral(char c) {
  return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '!' ||
         c == '*' || c == '+' || c == '-' || c == '/';
}
size_t QLength(std::string_view bytes) {
  size_t n = 0;
  for (char c : bytes) n += (QLiteral(c) || c == ' ') ? 1 : 3;
  return n;
}
void AppendQ(std::string& out, std::string_view bytes) {
  for (char c : bytes) {
    if (QLiteral(c)) {
      out.push_back(c);
    } else if (c == ' ') {
      out.push_back('_');
    } else {
      AppendHex(out, Byte(c));
    }
  }
}
size_t BLength(size_t bytes) { return (bytes + 2) / 3 * 4; }
void AppendB(std::string& out, std::string_view bytes) {
  static constexpr char kAlphabet[] =
      "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
  size_t i = 0;
  for (; i + 3 <= bytes.size(); i += 3) {
    uint32_t v = (Byte(bytes[i]) << 16) | (Byte(bytes[i + 1]) << 8) | Byte(bytes[i + 2]);
    for (int s = 18; s >= 0; s -= 6) out.push_back(kAlphabet[(v >> s) & 63]);
  }
  if (size_t rest = bytes.size() - i) {
    uint32_t v = Byte(bytes[i]) << 16;
    if (rest == 2) v |= Byte(bytes[i + 1]) << 8;
    out.push_back(kAlphabet[(v >> 18) & 63]);
    out.push_back(kAlphabet[(v >> 12) & 63]);
    out.push_back(rest == 2 ? kAlphabet[(v >> 6) & 63] : '=');
    out.push_back('=');
  }
}

// The text as encoded-words, each holding whole characters, folded with CR LF SP so that
// no line passes 76 characters; the first line already holds `used` characters.
std::string EncodeWords(std::string_view text, size_t used) {
  TextCharset cs = ChooseCharset(text);
  if (cs == TextCharset::UsAscii) cs = TextCharset::Utf8;  // ASCII with controls
  std::string_view charset = CharsetName(cs);
  // Q where it is no longer than B (mostly Latin text), else B.
  bool q = QLength(text) <= BLength(text.size());
  std::string prefix = "=?" + std::string(charset) + (q ? "?Q?" : "?B?");
  size_t overhead = prefix.size() + 2;

  std::string out;
  out.reserve(text.size() * 3 + text.size() / 20 * (overhead + 3) + 16);
  size_t column = used;
  size_t i = 0;
  bool first = true;
  while (i < text.size()) {
    // One word a line: later words, and a first word that cannot take even its first
    // character after the field name, start on a folded line.
    size_t firstLen = CharLength(text, i, cs);
    size_t firstCost = q ? QLength(text.substr(i, firstLen)) : BLength(firstLen);
    if (!first || (column > 0 && column + overhead + firstCost > kMaxLine)) {
      out += "\r\n ";
      column = 1;
    }
    size_t room = std::min(kMaxWord, kMaxLine - column);
    // Whole characters while the word fits its room.
    size_t end = i;
    size_t cost = 0;
    while (end < text.size()) {
      size_t n = CharLength(text, end, cs);
      size_t next = q ? cost + QLength(text.substr(end, n)) : BLength(end + n - i);
      if (overhead + next > room && end > i) break;
      cost = next;
      end += n;
    }
    out += prefix;
    if (q) {
      AppendQ(out, text.substr(i, end - i));
    } else {
      AppendB(out, text.substr(i, end - i));
    }
    out += "?=";
    column += overhead + cost;
    i = end;
    first = false;
  }
  return out;
}

// ---- encoded-words in --------------------------------------------------------------------

bool DecodeQ(std::string_view text, std::string& out) {
  for (size_t i = 0; i < text.size(); ++i) {
    char c = text[i];
    if (c == '_') {
      out.push_back(' ');
    } else if (c == '=' && i + 2 < text.size() && HexDigitValue(text[i + 1]) >= 0 &&
               HexDigitValue(text[i + 2]) >= 0) {
      out.push_back(static_cast<char>(HexDigitValue(text[i + 1]) * 16 + HexDigitValue(text[i + 2])));
      i += 2;
    } else if (c == '=') {
      return false;
    } else {
      out.push_back(c);
    }
  }
  return true;
}

bool DecodeB(std::string_view text, std::string& out) {
  for (char c : text)
    if (!((c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '+' ||
          c == '/' || c == '='))
      return false;
  return DecodeBase64Into(text, out);
}

// A word's decoded characters with controls (TAB aside) as blanks: a header label or
// column has no room for line breaks or NUL bytes that only the encoding let through.
void AppendWordText(std::string& out, std::string_view bytes, Known cs) {
  size_t from = out.size();
  AppendAsUtf8(out, bytes, cs);
  for (size_t k = from; k < out.size(); ++k) {
    uint8_t b = Byte(out[k]);
    if ((b < 0x20 && b != '\t') || b == 0x7F) out[k] = ' ';
  }
}

}  // namespace

TextCharset ChooseCharset(std::string_view text) {
  size_t line = 0;
  bool ascii = true;
  for (char ch : text) {
    uint8_t b = Byte(ch);
    if (b == 0 || b >= 0x80) {
      ascii = false;
      break;
    }
    if (b == '\r' || b == '\n') {
      line = 0;
    } else if (++line > kMaxAsciiLine) {
      ascii = false;
      break;
    }
  }
  if (ascii) return TextCharset::UsAscii;
  return IsValidUtf8(text) ? TextCharset::Utf8 : TextCharset::Windows1252;
}

std::string_view CharsetName(TextCharset cs) {
  switch (cs) {
    case TextCharset::UsAscii: return "us-ascii";
    case TextCharset::Utf8: return "utf-8";
    case TextCharset::Windows1252: return "windows-1252";
  }
  return "us-ascii";
}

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
    uint8_t b = Byte(c);
    bool literal = (b >= 33 && b <= 126 && c != '=') || (IsBlank(c) && !lineEnd);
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
      *o++ = kHex[b >> 4];
      *o++ = kHex[b & 15];
    }
    column += width;
  }
  out.resize(static_cast<size_t>(o - out.data()));
  return out;
}

TextEntity MakeTextEntity(std::string_view text, std::string_view subtype) {
  TextCharset cs = ChooseCharset(text);
  TextEntity entity;
  entity.headLines = "Content-Type: text/" + std::string(subtype) + ";charset=" + std::string(CharsetName(cs)) + "\r\n";
  if (cs == TextCharset::UsAscii) {
    entity.content = text;
  } else {
    entity.headLines += "Content-Transfer-Encoding: quoted-printable\r\n";
    entity.content = EncodeQuotedPrintable(text);
  }
  return entity;
}

std::string EncodeHeaderText(std::string_view text, size_t used) {
  bool plain = true;
  for (char c : text)
    if (!((Byte(c) >= 0x20 && Byte(c) < 0x7F) || c == '\t')) plain = false;
  if (plain) return std::string(text);
  return EncodeWords(text, used);
}

std::string EncodeDisplayName(std::string_view name, size_t used) {
  static constexpr std::string_view kAtomSpecials = "!#$%&'*+-/=?^_`{|}~";
  bool atoms = true, printable = true;
  for (char c : name) {
    uint8_t b = Byte(c);
    if (b < 0x20 || b >= 0x7F) {
      printable = atoms = false;
      break;
    }
    bool atext = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') ||
                 kAtomSpecials.find(c) != std::string_view::npos;
    if (!atext && c != ' ') atoms = false;
  }
  if (atoms) return std::string(name);
  if (printable) {
    std::string out = "\"";
    for (char c : name) {
      if (c == '"' || c == '\\') out.push_back('\\');
      out.push_back(c);
    }
    out.push_back('"');
    return out;
  }
  return EncodeWords(name, used);
}

std::string DecodeHeaderText(std::string_view text) {
  std::string out;
  bool decodedAny = false;
  size_t plainFrom = 0;       // start of the text not yet copied
  size_t lastWordOut = std::string::npos;  // out.size() after the last decoded word
  size_t lastWordEnd = 0;     // where that word ended in `text`
  // A search for a word's closing "?=" that failed from `failFrom` on failed up to
  // `failTo`; later searches starting in between fail as well, which keeps the scan linear.
  size_t failFrom = 1, failTo = 0;

  size_t i = 0;
  while (i + 1 < text.size()) {
    if (text[i] != '=' || text[i + 1] != '?') {
      ++i;
      continue;
    }
    // =?charset?E?text?=
    size_t cs = i + 2;
    size_t q1 = cs;
    while (q1 < text.size() && q1 - cs <= kMaxWord && text[q1] != '?' && !IsWhite(text[q1])) ++q1;
    if (q1 >= text.size() || text[q1] != '?' || q1 == cs || q1 + 2 >= text.size() || text[q1 + 2] != '?') {
      ++i;
      continue;
    }
    char enc = LowerChar(text[q1 + 1]);
    if (enc != 'q' && enc != 'b') {
      ++i;
      continue;
    }
    size_t body = q1 + 3;
    size_t close = std::string::npos;
    if (!(body >= failFrom && body < failTo)) {
      size_t k = body;
      while (k < text.size() && !IsWhite(text[k])) {
        if (text[k] == '?' && k + 1 < text.size() && text[k + 1] == '=') {
          close = k;
          break;
        }
        ++k;
      }
      if (close == std::string::npos) failFrom = body, failTo = k;
    }
    if (close == std::string::npos) {
      ++i;
      continue;
    }
    size_t wordEnd = close + 2;
    Known known = KnownCharset(text.substr(cs, q1 - cs));
    std::string bytes;
    bool ok = known != Known::None &&
              (enc == 'q' ? DecodeQ(text.substr(body, close - body), bytes)
                          : DecodeB(text.substr(body, close - body), bytes));
    if (!ok) {  // a whole word that does not decode stays as it came
      i = wordEnd;
      continue;
    }
    if (!decodedAny) {
      // From the first decoded word on the output is UTF-8: convert what came before.
      std::string before;
      AppendProgramTextAsUtf8(before, text.substr(0, i));
      out = std::move(before);
      plainFrom = i;
      decodedAny = true;
    } else {
      std::string_view piece = text.substr(plainFrom, i - plainFrom);
      bool onlyWhite = lastWordOut == out.size() && lastWordEnd == plainFrom;
      for (char c : piece)
        if (!IsWhite(c)) onlyWhite = false;
      if (!onlyWhite) AppendProgramTextAsUtf8(out, piece);
    }
    AppendWordText(out, bytes, known);
    lastWordOut = out.size();
    lastWordEnd = wordEnd;
    plainFrom = wordEnd;
    i = wordEnd;
  }
  if (!decodedAny) return std::string(text);
  AppendProgramTextAsUtf8(out, text.substr(plainFrom));
  return out;
}

std::string MimeParameter(std::string_view attribute, std::string_view value) {
  bool plain = true;
  for (char c : value)
    if (Byte(c) < 0x20 || Byte(c) >= 0x7F || c == '"' || c == '\\') plain = false;
  std::string out(attribute);
  if (plain) {
    out += "=\"";
    out += value;
    out += '"';
    return out;
  }
  static constexpr std::string_view kSpecials = "*'%()<>@,;:\\\"/[]?=";
  out += "*=";
  out += CharsetName(ChooseCharset(value));
  out += "''";
  for (char c : value) {
    uint8_t b = Byte(c);
    if (b > 0x20 && b < 0x7F && kSpecials.find(c) == std::string_view::npos) {
      out.push_back(c);
    } else {
      out.push_back('%');
      out.push_back(kHex[b >> 4]);
      out.push_back(kHex[b & 15]);
    }
  }
  return out;
}

namespace {

// One parameter as it stands in a field: its name (without the RFC 2231 marks), the
// section number (-1 without one), whether it is percent-encoded, and its value.
struct RawParameter {
  std::string_view name;
  long section = -1;
  bool extended = false;
  std::string value;
};

// Reads the parameters of one unfolded field; `field` starts after its name and colon.
template <typename Visit>
void ForEachParameter(std::string_view field, Visit visit) {
  size_t i = 0;
  auto skipValue = [&] {  // the field value or a bad piece: up to the next ";" outside quotes
    bool quoted = false;
    for (; i < field.size(); ++i) {
      char c = field[i];
      if (quoted && c == '\\') {
        ++i;
      } else if (c == '"') {
        quoted = !quoted;
      } else if (c == ';' && !quoted) {
        break;
      }
    }
  };
  skipValue();
  while (i < field.size()) {
    ++i;  // the ";"
    while (i < field.size() && IsWhite(field[i])) ++i;
    size_t nameBegin = i;
    while (i < field.size() && field[i] != '=' && field[i] != ';' && !IsWhite(field[i])) ++i;
    std::string_view full = field.substr(nameBegin, i - nameBegin);
    while (i < field.size() && IsWhite(field[i])) ++i;
    if (full.empty() || i >= field.size() || field[i] != '=') {
      skipValue();
      continue;
    }
    ++i;
    while (i < field.size() && IsWhite(field[i])) ++i;
    RawParameter p;
    if (i < field.size() && field[i] == '"') {
      for (++i; i < field.size() && field[i] != '"'; ++i) {
        if (field[i] == '\\' && i + 1 < field.size()) ++i;
        if (field[i] != '\r' && field[i] != '\n') p.value.push_back(field[i]);
      }
      if (i < field.size()) ++i;  // the closing quote
    } else {
      size_t b = i;
      while (i < field.size() && field[i] != ';' && !IsWhite(field[i])) ++i;
      p.value = field.substr(b, i - b);
    }
    skipValue();
    // name, name*, name*N, name*N*
    if (!full.empty() && full.back() == '*') {
      p.extended = true;
      full.remove_suffix(1);
    }
    if (size_t star = full.find('*'); star != std::string_view::npos) {
      std::string_view digits = full.substr(star + 1);
      if (digits.empty() || digits.size() > 4) continue;
      long n = 0;
      bool ok = true;
      for (char c : digits) {
        if (c < '0' || c > '9') ok = false;
        n = n * 10 + (c - '0');
      }
      if (!ok) continue;
      p.section = n;
      full = full.substr(0, star);
    }
    p.name = full;
    visit(p);
  }
}

// Percent-decodes an extended value; a "%" without two hex digits stays as it is.
void AppendPercentDecoded(std::string& out, std::string_view v) {
  for (size_t k = 0; k < v.size(); ++k) {
    if (v[k] == '%' && k + 2 < v.size() && HexDigitValue(v[k + 1]) >= 0 && HexDigitValue(v[k + 2]) >= 0) {
      out.push_back(static_cast<char>(HexDigitValue(v[k + 1]) * 16 + HexDigitValue(v[k + 2])));
      k += 2;
    } else {
      out.push_back(v[k]);
    }
  }
}

// The value of the parameter in one field, or nullopt.
std::optional<std::string> ParameterInField(std::string_view field, std::string_view attribute,
                                            bool extendedOnly) {
  std::optional<std::string> plain;
  std::optional<RawParameter> single;
  std::map<long, RawParameter> sections;
  ForEachParameter(field, [&](RawParameter& p) {
    if (!EqualNoCase(p.name, attribute)) return;
    if (p.section >= 0) {
      sections.try_emplace(p.section, std::move(p));
    } else if (p.extended) {
      if (!single) single = std::move(p);
    } else if (!plain) {
      plain = std::move(p.value);
    }
  });
  // The extended forms win over the plain one: a plain value beside them is the sender's
  // fallback for readers without RFC 2231.
  std::string bytes;
  std::string charset;
  bool haveCharset = false;
  auto take = [&](const RawParameter& p, bool firstSection) {
    std::string_view v = p.value;
    if (p.extended && firstSection) {
      size_t a = v.find('\'');
      size_t b = a == std::string_view::npos ? a : v.find('\'', a + 1);
      if (b != std::string_view::npos) {
        charset = v.substr(0, a);
        haveCharset = true;
        v = v.substr(b + 1);
      }
    }
    if (p.extended) {
      AppendPercentDecoded(bytes, v);
    } else {
      bytes += v;
    }
  };
  if (single) {
    take(*single, true);
  } else if (sections.count(0)) {
    long next = 0;
    for (auto& [n, p] : sections) {
      if (n != next) break;  // sections go on only while they are consecutive
      take(p, n == 0);
      ++next;
    }
  } else {
    return extendedOnly ? std::nullopt : plain;
  }
  std::string out;
  Known known = haveCharset ? KnownCharset(charset) : Known::None;
  if (known != Known::None) {
    AppendAsUtf8(out, bytes, known);
  } else if (!haveCharset || charset.empty()) {
    AppendProgramTextAsUtf8(out, bytes);
  } else {
    out = std::move(bytes);  // an unknown charset: the bytes as they stand
  }
  return out;
}

}  // namespace

namespace {

std::optional<std::string> ReadParameter(std::string_view header, std::string_view attribute,
                                         bool extendedOnly) {
  // Field by field: a line that does not begin with a blank or TAB starts a new field.
  size_t begin = 0;
  while (begin < header.size()) {
    size_t end = begin;
    while (end < header.size()) {
      size_t lf = header.find('\n', end);
      if (lf == std::string_view::npos) {
        end = header.size();
        break;
      }
      end = lf + 1;
      if (end >= header.size() || !IsBlank(header[end])) break;
    }
    std::string_view field = header.substr(begin, end - begin);
    // Past the field name: its first ":" before any ";" or quote; a text without one is a
    // bare field value.
    size_t colon = field.find_first_of(":;\"");
    if (colon != std::string_view::npos && field[colon] == ':') field = field.substr(colon + 1);
    if (auto value = ParameterInField(field, attribute, extendedOnly)) return value;
    begin = end;
  }
  return std::nullopt;
}

}  // namespace

std::optional<std::string> ReadMimeParameter(std::string_view header, std::string_view attribute) {
  return ReadParameter(header, attribute, false);
}

std::optional<std::string> ReadExtendedMimeParameter(std::string_view header, std::string_view attribute) {
  return ReadParameter(header, attribute, true);
}

}  // namespace kesrow
