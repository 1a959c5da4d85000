// Inside the store: appending a message's record, shared by SaveMsg and the group commit,
// and the check that keeps a damaged index from hiding or overwriting messages.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "store/mailbox_index.h"
#include "store/message_file_state.h"

namespace kesrow {

struct MsgRecord;
struct CopyMark;

struct AppendedRecord {
  std::string id;          // the record's MsgID
  int64_t msgLen = 0;
  bool created = false;    // the message file was made by this append
  bool indexCreated = false;  // and, before it, its index (Length 0)
  int64_t sizeBefore = 0;  // of the message file
};
// Appends msg, with `body` as its body, as a new record to mailbox N's message file
// (flushed when sync), with a fresh MsgID that no marker known of the file holds (every one
// once the file was read in this session; an unread file is not read for it). A new mailbox
// gets its index first ([Main] Length 0, flushed), so its records never stand without one. False, with
// the files as they were and *err set, when the write failed.
bool AppendRecord(int64_t n, const MsgRecord& msg, std::string_view body, bool sync,
                  AppendedRecord& out, int* err);
// The group commit's append: the record gets its identifier as AppendRecord gives one, and
// its bytes are held in memory, to reach the message file together with the other held
// records of mailbox N in one write (not flushed) by WriteHeldRecords, which the commit
// runs; held records past 1 MiB are written at once, and a larger record alone. False when
// it could not be held, or a write of held records failed since the mailbox's last
// WriteHeldRecords (their messages are lost: that call then fails).
bool HoldRecord(int64_t n, const MsgRecord& msg, AppendedRecord& out, int* err);
// Writes mailbox N's held records (the file as it was, and false, when that fails).
bool WriteHeldRecords(int64_t n, int* err);
// Forgets the held records unwritten, as a program that ended would.
void DropHeldRecords();
// The seven keys of the message's index section, in the order SaveMsg writes them (and
// ServerSize); a copy is listed as CopyMark says.
IndexKeys IndexEntryKeys(const MsgRecord& msg, const AppendedRecord& record, const CopyMark* copy = nullptr);

// Checks mailbox N's index, mends what is damaged, and returns its message count (its
// steps: store/mailbox_mend.h).
// A sound index costs a look at its kept parse: a readable Length, one section for each
// message below it, and no more than kMostSectionsPerCommit past it. Anything else is
// looked at whole:
// - Length missing, not a number, negative, more than the index could hold (more than
//   its bytes, past a million), or with more than one commit of sections past it: it is
//   recounted, as one past the highest section that lies within a commit of the number
//   of sections present (a stray section far beyond stays in the file, untouched);
// - numbers below the count without a usable section (none, no MsgID or MsgLen, or one
//   naming the record an earlier section names), a recounted Length, or no index file at
//   all: the records of the message file that no section below the count names get
//   sections again, built from the record (MsgID, MsgLen, the Subject and From of its
//   header, Flag "R", no UIDL), on those numbers first, then on from the count. A record
//   whose marker repeats an earlier record's identifier (and is followed by a header, not
//   quoted text) first gets an identifier of its own, written over the one it carries.
// A parse of the index read anew is walked once, however sound its count looks.
// An empty index file is taken as a new mailbox: nothing to mend.
// What is mended is written in one rewrite of the index. `pending` are identifiers of
// records appended but not listed yet (a commit under way), left to their commit.
// The damage is told once per index, by the next ReportIndexDamage: never while a store
// operation is half done. A message file that cannot be read leaves the count mended only.
int64_t MendIndex(int64_t n, const std::vector<std::string>& pending = {});
// A section of mailbox N named an identifier that its message file, read whole, does not
// hold: the index is looked at whole with the file's markers, which lists a record that no
// section names (one carrying another's identifier) on that number, and tells it; the count
// stays as it is. Once for each state of the two files; true when it looked, and a read may
// be tried again.
bool MendIndexAfterMissingRecord(int64_t n);
// The identifiers that the sections below the count of the index at idxPath name, as
// MendIndex's walk of its kept parse found them (walked here when the parse is newer).
std::shared_ptr<const IdKeySet> ListedIds(const std::string& idxPath);
// Tells what MendIndex and the removal of messages found since the last call.
void ReportIndexDamage();
// Queues a text for the next ReportIndexDamage, logged under the procedure's label.
void TellAtReport(const char* procedure, std::string text);
// Calls ReportIndexDamage when it goes, however the operation ends.
struct ReportIndexDamageAtEnd {
  ReportIndexDamageAtEnd() = default;
  ReportIndexDamageAtEnd(const ReportIndexDamageAtEnd&) = delete;
  ReportIndexDamageAtEnd& operator=(const ReportIndexDamageAtEnd&) = delete;
  ~ReportIndexDamageAtEnd() { ReportIndexDamage(); }
};
// Reports the error being handled under the procedure's labels.
void LogCurrentError(const char* module, const char* subroutine);

}  // namespace kesrow
