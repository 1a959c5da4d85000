// The settings store: string values in the hive, and the program's settings under
// HKEY_LOCAL_MACHINE\SOFTWARE\Wexbury. Nothing is cached here; every call opens the key,
// does its one read, write or delete and closes it.
//
// A read that finds nothing gives "False". A write to a key that does not exist is dropped
// without a word; a refused write shows the boxes "Error" and then "Failed!" and the caller
// goes on. A damaged hive is reported once (box and log line through LogError).
#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "platform/core/registry.h"
#include "store/any_value.h"

namespace kesrow {

inline constexpr const char* kSettingsKey = "SOFTWARE\\Wexbury";  // under HKEY_LOCAL_MACHINE

std::string ReadSetting(const std::string& name);
void WriteSetting(const std::string& name, const AnyValue& value);
// The setting as never written: reads give "False" again.
void DeleteSetting(const std::string& name);

// The REG_SZ value cut at its first NUL, or "False". The empty name is the default value.
std::string ReadValue(RegHandle root, const std::string& subkey, const std::string& name);
void WriteValue(RegHandle root, const std::string& subkey, const std::string& name,
                const AnyValue& value);
// The system's result code as decimal text ("0" when deleted).
std::string DeleteValue(RegHandle root, const std::string& subkey, const std::string& name);
// Creates the key when needed and opens it; nullopt when refused. Close it with CloseKey.
std::optional<RegHandle> CreateKey(RegHandle root, const std::string& subkey);
bool CloseKey(RegHandle handle);

// The steps the operations above are made of.
bool OpenKey(RegHandle root, const std::string& subkey, RegHandle& handle);
std::string QueryStringValue(RegHandle handle, const std::string& name);
// Shows "Error" when the system refuses.
bool SetStringValue(RegHandle handle, const std::string& name, const std::string& text);
std::string StripAtNull(const std::string& text);

// Shows and logs a damaged hive once; true while the hive of this run is damaged. Every
// operation above calls it; the start-up's first-run check asks it before writing defaults.
bool ReportDamagedHive();

}  // namespace kesrow
