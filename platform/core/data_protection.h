// Per-user data protection: bytes sealed with AES-256-GCM under a 32-byte key of this
// user, kept in a private file beside the settings ($XDG_CONFIG_HOME/kesrow/protect.key,
// mode 0600) and made from the system's random source on first use.
#pragma once

#include <string>
#include <string_view>

namespace kesrow {

// Every protected text begins with this marker, followed by hexadecimal digits.
inline constexpr std::string_view kProtectedMarker = "KP1:";

std::string DataProtectionKeyPath();

bool IsProtectedText(std::string_view text);

// Seals `plain` into a protected text, making the key when there is none yet. False, with
// a readable reason in *error, when no key can be made or read; *out is then untouched.
bool ProtectData(std::string_view plain, std::string& out, std::string* error = nullptr);

// Opens a protected text. False, with a reason, when the key is missing or not the one
// that sealed it, or the text was altered or is not a protected text. Never makes a key.
bool UnprotectData(std::string_view text, std::string& out, std::string* error = nullptr);

}  // namespace kesrow
