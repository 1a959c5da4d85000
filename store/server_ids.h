// The files of server ids that a check of account N keeps beside its mailbox files,
// numbered like them and renumbered with them. Their lines are read and written here only.
//
//   krdropped<N>.txt  messages a filter dropped while mail stays on the server, each with
//                     what proves it: the size LIST gave the message and the digest of its
//                     header as the comparison sees it (HeaderForComparison):
//                       <size, or "-" for none> SP <64 lower-case hex digits> SP <the id exactly> CR LF
//   krdrop<N>.txt     an older program's dropped ids, one id a line: read as they always
//                     were, as proof for any size, and never written again.
//   krgone<N>.txt     ids of stored mail whose copy the server confirmed deleted (DELE and
//                     QUIT answered "+OK"), one id a line, an id once for each copy.
//   krkeep<N>.txt     stored mail whose copy proves nothing for a DELE (it may be cut
//                     short): <size, or "-"> SP <id> CR LF; or, saying also what the
//                     copy's header was and which records hold it (its copies):
//                       "=" SP <size, or "-"> SP <proof, or "-"> SP <MsgIDs joined by ",", or "-"> SP <id> CR LF
//
// A line ends with LF, a CR before it being no part of the line. A line of krdropped<N>.txt
// not in its form is passed over; the readers of the others keep each its older rule
// (ReadIdLines, ParseKeptIdLine).
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <utility>
#include <vector>

namespace kesrow {

std::string DroppedIdFilePath(int64_t n);    // DataFolder "krdropped" N ".txt"
std::string DroppedUidlFilePath(int64_t n);  // DataFolder "krdrop" N ".txt"
std::string GoneUidlFilePath(int64_t n);     // DataFolder "krgone" N ".txt"
std::string KeptUidlFilePath(int64_t n);     // DataFolder "krkeep" N ".txt"

// ---- one id a line (krdrop, krgone)

// The ids of a file of one id a line, blanks around each taken off and empty lines passed
// over; false when it cannot be read.
bool ReadIdLines(const std::string& path, std::vector<std::string>& out);
// Each id as many times as counted, one a line.
std::string IdLines(const std::unordered_map<std::string, int64_t>& counts);
// krgone<N>.txt written anew with these counts.
bool WriteGoneIds(int64_t n, const std::unordered_map<std::string, int64_t>& counts);

// ---- krdropped

struct DroppedId {
  int64_t size = -1;  // LIST's size then; -1 when the server gave none
  std::string proof;  // HeaderProof of its header
  std::string id;     // as compared (UidlKey)
};

// The digest of HeaderForComparison(header), as lower-case hex.
std::string HeaderProof(std::string_view header);

std::string DroppedIdLine(const DroppedId& d);  // with its CR LF
// A line without its line end; nullopt for anything not in the form.
std::optional<DroppedId> ParseDroppedIdLine(std::string_view line);
// Every line of a file's text in the form; the others are passed over.
std::vector<DroppedId> DroppedIdLines(std::string_view text);
// The file's text with the line of each change's id given its new size (the first line
// equal to it not changed yet); every other byte as it was.
std::string ResizedDroppedLines(std::string_view text, const std::vector<std::pair<DroppedId, int64_t>>& changes);

// The lines of krdropped<N>.txt (none when it cannot be read).
std::vector<DroppedId> ReadDroppedIds(int64_t n);
// krdropped<N>.txt with ResizedDroppedLines' changes; false when it could not be written.
bool ResizeDroppedIds(int64_t n, const std::vector<std::pair<DroppedId, int64_t>>& changes);

// ---- krkeep

struct KeptId {
  int64_t size = -1;  // LIST's size then; -1 for "-" or a size not read as one
  std::string id;
  bool located = false;  // in the "=" form, which names proof and records
  std::string proof;     // HeaderProof of the stored copy's header ("" when not known)
  std::vector<std::string> records;  // MsgIDs of the records stored of it
  std::string line;  // as written, without its line end
};

std::string KeptIdLine(int64_t size, std::string_view id);  // with its CR LF
std::string KeptIdLine(const KeptId& k);  // in the "=" form, with its CR LF
// The line of k in its own form (the "=" one when located), without its line end.
std::string KeptIdLineText(const KeptId& k);
// A line without its line end: one in the "=" form, or else a blank with something after
// it, the id being all after the first blank and the size what stands before it when it
// reads as one.
std::optional<KeptId> ParseKeptIdLine(std::string_view line);
std::vector<KeptId> KeptIdLines(std::string_view text);
// The file's text without the first line as written of each of `lines`; every other byte
// as it was.
std::string KeptLinesWithout(std::string_view text, const std::vector<KeptId>& lines);
// The file's text with the first line as written of each change given its new size, in its
// own form.
std::string ResizedKeptLines(std::string_view text, const std::vector<std::pair<KeptId, int64_t>>& changes);

// The lines of krkeep<N>.txt that `wanted` keeps; when it dropped any, the file is written
// again with the others alone (false when that failed; `out` holds them all the same).
bool ReadKeptIds(int64_t n, const std::function<bool(const KeptId&)>& wanted, std::vector<KeptId>& out);
bool AppendKeptId(int64_t n, int64_t size, std::string_view id);
// The lines of these in one append, each in its form; true when there was nothing to write.
bool AppendKeptIds(int64_t n, const std::vector<KeptId>& ids);
// krkeep<N>.txt with KeptLinesWithout's or ResizedKeptLines' change; false when it could
// not be written.
bool RemoveKeptIds(int64_t n, const std::vector<KeptId>& lines);
bool ResizeKeptIds(int64_t n, const std::vector<std::pair<KeptId, int64_t>>& changes);

}  // namespace kesrow
