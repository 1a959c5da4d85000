#include "store/mailbox_store.h"

#include <algorithm>
#include <charconv>
#include <cstring>
#include <map>
#include <new>
#include <set>
#include <string_view>
#include <unordered_map>
#include <unordered_set>
#include <utility>
#include <vector>

#include "mail/base64.h"
#include "mail/cipher.h"
#include "mail/message_record.h"
#include "platform/core/app_error.h"
#include "platform/core/ascii.h"
#include "platform/core/clock.h"
#include "platform/core/error_log.h"
#include "platform/core/file_io.h"
#include "platform/core/profile.h"
#include "platform/core/progress.h"
#include "platform/core/prompter.h"
#include "platform/core/random.h"
#include "platform/core/text_helpers.h"
#include "platform/core/value_text.h"
#include "store/globals.h"
#include "store/mailbox_batch.h"
#include "store/mailbox_index.h"
#include "store/mailbox_lock.h"
#include "store/mailbox_records.h"
#include "store/message_file_state.h"

namespace kesrow {
namespace {

// ---- identifiers ------------------------------------------------------------------------

// Each byte's value in the base64 alphabet (its position), -1 outside it.
struct IdValues {
  int8_t of[256] = {};
  constexpr IdValues() {
    for (int8_t& v : of) v = -1;
    for (size_t i = 0; i < kBase64Alphabet.size(); ++i)
      of[static_cast<unsigned char>(kBase64Alphabet[i])] = static_cast<int8_t>(i);
  }
};
constexpr IdValues kIdValues;

int8_t IdValue(unsigned char c) { return kIdValues.of[c]; }

}  // namespace

bool PackId(const char* p, IdKey& key) {
  IdKey k;
  for (size_t i = 0; i < kMsgIdLength; ++i) {
    int8_t v = IdValue(static_cast<unsigned char>(p[i]));
    if (v < 0) return false;
    uint64_t& half = i < 8 ? k.hi : k.lo;
    half = (half << 6) | static_cast<uint64_t>(v);
  }
  key = k;
  return true;
}

// ---- what the store remembers of a message file -------------------------------------------

namespace {

std::unordered_map<std::string, MessageFileState> fileStates;

void ScanMarkers(std::string_view bytes, int64_t base, MessageFileState& st) {
  const char* begin = bytes.data();
  const char* end = begin + bytes.size();
  const char* p = begin;
  while (end - p >= static_cast<ptrdiff_t>(kMsgIdLength + 2)) {
    p = static_cast<const char*>(std::memchr(p, kRecordStart, static_cast<size_t>(end - p)));
    if (!p || end - p < static_cast<ptrdiff_t>(kMsgIdLength + 2)) break;
    IdKey key;
    if (p[kMsgIdLength + 1] == kRecordIdEnd && PackId(p + 1, key)) {
      if (st.firstMarker.emplace(key, base + (p - begin)).second)
        st.starts.push_back(base + (p - begin));
      else
        st.repeats.push_back(base + (p - begin));
    }
    ++p;
  }
}

}  // namespace

bool Describe(const std::string& path, const FileStamp& stamp, MessageFileState& st, int* err) {
  constexpr size_t kPiece = 1 << 20;
  constexpr size_t kMarker = kMsgIdLength + 2;
  st = MessageFileState{};
  st.stamp = stamp;
  std::string head;
  size_t want = 4096;
  for (;;) {
    if (!ReadFileRange(path, 0, want, head, err)) return false;
    size_t start = RecordsStartOf(head);
    if (start != std::string::npos) {
      st.recordsStart = static_cast<int64_t>(start);
      st.lockRegion = head.substr(0, start);
      break;
    }
    if (head.size() < want) {  // the whole file, and the lock never ends
      st.recordsStart = -1;
      st.lockRegion = std::move(head);
      return true;
    }
    want *= 4;
  }
  std::string carry;  // the last bytes of the previous piece, where a marker may begin
  return ReadFileInPieces(
      path, st.recordsStart, kPiece,
      [&](int64_t offset, std::string_view bytes) {
        if (!carry.empty()) {
          std::string joint = carry;
          joint.append(bytes.substr(0, kMarker - 1));
          ScanMarkers(joint, offset - static_cast<int64_t>(carry.size()), st);
        }
        ScanMarkers(bytes, offset, st);
        size_t keep = std::min(bytes.size(), kMarker - 1);
        carry.assign(bytes.substr(bytes.size() - keep));
        return true;
      },
      err);
}

MessageFileState* KnownMessageFileState(const std::string& path) {
  auto it = fileStates.find(path);
  return it == fileStates.end() ? nullptr : &it->second;
}

void ForgetMessageFileState(const std::string& path) { fileStates.erase(path); }

MessageFileState* StateOf(const std::string& path, int* err) {
  FileStamp now = StatFile(path);
  auto it = fileStates.find(path);
  if (it != fileStates.end() && it->second.stamp == now && it->second.whole) return &it->second;
  MessageFileState& st = fileStates[path];
  if (now.size < 0) {
    st = MessageFileState{};
    st.stamp = now;
    return &st;
  }
  // Stamp taken before the read: a change during the read makes the next call rebuild.
  if (!Describe(path, now, st, err)) {
    fileStates.erase(path);
    return nullptr;
  }
  return &st;
}

namespace {

// The state an append to mailbox N needs: the kept one while the file is as it left it;
// else, when the file ends with the record that the index lists last (one look at the
// index and the file's end), the identifiers the index names; else the file read whole.
// A fresh identifier is checked against what is known; a marker quoted inside a listed
// message of an unread file is passed over, against 96 random bits.
MessageFileState* StateForAppend(int64_t n, const std::string& path, int* err) {
  const FileStamp now = StatFile(path);
  if (auto it = fileStates.find(path); it != fileStates.end() && it->second.stamp == now)
    return &it->second;
  if (now.size > 0) {
    const std::string idxPath = IndexFilePath(n);
    const IndexShape shape = ShapeOfIndex(idxPath);
    const std::optional<int64_t> length =
        shape.length ? TocLengthFromText(*shape.length) : std::nullopt;
    std::vector<std::string> last;
    if (length && *length > 0 && shape.lastPresent)
      last = ReadIndexKeys(idxPath, SectionName(*length - 1), {"MsgID", "MsgLen"});
    const std::optional<int64_t> len = last.empty() ? std::nullopt : DecimalFromText(last[1]);
    const auto idAndMarks = static_cast<int64_t>(kMsgIdLength) + 2;
    std::string marker;
    if (len && *len >= 0 && last[0].size() == kMsgIdLength && *len <= now.size - idAndMarks &&
        ReadFileRange(path, now.size - idAndMarks - *len, kMsgIdLength + 2, marker) &&
        marker == kRecordStart + last[0] + kRecordIdEnd) {
      MessageFileState& st = fileStates[path];
      st = MessageFileState{};
      st.stamp = now;
      st.whole = false;
      st.listed = ListedIds(idxPath);
      return &st;
    }
  }
  return StateOf(path, err);
}

bool MarkerKnown(const MessageFileState& st, const std::string& id) {
  IdKey key;
  if (PackId(id.data(), key) && (st.firstMarker.count(key) || (st.listed && st.listed->count(key)))) return true;
  std::string marker = kRecordStart + id + kRecordIdEnd;
  return st.lockRegion.find(marker) != std::string::npos;
}

}  // namespace

namespace {

AppError WriteError(int e) { return ErrorFromErrno(e ? e : EIO); }

std::function<void()> mailboxChangedHandler;

}  // namespace

void LogCurrentError(const char* module, const char* subroutine) {
  try {
    throw;
  } catch (const AppError& ex) {
    LogError(module, subroutine, ex);
  } catch (const std::bad_alloc&) {
    LogError(module, subroutine, err::kOutOfMemory, "Out of memory");
  }
}

// ---- names and index accessors ------------------------------------------------------------

std::string MessageFilePath(int64_t n) { return DataFolder + "krmbx" + std::to_string(n) + ".dat"; }
std::string IndexFilePath(int64_t n) { return DataFolder + "krtoc" + std::to_string(n) + ".ini"; }


std::string ReadToc(const std::string& section, const std::string& key, int64_t n) {
  CommitDeferredSaves();
  return ReadIndexKey(IndexFilePath(n), section, key);
}

std::string ReadTocWhole(const std::string& section, const std::string& key, int64_t n) {
  CommitDeferredSaves();
  return ReadIndexKeyWhole(IndexFilePath(n), section, key);
}

bool WriteToc(const std::string& section, const std::string& key, const std::string& value,
              int64_t n) {
  CommitDeferredSaves();
  return WriteIndexKey(IndexFilePath(n), section, key, value);
}

bool WriteTocKeys(const std::vector<TocEdit>& edits, int64_t n) {
  CommitDeferredSaves();
  if (edits.empty()) return true;
  std::vector<ProfileEdit> batch;
  batch.reserve(edits.size());
  for (const TocEdit& e : edits) batch.push_back({e.section, e.key, e.value});
  return WriteProfileBatch(IndexFilePath(n), batch);
}

bool WriteToc(const std::string& section, const std::string& key, int64_t value, int64_t n) {
  return WriteToc(section, key, std::to_string(value), n);
}

std::vector<std::vector<std::string>> ReadTocList(int64_t n, const std::vector<std::string>& keys,
                                                  int64_t first) {
  CommitDeferredSaves();
  const std::string path = IndexFilePath(n);
  const int64_t length = GetTocLength(n);
  if (first <= 0) return ReadIndexSections(path, length, keys);
  // The last rows only: a look-up per message instead of a walk of the whole index.
  std::vector<std::vector<std::string>> out;
  for (int64_t m = first; m < length; ++m) out.push_back(ReadIndexKeys(path, SectionName(m), keys));
  return out;
}

std::vector<std::vector<std::string>> ReadTocListAsWritten(int64_t n, const std::vector<std::string>& keys) {
  CommitDeferredSaves();
  const int64_t length = GetTocLength(n);
  return ReadIndexSections(IndexFilePath(n), length, keys, /*quotesKept=*/true);
}

int64_t GetTocLength(int64_t n) {
  CommitDeferredSaves();
  const int64_t length = MendIndex(n);
  ReportIndexDamage();
  return length;
}

void SetTocLength(int64_t n, int64_t count) {
  CommitDeferredSaves();
  WriteIndexLength(IndexFilePath(n), count);
}

std::string MsgID() {
  // Each byte's low six bits pick a character: 256 is a multiple of 64, so every character
  // is equally likely.
  unsigned char bytes[kMsgIdLength];
  random().Fill(bytes, sizeof bytes);
  std::string id(kMsgIdLength, 'A');
  for (size_t i = 0; i < kMsgIdLength; ++i) id[i] = kBase64Alphabet[bytes[i] & 63];
  return id;
}

std::string StoreDateText() {
  LocalTime now = clock().Now();
  return DateText(now) + " " + TimeText(now);
}

bool ParseStoreDate(const std::string& text, LocalTime& out) {
  // mm-dd-yyyy hh:mm:ss
  static constexpr const char* kShape = "00-00-0000 00:00:00";
  if (text.size() != std::strlen(kShape)) return false;
  for (size_t i = 0; i < text.size(); ++i) {
    bool digit = text[i] >= '0' && text[i] <= '9';
    if (kShape[i] == '0' ? !digit : text[i] != kShape[i]) return false;
  }
  auto num = [&](size_t at, size_t len) { return std::stoi(text.substr(at, len)); };
  LocalTime t;
  t.month = num(0, 2);
  t.day = num(3, 2);
  t.year = num(6, 4);
  t.hour = num(11, 2);
  t.minute = num(14, 2);
  t.second = num(17, 2);
  if (t.month < 1 || t.month > 12 || t.day < 1 || t.day > 31 || t.hour > 23 || t.minute > 59 ||
      t.second > 59)
    return false;
  out = t;
  return true;
}

void SetMailboxChangedHandler(std::function<void()> handler) {
  mailboxChangedHandler = std::move(handler);
}

namespace {
int changedHolds = 0;
bool changedPending = false;
}  // namespace

void RaiseMailboxChanged() {
  if (changedHolds > 0) {
    changedPending = true;
    return;
  }
  if (mailboxChangedHandler) mailboxChangedHandler();
}

MailboxChangedHold::MailboxChangedHold() { ++changedHolds; }

MailboxChangedHold::~MailboxChangedHold() {
  if (--changedHolds > 0 || !changedPending) return;
  changedPending = false;
  RaiseMailboxChanged();
}

void MailboxChangedHold::Discard() { changedPending = false; }

void ForgetMessageFile(int64_t n) { ForgetMessageFileState(MessageFilePath(n)); }

bool MessageFileLocked(int64_t n) {
  CommitDeferredSaves();
  MessageFileState* st = StateOf(MessageFilePath(n));
  return st && IsLockedText(st->lockRegion);
}

bool UnlockMessageFile(int64_t n) {
  CommitDeferredSaves();
  MessageFileState* st = StateOf(MessageFilePath(n));
  if (!st || st->stamp.size < 0) return false;
  // A copy: the password window lets other events run, which may rebuild the state.
  const std::string lock = st->lockRegion;
  return UnlockMailbox(lock);
}

// ---- SaveMsg ---------------------------------------------------------------------------------

bool AppendRecord(int64_t n, const MsgRecord& msg, std::string_view body, bool sync,
                  AppendedRecord& out, int* err) {
  const std::string datPath = MessageFilePath(n);
  MessageFileState* st = StateForAppend(n, datPath, err);
  if (!st) return false;
  // Redrawn while the file already holds the marker, so no record can be found in place
  // of another (also not a marker quoted inside a stored message).
  std::string id;
  do id = MsgID();
  while (MarkerKnown(*st, id));

  // The record goes out in its pieces: a large body is not copied to be joined.
  const std::string start = kRecordStart + id + kRecordIdEnd;
  constexpr std::string_view kHeaderEnd = "\r\n\r\n";
  const std::string_view pieces[] = {start, msg.Header, kHeaderEnd, body};
  size_t recordSize = 0;
  for (std::string_view piece : pieces) recordSize += piece.size();

  const bool datExisted = st->stamp.size >= 0;
  const int64_t datSize = datExisted ? st->stamp.size : 0;
  // A new mailbox's index is made (Length 0) before its first record: records without an
  // index then mean an index lost, which is rebuilt from them, and a first store cut short
  // leaves sections past a Length that reads, as any store does.
  const std::string idxPath = IndexFilePath(n);
  const bool indexCreated = !datExisted && !FileExists(idxPath);
  if (indexCreated && (!AppendToFile(idxPath, "[Main]\r\n" + IndexLengthLine(0) + "\r\n",
                                     /*sync=*/true, err) ||
                       !SyncFolderOf(idxPath))) {
    RemoveFile(idxPath);
    if (err && !*err) *err = EIO;
    return false;
  }
  if (!AppendToFile(datPath, pieces, sync, err)) {
    if (!datExisted) RemoveFile(datPath);
    if (indexCreated) RemoveFile(idxPath);
    fileStates.erase(datPath);
    return false;
  }
  FileStamp after = StatFile(datPath);
  if (after.size == datSize + static_cast<int64_t>(recordSize) &&
      (!datExisted || after.inode == st->stamp.inode)) {
    if (!datExisted) *st = MessageFileState{};  // the new file holds this record alone
    // No marker spans two pieces: the empty line between header and body holds no byte of
    // one, and the record's own marker is its first piece.
    int64_t at = datSize;
    for (std::string_view piece : pieces) {
      ScanMarkers(piece, at, *st);
      at += static_cast<int64_t>(piece.size());
    }
    st->stamp = after;
  } else {
    fileStates.erase(datPath);
  }
  out.id = std::move(id);
  out.msgLen = static_cast<int64_t>(recordSize - kMsgIdLength - 2);
  out.created = !datExisted;
  out.indexCreated = indexCreated;
  out.sizeBefore = datSize;
  return true;
}

namespace {

// Records of a group commit not written yet, per mailbox: their bytes, in order, and the
// identifiers drawn for them (not in the file's state until written).
struct HeldRecords {
  std::string bytes;
  std::vector<std::string> ids;
  bool datExisted = false, indexCreated = false;
  int64_t datSize = 0;
  int error = 0;  // a write of this mailbox's held records failed since the last commit
};
std::map<int64_t, HeldRecords> heldRecords;
// Held records are written once they pass this; a larger record is written on its own,
// without a copy.
constexpr size_t kHeldRecordBytes = 1 << 20;

}  // namespace

bool HoldRecord(int64_t n, const MsgRecord& msg, AppendedRecord& out, int* err) {
  const size_t recordSize = kMsgIdLength + 2 + msg.Header.size() + 4 + msg.Body.size();
  if (recordSize > kHeldRecordBytes) {
    if (!WriteHeldRecords(n, err)) return false;
    return AppendRecord(n, msg, msg.Body, /*sync=*/false, out, err);
  }
  if (auto it = heldRecords.find(n); it != heldRecords.end() && it->second.error) {
    if (err) *err = it->second.error;
    return false;
  }
  const std::string datPath = MessageFilePath(n);
  MessageFileState* st = heldRecords[n].bytes.empty() ? nullptr : KnownMessageFileState(datPath);
  if (!st) {
    // The first held record: the file is looked at as an append looks at it.
    if (!WriteHeldRecords(n, err)) return false;
    st = StateForAppend(n, datPath, err);
    if (!st) return false;
  }
  HeldRecords& h = heldRecords[n];
  if (h.bytes.empty()) {
    h = HeldRecords{};
    h.datExisted = st->stamp.size >= 0;
    h.datSize = h.datExisted ? st->stamp.size : 0;
    const std::string idxPath = IndexFilePath(n);
    // As for one append: a new mailbox's index comes before its first record.
    h.indexCreated = !h.datExisted && !FileExists(idxPath);
    if (h.indexCreated && (!AppendToFile(idxPath, "[Main]\r\n" + IndexLengthLine(0) + "\r\n",
                                         /*sync=*/true, err) ||
                           !SyncFolderOf(idxPath))) {
      RemoveFile(idxPath);
      heldRecords.erase(n);
      if (err && !*err) *err = EIO;
      return false;
    }
  }
  std::string id;
  do id = MsgID();
  while (MarkerKnown(*st, id) || std::find(h.ids.begin(), h.ids.end(), id) != h.ids.end());
  h.bytes += kRecordStart;
  h.bytes += id;
  h.bytes += kRecordIdEnd;
  h.bytes += msg.Header;
  h.bytes += "\r\n\r\n";
  h.bytes += msg.Body;
  h.ids.push_back(id);
  out.id = std::move(id);
  out.msgLen = static_cast<int64_t>(recordSize - kMsgIdLength - 2);
  out.created = !h.datExisted;
  out.indexCreated = h.indexCreated;
  out.sizeBefore = h.datSize;
  if (h.bytes.size() >= kHeldRecordBytes && !WriteHeldRecords(n, err)) {
    // Those held so far are lost: the commit reports the mailbox's messages as not stored.
    heldRecords[n].error = err && *err ? *err : EIO;
  }
  return true;
}

bool WriteHeldRecords(int64_t n, int* err) {
  auto it = heldRecords.find(n);
  if (it == heldRecords.end()) return true;
  HeldRecords h = std::move(it->second);
  heldRecords.erase(it);
  if (h.error) {
    if (err) *err = h.error;
    return false;
  }
  if (h.bytes.empty()) return true;
  const std::string datPath = MessageFilePath(n);
  if (!AppendToFile(datPath, h.bytes, /*sync=*/false, err)) {
    if (!h.datExisted) RemoveFile(datPath);
    if (h.indexCreated) RemoveFile(IndexFilePath(n));
    fileStates.erase(datPath);
    return false;
  }
  MessageFileState* st = KnownMessageFileState(datPath);
  const FileStamp after = StatFile(datPath);
  if (st && after.size == h.datSize + static_cast<int64_t>(h.bytes.size()) &&
      (!h.datExisted || after.inode == st->stamp.inode)) {
    if (!h.datExisted) *st = MessageFileState{};  // the new file holds these records alone
    ScanMarkers(h.bytes, h.datSize, *st);
    st->stamp = after;
  } else {
    fileStates.erase(datPath);
  }
  return true;
}

void DropHeldRecords() { heldRecords.clear(); }

IndexKeys IndexEntryKeys(const MsgRecord& msg, const AppendedRecord& record) {
  IndexKeys keys = {{"Subject", msg.Subject},  {"Flag", "U"},
                    {"UIDL", msg.UIDL},        {"MsgID", record.id},
                    {"MsgLen", std::to_string(record.msgLen)}, {"From", msg.From},
                    {"Date", StoreDateText()}};
  if (!msg.ServerSize.empty()) keys.emplace_back(kServerSizeKey, msg.ServerSize);
  return keys;
}

namespace {

// The record appended, then section [Msg<M>] and Length (grown by one, or kept) written.
bool StoreMessage(int64_t n, int64_t m, const MsgRecord& msg, std::string_view body, bool grow,
                  const char* procedure, const IndexKeys& moreKeys = {},
                  const std::string* flag = nullptr) {
  CommitDeferredSaves();
  const ReportIndexDamageAtEnd reportAtEnd;
  try {
    // Counted (and mended) before the record goes in, so a mend never lists it too.
    const int64_t length = MendIndex(n);
    int e = 0;
    AppendedRecord r;
    if (!AppendRecord(n, msg, body, /*sync=*/true, r, &e)) throw WriteError(e);
    IndexKeys keys = IndexEntryKeys(msg, r);
    if (flag)
      for (auto& [key, value] : keys)
        if (key == "Flag") value = *flag;
    // Quoted: the reader trims blanks and one pair of quotes around a value.
    for (const auto& [key, value] : moreKeys) keys.emplace_back(key, '"' + value + '"');
    if (!AddIndexSection(IndexFilePath(n), SectionName(m), keys,
                         grow ? length + 1 : length, &e)) {
      // The record goes again when the index cannot follow.
      const std::string datPath = MessageFilePath(n);
      if (r.created)
        RemoveFile(datPath);
      else
        TruncateFile(datPath, r.sizeBefore);
      if (r.indexCreated) RemoveFile(IndexFilePath(n));
      fileStates.erase(datPath);
      throw WriteError(e);
    }
    return true;
  } catch (...) {
    LogCurrentError("mdlMail", procedure);
  }
  return false;
}

}  // namespace

bool SaveMsg(int64_t n, int64_t m, const MsgRecord& msg) {
  return StoreMessage(n, m, msg, msg.Body, /*grow=*/true, "SaveMsg");
}

bool SaveMsg(int64_t n, int64_t m, const MsgRecord& msg, std::string_view body,
             const IndexKeys& moreKeys) {
  return StoreMessage(n, m, msg, body, /*grow=*/true, "SaveMsg", moreKeys);
}

bool SaveMsgFlagged(int64_t n, int64_t m, const MsgRecord& msg, const std::string& flag) {
  return StoreMessage(n, m, msg, msg.Body, /*grow=*/true, "SaveMsg", {}, &flag);
}

bool SaveMsgOver(int64_t n, int64_t m, const MsgRecord& msg) {
  return StoreMessage(n, m, msg, msg.Body, /*grow=*/false, "SaveMsgOver");
}

bool SaveMsgsOver(int64_t n, const std::vector<std::pair<int64_t, const MsgRecord*>>& msgs) {
  if (msgs.empty()) return true;
  CommitDeferredSaves();
  const ReportIndexDamageAtEnd reportAtEnd;
  const std::string datPath = MessageFilePath(n);
  bool created = false, indexCreated = false;
  int64_t sizeBefore = -1;
  // The message file as it was, when a step fails.
  auto undo = [&] {
    if (sizeBefore < 0) return;
    if (created)
      RemoveFile(datPath);
    else
      TruncateFile(datPath, sizeBefore);
    if (indexCreated) RemoveFile(IndexFilePath(n));
    fileStates.erase(datPath);
  };
  try {
    const int64_t length = MendIndex(n);
    int e = 0;
    std::vector<std::pair<std::string, IndexKeys>> sections;
    sections.reserve(msgs.size());
    for (const auto& [m, msg] : msgs) {
      AppendedRecord r;
      if (!AppendRecord(n, *msg, msg->Body, /*sync=*/false, r, &e)) {
        undo();
        throw WriteError(e);
      }
      if (sizeBefore < 0) {
        sizeBefore = r.sizeBefore;
        created = r.created;
        indexCreated = r.indexCreated;
      }
      sections.emplace_back(SectionName(m), IndexEntryKeys(*msg, r));
    }
    if (!SyncFile(datPath, &e) || (created && !SyncFolderOf(datPath))) {
      undo();
      throw WriteError(e);
    }
    if (!AddIndexSections(IndexFilePath(n), sections, length, &e)) {
      undo();
      throw WriteError(e);
    }
    return true;
  } catch (...) {
    LogCurrentError("mdlMail", "SaveMsgOver");
  }
  return false;
}

// ---- GetMsg ----------------------------------------------------------------------------------

MessageFileState* UnlockedState(const std::string& path, bool* gaveUp) {
  *gaveUp = false;
  for (;;) {
    MessageFileState* st = StateOf(path);
    if (!st) return nullptr;
    if (!IsLockedText(st->lockRegion)) return st;
    FileStamp seen = st->stamp;
    std::string lock = st->lockRegion;
    if (!UnlockMailbox(lock)) {
      *gaveUp = true;
      return nullptr;
    }
    // The password window let other events run; take the file as it is now.
    st = StateOf(path);
    if (!st) return nullptr;
    if (st->stamp == seen || st->lockRegion == lock) return st;
  }
}

int64_t FindRecord(const std::string& path, MessageFileState& st, const std::string& id) {
  if (st.recordsStart < 0) return -1;
  IdKey key;
  if (PackId(id.data(), key)) {
    auto it = st.firstMarker.find(key);
    return it == st.firstMarker.end() ? -1 : it->second;
  }
  // An identifier outside the alphabet was not written by SaveMsg: search the file for it.
  std::string text;
  if (!ReadWholeFile(path, text)) return -1;
  size_t p = text.find(kRecordStart + id + kRecordIdEnd, static_cast<size_t>(st.recordsStart));
  return p == std::string::npos ? -1 : static_cast<int64_t>(p);
}

int64_t RecordEnd(const std::string& datPath, const std::string& idxPath,
                  const MessageFileState& st, int64_t p, int64_t end) {
  const int64_t size = st.stamp.size;
  auto next = std::upper_bound(st.starts.begin(), st.starts.end(), p);
  if (next == st.starts.end() || *next >= end) return std::min(end, size);
  // A marker inside the record: a quoted one, or a record stored after a cut. Only the
  // first of an identifier that the index names can be a record.
  std::unordered_set<std::string> listed;
  for (const MessageSection& s : IndexMessageSections(idxPath))
    if (s.id.size() == kMsgIdLength) listed.insert(s.id);
  std::string marker;
  for (; next != st.starts.end() && *next < end; ++next) {
    if (!ReadFileRange(datPath, *next + 1, kMsgIdLength, marker)) return -1;
    if (marker.size() == kMsgIdLength && listed.count(marker)) return *next;
  }
  return std::min(end, size);
}

bool GetMsg(int64_t n, int64_t m, MsgRecord& msg) {
  return ReadMsg(n, m, msg, /*markRead=*/true) == ReadOutcome::Read;
}

namespace {

constexpr const char* kKeyPromptRead =
    "The message you are trying to access is encrypted. Please enter the key to decrypt it.";

// An enciphered message reads with the key its user types, asked at every read (it is never
// kept); the main window's bar shows the decoding of a big body.
void DecipherAsRead(MsgRecord& msg) {
  if (!IsEnciphered(msg)) return;
  std::optional<std::string> key =
      prompter().InputBox(kKeyPromptRead, kAppTitle, "", /*hidden=*/true);
  if (!key || key->empty()) return;
  ShownProgress shown(mainBar());
  DecipherMessage(msg, *key, [](int percent) { mainBar().Set(percent); });
}

ReadOutcome ReadRecord(int64_t n, int64_t m, MsgRecord& msg, bool markRead, bool decipher,
                       bool headerAsStored, bool mendTried = false) {
  constexpr ReadOutcome kNo = ReadOutcome::Unreadable;
  CommitDeferredSaves();
  try {
    const std::string path = MessageFilePath(n);
    if (!FileExists(path)) return kNo;
    const std::string section = SectionName(m);
    // One look-up of the index for the keys of this message.
    const std::vector<std::string> keys =
        ReadIndexKeys(IndexFilePath(n), section, {"MsgLen", "MsgID", "UIDL", "Flag"});
    const std::optional<int64_t> len = DecimalFromText(keys[0]);
    if (!len || *len < 0) return kNo;
    const int64_t msgLen = *len;
    const std::string& id = keys[1];
    if (id.size() != kMsgIdLength) return kNo;

    bool gaveUp = false;
    MessageFileState* st = UnlockedState(path, &gaveUp);
    if (!st) return gaveUp ? ReadOutcome::GaveUp : kNo;
    const int64_t p = FindRecord(path, *st, id);
    if (p < 0) {
      if (!mendTried && MendIndexAfterMissingRecord(n))
        return ReadRecord(n, m, msg, markRead, decipher, headerAsStored, /*mendTried=*/true);
      return kNo;
    }
    // The record's last byte must lie inside the file, and before the next record: a cut
    // record never reads with the bytes of one stored after it.
    const int64_t end = p + static_cast<int64_t>(kMsgIdLength) + 2 + msgLen;
    if (end > st->stamp.size || RecordEnd(path, IndexFilePath(n), *st, p, end) != end)
      return kNo;
    // The header first, then the body read straight into its own buffer, so a big
    // message is never copied from one buffer into another.
    const int64_t at = p + static_cast<int64_t>(kMsgIdLength) + 2;
    const size_t length = static_cast<size_t>(msgLen);
    constexpr size_t kHeadPiece = 64 * 1024;
    std::string part;
    if (!ReadFileRange(path, at, std::min(length, kHeadPiece), part)) return kNo;
    size_t b = part.find("\r\n\r\n");
    if (b == std::string::npos && part.size() < length) {
      // A header past the first piece: the whole record in one buffer after all.
      if (!AppendFileRange(path, at + static_cast<int64_t>(part.size()), length - part.size(), part))
        return kNo;
      b = part.find("\r\n\r\n");
    }
    MsgRecord read = ParseHeaders(std::string_view(part).substr(0, b));
    if (headerAsStored) read.Header = part.substr(0, std::min(b, part.size()));
    size_t got = part.size();
    if (b != std::string::npos) {
      read.Body.reserve(length - b - 4);
      read.Body.assign(part, b + 4);
      if (got < length &&
          !AppendFileRange(path, at + static_cast<int64_t>(got), length - got, read.Body))
        return kNo;
      got = b + 4 + read.Body.size();
    }
    if (got != length) return kNo;
    read.UIDL = keys[2];
    read.ServerNumber.clear();
    msg = std::move(read);

    if (markRead && keys[3] == "U") WriteToc(section, "Flag", "R", n);
    if (decipher) DecipherAsRead(msg);
    return ReadOutcome::Read;
  } catch (...) {
    LogCurrentError("Mail", "GetMsg");
  }
  return kNo;
}

}  // namespace

ReadOutcome ReadMsg(int64_t n, int64_t m, MsgRecord& msg, bool markRead, bool decipher) {
  return ReadRecord(n, m, msg, markRead, decipher, /*headerAsStored=*/false);
}

ReadOutcome ReadStoredMsg(int64_t n, int64_t m, MsgRecord& msg) {
  return ReadRecord(n, m, msg, /*markRead=*/false, /*decipher=*/false, /*headerAsStored=*/true);
}

}  // namespace kesrow
