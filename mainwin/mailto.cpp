/*
 * Recognizes a command line that starts with "mailto:" in any case, after trimming, and splits it
 * into a recipient and, from the query after the first '?', a subject and a body, each
 * percent-decoded. A control character in the recipient or subject, or one other than tab and line
 * breaks in the body, fails the whole parse with nullopt. Other query fields are ignored, and a
 * repeated field keeps its last value.
 */
#include "mainwin/mailto.h"

#include "platform/core/ascii.h"
#include "platform/core/value_text.h"

namespace kesrow {
namespace {

// "%hh" gives that byte; a "%" without two hex digits stays as it is.
std::string PercentDecode(const std::string& s) {
  std::string out;
  for (size_t i = 0; i < s.size(); ++i) {
    // The test i + 2 < s.size() needs both hex digits inside the string, so a "%4" at the very end
    // stays literal.
    if (s[i] == '%' && i + 2 < s.size() && HexDigitValue(s[i + 1]) >= 0 && HexDigitValue(s[i + 2]) >= 0) {
      out += static_cast<char>(HexDigitValue(s[i + 1]) * 16 + HexDigitValue(s[i + 2]));
      i += 2;
    } else {
      out += s[i];
    }
  }
  return out;
}

// Line breaks of any kind become CR LF; other control characters are refused.
std::optional<std::string> BodyText(const std::string& s) {
  std::string out;
  for (size_t i = 0; i < s.size(); ++i) {
    unsigned char c = static_cast<unsigned char>(s[i]);
    if (c == '\r' || c == '\n') {
      // A CR LF pair yields a single CR LF, so "a\r\nb" and "a\nb" both give "a\r\nb"; a lone CR
      // also becomes CR LF.
      if (c == '\r' && i + 1 < s.size() && s[i + 1] == '\n') ++i;
      out += "\r\n";
    } else if (c == '\t') {
      out += '\t';
    } else if (c < 0x20 || c == 0x7F) {
      return std::nullopt;
    } else {
      out += static_cast<char>(c);
    }
  }
  return out;
}

}  // namespace

bool IsMailtoCommandLine(const std::string& commandLine) {
  std::string t = TrimWhiteSpace(commandLine);
  return t.size() >= 7 && EqualNoCase(std::string_view(t).substr(0, 7), "mailto:");
}

std::optional<MailtoRequest> ParseMailto(const std::string& commandLine) {
  if (!IsMailtoCommandLine(commandLine)) return std::nullopt;
  std::string rest = TrimWhiteSpace(commandLine).substr(7);
  MailtoRequest r;
  size_t q = rest.find('?');
  r.to = TrimWhiteSpace(PercentDecode(rest.substr(0, q)));
  if (HasControl(r.to)) return std::nullopt;
  if (q == std::string::npos) return r;
  std::string query = rest.substr(q + 1);
  size_t pos = 0;
  // The <= lets a trailing '&' or an empty query read one last empty field, and that field matches
  // no name.
  while (pos <= query.size()) {
    size_t amp = query.find('&', pos);
    if (amp == std::string::npos) amp = query.size();
    std::string field = query.substr(pos, amp - pos);
    size_t eq = field.find('=');
    std::string name = field.substr(0, eq);
    for (char& c : name) c = LowerChar(c);
    std::string value = eq == std::string::npos ? std::string() : PercentDecode(field.substr(eq + 1));
    if (name == "subject") {
      if (HasControl(value)) return std::nullopt;
      r.subject = value;
    } else if (name == "body") {
      auto body = BodyText(value);
      if (!body) return std::nullopt;
      r.body = *body;
    }
    pos = amp + 1;
  }
  return r;
}

}  // namespace kesrow
