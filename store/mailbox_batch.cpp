#include "store/mailbox_batch.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <new>
#include <utility>

#include "mail/message_record.h"
#include "platform/core/app_error.h"
#include "platform/core/error_log.h"
#include "platform/core/file_io.h"
#include "store/globals.h"
#include "store/mailbox_index.h"
#include "store/mailbox_records.h"
#include "store/mailbox_store.h"
#include "store/server_ids.h"

namespace kesrow {
namespace {

struct HeldEntry {
  int64_t ticket = 0;
  IndexKeys keys;
};

struct HeldMailbox {
  std::vector<HeldEntry> entries;
  bool recordsWritten = false;  // the message file holds records not yet flushed
  bool fileCreated = false;     // and was made by them
  std::string droppedLines;     // for the dropped-UIDL file
};

std::map<int64_t, HeldMailbox> held;
size_t heldCount = 0;
int64_t lastTicket = 0;
int64_t commitLast = -1;
bool committing = false;
CommitReport report;

// ---- the commit's intent -----------------------------------------------------------------
//
// Before the first index of a commit is touched, everything the commit will write to the
// indexes and dropped-UIDL files is written to krcommit.txt (whole, flushed, renamed into
// place). It is removed when the commit is done. A program that finds it at its next start
// (the power went in between) carries it out before any other use of the mailboxes, so a
// commit counts as all or nothing across mailboxes: a filter copy is never listed without
// the message it was made of, and a UIDL never known as dropped without its copies.
//
//   I <index file name> <old Length> <new Length>   then per section:
//   S <section>                                      then per key:
//   K <key>=<value>
//   D <dropped-UIDL file name> <size before>         then per line:
//   L <uidl>
//   END

constexpr const char* kIntentName = "krcommit.txt";
std::string recoveredIn;  // the data folder whose intent has been looked for

std::string IntentPath() { return DataFolder + kIntentName; }

std::string Leaf(const std::string& path) { return path.substr(path.rfind('/') + 1); }

// A value as the index writer stores it: line breaks and NUL as blanks.
std::string OneLine(std::string v) {
  for (char& c : v)
    if (c == '\r' || c == '\n' || c == '\0') c = ' ';
  return v;
}

struct IndexIntent {
  std::string path;
  int64_t oldLength = 0, newLength = 0;
  std::vector<std::pair<std::string, IndexKeys>> sections;
};
struct DroppedIntent {
  std::string path;
  int64_t sizeBefore = 0;
  std::string lines;  // "uidl" CR LF each
};
struct Intent {
  std::vector<IndexIntent> indexes;
  std::vector<DroppedIntent> dropped;
};

std::string IntentText(const Intent& in) {
  std::string t;
  for (const IndexIntent& x : in.indexes) {
    t += "I " + Leaf(x.path) + " " + std::to_string(x.oldLength) + " " + std::to_string(x.newLength) + "\r\n";
    for (const auto& [section, keys] : x.sections) {
      t += "S " + section + "\r\n";
      for (const auto& [k, v] : keys) t += "K " + k + "=" + OneLine(v) + "\r\n";
    }
  }
  for (const DroppedIntent& d : in.dropped) {
    t += "D " + Leaf(d.path) + " " + std::to_string(d.sizeBefore) + "\r\n";
    size_t pos = 0;
    while (pos < d.lines.size()) {
      size_t e = d.lines.find("\r\n", pos);
      t += "L " + d.lines.substr(pos, e - pos) + "\r\n";
      pos = e + 2;
    }
  }
  return t + "END\r\n";
}

bool ParseIntent(const std::string& text, Intent& in) {
  size_t pos = 0;
  bool ended = false;
  while (pos < text.size() && !ended) {
    size_t e = text.find("\r\n", pos);
    if (e == std::string::npos) return false;
    std::string line = text.substr(pos, e - pos);
    pos = e + 2;
    if (line == "END") {
      ended = true;
    } else if (line.size() > 2 && line[0] == 'I') {
      IndexIntent x;
      char name[256];
      long long a = 0, b = 0;
      if (std::sscanf(line.c_str() + 2, "%255s %lld %lld", name, &a, &b) != 3) return false;
      x.path = DataFolder + name;
      x.oldLength = a;
      x.newLength = b;
      in.indexes.push_back(std::move(x));
    } else if (line.size() > 2 && line[0] == 'S' && !in.indexes.empty()) {
      in.indexes.back().sections.emplace_back(line.substr(2), IndexKeys{});
    } else if (line.size() > 2 && line[0] == 'K' && !in.indexes.empty() &&
               !in.indexes.back().sections.empty()) {
      size_t eq = line.find('=');
      if (eq == std::string::npos) return false;
      in.indexes.back().sections.back().second.emplace_back(line.substr(2, eq - 2), line.substr(eq + 1));
    } else if (line.size() > 2 && line[0] == 'D') {
      DroppedIntent d;
      char name[256];
      long long a = 0;
      if (std::sscanf(line.c_str() + 2, "%255s %lld", name, &a) != 2) return false;
      d.path = DataFolder + name;
      d.sizeBefore = a;
      in.dropped.push_back(std::move(d));
    } else if (line.size() >= 2 && line[0] == 'L' && !in.dropped.empty()) {
      in.dropped.back().lines += line.substr(2) + "\r\n";
    } else {
      return false;
    }
  }
  return ended;
}

// Writes what the intent names that is not on disk yet. An index whose Length is neither
// the old nor the new one was changed since, and is left alone.
bool CarryOut(const Intent& in, int* err) {
  bool ok = true;
  for (const IndexIntent& x : in.indexes) {
    // A missing count is a mailbox the commit was to begin.
    const std::string text = ReadIndexKey(x.path, "Main", "Length");
    const int64_t now = text.empty() ? 0 : TocLengthFromText(text).value_or(-1);
    if (now == x.newLength || now != x.oldLength) continue;
    ok = AddIndexSections(x.path, x.sections, x.newLength, err) && ok;
  }
  for (const DroppedIntent& d : in.dropped) {
    std::string text;
    if (!ReadWholeFile(d.path, text)) text.clear();
    if (static_cast<int64_t>(text.size()) >= d.sizeBefore &&
        text.compare(static_cast<size_t>(d.sizeBefore), std::string::npos, d.lines) == 0)
      continue;
    bool created = text.empty() && !FileExists(d.path);
    if (static_cast<int64_t>(text.size()) > d.sizeBefore) ok = TruncateFile(d.path, d.sizeBefore, err) && ok;
    ok = AppendToFile(d.path, d.lines, /*sync=*/true, err) && ok;
    if (created) ok = SyncFolderOf(d.path) && ok;
  }
  return ok;
}

// A commit cut short by the end of the program is finished first.
void RecoverOnce() {
  if (recoveredIn == DataFolder) return;
  recoveredIn = DataFolder;
  std::string text;
  if (!ReadWholeFile(IntentPath(), text)) return;
  Intent in;
  int e = 0;
  // A torn intent was never acted on: nothing of it was written.
  if (ParseIntent(text, in) && !CarryOut(in, &e)) {
    LogError("mdlMail", "SaveMsg", ErrorFromErrno(e ? e : EIO));
    return;  // kept, to be finished at the next start
  }
  RemoveFile(IntentPath());
}

// Flushes a file that may have been created since its folder was last flushed.
bool Flush(const std::string& path, bool created, int* err) {
  if (!SyncFile(path, err)) return false;
  if (created && !SyncFolderOf(path)) {
    if (err) *err = errno ? errno : EIO;
    return false;
  }
  return true;
}

}  // namespace

int64_t SaveMsgDeferred(int64_t n, const MsgRecord& msg, const CopyMark* copy, std::string* msgId) {
  try {
    // Past Length, a commit cut short leaves no more sections than this: more would read
    // as damage.
    if (auto it = held.find(n);
        it != held.end() && it->second.entries.size() >= static_cast<size_t>(kMostSectionsPerCommit))
      CommitDeferredSaves();
    int e = 0;
    AppendedRecord r;
    if (!HoldRecord(n, msg, r, &e)) throw ErrorFromErrno(e ? e : EIO);
    HeldMailbox& h = held[n];
    h.recordsWritten = true;
    h.fileCreated = h.fileCreated || r.created;
    h.entries.push_back({++lastTicket, IndexEntryKeys(msg, r, copy)});
    ++heldCount;
    if (msgId) *msgId = r.id;
    return lastTicket;
  } catch (...) {
    LogCurrentError("mdlMail", "SaveMsg");
  }
  return 0;
}

void DeferDroppedUidl(int64_t n, const std::string& line) {
  held[n].droppedLines += line;
}

void SetDeferredCommitLast(int64_t n) { commitLast = n; }

size_t DeferredSaveCount() { return heldCount; }

bool CommitDeferredSaves() {
  if (committing) return true;
  committing = true;
  RecoverOnce();
  if (held.empty()) {
    committing = false;
    return true;
  }
  std::map<int64_t, HeldMailbox> batch;
  batch.swap(held);
  heldCount = 0;
  int firstError = 0;
  auto failAll = [&](const HeldMailbox& h, int e) {
    for (const HeldEntry& x : h.entries) report.failed.push_back(x.ticket);
    if (!firstError) firstError = e ? e : EIO;
  };

  // The records of every mailbox reach the disk before any index names them.
  std::vector<int64_t> order;
  for (auto& [n, h] : batch) {
    int e = 0;
    if (h.recordsWritten && (!WriteHeldRecords(n, &e) || !Flush(MessageFilePath(n), h.fileCreated, &e))) {
      failAll(h, e);
      h.entries.clear();
    }
    if (n != commitLast) order.push_back(n);
  }
  if (batch.count(commitLast)) order.push_back(commitLast);

  Intent in;
  std::vector<std::pair<int64_t, HeldMailbox*>> listed;
  for (int64_t n : order) {
    HeldMailbox& h = batch[n];
    if (h.entries.empty()) continue;
    IndexIntent x;
    x.path = IndexFilePath(n);
    // The records of this commit are in the file already: the mend leaves them to it.
    std::vector<std::string> pending;
    for (const HeldEntry& e : h.entries)
      for (const auto& [k, v] : e.keys)
        if (k == "MsgID") pending.push_back(v);
    x.oldLength = MendIndex(n, pending);
    for (size_t i = 0; i < h.entries.size(); ++i)
      x.sections.emplace_back(SectionName(x.oldLength + static_cast<int64_t>(i)), std::move(h.entries[i].keys));
    x.newLength = x.oldLength + static_cast<int64_t>(x.sections.size());
    in.indexes.push_back(std::move(x));
    listed.emplace_back(n, &h);
  }
  for (auto& [n, h] : batch) {
    if (h.droppedLines.empty()) continue;
    DroppedIntent d;
    d.path = DroppedIdFilePath(n);
    d.sizeBefore = std::max<int64_t>(StatFile(d.path).size, 0);
    d.lines = std::move(h.droppedLines);
    in.dropped.push_back(std::move(d));
  }

  int e = 0;
  PendingFile intent;
  // One index alone needs no intent: its Length, written last and in place, is the commit.
  const bool needsIntent = in.indexes.size() + in.dropped.size() > 1;
  bool ok = !in.indexes.empty() || !in.dropped.empty();
  ok = ok && (!needsIntent || (intent.Prepare(IntentPath(), IntentText(in), &e) && intent.Commit(&e)));
  if (ok) {
    for (size_t i = 0; i < in.indexes.size(); ++i) {
      const IndexIntent& x = in.indexes[i];
      if (!AddIndexSections(x.path, x.sections, x.newLength, &e)) {
        ok = false;
        break;
      }
      report.stored.push_back({listed[i].first, x.oldLength, x.newLength - x.oldLength});
      for (const HeldEntry& h : listed[i].second->entries) report.storedTickets.push_back(h.ticket);
      listed[i].second->entries.clear();
    }
    for (const DroppedIntent& d : in.dropped) {
      if (!ok) break;
      const bool created = !FileExists(d.path);
      ok = AppendToFile(d.path, d.lines, /*sync=*/false, &e) && Flush(d.path, created, &e);
    }
    // Done, or given up: what failed stays unlisted and is fetched again.
    if (needsIntent) RemoveFile(IntentPath());
  }
  if (!ok && (!in.indexes.empty() || !in.dropped.empty()) && !firstError) firstError = e ? e : EIO;
  for (auto& [n, h] : listed)
    if (!h->entries.empty()) failAll(*h, e);
  committing = false;
  // Reported once the commit is over: the error box lets other events run.
  if (firstError) LogError("mdlMail", "SaveMsg", ErrorFromErrno(firstError));
  ReportIndexDamage();
  return firstError == 0;
}

CommitReport TakeCommitReport() {
  CommitReport r;
  std::swap(r, report);
  return r;
}

void DiscardDeferredSaves() {
  recoveredIn.clear();
  DropHeldRecords();
  held.clear();
  heldCount = 0;
  report = {};
}

}  // namespace kesrow
