// Inside the store: what it remembers of each message file between operations, shared by
// storing, reading and removing messages.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "platform/core/file_io.h"

namespace kesrow {

// 16 identifier characters packed into 96 bits.
struct IdKey {
  uint64_t hi = 0, lo = 0;
  bool operator==(const IdKey&) const = default;
};
struct IdKeyHash {
  size_t operator()(const IdKey& k) const noexcept {
    return static_cast<size_t>((k.hi * 0x9E3779B97F4A7C15ull) ^ k.lo);
  }
};
using IdKeySet = std::unordered_set<IdKey, IdKeyHash>;
// False when one of the 16 characters at p is outside the identifier alphabet.
bool PackId(const char* p, IdKey& key);

struct MessageFileState {
  FileStamp stamp;               // of the file that the fields below describe
  std::string lockRegion;        // the bytes before the first record (the lock, if any)
  int64_t recordsStart = 0;      // -1: a lock without its closing Chr(17)
  // First position (from recordsStart on) of every Chr(5) <16 id characters> Chr(6): the
  // place where a search of the whole file for that identifier would stop.
  std::unordered_map<IdKey, int64_t, IdKeyHash> firstMarker;
  // Where markers stand that were found again after their first place (a quoted marker, or
  // a record carrying another's identifier), ascending: while there are none, a removed
  // record's marker is known to be gone from the file.
  std::vector<int64_t> repeats;
  // The positions of firstMarker, ascending.
  std::vector<int64_t> starts;
  // False: the file was not read, as its end is the record its index lists last: the
  // identifiers the index names and what this session appended are known (a store needs
  // no more, and a sound mailbox of gigabytes is not read to store one message).
  bool whole = true;
  std::shared_ptr<const IdKeySet> listed;  // while not whole
};

// Learns a message file without holding all of it: its lock from the first bytes, then its
// records piece by piece.
bool Describe(const std::string& path, const FileStamp& stamp, MessageFileState& st, int* err);
// The state of the message file at path (whole), learnt again when the file changed behind
// the store or was not read yet; nullptr (and *err set) when the file exists but cannot be
// read.
MessageFileState* StateOf(const std::string& path, int* err = nullptr);
// What is remembered of the file at path (nullptr: nothing), as it is, not checked again.
MessageFileState* KnownMessageFileState(const std::string& path);
void ForgetMessageFileState(const std::string& path);
// Opens the lock of the message file (asking for the password as needed) and returns its
// state as it stands afterwards; nullptr when the user gave up or the file is unreadable.
MessageFileState* UnlockedState(const std::string& path, bool* gaveUp);
// Where the record of this identifier begins, or -1.
int64_t FindRecord(const std::string& path, MessageFileState& st, const std::string& id);
// Where the record at p really ends, given that its index entry says `end`: there, or,
// when the record was cut short, at the end of the file or where a record that the index
// (idxPath) lists begins before `end` (stored after what was left of it). A listed record
// begins where its marker stands first in the file. -1 when the file cannot be read.
int64_t RecordEnd(const std::string& datPath, const std::string& idxPath,
                  const MessageFileState& st, int64_t p, int64_t end);

}  // namespace kesrow
