// The index file krtoc<N>.ini as the mailbox store edits it. Length is written blank-padded
// to a fixed width, so that later counts overwrite it in place; a new message's section is
// appended, never written by rewriting the file.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace kesrow {

inline constexpr size_t kLengthWidth = 10;  // characters of Length's value, blank-padded

using IndexKeys = std::vector<std::pair<std::string, std::string>>;

std::string ReadIndexKey(const std::string& path, const std::string& section,
                         const std::string& key);
// The same without the reader's cut at 999 characters.
std::string ReadIndexKeyWhole(const std::string& path, const std::string& section,
                              const std::string& key);
// The values of `keys` of one section, from one look-up of the kept parse; each as a read
// of the key alone gives it.
std::vector<std::string> ReadIndexKeys(const std::string& path, const std::string& section,
                                       const std::vector<std::string>& keys);
// The values of `keys` in sections [Msg0] to [Msg<count-1>], from one parse of the file;
// each as a read of the key alone gives it.
std::vector<std::vector<std::string>> ReadIndexSections(const std::string& path, int64_t count,
                                                        const std::vector<std::string>& keys);
// One key; overwritten in place when the new value has the stored value's width. False when
// the write failed: the file is as it was.
bool WriteIndexKey(const std::string& path, const std::string& section, const std::string& key,
                   const std::string& value);
// [Main] Length, padded; in place when the stored value is already padded.
void WriteIndexLength(const std::string& path, int64_t count);
// Adds [section] with keys (in order) and sets Length to newLength, writing only new bytes
// and the count in place where it can. On failure the file is as it was and *err is set.
bool AddIndexSection(const std::string& path, const std::string& section, const IndexKeys& keys,
                     int64_t newLength, int* err);
// Adds several sections (in order) in one append and sets Length to newLength: the
// sections flushed first, then the count in place, flushed. When one of the sections is
// already in the file, keys and count are written together in one rewrite instead. On
// failure the file is as it was and *err is set.
bool AddIndexSections(const std::string& path,
                      const std::vector<std::pair<std::string, IndexKeys>>& sections,
                      int64_t newLength, int* err);
// "Length=" and the padded count, as one line without its line end.
std::string IndexLengthLine(int64_t count);
// The index text with [Main] Length set to count (as a write of the key would set it).
std::string IndexTextWithLength(const std::string& text, int64_t count);
// The section named by a line of the index ("[" name "]"), as the profile reader names it;
// false for any other line.
bool SectionOfIndexLine(std::string_view line, std::string_view& name);
// m of a section named exactly "Msg" m (no sign, no leading zero: a section only the
// spelling "Msg" m reaches), else -1. Letter case is not looked at.
int64_t MessageOfSection(std::string_view name);
// One past the highest m of the sections [Msg<m>] present (0 when there is none), from one
// walk of the kept parse.
int64_t IndexSectionsEnd(const std::string& path);
// The index file was replaced whole by the store.
void IndexFileReplaced(const std::string& path);

}  // namespace kesrow
