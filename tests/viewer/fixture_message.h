// Raw message fixtures of the viewer tests (header, blank line, body; CR LF), read into the
// record that the store would hand the viewer.
#pragma once

#include <filesystem>
#include <string>

#include "mail/message_record.h"
#include "platform/core/file_io.h"

namespace kesrow::test {

inline std::string FixturePath(const std::string& name) {
  return std::string(KESROW_SOURCE_DIR) + "/tests/viewer/fixtures/" + name;
}

// The header through the store's parser, as a fetched message is stored and read back.
inline MsgRecord LoadFixture(const std::string& name) {
  std::string raw;
  if (!ReadWholeFile(FixturePath(name), raw)) return {};
  size_t blank = raw.find("\r\n\r\n");
  MsgRecord m = ParseHeaders(std::string_view(raw).substr(0, blank));
  m.Body = raw.substr(blank + 4);
  return m;
}

// Regular files (and links) directly in a folder.
inline size_t FilesIn(const std::string& folder) {
  size_t n = 0;
  for (auto& e : std::filesystem::directory_iterator(folder)) n += e.is_regular_file() || e.is_symlink();
  return n;
}

}  // namespace kesrow::test
