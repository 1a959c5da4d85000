// Raw message fixtures of the viewer tests (header, blank line, body; CR LF), read into the
// record that the store would hand the viewer.
#pragma once

#include <string>

#include "platform/core/file_io.h"
#include "viewer/mime.h"
#include "viewer/store_standin.h"

namespace kesrow::test {

inline std::string FixturePath(const std::string& name) {
  return std::string(KESROW_SOURCE_DIR) + "/tests/viewer/fixtures/" + name;
}

inline std::string HeaderLine(const std::string& header, const std::string& lowerName) {
  std::string key = lowerName + ": ";
  size_t at = 0;
  while (at < header.size()) {
    size_t end = header.find("\r\n", at);
    if (end == std::string::npos) end = header.size();
    if (FindNoCase(header.substr(at, key.size()), key) == 0)
      return header.substr(at + key.size(), end - at - key.size());
    at = end + 2;
  }
  return {};
}

inline MsgRecord LoadFixture(const std::string& name) {
  std::string raw;
  if (!ReadWholeFile(FixturePath(name), raw)) return {};
  size_t blank = raw.find("\r\n\r\n");
  MsgRecord m;
  m.Header = raw.substr(0, blank);
  m.Body = raw.substr(blank + 4);
  m.To = HeaderLine(m.Header, "to");
  m.From = HeaderLine(m.Header, "from");
  m.ReplyTo = HeaderLine(m.Header, "reply-to");
  m.Subject = HeaderLine(m.Header, "subject");
  m.Date = HeaderLine(m.Header, "date");
  return m;
}

}  // namespace kesrow::test
