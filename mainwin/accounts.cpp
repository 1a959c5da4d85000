/*
 * Reads, edits, adds, renames and removes accounts kept as settings named by a letter and the
 * account's number, with index 0 the Outbox. ReadAccountRows and ReadAccountBoxes fill the window,
 * and SaveAccountBoxes writes a working copy back. RemoveAccount asks all its questions first and
 * only then changes anything. It deletes account k's files, moves every later account's settings
 * and files down by one, clears the last index, and renumbers Def and the filters' copy and move
 * targets.
 */
#include "mainwin/accounts.h"

#include <cerrno>
#include <limits>
#include <utility>
#include <vector>

#include "platform/core/app_error.h"
#include "platform/core/error_log.h"
#include "platform/core/file_io.h"
#include "platform/core/prompter.h"
#include "platform/core/string_table.h"
#include "platform/core/value_text.h"
#include "resources/string_ids.h"
#include "store/account_settings.h"
#include "store/filter_keys.h"
#include "store/ini_access.h"
#include "store/mailbox_lock.h"
#include "store/mailbox_store.h"
#include "store/outbox_copy.h"
#include "store/password_scramble.h"
#include "store/server_ids.h"
#include "store/settings.h"

namespace kesrow {
namespace {

// Key('E', 3) gives "E3", the setting that holds account 3's row text.
std::string Key(char letter, int n) { return std::string(1, letter) + std::to_string(n); }

// The eight values of one account, in the order removal deletes them.
constexpr char kAccountLetters[] = {'N', 'E', 'A', 'P', 'U', 'S', 'I', 'R'};

// The one-step mark goes too, so an index reused by AddAccount or freed by removal keeps nothing
// of an earlier account.
void ClearAccountValues(int n) {
  for (char letter : kAccountLetters) DeleteSetting(Key(letter, n));
  ClearOneStepMark(n);
}

// A stored account number, interval or count, read as the index's numbers are; nullopt
// also for a value beyond an int, which cut to an int would name another account.
std::optional<int> StoredInt(const std::string& text) {
  // A value such as 4294967296 fits the 64-bit reading but is refused here rather than passed on
  // as an account number.
  std::optional<int64_t> v = DecimalFromText(text);
  if (!v || *v < std::numeric_limits<int>::min() || *v > std::numeric_limits<int>::max())
    return std::nullopt;
  return static_cast<int>(*v);
}

// A file of the account after k moves down; never over a file that is still
// there.
void MoveFileDown(const std::string& from, const std::string& to) {
  // An account need not have every file, so a missing one is skipped; a failed rename throws and
  // stops the removal where it stands.
  if (!FileExists(from)) return;
  int e = 0;
  if (!RenameNoReplace(from, to, &e)) throw ErrorFromErrno(e);
}

void RemoveIfThere(const std::string& path) {
  // errno is read right after RemoveFile fails, before any other call can change it.
  if (FileExists(path) && !RemoveFile(path)) throw ErrorFromErrno(errno);
}

// A filter counts as present when any of its lists has a keyword "0"; RenumberFilterTargets stops
// at the first filter without one.
bool FilterHasKeyword(const std::string& section, const std::string& file) {
  for (size_t l = 0; l < kFilterLists; ++l) {
    const std::string firstKeyword = KeywordPrefix(static_cast<FilterList>(l)) + std::string("0");
    if (!ReadIni(section, firstKeyword, file).empty()) return true;
  }
  return false;
}

// The copy targets of the filters refer to accounts by number: those after k
// move down, one that named k is switched off.
void RenumberFilterTargets(int k) {
  const std::string file = FilterFile();
  if (!FileExists(file)) return;
  // Filters are taken as numbered from 0 without gaps.
  for (int f = 0;; ++f) {
    std::string section = FilterSection(f);
    if (!FilterHasKeyword(section, file)) break;
    for (auto [target, enable] : {std::pair{filter_key::kCopyTarget, filter_key::kCopyOn},
                                  std::pair{filter_key::kMoveTarget, filter_key::kMoveOn}}) {
      auto t = StoredInt(ReadIni(section, target, file));
      if (!t) continue;
      // With k = 2, a target of 2 has its On key set to "0", a target of 3 becomes 2, and targets
      // 0 and 1 stay.
      if (*t == k) {
        WriteIni(section, enable, std::string("0"), file);
      } else if (*t > k) {
        WriteIni(section, target, std::to_string(*t - 1), file);
      }
    }
  }
}

void RenumberDefault(int k) {
  const std::string stored = ReadSetting("Def");
  auto def = StoredInt(stored);
  // An unset Def, or one that is not a number, is left alone.
  if (!IsSet(stored) || !def) return;
  if (*def == k)
    DeleteSetting("Def");
  else if (*def > k)
    WriteSetting("Def", std::to_string(*def - 1));
}

}  // namespace

std::vector<std::string> ReadAccountRows() {
  std::vector<std::string> rows;
  // The list stops at the first unset name, so an empty E<i> hides every account after it.
  for (int i = 0;; ++i) {
    std::string name = ReadSetting(Key('E', i));
    if (!IsSet(name)) break;
    // The leading blank belongs to the row text; RenameAccount drops it again with substr(1).
    rows.push_back(" " + name);
  }
  return rows;
}

bool IsOutboxRow(const std::string& rowText) { return rowText == LoadResString(kStrOutboxRow); }

AccountBoxes ReadAccountBoxes(int n) {
  AccountBoxes b;
  auto set = [](const std::string& v) { return IsSet(v); };
  std::string v = ReadSetting(Key('N', n));
  if (set(v))
    b.name = v;
  else if (set(v = ReadSetting("Name")))
    b.name = v;
  v = ReadSetting(Key('R', n));
  if (set(v))
    b.replyTo = v;
  else if ((v = ReadSetting("email")) != "False")
    b.replyTo = v;
  if (set(v = ReadSetting(Key('U', n)))) b.user = v;
  if (set(v = ReadSetting(Key('P', n)))) b.password = Decrypt(v, /*silent=*/false);
  if (set(v = ReadSetting(Key('I', n)))) {
    auto i = StoredInt(v);
    // A value the scroll bar cannot take leaves it at 0.
    if (i && *i >= 0 && *i <= 60) b.interval = *i;
  }
  if (set(v = ReadSetting(Key('A', n)))) b.server = v;
  if (set(v = ReadSetting(Key('S', n)))) b.sound = v;
  v = ReadSetting("Def");
  auto def = StoredInt(v);
  // Default only when Def is set, reads as a number, and that number is n.
  b.isDefault = set(v) && def && *def == n;
  return b;
}

bool SwitchingLosesWork(const AccountBoxes& shown, const AccountBoxes& now) {
  return now.name != shown.name || now.replyTo != shown.replyTo || now.server != shown.server ||
         now.user != shown.user || now.password != shown.password || now.sound != shown.sound ||
         now.interval != shown.interval;
}

void SaveAccountBoxes(int n, const AccountBoxes& b) {
  WriteSetting(Key('U', n), b.user);
  // When Encrypt throws, no write happens, so the stored P value stays as it was, and the writes
  // after it still run.
  try {
    WriteSetting(Key('P', n), Encrypt(b.password));
  } catch (const AppError& e) {
    LogError("frmMain", "mnuSave", e);
  }
  WriteSetting(Key('I', n), std::to_string(b.interval));
  WriteSetting(Key('A', n), b.server);
  WriteSetting(Key('S', n), b.sound);
  WriteSetting(Key('R', n), b.replyTo);
  WriteSetting(Key('N', n), b.name);
}

std::string IntervalCaption(int minutes) {
  // Only the minute count uses the string table; "Disabled" is fixed text.
  if (minutes == 0) return "Disabled";
  return std::to_string(minutes) + " " + LoadResString(kStrMinutes);
}

bool IsAcceptableAccountName(const std::string& name) {
  if (name == "False") return false;
  for (char c : name) {
    if (c == '\r' || c == '\n' || c == '\0' || c == '\x05' || c == '\x06' || c == '\x11') {
      return false;
    }
  }
  return true;
}

std::optional<std::string> AddAccount(int rowCount) {
  auto answer = prompter().InputBox("Name of new entry?", "Add User", "");
  if (!answer || answer->empty()) return std::nullopt;
  if (!IsAcceptableAccountName(*answer)) {
    prompter().MsgBox(kBadAccountNameText, MsgButtons::Ok, MsgIcon::Exclamation);
    return std::nullopt;
  }
  // Values left at this index by a hidden account must not become the new
  // one's.
  ClearAccountValues(rowCount);
  // rowCount is the first index after the shown rows, so the new account takes the next free
  // number.
  WriteSetting(Key('E', rowCount), *answer);
  return " " + *answer;
}

bool RenameAccount(int n, const std::string& rowText) {
  // A negative n means no row is selected; the row's text without its leading blank is the default
  // answer.
  if (n < 0) return false;
  auto answer = prompter().InputBox("Rename to what?", "Rename User",
                                    rowText.empty() ? std::string() : rowText.substr(1));
  if (!answer || answer->empty()) return false;
  if (!IsAcceptableAccountName(*answer)) {
    prompter().MsgBox(kBadAccountNameText, MsgButtons::Ok, MsgIcon::Exclamation);
    return false;
  }
  WriteSetting(Key('E', n), *answer);
  return true;
}

bool OutboxQueuesAccountsFrom(int k) {
  // Through the store, so the Outbox's count is read by the one rule (and mended as any).
  for (const std::vector<std::string>& row : ReadTocList(0, {"Flag", "From"})) {
    // row[0] is Flag and row[1] is From, in the order the fields were asked for.
    if (row[0] != "Q") continue;
    auto account = OutboxCopyAccount(row[1]);
    // Any queued message of k or a later account counts, since removal shifts every one of those
    // accounts.
    if (account && *account >= k) return true;
  }
  return false;
}

bool RemoveAccount(const RemoveRequest& r) {
  const int k = r.k;
  if (k < 0 || k > r.last) return false;
  if (k == 0) {
    prompter().MsgBox(kRemoveOutboxText, MsgButtons::Ok, MsgIcon::Exclamation);
    return false;
  }
  if (r.transferRunning) {
    prompter().MsgBox(kRemoveWhileTransferText, MsgButtons::Ok, MsgIcon::Exclamation);
    return false;
  }
  // An empty unlock callback counts as giving up, and so does a false answer from it.
  if (MailboxIsLocked(k) && !(r.unlock && r.unlock(k))) return false;
  if (OutboxQueuesAccountsFrom(k) && prompter().MsgBox(kRemoveQueuedText, MsgButtons::OkCancel,
                                                       MsgIcon::Question) != MsgResult::Ok) {
    return false;
  }
  if (prompter().MsgBox(kRemoveConfirmText, MsgButtons::OkCancel) != MsgResult::Ok) return false;

  // k's files go before the shift, because MoveFileDown will not rename onto a file that is still
  // there.
  RemoveIfThere(IndexFilePath(k));
  RemoveIfThere(MessageFilePath(k));
  RemoveIfThere(DroppedUidlFilePath(k));
  RemoveIfThere(DroppedIdFilePath(k));
  RemoveIfThere(GoneUidlFilePath(k));
  RemoveIfThere(KeptUidlFilePath(k));
  // With last = 4 and k = 2, account 3 moves to 2 and account 4 to 3, and then index 4 is cleared.
  for (int i = k; i < r.last; ++i) {
    std::vector<std::pair<std::string, std::string>> names;  // account i's value, account i + 1's
    for (char letter : {'E', 'A', 'P', 'I', 'S', 'U', 'R', 'N'}) names.emplace_back(Key(letter, i), Key(letter, i + 1));
    names.emplace_back(OneStepSetting(i), OneStepSetting(i + 1));
    for (const auto& [to, from] : names) {
      std::string v = ReadSetting(from);
      // "False" marks a missing value, so a gap is carried down as a deleted setting, not as the
      // text "False".
      if (v == "False")
        DeleteSetting(to);
      else
        WriteSetting(to, v);
    }
    MoveFileDown(MessageFilePath(i + 1), MessageFilePath(i));
    MoveFileDown(IndexFilePath(i + 1), IndexFilePath(i));
    MoveFileDown(DroppedUidlFilePath(i + 1), DroppedUidlFilePath(i));
    MoveFileDown(DroppedIdFilePath(i + 1), DroppedIdFilePath(i));
    MoveFileDown(GoneUidlFilePath(i + 1), GoneUidlFilePath(i));
    MoveFileDown(KeptUidlFilePath(i + 1), KeptUidlFilePath(i));
    // The store must not use record positions it remembers of the files renamed here.
    ForgetMessageFile(i);
    ForgetMessageFile(i + 1);
  }
  // After the shift, the last index still holds the values now copied to last - 1.
  ClearAccountValues(r.last);
  RenumberDefault(k);
  RenumberFilterTargets(k);
  return true;
}

}  // namespace kesrow
