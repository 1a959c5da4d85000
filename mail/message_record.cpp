#include "mail/message_record.h"

#include "mail/header.h"
#include "platform/core/ascii.h"
#include "platform/core/text_helpers.h"
#include "platform/core/value_text.h"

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
  if (EqualNoCase(name, "to")) return &r.To;
  if (EqualNoCase(name, "from")) return &r.From;
  if (EqualNoCase(name, "date")) return &r.Date;
  if (EqualNoCase(name, "message-id")) return &r.MessageID;
  if (EqualNoCase(name, "subject")) return &r.Subject;
  if (EqualNoCase(name, "reply-to")) return &r.ReplyTo;
  return nullptr;
}

}  // namespace

MsgRecord ParseHeaders(std::string_view headerText) {
  MsgRecord r;
  r.Header = NormaliseLines(headerText);
  // Fields as every reader takes them: the last of a name wins, but the type is the first,
  // as MIME reads it.
  bool typed = false;
  ForEachHeaderField(r.Header, [&r, &typed](std::string_view name, std::string& value) {
    if (EqualNoCase(name, "content-type")) {
      if (!typed) r.ContentType = std::move(value);
      typed = true;
    } else if (std::string* field = FieldFor(r, name)) {
      *field = std::move(value);
    }
  });
  return r;
}

HeaderEnd FindHeaderEnd(std::string_view m) {
  constexpr size_t npos = std::string_view::npos;
  const size_t at = HeaderLinesEnd(m);
  if (at == m.size()) return {npos, npos};
  // The line break before the line that ends the header belongs to neither part.
  size_t header = at;
  if (header > 0 && m[header - 1] == '\n') --header;
  if (header > 0 && m[header - 1] == '\r') --header;
  // An empty line (LF, CR LF) goes; a line of text is the body's first.
  size_t lf = m.find('\n', at);
  if (lf != npos && (lf == at || (lf == at + 1 && m[at] == '\r'))) return {header, lf + 1};
  return {header, at};
}

MsgRecord ParseMessage(std::string_view message) {
  HeaderEnd end = FindHeaderEnd(message);
  MsgRecord r = ParseHeaders(message.substr(0, end.header));
  if (end.body != std::string_view::npos) r.Body = std::string(message.substr(end.body));
  return r;
}

}  // namespace kesrow
