/*
 * Protects new passwords and turns stored ones back into text. Encrypt passes a non-empty password
 * to the platform's data protection. Decrypt checks three stored forms in order: an "NE" prefix
 * before the plain text, protected text, and otherwise a digit scramble that Unscramble reverses.
 * Any failure gives an empty string, which is logged and shown to the user unless silent is set.
 */
#include "store/password_scramble.h"

#include <vector>

#include "platform/core/data_protection.h"
#include "platform/core/prompter.h"
#include "platform/core/app_error.h"
#include "platform/core/error_log.h"

namespace kesrow {
namespace {

constexpr size_t kNoiseDigits = 7;
constexpr size_t kGroupDigits = 3;
constexpr size_t kShortest = 13;  // one group, the marker and the noise

AppError InvalidCall() { return AppError(err::kInvalidProcedureCall, "Invalid procedure call or argument"); }

int ThreeDigits(std::string_view s) {
  int v = 0;
  for (char c : s) {
    if (c < '0' || c > '9') throw AppError(err::kTypeMismatch, "Type mismatch");
    v = v * 10 + (c - '0');
  }
  return v;
}

// Dashes are skipped. The last seven digits are noise, the three before them carry the offset, and
// the rest are three-digit groups.
std::string Unscramble(std::string_view stored) {
  std::string digits;
  digits.reserve(stored.size());
  for (char c : stored)
    if (c != '-') digits += c;
  if (digits.empty()) return {};
  if (digits.size() < kShortest) throw InvalidCall();
  std::string_view d(digits);
  d.remove_suffix(kNoiseDigits);
  const int offset = ThreeDigits(d.substr(d.size() - kGroupDigits)) - kScrambleMarkerAddend;
  d.remove_suffix(kGroupDigits);

  std::vector<int> groups;
  bool haveLast = false;
  int last = 0;
  // A trailing partial group of fewer than three digits is skipped.
  for (size_t i = 0; i + kGroupDigits <= d.size(); i += kGroupDigits) {
    int v = ThreeDigits(d.substr(i, kGroupDigits));
    // A group above the threshold repeats the previous plain group (value minus threshold) times.
    // Such a group before any plain group adds nothing.
    if (v > kScrambleRunThreshold) {
      if (haveLast) groups.insert(groups.end(), static_cast<size_t>(v - kScrambleRunThreshold), last);
    } else {
      groups.push_back(v);
      last = v;
      haveLast = true;
    }
  }
  if (groups.empty()) throw InvalidCall();
  // The last group holds the shift and gives no character. Each earlier group, minus the offset
  // and the shift, must be a byte from 0 to 255.
  const int shift = groups.back() - offset - kScrambleShiftBase;
  std::string password;
  password.reserve(groups.size() - 1);
  for (size_t i = 0; i + 1 < groups.size(); ++i) {
    int code = groups[i] - offset - shift;
    if (code < 0 || code > 255) throw InvalidCall();
    password += static_cast<char>(code);
  }
  return password;
}

}  // namespace

std::string Encrypt(std::string_view password) {
  if (password.empty()) return {};
  std::string out, why;
  if (!ProtectData(password, out, &why)) throw AppError(err::kInvalidProcedureCall, why);
  return out;
}

std::string Decrypt(std::string_view stored, bool silent) {
  try {
    if (stored.starts_with("NE")) return std::string(stored.substr(2));
    if (IsProtectedText(stored)) {
      std::string out, why;
      if (!UnprotectData(stored, out, &why)) throw AppError(err::kInvalidProcedureCall, why);
      return out;
    }
    return Unscramble(stored);
  } catch (const AppError& e) {
    if (!silent) {
      LogError("Enc", "Decrypt", e);
      prompter().MsgBox(kDecryptFailedText, MsgButtons::Ok);
    }
  } catch (const std::bad_alloc&) {
    if (!silent) {
      LogError("Enc", "Decrypt", err::kOutOfMemory, "Out of memory");
      prompter().MsgBox(kDecryptFailedText, MsgButtons::Ok);
    }
  }
  return {};
}

}  // namespace kesrow
