#include "mail/charset.h"

#include <iconv.h>

#include <algorithm>
#include <array>
#include <utility>
#include <cerrno>
#include <cstdint>

#include "mail/quoted_printable.h"
#include "platform/core/ascii.h"
#include "platform/core/text_charset.h"

namespace kesrow {
namespace {

constexpr size_t kMaxAsciiLine = 998;

// Mail programs' names that iconv spells otherwise.
constexpr std::pair<std::string_view, std::string_view> kMailAliases[] = {
    {"x-sjis", "SHIFT_JIS"},     {"x-shift_jis", "SHIFT_JIS"}, {"shift-jis", "SHIFT_JIS"},
    {"x-euc-jp", "EUC-JP"},      {"x-euc", "EUC-JP"},          {"x-gbk", "GBK"},
    {"x-euc-tw", "EUC-TW"},      {"x-mac-roman", "MACINTOSH"}, {"x-mac-cyrillic", "MAC-CYRILLIC"},
    {"ks_c_5601-1987", "CP949"}, {"ks_c_5601", "CP949"},       {"x-unicode-2-0-utf-8", "UTF-8"},
    {"unicode-1-1-utf-8", "UTF-8"}, {"x-user-defined", "WINDOWS-1252"},
    // Senders label GBK text GB2312; GBK reads both.
    {"gb2312", "GBK"},           {"x-gb2312", "GBK"},          {"euc-cn", "GBK"},
};

std::string_view WithoutLanguage(std::string_view name) {
  if (size_t star = name.find('*'); star != std::string_view::npos) name = name.substr(0, star);
  while (!name.empty() && IsBlankTabOrLineBreak(name.front())) name.remove_prefix(1);
  while (!name.empty() && IsBlankTabOrLineBreak(name.back())) name.remove_suffix(1);
  return name;
}

bool IsCharsetNameText(std::string_view name) {
  if (name.empty() || name.size() > 40) return false;
  for (char c : name)
    if (!IsAlnum(c) && c != '-' && c != '_' && c != '.' && c != ':' && c != '+' && c != '(' &&
        c != ')')
      return false;
  return true;
}

std::string IconvName(std::string_view name) {
  for (auto [alias, real] : kMailAliases)
    if (EqualNoCase(name, alias)) return std::string(real);
  std::string upper;
  for (char c : name) upper.push_back(c >= 'a' && c <= 'z' ? static_cast<char>(c - 32) : c);
  return upper;
}

// Open conversions, the most recent first: a mailbox's mail uses few charsets, and glibc's
// iconv_open loads its tables each time.
class IconvCache {
 public:
  ~IconvCache() {
    for (Entry& e : entries_)
      if (e.cd != Invalid()) iconv_close(e.cd);
  }
  // The conversion from `name` to UTF-8, reset to its initial state; Invalid() when iconv
  // knows no such charset.
  iconv_t Get(const std::string& name) {
    for (size_t i = 0; i < used_; ++i) {
      if (entries_[i].name != name) continue;
      if (entries_[i].cd != Invalid()) iconv(entries_[i].cd, nullptr, nullptr, nullptr, nullptr);
      return entries_[i].cd;
    }
    iconv_t cd = iconv_open("UTF-8", name.c_str());
    size_t slot = used_ < entries_.size() ? used_++ : next_++ % entries_.size();
    if (entries_[slot].cd != Invalid()) iconv_close(entries_[slot].cd);
    entries_[slot] = Entry{name, cd};
    return cd;
  }
  static iconv_t Invalid() { return reinterpret_cast<iconv_t>(-1); }

 private:
  struct Entry {
    std::string name;
    iconv_t cd = Invalid();
  };
  std::array<Entry, 8> entries_;
  size_t used_ = 0, next_ = 0;
};

iconv_t ConversionFrom(std::string_view name) {
  thread_local IconvCache cache;
  return cache.Get(IconvName(name));
}

// False when some bytes were no character of the charset (each gave U+FFFD).
bool AppendConverted(std::string& out, std::string_view bytes, iconv_t cd) {
  bool clean = true;
  char* in = const_cast<char*>(bytes.data());
  size_t inLeft = bytes.size();
  std::string buf(std::max<size_t>(64, bytes.size() + bytes.size() / 2 + 16), '\0');
  for (;;) {
    char* o = buf.data();
    size_t oLeft = buf.size();
    size_t r = iconv(cd, inLeft ? &in : nullptr, inLeft ? &inLeft : nullptr, &o, &oLeft);
    out.append(buf.data(), buf.size() - oLeft);
    if (r != static_cast<size_t>(-1)) {
      if (inLeft == 0) {
        // Flush a stateful charset's pending shift back to the initial state.
        o = buf.data();
        oLeft = buf.size();
        iconv(cd, nullptr, nullptr, &o, &oLeft);
        out.append(buf.data(), buf.size() - oLeft);
        return clean;
      }
      continue;
    }
    if (errno == E2BIG) continue;
    AppendUtf8(out, 0xFFFD);
    clean = false;
    if (errno == EINVAL || inLeft <= 1) return clean;  // a sequence cut off by the end
    ++in;  // EILSEQ: past the byte that begins no character
    --inLeft;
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
  return "us-ascii";
}

TextEntity MakeTextEntity(std::string_view text, std::string_view subtype,
                          std::string_view parameters) {
  TextCharset cs = ChooseCharset(text);
  TextEntity entity;
  entity.headLines = "Content-Type: text/" + std::string(subtype) + ";charset=" +
                     std::string(CharsetName(cs)) + std::string(parameters) + "\r\n";
  if (cs == TextCharset::UsAscii) {
    entity.content = text;
  } else {
    entity.headLines += "Content-Transfer-Encoding: quoted-printable\r\n";
    entity.content = EncodeQuotedPrintable(text);
  }
  return entity;
}

namespace {

// Labels of windows-1252 in the Encoding Standard but the ASCII ones: ISO-8859-1 text is
// read as windows-1252, as browsers and mail readers do (0x80-0x9F are never text in it).
constexpr std::string_view kCp1252Labels[] = {
    "windows-1252", "x-cp1252", "cp1252", "iso-8859-1", "iso8859-1", "iso88591", "iso_8859-1",
    "iso_8859-1:1987", "latin1", "l1", "cp819", "ibm819", "csisolatin1", "iso-ir-100"};
// Labels of US-ASCII (the Encoding Standard's and the IANA registry's aliases).
constexpr std::string_view kAsciiLabels[] = {
    "us-ascii", "ascii", "ansi_x3.4-1968", "ansi_x3.4-1986", "iso-ir-6", "iso_646.irv:1991",
    "iso646-us", "us", "ibm367", "cp367", "csascii"};
// Labels of UTF-16 that leave the byte order to a BOM.
constexpr std::string_view kUtf16Labels[] = {"utf-16", "utf16", "ucs-2", "ucs2", "csunicode",
                                             "iso-10646-ucs-2", "unicode"};

template <size_t N>
bool LabelIn(std::string_view name, const std::string_view (&labels)[N]) {
  for (std::string_view label : labels)
    if (EqualNoCase(name, label)) return true;
  return false;
}

bool IsAscii(std::string_view bytes) { return AsciiRunEnd(bytes, 0) == bytes.size(); }

}  // namespace

ReadableCharset ReadableCharsetNamed(std::string_view name) {
  // A language suffix ("utf-8*en", RFC 2231) is no part of the charset.
  if (size_t star = name.find('*'); star != std::string_view::npos) name = name.substr(0, star);
  if (EqualNoCase(name, "utf-8") || EqualNoCase(name, "utf8")) return ReadableCharset::Utf8;
  if (LabelIn(name, kAsciiLabels)) return ReadableCharset::Ascii;
  if (LabelIn(name, kCp1252Labels)) return ReadableCharset::Cp1252;
  if (EqualNoCase(name, "iso-8859-15")) return ReadableCharset::Latin9;
  return ReadableCharset::None;
}

bool IsKnownCharset(std::string_view name) {
  name = WithoutLanguage(name);
  if (ReadableCharsetNamed(name) != ReadableCharset::None) return true;
  return IsCharsetNameText(name) && ConversionFrom(name) != IconvCache::Invalid();
}

LabelFit AppendLabelledAsUtf8(std::string& out, std::string_view bytes, std::string_view name) {
  name = WithoutLanguage(name);
  if (ReadableCharset cs = ReadableCharsetNamed(name); cs != ReadableCharset::None) {
    const bool fits = cs == ReadableCharset::Utf8    ? IsValidUtf8(bytes)
                      : cs == ReadableCharset::Ascii ? IsAscii(bytes)
                                                     : true;
    AppendAsUtf8(out, bytes, cs);
    return fits ? LabelFit::Fits : LabelFit::Misfits;
  }
  if (!IsCharsetNameText(name)) return LabelFit::Unknown;
  iconv_t cd;
  if (LabelIn(name, kUtf16Labels)) {
    // MIME's UTF-16 without a byte order mark is big-endian (RFC 2781 4.3).
    const bool little = bytes.size() >= 2 && bytes[0] == '\xFF' && bytes[1] == '\xFE';
    if (little || (bytes.size() >= 2 && bytes[0] == '\xFE' && bytes[1] == '\xFF'))
      bytes.remove_prefix(2);
    cd = ConversionFrom(little ? "UTF-16LE" : "UTF-16BE");
  } else {
    cd = ConversionFrom(name);
  }
  if (cd == IconvCache::Invalid()) return LabelFit::Unknown;
  return AppendConverted(out, bytes, cd) ? LabelFit::Fits : LabelFit::Misfits;
}

bool AppendCharsetAsUtf8(std::string& out, std::string_view bytes, std::string_view name) {
  return AppendLabelledAsUtf8(out, bytes, name) != LabelFit::Unknown;
}

std::string TextAsUtf8(std::string_view bytes, std::string_view charset) {
  std::string out;
  out.reserve(bytes.size());
  if (!AppendCharsetAsUtf8(out, bytes, charset)) AppendProgramTextAsUtf8(out, bytes);
  return out;
}

}  // namespace kesrow
