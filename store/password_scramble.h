// What stands between a typed account password and the stored value P<n>: new values are
// protected with this user's key (platform/core/data_protection.h); two older forms are
// still read, "NE" followed by the password as typed, and the keyless digit-group scramble.
#pragma once

#include <string>
#include <string_view>

namespace kesrow {

inline constexpr const char* kDecryptFailedText =
    "There was an error while decrypting data. If this was an account password then please "
    "re-type it and click save again.";

// The digit-group scramble's fixed numbers. A character group holds code + shift + offset,
// the last one shift + kScrambleShiftBase + offset; a group above kScrambleRunThreshold
// repeats the character group before it; the marker holds offset + kScrambleMarkerAddend.
inline constexpr int kScrambleShiftBase = 33;
inline constexpr int kScrambleMarkerAddend = 123;
inline constexpr int kScrambleLargestOffset = 300;
inline constexpr int kScrambleRunThreshold = 255 + kScrambleLargestOffset;

// The text to store: "" for an empty password, else the protected form. Throws AppError
// when this user's key cannot be made or read; the password is never stored in the clear.
std::string Encrypt(std::string_view password);

// The password of a stored value. A value that cannot be read gives ""; unless silent, the
// failure is also logged ("Enc", "Decrypt") and kDecryptFailedText is shown.
std::string Decrypt(std::string_view stored, bool silent);

}  // namespace kesrow
