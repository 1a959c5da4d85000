// The settings hive: our stand-in for the system registry, kept in one file,
// $XDG_CONFIG_HOME/kesrow/registry (mode 0600, folder 0700), rewritten whole and atomically
// on every change.
//
// Keys live under predefined root numbers; subkey paths are "\"-separated and matched
// without regard to letter case, as are value names. A value is a type number and its bytes,
// kept exactly (embedded NULs too). The empty value name is the key's default value.
// Results are the platform's result codes (0 = success).
//
// The parsed hive is kept and reused while the file's stamp is unchanged, and every write
// updates it, so a value written is seen by the next read at once.
//
// A hive file that exists but cannot be read or parsed is renamed aside
// (registry.damaged-<yyyymmdd-hhmmss>) and never taken for a first start: HiveCheck() reports
// it as Damaged with the aside path; the program then runs on an empty hive. If it cannot be
// moved aside, the hive refuses every write so the damaged file is never overwritten.
//
// User-interface thread only.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace kesrow {

using RegHandle = uint32_t;

// Root keys, by the platform's predefined numbers.
inline constexpr RegHandle HKEY_CLASSES_ROOT = 0x80000000u;
inline constexpr RegHandle HKEY_CURRENT_USER = 0x80000001u;
inline constexpr RegHandle HKEY_LOCAL_MACHINE = 0x80000002u;
inline constexpr RegHandle HKEY_USERS = 0x80000003u;
inline constexpr RegHandle HKEY_CURRENT_CONFIG = 0x80000005u;

// Value types.
inline constexpr uint32_t REG_NONE = 0;
inline constexpr uint32_t REG_SZ = 1;
inline constexpr uint32_t REG_EXPAND_SZ = 2;
inline constexpr uint32_t REG_BINARY = 3;

// Result codes.
inline constexpr long ERROR_SUCCESS = 0;
inline constexpr long ERROR_FILE_NOT_FOUND = 2;     // no such key or value
inline constexpr long ERROR_PATH_NOT_FOUND = 3;     // the hive's folder cannot be made
inline constexpr long ERROR_ACCESS_DENIED = 5;      // the hive file cannot be written
inline constexpr long ERROR_INVALID_HANDLE = 6;
inline constexpr long ERROR_INVALID_PARAMETER = 87;
inline constexpr long ERROR_DISK_FULL = 112;
inline constexpr long ERROR_MORE_DATA = 234;        // the caller's buffer is too small
inline constexpr long ERROR_REGISTRY_CORRUPT = 1015; // damaged hive that could not be moved aside
inline constexpr long ERROR_REGISTRY_IO_FAILED = 1016;
inline constexpr long ERROR_KEY_DELETED = 1018;     // the handle's key is gone

// Opens an existing key (never creates one). `key` is a root or an open handle; an empty
// subkey opens the key itself. *result is 0 on failure.
long RegOpenKey(RegHandle key, std::string_view subkey, RegHandle* result);
// Opens the key, creating it and any missing keys above it first.
long RegCreateKey(RegHandle key, std::string_view subkey, RegHandle* result);
long RegCloseKey(RegHandle key);
// With data == nullptr: only the type and the size in bytes. Otherwise *size is the buffer's
// size on entry and the data's size on return; a buffer too small gives ERROR_MORE_DATA.
long RegQueryValueEx(RegHandle key, std::string_view name, uint32_t* type, char* data,
                     uint32_t* size);
// Stores exactly `size` bytes with the type (a REG_SZ writer includes its own NUL).
long RegSetValueEx(RegHandle key, std::string_view name, uint32_t type, const char* data,
                   uint32_t size);
long RegDeleteValue(RegHandle key, std::string_view name);

enum class HiveStatus { Missing, Ok, Damaged };
struct HiveState {
  HiveStatus status = HiveStatus::Missing;
  std::string path;        // the hive file
  std::string asidePath;   // Damaged: where the damaged file was kept ("" if it could not move)
  int error = 0;           // Damaged: errno of the failed read, 0 when it did not parse
  std::string reason;      // Damaged: what was wrong, for the error report
};
// Loads the hive when needed and tells its state. Damaged stays for the rest of the run,
// also after a new hive has been written, so the start-up never takes it for a first start.
HiveState HiveCheck();

// While one lives, the hive file is looked at only by the first call that needs it: the
// calls of one read of a setting see one state of the file, and stat it once.
class HiveLookOnce {
 public:
  HiveLookOnce();
  ~HiveLookOnce();
  HiveLookOnce(const HiveLookOnce&) = delete;
  HiveLookOnce& operator=(const HiveLookOnce&) = delete;
};

// The hive file in use; "" restores the default. Forgets the parsed copy, the handles and
// the state (tests point each case at its own file).
void SetHivePath(const std::string& path);
std::string HivePath();

}  // namespace kesrow
