/*
 * Picks the narrowest charset a text can be sent in, builds a text MIME entity's header lines and
 * content from that choice, and turns received bytes of a named charset into UTF-8. ChooseCharset
 * feeds both CharsetName and MakeTextEntity, which adds quoted-printable whenever the choice is
 * not us-ascii; AppendAsUtf8 reads bytes in a charset that ReadableCharsetNamed identified.
 */
#include "store/mime_charset.h"

#include <cstdint>

#include "platform/core/ascii.h"
#include "platform/core/text_charset.h"
#include "store/quoted_printable.h"

namespace kesrow {
namespace {

// A longer line cannot go out unencoded, so ChooseCharset treats text with one as not ASCII.
constexpr size_t kMaxAsciiLine = 998;

// Bytes not listed keep the same code point they have in Latin-1.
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

TextCharset ChooseCharset(std::string_view text) {
  size_t line = 0;
  bool ascii = true;
  for (char ch : text) {
    uint8_t b = static_cast<uint8_t>(ch);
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
  // Reached only for a value outside the enum.
  return "us-ascii";
}

TextEntity MakeTextEntity(std::string_view text, std::string_view subtype,
                          std::string_view parameters) {
  TextCharset cs = ChooseCharset(text);
  TextEntity entity;
  entity.headLines = "Content-Type: text/" + std::string(subtype) + ";charset=" +
                     std::string(CharsetName(cs)) + std::string(parameters) + "\r\n";
  // Pure ASCII goes as it stands, with no Content-Transfer-Encoding line.
  if (cs == TextCharset::UsAscii) {
    entity.content = text;
  } else {
    entity.headLines += "Content-Transfer-Encoding: quoted-printable\r\n";
    entity.content = EncodeQuotedPrintable(text);
  }
  return entity;
}

ReadableCharset ReadableCharsetNamed(std::string_view name) {
  // A language suffix ("utf-8*en", RFC 2231) is no part of the charset.
  if (size_t star = name.find('*'); star != std::string_view::npos) name = name.substr(0, star);
  if (EqualNoCase(name, "utf-8")) return ReadableCharset::Utf8;
  if (EqualNoCase(name, "us-ascii")) return ReadableCharset::Ascii;
  if (EqualNoCase(name, "iso-8859-1")) return ReadableCharset::Latin1;
  if (EqualNoCase(name, "iso-8859-15")) return ReadableCharset::Latin9;
  if (EqualNoCase(name, "windows-1252")) return ReadableCharset::Cp1252;
  return ReadableCharset::None;
}

void AppendAsUtf8(std::string& out, std::string_view bytes, ReadableCharset cs) {
  for (size_t i = 0; i < bytes.size();) {
    uint8_t b = static_cast<uint8_t>(bytes[i]);
    if (b < 0x80) {
      out.push_back(bytes[i++]);
      continue;
    }
    switch (cs) {
      case ReadableCharset::Utf8: {
        char32_t cp;
        size_t n = DecodeUtf8At(bytes, i, cp);
        // A byte that starts no valid sequence becomes U+FFFD and the scan moves on by one byte,
        // so valid sequences after it still decode.
        if (n == 0) {
          AppendUtf8(out, 0xFFFD);
          ++i;
        } else {
          out.append(bytes.substr(i, n));
          i += n;
        }
        continue;
      }
      case ReadableCharset::Latin1: AppendUtf8(out, b); break;
      case ReadableCharset::Latin9: AppendUtf8(out, Latin9CodePoint(b)); break;
      // Ascii and None also land here, so their 8-bit bytes are read as windows-1252.
      default: AppendUtf8(out, CodePointFromCp1252(b)); break;
    }
    ++i;
  }
}

void AppendProgramTextAsUtf8(std::string& out, std::string_view bytes) {
  // Valid UTF-8 is copied unchanged; anything else is read byte by byte as windows-1252.
  if (IsValidUtf8(bytes)) {
    out.append(bytes);
  } else {
    AppendAsUtf8(out, bytes, ReadableCharset::Cp1252);
  }
}

}  // namespace kesrow
