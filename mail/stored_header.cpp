#include "mail/stored_header.h"

#include <array>

#include "mail/header.h"
#include "mail/message_record.h"
#include "platform/core/text_helpers.h"
#include "platform/core/value_text.h"

namespace kesrow {
namespace {

constexpr std::array<std::string_view, 8> kServerFields = {
    "status", "x-status", "x-uid", "x-keywords", "x-imap", "x-imapbase", "content-length", "lines"};

// Fields are told by the one field rule: "Status : x" is no field, so it stays in.
bool ServerField(std::string_view line) {
  if (!IsFieldLine(line)) return false;
  const std::string name = LowerCase(line.substr(0, line.find(':')));
  for (std::string_view f : kServerFields)
    if (name == f) return true;
  return false;
}

}  // namespace

std::string HeaderForComparison(std::string_view header) {
  // The normal form has every field on one line: a field goes with its line.
  const std::string normal = ParseHeaders(header).Header;
  const std::string_view h(normal);
  std::string out;
  out.reserve(h.size());
  size_t pos = 0;
  bool first = true;
  while (pos <= h.size()) {
    size_t end = h.find("\r\n", pos);
    if (end == std::string_view::npos) end = h.size();
    const std::string_view line = h.substr(pos, end - pos);
    if (!ServerField(line)) {
      if (!first) out += "\r\n";
      out += line;
      first = false;
    }
    if (end == h.size()) break;
    pos = end + 2;
  }
  return out;
}

bool SameStoredHeader(std::string_view a, std::string_view b) {
  return HeaderForComparison(a) == HeaderForComparison(b);
}

}  // namespace kesrow
