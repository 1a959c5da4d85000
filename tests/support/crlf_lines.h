// A text cut at its CR LF pairs, for tests that look at each line.
#pragma once

#include <string>
#include <vector>

namespace kesrow::test {

// The lines between the CR LF pairs; a text without one is one line, "" included.
inline std::vector<std::string> CrLfLines(const std::string& text) {
  std::vector<std::string> lines;
  size_t begin = 0;
  for (size_t crlf; (crlf = text.find("\r\n", begin)) != std::string::npos; begin = crlf + 2)
    lines.push_back(text.substr(begin, crlf - begin));
  lines.push_back(text.substr(begin));
  return lines;
}

}  // namespace kesrow::test
