#include "store/msg_record.h"

#include "store/text_helpers.h"
#include "store/value_text.h"

namespace kesrow {
namespace {

// Bare LF becomes CR LF; a CR LF followed by a blank or a TAB is a fold and goes, leaving
// the white space; every TAB becomes a blank.
std::string NormaliseLines(std::string_view in) {
  const std::string crlf = BareLfToCrLf(in);
  // Empty lines at the start first, then at the end.
  std::string_view s = TrimCrLfAtEnds(crlf);

  std::string out;
  out.reserve(s.size());
  for (size_t i = 0; i < s.size(); ++i) {
    char c = s[i];
    if (c == '\r' && i + 2 < s.size() && s[i + 1] == '\n' && (s[i + 2] == ' ' || s[i + 2] == '\t')) {
      ++i;  // drop CR LF, the white space follows
      continue;
    }
    out += c == '\t' ? ' ' : c;
  }
  return out;
}

std::string* FieldFor(MsgRecord& r, std::string_view name) {
  const std::string lower = LowerCase(name);
  if (lower == "to") return &r.To;
  if (lower == "from") return &r.From;
  if (lower == "date") return &r.Date;
  if (lower == "message-id") return &r.MessageID;
  if (lower == "content-type") return &r.ContentType;
  if (lower == "subject") return &r.Subject;
  if (lower == "reply-to") return &r.ReplyTo;
  return nullptr;
}

}  // namespace

MsgRecord ParseHeaders(std::string_view headerText) {
  MsgRecord r;
  r.Header = NormaliseLines(headerText);
  const std::string_view h(r.Header);
  size_t pos = 0;
  while (pos <= h.size()) {
    size_t end = h.find(kCrLf, pos);
    if (end == std::string_view::npos) end = h.size();
    std::string_view line = h.substr(pos, end - pos);
    size_t colon = line.find(':');
    // The longest name compared is 12 characters; longer ones need no folding.
    if (colon != std::string_view::npos && colon <= 12) {
      if (std::string* field = FieldFor(r, line.substr(0, colon)))
        *field = TrimBlanks(line.substr(colon + 1));
    }
    if (end == h.size()) break;
    pos = end + 2;
  }
  return r;
}

HeaderEnd FindHeaderEnd(std::string_view m) {
  // An empty line first of all: no header lines.
  if (m.substr(0, 2) == "\r\n") return {0, 2};
  if (m.substr(0, 1) == "\n") return {0, 1};
  for (size_t lf = m.find('\n'); lf != std::string_view::npos; lf = m.find('\n', lf + 1)) {
    size_t next = lf + 1;
    if (next < m.size() && m[next] == '\r') ++next;
    if (next < m.size() && m[next] == '\n') {
      size_t header = lf > 0 && m[lf - 1] == '\r' ? lf - 1 : lf;
      return {header, next + 1};
    }
  }
  return {std::string_view::npos, std::string_view::npos};
}

MsgRecord ParseMessage(std::string_view message) {
  HeaderEnd end = FindHeaderEnd(message);
  MsgRecord r = ParseHeaders(message.substr(0, end.header));
  if (end.body != std::string_view::npos) r.Body = std::string(message.substr(end.body));
  return r;
}

}  // namespace kesrow
