// The account list and the selected account's settings, without the window: the
// rows come from E0, E1, ... and each account n keeps its values under N<n>,
// R<n>, A<n>, U<n>, P<n>, I<n> and S<n>. Index 0 is the Outbox and stays so.
#pragma once

#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace kesrow {

// The row texts of the account list: " " & E<i> for i = 0, 1, ... up to the
// first missing or empty name ("False" counts as missing).
std::vector<std::string> ReadAccountRows();

// The test is on the text, not on the row number: string 20 " Outbox".
bool IsOutboxRow(const std::string& rowText);

// The boxes of the main window as a working copy of account n.
struct AccountBoxes {
  std::string name, replyTo, server, user, password, sound;
  int interval = 0;        // minutes, 0 to 60
  bool isDefault = false;  // Def names this account
};

// Reads account n with its fallbacks (Name, email); the password through
// Decrypt, whose failure box is shown.
AccountBoxes ReadAccountBoxes(int n);

// The question the account list asks before it shows another account while the boxes hold
// edits not saved; Yes drops them, No keeps the account shown with its edits.
inline constexpr const char* kDiscardAccountText =
    "Discard the changes to this account's settings?";
// Showing another account loses work when a box (or the sound chosen) differs from what was
// shown or saved last. The default mark is written at once, so it does not count.
bool SwitchingLosesWork(const AccountBoxes& shown, const AccountBoxes& now);

// Save Settings for account n. A password that cannot be protected is not
// stored at all (the failure is logged) rather than stored readable; the other
// values are written.
void SaveAccountBoxes(int n, const AccountBoxes& boxes);

// The caption of Label3 for a check interval: "10 Minutes", or "Disabled" for
// 0.
std::string IntervalCaption(int minutes);

// A name that the store can keep: not "False", no CR, LF, NUL, Chr(5), Chr(6)
// or Chr(17).
bool IsAcceptableAccountName(const std::string& name);
inline constexpr const char* kBadAccountNameText =
    "This name cannot be used for an account. Please choose another one.";

// Add: asks for the name and writes E<rowCount> after clearing any stray values
// left at that index. The new row's text, or nullopt when nothing was added.
std::optional<std::string> AddAccount(int rowCount);

// Rename of row n whose text is rowText: asks and writes E<n>. True when it was
// renamed.
bool RenameAccount(int n, const std::string& rowText);

// Removal of account k of the rows 0 .. last.
struct RemoveRequest {
  int k = -1;
  int last = -1;
  bool transferRunning = false;
  // Asks for the password of mailbox k when its message file is locked; false
  // when the user gave up. Called only for a locked file.
  std::function<bool(int)> unlock;
};
inline constexpr const char* kRemoveWhileTransferText =
    "Accounts cannot be removed while mail is being checked or sent.";
inline constexpr const char* kRemoveOutboxText = "The Outbox cannot be removed.";
inline constexpr const char* kRemoveQueuedText =
    "The Outbox holds queued messages of this account or of accounts after it, "
    "which will no "
    "longer be sent from the same account. Remove the account anyway?";
inline constexpr const char* kRemoveConfirmText = "Delete selected user?";

// Asks, deletes the mailbox files of k, moves the accounts after it down
// (values and files) and renumbers Def and the filters' copy targets. True when
// the account was removed. Errors are thrown (AppError) for the caller's guard.
bool RemoveAccount(const RemoveRequest& request);

// The queued Outbox messages (Flag "Q") whose sending account is at or after k.
bool OutboxQueuesAccountsFrom(int k);

}  // namespace kesrow
