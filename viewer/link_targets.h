// What the viewer keeps of the addresses it was given (the URL history) and what it opens
// from a drop.
#pragma once

#include <string>
#include <vector>

namespace kesrow {

// The name of the URL-history file in the data folder.
inline constexpr const char* kUrlHistoryFile = "qpl.dat";

// The entries of a URL-history text: every text between two consecutive CR LF pairs.
std::vector<std::string> UrlHistoryEntries(const std::string& text);
// The history text after a viewer's close: `fileText` (CR LF when empty) with every entry
// of `entries` appended that it does not yet hold and that is not the viewer's own
// temporary page.
std::string MergeUrlHistory(std::string fileText, const std::vector<std::string>& entries);
// Whether a text dropped on a viewer is to be opened: the trimmed text without line breaks,
// or "" when nothing is to be opened. Only http, https and ftp addresses and existing
// regular files that are neither executable nor desktop entries are opened.
std::string DroppedTarget(const std::string& dropped);

}  // namespace kesrow
