#include "mail/mime_parameters.h"

#include <cstdint>
#include <map>

#include "mail/charset.h"
#include "platform/core/ascii.h"

namespace kesrow {

std::string MimeParameter(std::string_view attribute, std::string_view value) {
  bool plain = true;
  for (char c : value) {
    uint8_t b = static_cast<uint8_t>(c);
    if (b < 0x20 || b >= 0x7F || c == '"' || c == '\\') plain = false;
  }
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
    uint8_t b = static_cast<uint8_t>(c);
    if (b > 0x20 && b < 0x7F && kSpecials.find(c) == std::string_view::npos) {
      out.push_back(c);
    } else {
      out.push_back('%');
      out.push_back(UpperHexDigit(b >> 4));
      out.push_back(UpperHexDigit(b));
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
    while (i < field.size() && IsBlankTabOrLineBreak(field[i])) ++i;
    size_t nameBegin = i;
    while (i < field.size() && field[i] != '=' && field[i] != ';' &&
           !IsBlankTabOrLineBreak(field[i]))
      ++i;
    std::string_view full = field.substr(nameBegin, i - nameBegin);
    while (i < field.size() && IsBlankTabOrLineBreak(field[i])) ++i;
    if (full.empty() || i >= field.size() || field[i] != '=') {
      skipValue();
      continue;
    }
    ++i;
    while (i < field.size() && IsBlankTabOrLineBreak(field[i])) ++i;
    RawParameter p;
    if (i < field.size() && field[i] == '"') {
      for (++i; i < field.size() && field[i] != '"'; ++i) {
        if (field[i] == '\\' && i + 1 < field.size()) ++i;
        if (field[i] != '\r' && field[i] != '\n') p.value.push_back(field[i]);
      }
      if (i < field.size()) ++i;  // the closing quote
    } else {
      size_t b = i;
      while (i < field.size() && field[i] != ';' && !IsBlankTabOrLineBreak(field[i])) ++i;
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
  if (haveCharset && AppendCharsetAsUtf8(out, bytes, charset)) return out;
  if (!haveCharset || charset.empty()) AppendProgramTextAsUtf8(out, bytes);
  else out = std::move(bytes);  // an unknown charset: the bytes as they stand
  return out;
}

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
      if (end >= header.size() || !IsBlankOrTab(header[end])) break;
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
