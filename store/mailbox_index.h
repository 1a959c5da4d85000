// The index file krtoc<N>.ini as the mailbox store edits it. Length is written blank-padded
// to a fixed width, so that later counts overwrite it in place; a new message's section is
// appended, never written by rewriting the file.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace kesrow {

inline constexpr size_t kLengthWidth = 10;  // characters of Length's value, blank-padded
// The most sections one store leaves past Length when it is cut short (a check's group
// commit lists at most this many messages of one mailbox at once). More than that past
// Length is damage, not an unfinished store.
inline constexpr int64_t kMostSectionsPerCommit = 256;

using IndexKeys = std::vector<std::pair<std::string, std::string>>;

// [Main] Length as a count: a whole decimal number, blanks around it allowed; nullopt for
// any other text, a negative number or one beyond int64_t. Every reader of the count uses
// this rule, so they all agree on what is damage.
std::optional<int64_t> TocLengthFromText(std::string_view text);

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
// quotesKept: each value as written, blanks at its ends trimmed but a pair of quote marks
// around it kept (an id may be written in them).
std::vector<std::vector<std::string>> ReadIndexSections(const std::string& path, int64_t count,
                                                        const std::vector<std::string>& keys,
                                                        bool quotesKept = false);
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
// Writes `sections` (new ones or ones already there, each written whole: no key of a section
// it replaces stays, however many sections had its name) and Length = newLength in one
// atomic rewrite: all or nothing. On failure *err is set.
bool RewriteIndexSections(const std::string& path,
                          const std::vector<std::pair<std::string, IndexKeys>>& sections,
                          int64_t newLength, int* err);
// "Length=" and the padded count, as one line without its line end.
std::string IndexLengthLine(int64_t count);
// The index text with [Main] Length set to count (as a write of the key would set it).
std::string IndexTextWithLength(const std::string& text, int64_t count);
// The section named by a line of the index ("[" name "]"), as the profile reader names it;
// false for any other line.
bool SectionOfIndexLine(std::string_view line, std::string_view& name);
// The index section of message m: "Msg" m.
std::string SectionName(int64_t m);
// m of a section named exactly "Msg" m (no sign, no leading zero: a section only the
// spelling "Msg" m reaches), else -1. Letter case is not looked at.
int64_t MessageOfSection(std::string_view name);
// The message sections of the index, from one walk of the kept parse: the number of each
// (its first section only, in file order) and its MsgID and MsgLen as a read of them gives.
struct MessageSection {
  int64_t m = 0;
  std::string id, len;
};
std::vector<MessageSection> IndexMessageSections(const std::string& path);
// At a glance, without a walk: whether the index file exists, its Length as stored (nullopt
// when missing), how many sections it has, and whether [Msg<Length - 1>] is one of them.
struct IndexShape {
  bool exists = false;
  int64_t size = -1;  // of the file
  std::optional<std::string> length;
  size_t sections = 0;
  bool lastPresent = false;
  uint64_t read = 0;  // names the kept parse (ProfileReadSerial)
};
IndexShape ShapeOfIndex(const std::string& path);
// The index file was replaced whole by the store.
void IndexFileReplaced(const std::string& path);

}  // namespace kesrow
