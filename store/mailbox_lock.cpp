/*
 * Keeps the lock that guards a mailbox's message file: a lock text between two Chr(17) at the
 * file's start, holding either a salted PBKDF2-SHA256 hash of the password in lower-case hex or a
 * legacy plain password. MakeLockText builds the hashed form, ParseHashed reads it back, and
 * LockMatches checks a password against either form, remembering the last match so the slow hash
 * is not repeated. UnlockMailbox asks through the installed prompter until the shared
 * MailboxPassword opens the lock. ChangeMailboxLock commits deferred saves first, then sets,
 * replaces or removes the lock and rewrites the whole file atomically.
 */
#include "store/mailbox_lock.h"

#include <openssl/crypto.h>
#include <openssl/evp.h>

#include <charconv>
#include <string_view>

#include "platform/core/ascii.h"
#include "platform/core/file_io.h"
#include "platform/core/prompter.h"
#include "platform/core/random.h"
#include "platform/core/app_error.h"
#include "platform/core/error_log.h"
#include "store/globals.h"
#include "store/mailbox_batch.h"
#include "store/mailbox_store.h"

namespace kesrow {
namespace {

constexpr std::string_view kHashPrefix = "pbkdf2-sha256$";
constexpr size_t kSaltBytes = 16;
constexpr size_t kDigestBytes = 32;

// Only MakeLockText reads this; existing locks keep the iteration count written in their own text.
uint32_t hashIterations = kLockHashIterations;

class SilentLockPrompter final : public LockPrompter {
 public:
  std::optional<std::string> AskPassword() override { return std::nullopt; }
};
// It answers every question with nullopt, so UnlockMailbox gives up at once while no real prompter
// is installed.
SilentLockPrompter silentLockPrompter;
LockPrompter* currentLockPrompter = &silentLockPrompter;

// The stored form is written in lower case only, so it is read back exactly so.
bool LowerHexBytes(std::string_view h, std::string& out) { return IsLowerHex(h) && BytesFromHex(h, out); }

bool Derive(const std::string& password, const std::string& salt, uint32_t iterations,
            unsigned char* out) {
  // The digest is always kDigestBytes long; false only when OpenSSL reports failure.
  return PKCS5_PBKDF2_HMAC(password.data(), static_cast<int>(password.size()),
                           reinterpret_cast<const unsigned char*>(salt.data()),
                           static_cast<int>(salt.size()), static_cast<int>(iterations),
                           EVP_sha256(), kDigestBytes, out) == 1;
}

struct HashedLock {
  uint32_t iterations = 0;
  std::string salt, digest;
};

// A lock text in the hashed form, or nullopt (then it is a legacy plain password).
std::optional<HashedLock> ParseHashed(std::string_view t) {
  if (t.substr(0, kHashPrefix.size()) != kHashPrefix) return std::nullopt;
  t.remove_prefix(kHashPrefix.size());
  // After the prefix, t reads "<iterations>$<salt hex>$<digest hex>": a ends the iteration field
  // and b ends the salt, e.g. "600000$ab$…" gives a = 6 and b = 9.
  size_t a = t.find('$');
  if (a == std::string_view::npos) return std::nullopt;
  size_t b = t.find('$', a + 1);
  if (b == std::string_view::npos) return std::nullopt;
  HashedLock h;
  // from_chars must consume the whole field, so "12x" is rejected, as are 0 and counts above ten
  // million, which bound the work a stored text can demand.
  auto [ptr, ec] = std::from_chars(t.data(), t.data() + a, h.iterations);
  if (ec != std::errc() || ptr != t.data() + a || h.iterations == 0 || h.iterations > 10000000)
    return std::nullopt;
  if (!LowerHexBytes(t.substr(a + 1, b - a - 1), h.salt) || h.salt.empty()) return std::nullopt;
  // The salt may have any non-empty length, but the digest must be exactly kDigestBytes to be
  // compared with CRYPTO_memcmp below.
  if (!LowerHexBytes(t.substr(b + 1), h.digest) || h.digest.size() != kDigestBytes) return std::nullopt;
  return h;
}

// The last lock text and password found to match: a remembered password is checked at
// every read of a locked mailbox, and the hash is deliberately slow.
std::string matchedLock, matchedPassword;
// Until a first match, the remembered strings must not count as one.
bool haveMatch = false;

}  // namespace

LockPrompter& lockPrompter() { return *currentLockPrompter; }
void SetLockPrompter(LockPrompter* p) { currentLockPrompter = p ? p : &silentLockPrompter; }
// Zero is raised to 1, because ParseHashed rejects a stored count of 0 and a lock made with it
// could never be opened.
void SetLockHashIterations(uint32_t iterations) { hashIterations = iterations ? iterations : 1; }

bool IsLockedText(std::string_view fileText) {
  return !fileText.empty() && fileText[0] == kLockMark;
}

std::optional<std::string_view> LockTextOf(std::string_view fileText) {
  if (!IsLockedText(fileText)) return std::nullopt;
  // The lock ends at the first Chr(17) after the opening one, so a lock text cannot contain that
  // character; the hashed form never does.
  size_t close = fileText.find(kLockMark, 1);
  if (close == std::string_view::npos) return std::nullopt;
  return fileText.substr(1, close - 1);
}

size_t RecordsStartOf(std::string_view fileText) {
  if (!IsLockedText(fileText)) return 0;
  size_t close = fileText.find(kLockMark, 1);
  return close == std::string_view::npos ? std::string_view::npos : close + 1;
}

std::string MakeLockText(const std::string& password) {
  std::string salt = random().Bytes(kSaltBytes);
  unsigned char digest[kDigestBytes];
  if (!Derive(password, salt, hashIterations, digest))
    throw AppError(err::kOutOfMemory, "Password hash failed");
  return std::string(kHashPrefix) + std::to_string(hashIterations) + "$" +
         HexText(salt) + "$" +
         HexText(std::string_view(reinterpret_cast<const char*>(digest), kDigestBytes));
}

bool LockMatches(std::string_view lockText, const std::string& password) {
  // The whole lock text and password are compared, so a changed lock or a different password falls
  // through to a full check.
  if (haveMatch && lockText == matchedLock && password == matchedPassword) return true;
  bool ok;
  if (auto h = ParseHashed(lockText)) {
    unsigned char digest[kDigestBytes];
    ok = Derive(password, h->salt, h->iterations, digest) &&
         CRYPTO_memcmp(digest, h->digest.data(), kDigestBytes) == 0;
  } else {
    // Any text not in the hashed form is compared as a legacy plain password.
    ok = lockText == password;
  }
  if (ok) {
    matchedLock.assign(lockText);
    matchedPassword = password;
    haveMatch = true;
  }
  return ok;
}

bool UnlockMailbox(std::string_view fileText) {
  if (!IsLockedText(fileText)) return true;
  std::optional<std::string_view> lock = LockTextOf(fileText);
  for (;;) {
    // MailboxPassword outlives this call, so a password typed once opens later reads without a
    // prompt; a wrong one is cleared and asked again, and Cancel or an empty answer ends the loop
    // with false.
    if (MailboxPassword.empty()) {
      std::optional<std::string> typed = lockPrompter().AskPassword();
      MailboxPassword = typed ? *typed : std::string();
      if (MailboxPassword.empty()) return false;
    }
    // A lock without its closing Chr(17) refuses every password.
    if (lock && LockMatches(*lock, MailboxPassword)) return true;
    MailboxPassword.clear();
  }
}

bool MailboxIsLocked(int64_t n) { return MessageFileLocked(n); }

bool ChangeMailboxLock(int64_t n, const std::string& oldPassword, const std::string& newPassword,
                       const std::string& confirm) {
  // Pending saves reach the file first, so the text read below holds every record the lock is
  // rewritten around.
  CommitDeferredSaves();
  const std::string path = MessageFilePath(n);
  std::string text;
  int e = 0;
  // Only a missing file counts as empty: locking over a file that could not be read
  // would replace the user's mail.
  if (!ReadWholeFile(path, text, &e)) {
    if (e != ENOENT) {
      LogError("frmPassChange", "cmdOK_Click", ErrorFromErrno(e));
      return false;
    }
    text.clear();
  }
  if (IsLockedText(text)) {
    std::optional<std::string_view> lock = LockTextOf(text);
    if (!lock || !LockMatches(*lock, oldPassword)) {
      prompter().MsgBox("Password Incorrect", MsgButtons::Ok);
      return false;
    }
    if (newPassword != confirm) {
      prompter().MsgBox("Passwords Mismatch", MsgButtons::Ok);
      return false;
    }
    // Only the lock itself is cut or replaced; the records stay byte for byte.
    std::string records = text.substr(RecordsStartOf(text));
    if (newPassword.empty())
      text = std::move(records);
    else
      text = std::string(1, kLockMark) + MakeLockText(newPassword) + kLockMark + records;
  } else {
    if (confirm != newPassword) {
      prompter().MsgBox("Passwords don't match", MsgButtons::Ok);
      return false;
    }
    // With no lock and no new password, nothing is written.
    if (newPassword.empty()) return true;
    text = std::string(1, kLockMark) + MakeLockText(newPassword) + kLockMark + text;
  }
  text += "\r\n";
  ForgetMessageFile(n);
  if (!WriteFileAtomic(path, text, &e)) {
    // Saying nothing would leave the user believing the mailbox is protected.
    LogError("frmPassChange", "cmdOK_Click", ErrorFromErrno(e));
    return false;
  }
  return true;
}

}  // namespace kesrow
