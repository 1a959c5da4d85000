// The mailbox lock: a password check kept at the start of a message file, between two
// Chr(17). The password is stored as a salted PBKDF2 hash; plain-text locks of earlier
// versions are still accepted and give way to the hash at the next change.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace kesrow {

inline constexpr char kLockMark = '\x11';  // Chr(17)

// The "Enter Password" window as the lock sees it. The main window supplies the real one;
// tests script it.
class LockPrompter {
 public:
  virtual ~LockPrompter() = default;
  // The text typed before "&Okay", or nullopt for "&Cancel" and the close box.
  virtual std::optional<std::string> AskPassword() = 0;
};

// The prompter in force; until one is installed every question is answered with Cancel.
LockPrompter& lockPrompter();
void SetLockPrompter(LockPrompter* p);  // nullptr restores the silent one

// A message file is locked only when it begins with Chr(17).
bool IsLockedText(std::string_view fileText);
// The lock text: from after the leading Chr(17) to the next one. nullopt when the file is
// not locked or the closing Chr(17) is missing (then no password can match).
std::optional<std::string_view> LockTextOf(std::string_view fileText);
// Where the records begin: 0 for an unlocked file, after the closing Chr(17) of a lock,
// npos for a lock without its closing Chr(17).
size_t RecordsStartOf(std::string_view fileText);

// The stored form of a new password: "pbkdf2-sha256$<iterations>$<salt hex>$<digest hex>".
std::string MakeLockText(const std::string& password);
// True when the password opens this lock text (hashed or legacy plain, letter case counting).
bool LockMatches(std::string_view lockText, const std::string& password);
// Work factor of hashes made from now on (tests lower it to keep runs short).
void SetLockHashIterations(uint32_t iterations);
inline constexpr uint32_t kLockHashIterations = 600000;

// Asks for the mailbox password (MailboxPassword, once per run) until it opens the lock of
// this message file text or the user gives up. True when the mailbox may be opened; an
// unlocked text opens at once.
bool UnlockMailbox(std::string_view fileText);

// For the "Protect Mailbox" window: whether the message file of mailbox N holds a lock
// (its load disables the Old Password box when it does not).
bool MailboxIsLocked(int64_t n);

// The "&Okay" of "Protect Mailbox" on mailbox N. Shows "Password Incorrect", "Passwords
// Mismatch" or "Passwords don't match" and leaves the file as it is; otherwise sets, changes
// or removes the lock and rewrites the file. Returns true when the window should close.
bool ChangeMailboxLock(int64_t n, const std::string& oldPassword, const std::string& newPassword,
                       const std::string& confirm);

}  // namespace kesrow
