#include "viewer/link_targets.h"

#include <sys/stat.h>

#include <cctype>
#include <fstream>
#include <string_view>

#include "platform/core/ascii.h"
#include "platform/core/text_helpers.h"
#include "platform/core/value_text.h"
#include "store/globals.h"

namespace kesrow {
namespace {

bool StartsWithNoCase(std::string_view s, std::string_view prefix) {
  return s.size() >= prefix.size() && EqualNoCase(s.substr(0, prefix.size()), prefix);
}

bool EndsWithNoCase(std::string_view s, std::string_view suffix) {
  return s.size() >= suffix.size() && EqualNoCase(s.substr(s.size() - suffix.size()), suffix);
}

// A file the desktop would run rather than show: executable, or a desktop entry.
bool RunnableFile(const std::string& path, const struct stat& st) {
  if (st.st_mode & (S_IXUSR | S_IXGRP | S_IXOTH)) return true;
  if (EndsWithNoCase(path, ".desktop")) return true;
  // A desktop entry may carry any name; its group header comes first, after comments.
  std::ifstream in(path, std::ios::binary);
  std::string head(4096, '\0');
  in.read(head.data(), static_cast<std::streamsize>(head.size()));
  head.resize(static_cast<size_t>(in.gcount()));
  size_t at = head.find("[Desktop Entry]");
  return at != std::string::npos && (at == 0 || head[at - 1] == '\n');
}

}  // namespace

std::vector<std::string> UrlHistoryEntries(const std::string& text) {
  std::vector<std::string> entries;
  size_t first = text.find(kCrLf);
  while (first != std::string::npos) {
    size_t second = text.find(kCrLf, first + 2);
    if (second == std::string::npos) break;
    entries.push_back(text.substr(first + 2, second - first - 2));
    first = second;
  }
  return entries;
}

std::string MergeUrlHistory(std::string fileText, const std::vector<std::string>& entries) {
  if (fileText.empty()) fileText = kCrLf;
  const std::string own = DataFolder + "~krhttex.tmp";
  for (const std::string& e : entries) {
    const std::string crlf(kCrLf);
    if (fileText.find(crlf + e + crlf) == std::string::npos && e != own) fileText += e + crlf;
  }
  return fileText;
}

std::string DroppedTarget(const std::string& dropped) {
  std::string text = TrimBlanks(ReplaceText(dropped, kCrLf, ""));
  if (text.empty()) return {};
  size_t dot = text.rfind('.');
  if (dot == std::string::npos || dot < 1 || dot == text.size() - 1) return {};
  if (StartsWithNoCase(text, "http://") || StartsWithNoCase(text, "https://") ||
      StartsWithNoCase(text, "ftp://"))
    return text;
  // A name given by a drop is a file only when it is one now, of the kind that is shown.
  struct stat st {};
  if (stat(text.c_str(), &st) != 0 || !S_ISREG(st.st_mode)) return {};
  if (RunnableFile(text, st)) return {};
  return text;
}

}  // namespace kesrow
