// A mailbox's two files of any shape, read back through the store as the list, the viewer
// and a copy read them, then stored into: the list gives what ReadToc gives, and neither a
// message stored alone nor a check's group commit changes or hides a message that read
// back before. Input: the index bytes, then "\x1e\x1e" and the message file's bytes (no
// separator: no message file).
#include <stdlib.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

#include "fuzz/check.h"
#include "fuzz/fuzz_folder.h"
#include "mail/message_record.h"
#include "platform/core/file_io.h"
#include "platform/core/profile.h"
#include "store/globals.h"
#include "store/mailbox_batch.h"
#include "store/mailbox_index.h"
#include "store/mailbox_store.h"

namespace {

using namespace kesrow;

// The most messages read one by one: the list itself is read whole.
constexpr int64_t kReadAtMost = 40;
const std::vector<std::string> kKeys = {"Subject", "Flag", "UIDL", "MsgID", "MsgLen", "From", "Date"};

struct Seen {
  bool read = false;
  std::string header, body;
};

std::vector<Seen> ReadAll(int64_t length) {
  std::vector<Seen> out;
  for (int64_t m = 0; m < std::min(length, kReadAtMost); ++m) {
    MsgRecord r;
    Seen s;
    s.read = ReadStoredMsg(1, m, r) == ReadOutcome::Read;
    if (s.read) {
      s.header = r.Header;
      s.body = r.Body;
    }
    out.push_back(std::move(s));
  }
  return out;
}

MsgRecord NewMessage(int k) {
  MsgRecord m;
  m.Subject = "fuzz " + std::to_string(k);
  m.From = "Ann <ann@example.org>";
  m.Header = "From: " + m.From + "\r\nSubject: " + m.Subject;
  m.Body = "new body " + std::to_string(k) + "\r\n";
  return m;
}

bool ReadsAs(int64_t m, const MsgRecord& want) {
  MsgRecord r;
  return ReadStoredMsg(1, m, r) == ReadOutcome::Read && r.Header == want.Header &&
         r.Body == want.Body && ReadToc(SectionName(m), "Subject", 1) == want.Subject;
}

void CheckUnchanged(const std::vector<Seen>& before) {
  for (size_t m = 0; m < before.size(); ++m) {
    if (!before[m].read) continue;
    MsgRecord r;
    FUZZ_CHECK(ReadStoredMsg(1, static_cast<int64_t>(m), r) == ReadOutcome::Read);
    FUZZ_CHECK(r.Header == before[m].header);
    FUZZ_CHECK(r.Body == before[m].body);
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static kesrow::fuzz::FuzzFolder folder("mailbox", /*asDataFolder=*/true);
  std::string_view in(reinterpret_cast<const char*>(data), size);
  const size_t cut = in.find("\x1e\x1e");
  const std::string idx = IndexFilePath(1), dat = MessageFilePath(1);
  RemoveFile(idx);
  RemoveFile(dat);
  DiscardDeferredSaves();
  // Each input is new files at the same paths: nothing remembered of the last one stands.
  ForgetAllProfiles();
  IndexFileReplaced(idx);
  ForgetMessageFile(1);
  if (!WriteFileAtomic(idx, in.substr(0, cut))) std::abort();
  if (cut != std::string_view::npos && !WriteFileAtomic(dat, in.substr(cut + 2))) std::abort();

  const int64_t length = GetTocLength(1);
  // The count is stable once read: a damaged one was written anew as it was counted.
  FUZZ_CHECK(GetTocLength(1) == length);
  // A count the list cannot hold stops here; a message is still stored past it.
  if (length <= 100000) {
    const auto rows = ReadTocList(1, kKeys);
    FUZZ_CHECK(static_cast<int64_t>(rows.size()) == std::max<int64_t>(length, 0));
    for (int64_t m = 0; m < std::min(length, kReadAtMost); ++m)
      for (size_t k = 0; k < kKeys.size(); ++k)
        FUZZ_CHECK(rows[static_cast<size_t>(m)][k] == ReadToc(SectionName(m), kKeys[k], 1));
    if (length > 2) {
      const auto tail = ReadTocList(1, kKeys, length - 2);
      FUZZ_CHECK(tail.size() == 2 && tail[0] == rows[static_cast<size_t>(length - 2)]);
    }
  }
  // A read that finds no record for a section may mend the index (a record listed on its
  // own), and a message read before the mend may no longer read with that record's bytes:
  // what a store must keep is what the mended files read as, so the second pass counts.
  ReadAll(length);
  const std::vector<Seen> before = ReadAll(length);
  const bool locked = MessageFileLocked(1);

  // One message stored alone, at the count, as every caller stores.
  const int64_t m = std::max<int64_t>(length, 0);
  const MsgRecord one = NewMessage(0);
  FUZZ_CHECK(SaveMsg(1, m, one));
  FUZZ_CHECK(GetTocLength(1) == m + 1);
  CheckUnchanged(before);
  if (!locked) FUZZ_CHECK(ReadsAs(m, one));

  // Two more through a check's group commit, numbered from the count at the commit.
  const MsgRecord two = NewMessage(1), three = NewMessage(2);
  FUZZ_CHECK(SaveMsgDeferred(1, two) > 0 && SaveMsgDeferred(1, three) > 0);
  FUZZ_CHECK(CommitDeferredSaves());
  FUZZ_CHECK(GetTocLength(1) == m + 3);
  CheckUnchanged(before);
  if (!locked) {
    FUZZ_CHECK(ReadsAs(m, one));
    FUZZ_CHECK(ReadsAs(m + 1, two));
    FUZZ_CHECK(ReadsAs(m + 2, three));
  }

  // Opening a message marks it read, in place, and changes nothing else of it.
  for (size_t k = 0; k < before.size(); ++k) {
    if (!before[k].read || locked) continue;
    const std::string section = SectionName(static_cast<int64_t>(k));
    const std::string flag = ReadToc(section, "Flag", 1), id = ReadToc(section, "MsgID", 1);
    MsgRecord r;
    FUZZ_CHECK(ReadMsg(1, static_cast<int64_t>(k), r, /*markRead=*/true, /*decipher=*/false) ==
               ReadOutcome::Read);
    FUZZ_CHECK(ReadToc(section, "Flag", 1) == (flag == "U" ? "R" : flag));
    FUZZ_CHECK(ReadToc(section, "MsgID", 1) == id);
    break;
  }
  return 0;
}
