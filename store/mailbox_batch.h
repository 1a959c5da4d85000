// Group commit for a mail check. A POP3 server removes the messages marked for deletion
// only when the session ends with QUIT, so a message need not be on disk before the next
// one is fetched, only before the QUIT that follows its DELE. A check therefore stores its
// messages here: each record is appended to its message file without waiting for the disk,
// and its index section is held back. CommitDeferredSaves then flushes the records of every
// mailbox, and only after that writes each mailbox's held-back sections as one append and
// its Length in place, both flushed: the index never names a record that is not on disk.
//
// Whatever reads or writes a mailbox through the store (index keys, Length, SaveMsg,
// GetMsg, DeleteMsg, the lock) commits what is held back first, so a command between two
// socket events sees, and numbers, every message stored so far.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace kesrow {

struct MsgRecord;
struct CopyMark;

// Stores msg as a new unread message at the end of mailbox N, to be listed at the next
// commit as [Msg<L>], L the mailbox's Length at that commit (plus the messages before it
// in the same commit). Returns a ticket (above 0) that the commit report names, or 0 when
// the record could not be written (the error is logged). A copy is listed as CopyMark says;
// msgId, when given, receives the record's MsgID.
int64_t SaveMsgDeferred(int64_t n, const MsgRecord& msg, const CopyMark* copy = nullptr,
                        std::string* msgId = nullptr);
// A line (with its line end) for account N's dropped-id file (DroppedIdFilePath), written
// after every index of the commit: a dropped message's filter copies are listed before it
// is known as dropped.
void DeferDroppedUidl(int64_t n, const std::string& line);
// The mailbox whose index the commit writes after all others (the checked one): a copy a
// filter made of a message is listed before the message itself, so that a loss in between
// leaves the message to be fetched again, never a stored message whose copy is gone.
void SetDeferredCommitLast(int64_t n);

size_t DeferredSaveCount();  // messages held back now

// Commits everything held back. False when some of it could not be written (logged; those
// messages are not stored and the report names their tickets). Does nothing when called
// while a commit runs.
bool CommitDeferredSaves();

// What commits (whoever caused them) stored since the last call.
struct StoredRange {
  int64_t mailbox = 0, first = 0, count = 0;  // sections [Msg<first>] .. first + count - 1
};
struct CommitReport {
  std::vector<StoredRange> stored;
  std::vector<int64_t> failed;  // tickets of messages that were not stored
  std::vector<int64_t> storedTickets;
};
CommitReport TakeCommitReport();

// Forgets what is held back without writing it, as a program that ended would (tests).
void DiscardDeferredSaves();

}  // namespace kesrow
