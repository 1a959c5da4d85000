/*
 * Seals and opens per-user data with AES-256-GCM through OpenSSL, under a 32-byte key kept in a
 * file in the configuration folder. ProtectData makes the key on first use, reads it into a Key
 * that wipes itself, and writes nonce, ciphertext and tag as hex after the marker; UnprotectData
 * reverses this and never creates a key. A fixed associated string is authenticated with every
 * value, so a sealed text only opens under that same string.
 */
#include "platform/core/data_protection.h"

#include <fcntl.h>
#include <openssl/crypto.h>
#include <openssl/evp.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <memory>

#include "platform/core/ascii.h"
#include "platform/core/file_io.h"
#include "platform/core/folders.h"
#include "platform/core/random.h"

namespace kesrow {
namespace {

// A 256-bit key for AES-256-GCM, with GCM's usual 12-byte nonce and 16-byte tag.
constexpr size_t kKeySize = 32;
constexpr size_t kNonceSize = 12;
constexpr size_t kTagSize = 16;
// Binds a sealed value to its purpose and format version.
constexpr std::string_view kAssociated = "kesrow protected data v1";

// The key in memory, wiped when it goes.
struct Key {
  unsigned char bytes[kKeySize];
  ~Key() { OPENSSL_cleanse(bytes, sizeof bytes); }
};

// The error pointer is optional; a null pointer means the caller wants only the result.
void SetError(std::string* error, std::string text) {
  if (error) *error = std::move(text);
}

bool ReadKey(const std::string& path, Key& key, std::string* error) {
  std::string data;
  int e = 0;
  if (!ReadWholeFile(path, data, &e)) {
    SetError(error, e == ENOENT ? "The protection key of this user is missing"
                                : std::string("The protection key cannot be read: ") + std::strerror(e));
    return false;
  }
  // A key file of any other length counts as damaged; it is neither padded nor cut.
  bool ok = data.size() == kKeySize;
  if (ok) std::memcpy(key.bytes, data.data(), kKeySize);
  // The bytes read from the file are wiped on both paths, so no copy of the key stays in freed
  // memory.
  OPENSSL_cleanse(data.data(), data.size());
  if (!ok) SetError(error, "The protection key of this user is damaged");
  return ok;
}

// Writes a fresh key under a temporary name and links it into place, so a key file is
// never seen half-written and a key made meanwhile by another process wins.
bool MakeKey(const std::string& path, std::string* error) {
  std::string folder = DirName(path);
  if (!MakeDirectories(folder, 0700)) {
    SetError(error, "The folder for the protection key cannot be made: " + folder);
    return false;
  }
  Key fresh;
  random().Fill(fresh.bytes, kKeySize);
  // The process id in the temporary name keeps two processes that make a key at once off the same
  // temporary file.
  std::string tmp = path + ".new." + std::to_string(::getpid());
  // O_NOFOLLOW refuses a symbolic link at the temporary name; the 0600 mode applies only when the
  // file is created here.
  int fd = ::open(tmp.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_NOFOLLOW | O_CLOEXEC, 0600);
  if (fd < 0) {
    SetError(error, std::string("The protection key cannot be written: ") + std::strerror(errno));
    return false;
  }
  ::fchmod(fd, 0600);
  // The key is flushed to disk before its name is linked into place.
  bool ok = ::write(fd, fresh.bytes, kKeySize) == static_cast<ssize_t>(kKeySize) && ::fsync(fd) == 0;
  // errno is saved before close can overwrite it.
  int e = errno;
  if (::close(fd) != 0 && ok) {
    ok = false;
    e = errno;
  }
  if (ok) {
    // EEXIST means a key file already stands at the path; that key is kept, ours is discarded, and
    // the caller then reads whichever key is there.
    if (RenameNoReplace(tmp, path, &e) || e == EEXIST) {
      ::unlink(tmp.c_str());
      return true;
    }
  }
  ::unlink(tmp.c_str());
  SetError(error, std::string("The protection key cannot be written: ") + std::strerror(e));
  return false;
}

struct CtxFree {
  void operator()(EVP_CIPHER_CTX* c) const { EVP_CIPHER_CTX_free(c); }
};
using Ctx = std::unique_ptr<EVP_CIPHER_CTX, CtxFree>;

}  // namespace

std::string DataProtectionKeyPath() { return ConfigFolder() + "/protect.key"; }

bool IsProtectedText(std::string_view text) { return text.starts_with(kProtectedMarker); }

bool ProtectData(std::string_view plain, std::string& out, std::string* error) {
  const std::string path = DataProtectionKeyPath();
  if (!FileExists(path) && !MakeKey(path, error)) return false;
  Key key;
  if (!ReadKey(path, key, error)) return false;

  // Layout: nonce, then ciphertext as long as the plain text, then tag; 5 plain bytes make 33
  // sealed bytes, or 66 hex digits after the marker.
  std::string sealed(kNonceSize + plain.size() + kTagSize, '\0');
  auto* s = reinterpret_cast<unsigned char*>(sealed.data());
  random().Fill(s, kNonceSize);
  Ctx ctx(EVP_CIPHER_CTX_new());
  int len = 0;
  // The update with a null output feeds the associated string; GCM's final step adds no bytes, so
  // the tag goes right after the ciphertext.
  bool ok = ctx && EVP_EncryptInit_ex(ctx.get(), EVP_aes_256_gcm(), nullptr, key.bytes, s) == 1 &&
            EVP_EncryptUpdate(ctx.get(), nullptr, &len,
                              reinterpret_cast<const unsigned char*>(kAssociated.data()),
                              static_cast<int>(kAssociated.size())) == 1 &&
            EVP_EncryptUpdate(ctx.get(), s + kNonceSize, &len,
                              reinterpret_cast<const unsigned char*>(plain.data()),
                              static_cast<int>(plain.size())) == 1 &&
            EVP_EncryptFinal_ex(ctx.get(), s + kNonceSize + len, &len) == 1 &&
            EVP_CIPHER_CTX_ctrl(ctx.get(), EVP_CTRL_GCM_GET_TAG, kTagSize,
                                s + kNonceSize + plain.size()) == 1;
  if (!ok) {
    SetError(error, "The data cannot be protected");
    return false;
  }
  out = std::string(kProtectedMarker) + HexText(sealed);
  return true;
}

bool UnprotectData(std::string_view text, std::string& out, std::string* error) {
  if (!IsProtectedText(text)) {
    SetError(error, "The text is not protected data");
    return false;
  }
  std::string_view hex = text.substr(kProtectedMarker.size());
  // The sealed bytes must hold at least a nonce and a tag, 28 bytes or 56 hex digits; this is
  // checked before the key is read.
  if (hex.size() % 2 != 0 || hex.size() / 2 < kNonceSize + kTagSize) {
    SetError(error, "The protected data is damaged");
    return false;
  }
  std::string sealed;
  if (!BytesFromHex(hex, sealed)) {
    SetError(error, "The protected data is damaged");
    return false;
  }
  Key key;
  if (!ReadKey(DataProtectionKeyPath(), key, error)) return false;

  auto* s = reinterpret_cast<unsigned char*>(sealed.data());
  // What remains after the nonce and tag is the ciphertext, as long as the plain text.
  const size_t n = sealed.size() - kNonceSize - kTagSize;
  std::string plain(n, '\0');
  Ctx ctx(EVP_CIPHER_CTX_new());
  int len = 0;
  // The expected tag is set before the final step, which fails when the tag does not fit the key,
  // the associated string or the bytes.
  bool ok = ctx && EVP_DecryptInit_ex(ctx.get(), EVP_aes_256_gcm(), nullptr, key.bytes, s) == 1 &&
            EVP_DecryptUpdate(ctx.get(), nullptr, &len,
                              reinterpret_cast<const unsigned char*>(kAssociated.data()),
                              static_cast<int>(kAssociated.size())) == 1 &&
            EVP_DecryptUpdate(ctx.get(), reinterpret_cast<unsigned char*>(plain.data()), &len,
                              s + kNonceSize, static_cast<int>(n)) == 1 &&
            EVP_CIPHER_CTX_ctrl(ctx.get(), EVP_CTRL_GCM_SET_TAG, kTagSize, s + kNonceSize + n) == 1 &&
            EVP_DecryptFinal_ex(ctx.get(), reinterpret_cast<unsigned char*>(plain.data()) + len,
                                &len) == 1;
  if (!ok) {
    // Bytes that failed authentication are wiped and never returned.
    OPENSSL_cleanse(plain.data(), plain.size());
    SetError(error, "The protected data does not belong to this user's key or was altered");
    return false;
  }
  out = std::move(plain);
  return true;
}

}  // namespace kesrow
