// The index file krtoc<N>.ini as the mailbox store edits it. Length is written blank-padded
// to a fixed width, so that later counts overwrite it in place; a new message's section is
// appended, never written by rewriting the file.
#pragma once

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

namespace kesrow {

inline constexpr size_t kLengthWidth = 10;  // digits of Length, blank-padded on the right

using IndexKeys = std::vector<std::pair<std::string, std::string>>;

std::string ReadIndexKey(const std::string& path, const std::string& section,
                         const std::string& key);
// One key; overwritten in place when the new value has the stored value's width.
void WriteIndexKey(const std::string& path, const std::string& section, const std::string& key,
                   const std::string& value);
// [Main] Length, padded; in place when the stored value is already padded.
void WriteIndexLength(const std::string& path, int64_t count);
// Adds [section] with keys (in order) and sets Length to newLength, writing only new bytes
// and the count in place where it can. On failure the file is as it was and *err is set.
bool AddIndexSection(const std::string& path, const std::string& section, const IndexKeys& keys,
                     int64_t newLength, int* err);
// "Length=" and the padded count, as one line without its line end.
std::string IndexLengthLine(int64_t count);
// text with lengthLine placed in [Main] (a [Main] is added at the end when missing).
std::string AddLengthToIndexText(std::string text, const std::string& lengthLine);
// The index file was replaced whole by the store: nothing remembered of it holds any more.
void IndexFileReplaced(const std::string& path);

}  // namespace kesrow
