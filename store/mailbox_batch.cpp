#include "store/mailbox_batch.h"

#include <algorithm>
#include <map>
#include <new>
#include <utility>

#include "platform/core/file_io.h"
#include "store/app_error.h"
#include "store/error_log.h"
#include "store/mailbox_index.h"
#include "store/mailbox_records.h"
#include "store/mailbox_store.h"
#include "store/msg_record.h"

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

int64_t SaveMsgDeferred(int64_t n, const MsgRecord& msg) {
  try {
    int e = 0;
    AppendedRecord r;
    if (!AppendRecord(n, msg, /*sync=*/false, r, &e)) throw ErrorFromErrno(e ? e : EIO);
    HeldMailbox& h = held[n];
    h.recordsWritten = true;
    h.fileCreated = h.fileCreated || r.created;
    h.entries.push_back({++lastTicket, IndexEntryKeys(msg, r)});
    ++heldCount;
    return lastTicket;
  } catch (...) {
    LogCurrentError("mdlMail", "SaveMsg");
  }
  return 0;
}

void DeferDroppedUidl(int64_t n, const std::string& uidl) {
  held[n].droppedLines += uidl + "\r\n";
}

void SetDeferredCommitLast(int64_t n) { commitLast = n; }

size_t DeferredSaveCount() { return heldCount; }

bool CommitDeferredSaves() {
  if (committing || held.empty()) return true;
  committing = true;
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
  std::map<int64_t, bool> recordsSafe;
  for (auto& [n, h] : batch) {
    int e = 0;
    recordsSafe[n] = !h.recordsWritten || Flush(MessageFilePath(n), h.fileCreated, &e);
    if (!recordsSafe[n]) failAll(h, e);
    if (n != commitLast) order.push_back(n);
  }
  if (batch.count(commitLast)) order.push_back(commitLast);

  for (int64_t n : order) {
    HeldMailbox& h = batch[n];
    if (h.entries.empty() || !recordsSafe[n]) continue;
    const int64_t length = GetTocLength(n);
    std::vector<std::pair<std::string, IndexKeys>> sections;
    sections.reserve(h.entries.size());
    for (size_t i = 0; i < h.entries.size(); ++i)
      sections.emplace_back(SectionName(length + static_cast<int64_t>(i)), std::move(h.entries[i].keys));
    const int64_t count = static_cast<int64_t>(sections.size());
    int e = 0;
    if (!AddIndexSections(IndexFilePath(n), sections, length + count, &e)) {
      failAll(h, e);
      continue;
    }
    report.stored.push_back({n, length, count});
    for (const HeldEntry& x : h.entries) report.storedTickets.push_back(x.ticket);
  }

  // Known as dropped only once every copy a filter made is listed.
  for (auto& [n, h] : batch) {
    if (h.droppedLines.empty()) continue;
    const std::string path = DroppedUidlFilePath(n);
    const bool created = !FileExists(path);
    int e = 0;
    if (!AppendToFile(path, h.droppedLines, /*sync=*/false, &e) || !Flush(path, created, &e)) {
      if (!firstError) firstError = e ? e : EIO;
    }
  }
  committing = false;
  // Reported once the commit is over: the error box lets other events run.
  if (firstError) LogError("mdlMail", "SaveMsg", ErrorFromErrno(firstError));
  return firstError == 0;
}

CommitReport TakeCommitReport() {
  CommitReport r;
  std::swap(r, report);
  return r;
}

void DiscardDeferredSaves() {
  held.clear();
  heldCount = 0;
  report = {};
}

}  // namespace kesrow
