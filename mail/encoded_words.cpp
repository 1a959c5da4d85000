#include "mail/encoded_words.h"

#include <algorithm>
#include <cstdint>

#include "mail/base64.h"
#include "mail/charset.h"
#include "platform/core/ascii.h"
#include "platform/core/text_charset.h"

namespace kesrow {
namespace {

constexpr size_t kMaxLine = 76;  // a folded header line
constexpr size_t kMaxWord = 75;  // one encoded-word

uint8_t Byte(char c) { return static_cast<uint8_t>(c); }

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
      out.push_back('=');
      out.push_back(UpperHexDigit(Byte(c) >> 4));
      out.push_back(UpperHexDigit(Byte(c)));
    }
  }
}
size_t BLength(size_t bytes) { return Base64Length(bytes, Base64Lines::None); }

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
      out += EncodeBase64(text.substr(i, end - i), Base64Lines::None);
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

// A word's text holds no blanks or line breaks, so anything the strict decoder would pass
// over is not there: a character outside the alphabet fails the word.
bool DecodeB(std::string_view text, std::string& out) { return DecodeBase64Into(text, out); }

// A word's decoded characters with controls (TAB aside) as blanks: a header label or
// column has no room for line breaks or NUL bytes that only the encoding let through.
void AppendWordText(std::string& out, std::string_view bytes, std::string_view charset) {
  size_t from = out.size();
  AppendCharsetAsUtf8(out, bytes, charset);
  for (size_t k = from; k < out.size(); ++k) {
    uint8_t b = Byte(out[k]);
    if ((b < 0x20 && b != '\t') || b == 0x7F) out[k] = ' ';
  }
}

}  // namespace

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
  size_t lastWordEnd = std::string::npos;  // where the last decoded word ended in `text`
  // The bytes of the last decoded word and of the words of its charset right after it: a
  // sender may cut a character between two words, so they are read as one text.
  std::string pending;
  std::string_view pendingCharset;
  auto flush = [&] {
    if (!pendingCharset.empty()) AppendWordText(out, pending, pendingCharset);
    pending.clear();
    pendingCharset = {};
  };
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
    while (q1 < text.size() && q1 - cs <= kMaxWord && text[q1] != '?' &&
           !IsBlankTabOrLineBreak(text[q1]))
      ++q1;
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
      while (k < text.size() && !IsBlankTabOrLineBreak(text[k])) {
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
    std::string_view charset = text.substr(cs, q1 - cs);
    std::string bytes;
    bool ok = IsKnownCharset(charset) &&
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
      decodedAny = true;
    } else {
      std::string_view piece = text.substr(plainFrom, i - plainFrom);
      bool onlyWhite = lastWordEnd == plainFrom;
      for (char c : piece)
        if (!IsBlankTabOrLineBreak(c)) onlyWhite = false;
      if (!onlyWhite || !EqualNoCase(charset, pendingCharset)) flush();
      if (!onlyWhite) AppendProgramTextAsUtf8(out, piece);
    }
    pending += bytes;
    pendingCharset = charset;
    lastWordEnd = wordEnd;
    plainFrom = wordEnd;
    i = wordEnd;
  }
  if (!decodedAny) return std::string(text);
  flush();
  AppendProgramTextAsUtf8(out, text.substr(plainFrom));
  return out;
}

}  // namespace kesrow
