// The mailbox store: mailbox N is the message file krmbx<N>.dat (records Chr(5) MsgID
// Chr(6) Header CR LF CR LF Body, back to back, after an optional lock) and the index
// krtoc<N>.ini (one section [Msg<M>] per message, [Main] Length).
//
// Speed: the store remembers, per message file, where each record starts (by MsgID) and
// rebuilds that only when the file changed behind it; SaveMsg appends the record and the
// index section and updates Length in place, so its cost does not grow with the mailbox.
#pragma once

#include <cstdint>
#include <functional>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "store/mailbox_index.h"

namespace kesrow {

struct MsgRecord;
struct LocalTime;

inline constexpr char kRecordStart = '\x05';  // Chr(5)
inline constexpr char kRecordIdEnd = '\x06';  // Chr(6)
inline constexpr size_t kMsgIdLength = 16;

std::string MessageFilePath(int64_t n);  // DataFolder "krmbx" N ".dat"
std::string IndexFilePath(int64_t n);    // DataFolder "krtoc" N ".ini"
// The files of server ids beside them (krdropped, krdrop, krgone, krkeep): store/server_ids.h.

// The index key beside UIDL that holds the size the server gave that message (MsgRecord's
// ServerSize); sections of older copies have none.
inline constexpr const char* kServerSizeKey = "ServerSize";
// Index keys of a message stored as a copy from elsewhere (the Copy and Move commands, a
// filter's copy into another account's mailbox): "1" under kNotFromServerKey says that the
// section stands for no message of this mailbox's server, so a check never judges a server
// message by it; a check also sets it on a section without an id that no listed message
// matched. kCopyOfKey names the MsgID of the record first copied (a copy of a copy names the
// same), so that a copy is found again from that record's identifier.
inline constexpr const char* kNotFromServerKey = "NotFromServer";
inline constexpr const char* kCopyOfKey = "CopyOf";
// How a copy is listed: without UIDL and ServerSize, with kNotFromServerKey, and with
// kCopyOfKey when copyOf is not empty.
struct CopyMark {
  std::string copyOf;
};

// One key of the index of mailbox N; the empty text when it is missing.
std::string ReadToc(const std::string& section, const std::string& key, int64_t n);
// The same, however long the value: ReadToc gives at most 999 characters.
std::string ReadTocWhole(const std::string& section, const std::string& key, int64_t n);
// False when the write failed (the index as it was); most callers need not look.
bool WriteToc(const std::string& section, const std::string& key, const std::string& value,
              int64_t n);
bool WriteToc(const std::string& section, const std::string& key, int64_t value, int64_t n);
// Several keys (section, key, value) in one rewrite of the index: all or nothing.
struct TocEdit {
  std::string section, key, value;
};
bool WriteTocKeys(const std::vector<TocEdit>& edits, int64_t n);
// For the message list: the values of `keys` of every message first .. GetTocLength(N) - 1,
// as ReadToc gives them, read from one parse of the index (a stat per call, not per key).
std::vector<std::vector<std::string>> ReadTocList(int64_t n, const std::vector<std::string>& keys,
                                                  int64_t first = 0);
// The same for every message, each value as written: a pair of quote marks around it, which
// ReadToc takes off, is kept (a server's id may be written in them).
std::vector<std::vector<std::string>> ReadTocListAsWritten(int64_t n, const std::vector<std::string>& keys);
// [Main] Length. An index found damaged on the way is mended first (see MendIndex in
// store/mailbox_records.h) and that is told once; 0 for a mailbox without messages.
int64_t GetTocLength(int64_t n);
void SetTocLength(int64_t n, int64_t count);

// A fresh identifier: 16 characters of the base64 alphabet without "=".
std::string MsgID();
// The text form of the storing date in an index section, "mm-dd-yyyy hh:mm:ss", and its
// reader for the message list (false when the text is not in that form).
std::string StoreDateText();
bool ParseStoreDate(const std::string& text, LocalTime& out);

// Appends msg as a new record of mailbox N and writes section [Msg<M>] (Flag "U");
// Length becomes GetTocLength(N) + 1. False (and the error logged) when a step failed;
// a failed write leaves both files as they were.
bool SaveMsg(int64_t n, int64_t m, const MsgRecord& msg);
// The same with `body` stored in place of msg.Body, for a caller that holds the body inside
// a larger text (the composer's outgoing message): it is written from there, not copied.
// moreKeys are further keys of the section (none the store writes itself), written with it;
// each value is stored in double quotes, so ReadTocWhole gives it back exactly (CR, LF and
// NUL as blanks).
bool SaveMsg(int64_t n, int64_t m, const MsgRecord& msg, std::string_view body,
             const std::vector<std::pair<std::string, std::string>>& moreKeys = {});
// SaveMsg with the Flag given in place of "U": a message copied from another mailbox keeps
// its own, and is listed as the copy says (CopyMark) when one is given.
bool SaveMsgFlagged(int64_t n, int64_t m, const MsgRecord& msg, const std::string& flag,
                    const CopyMark* copy = nullptr);
// Stores msg over index entry [Msg<M>] of mailbox N (Flag "U"), Length unchanged: the
// record is appended and flushed, then the entry's keys are written in one rewrite of the
// index, all or nothing. The record the entry named before stays in the message file
// without an entry. False (and the error logged) when a step failed: both files as they were.
bool SaveMsgOver(int64_t n, int64_t m, const MsgRecord& msg);
// SaveMsgOver for several entries at once ([Msg<first>] over by its second): the records
// are appended and flushed together, then every entry is written in one rewrite of the
// index, so a run of replacements costs one rewrite, not one each. All or nothing, as above.
bool SaveMsgsOver(int64_t n, const std::vector<std::pair<int64_t, const MsgRecord*>>& msgs);
// SaveMsgsOver for records only: each entry keeps every key it had (its Flag, its storing
// date, its marks) but those of the record (MsgID, MsgLen, Subject, From), and UIDL and
// ServerSize where msg has an id. A copy proven whole so takes a cut one's place.
bool ReplaceRecords(int64_t n, const std::vector<std::pair<int64_t, const MsgRecord*>>& msgs);

// Fills msg with message M of mailbox N (unlocking the mailbox and asking for the key of
// an enciphered message) and marks it read; leaves it untouched when the message cannot be
// read. True when the record was filled.
bool GetMsg(int64_t n, int64_t m, MsgRecord& msg);

enum class ReadOutcome { Read, Unreadable, GaveUp };
// GetMsg with its outcome told apart; markRead false leaves the Flag as it is, decipher
// false gives an enciphered message as it is stored (Send Queued sends it so).
ReadOutcome ReadMsg(int64_t n, int64_t m, MsgRecord& msg, bool markRead, bool decipher = true);

// Message M of mailbox N as it is stored, for copying it into a mailbox: the header text
// exactly as the record holds it (the fields parsed from it), the body as it stands (an
// enciphered message stays enciphered, no key is asked) and the Flag left as it is. A
// locked mailbox asks for its password as GetMsg does.
ReadOutcome ReadStoredMsg(int64_t n, int64_t m, MsgRecord& msg);

enum class DeleteOutcome {
  Removed,  // the message is gone from the index (and its record from the message file)
  GaveUp,   // nothing changed: no selection, or the user gave up the password
  Failed,   // nothing changed: a file could not be read or written, or the record did not
            // match its index entry
};
// Removes message M of mailbox N from both files, renumbers the messages after it and
// raises MailboxChanged. The one-message case of DeleteMsgs.
DeleteOutcome DeleteMsg(int64_t n, int64_t m);

struct DeleteResult {
  DeleteOutcome outcome = DeleteOutcome::GaveUp;  // for all of them: nothing is half done
  int64_t removed = 0;    // Removed: how many messages left the mailbox (Length fell by it)
  int64_t failedAt = -1;  // Failed on a record that is not what its index entry says: that
                          // message; -1 when a file could not be read or written
  // Removed: the messages given whose records are not what their entries say (numbers
  // before the call). They stay, the others go, and the store tells of them once.
  std::vector<int64_t> unreadable;
};
// Removes the messages `indexes` of mailbox N (their numbers before the call; order and
// repeats do not matter, negative numbers are no selection) with one rewrite of the index,
// but for those whose records cannot be told from the bytes after them (see unreadable;
// Failed when that is every one given); a record cut short goes up to where it ends.
// leaving what DeleteMsg of each in turn would leave (each at its number after the earlier
// removals moved it down), and raises MailboxChanged once. Length falls by the number of
// messages given, also for one without a section, but never below one past the last
// message section left under it (the next store would go over that section). No message
// given: GaveUp.
// The message file is rewritten once without the records; a big one (see
// SetBlankInPlaceFrom) instead has them overwritten in place with line breaks, which
// readers pass over, until those blanks would pass a quarter of the file and a rewrite
// drops them all.
DeleteResult DeleteMsgs(int64_t n, std::span<const int64_t> indexes);
// Test hook: the size from which message files lose records in place (default 8 MiB).
void SetBlankInPlaceFrom(int64_t bytes);

// MailboxChanged: the main window sets its hidden label's caption ("KM" Chr(5)) here.
void SetMailboxChangedHandler(std::function<void()> handler);
void RaiseMailboxChanged();
// While one lives, MailboxChanged is remembered instead of raised; when the last one goes
// it is raised once, so a command removing many messages rebuilds the list once.
class MailboxChangedHold {
 public:
  MailboxChangedHold();
  ~MailboxChangedHold();
  MailboxChangedHold(const MailboxChangedHold&) = delete;
  MailboxChangedHold& operator=(const MailboxChangedHold&) = delete;
  // Forgets what was raised so far: the caller rebuilds the list itself.
  void Discard();
};

// Whether the message file of mailbox N begins with a lock (from what the store knows of
// the file: a stat when it did not change).
bool MessageFileLocked(int64_t n);
// Asks for the password of mailbox N's message file until it opens the lock (an unlocked
// file opens at once); false when the user gave up or the file is missing or unreadable.
bool UnlockMessageFile(int64_t n);

// Called after the message file of mailbox N was rewritten outside the store (the lock):
// the remembered record positions are dropped.
void ForgetMessageFile(int64_t n);

}  // namespace kesrow
