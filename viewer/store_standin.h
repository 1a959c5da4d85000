// TEMPORARY: local copies of the shared text helpers until they are on main. Delete then.
#pragma once
#include <algorithm>
#include <cctype>
#include <string>
#include <string_view>
namespace kesrow {
inline std::string StandinLower(std::string_view s) {
  std::string r(s);
  for (char& c : r) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return r;
}
// Replaces every match of find with repl, ignoring case. Matches are searched in lowered copies
// but spans are copied from the original, so unmatched text keeps its case. An empty find returns
// text unchanged. Example: ("aXa", "x", "-") gives "a-a".
inline std::string ReplaceText(std::string_view text, std::string_view find, std::string_view repl) {
  std::string t(text);
  if (find.empty()) return t;
  std::string lf = StandinLower(find);
  std::string out;
  size_t i = 0;
  std::string lt = StandinLower(t);
  for (;;) {
    size_t p = lt.find(lf, i);
    if (p == std::string::npos) break;
    out.append(t, i, p - i);
    out.append(repl);
    i = p + find.size();
  }
  out.append(t, i, std::string::npos);
  return out;
}
// Returns the text after key, up to term, found case-insensitively; key must already be lowercase
// to match. If term is missing or lies inside key, everything after key is returned.
inline std::string ExtractValue(std::string_view text, std::string_view key, std::string_view term) {
  std::string lt = StandinLower(text);
  size_t p = lt.find(key);
  if (p == std::string::npos) return {};
  size_t e = lt.find(term, p + 2);
  size_t b = p + key.size();
  if (e == std::string::npos || e < b) return std::string(text.substr(std::min(b, text.size())));
  return std::string(text.substr(b, e - b));
}
}  // namespace kesrow
namespace kesrow {
struct MsgRecord {
  std::string To, From, ReplyTo, Subject, Body, Date, UIDL, MessageID, ServerNumber, Header,
      ContentType;
};
}  // namespace kesrow
