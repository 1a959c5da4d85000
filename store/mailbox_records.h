// Inside the store: appending a message's record, shared by SaveMsg and the group commit.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "store/mailbox_index.h"

namespace kesrow {

struct MsgRecord;

struct AppendedRecord {
  std::string id;          // the record's MsgID
  int64_t msgLen = 0;
  bool created = false;    // the message file was made by this append
  int64_t sizeBefore = 0;  // of the message file
};
// Appends msg, with `body` as its body, as a new record to mailbox N's message file
// (flushed when sync), with a fresh MsgID that no marker of the file holds. False, with the file as it was and *err set,
// when the write failed.
bool AppendRecord(int64_t n, const MsgRecord& msg, std::string_view body, bool sync,
                  AppendedRecord& out, int* err);
// The seven keys of the message's index section, in the order SaveMsg writes them.
IndexKeys IndexEntryKeys(const MsgRecord& msg, const AppendedRecord& record);
// [Main] Length of mailbox N as a count. A damaged index (message sections, but Length
// missing or not a number) counts one past its highest section, and that count is written
// as its Length. The damage is reported once, by the next ReportIndexDamage: never while a
// store operation is half done.
int64_t CheckedTocLength(int64_t n);
void ReportIndexDamage();
// Reports the error being handled under the procedure's labels.
void LogCurrentError(const char* module, const char* subroutine);

}  // namespace kesrow
