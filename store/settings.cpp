/*
 * Turns registry calls into the settings operations: each one first asks ReportDamagedHive, then
 * opens the key, does one read, write or delete and closes it. ReportDamagedHive keeps a single
 * DamageReport in a file-level static. As a result, repeated calls show the box only once per
 * event and write the log line once LogPath is set.
 */
#include "store/settings.h"

#include "platform/core/prompter.h"
#include "platform/core/app_error.h"
#include "platform/core/error_log.h"
#include "store/globals.h"

namespace kesrow {
namespace {

// One damaged-hive event: its box is shown once, its log line written once LogPath is known.
struct DamageReport {
  std::string event;
  bool boxShown = false;
  bool lineWritten = false;
};
DamageReport report;

}  // namespace

bool ReportDamagedHive() {
  HiveState s = HiveCheck();
  if (s.status != HiveStatus::Damaged) return false;
  std::string event = s.path + "\n" + s.asidePath + "\n" + s.reason;
  // The event text joins the path, the aside path and the reason; a different event resets both
  // flags, so each distinct damage is reported again.
  if (report.event != event) report = DamageReport{event};
  // Nothing is left to do once the box has been shown and either the line is written or there is
  // still no LogPath to write it to.
  if (report.boxShown && (report.lineWritten || LogPath.empty())) return true;

  // A failure that carries an errno reports that error's number; one without reports an invalid
  // file format.
  int32_t number = s.error ? ErrorFromErrno(s.error).number : err::kInvalidFileFormat;
  std::string text = "The settings file " + s.path + " could not be read (" + s.reason + ")";
  text += s.asidePath.empty()
              ? " and could not be moved aside; settings will not be saved"
              : "; it was kept as " + s.asidePath + " and the program goes on without it";
  if (!report.boxShown) {
    // Marked first: the box may let other events read settings while it is open.
    report.boxShown = true;
    // The log line counts as written only if LogPath is already known; otherwise a later call
    // writes it through WriteErrorLine.
    report.lineWritten = !LogPath.empty();
    LogError("Settings", "ReadHive", number, text);
  } else {
    report.lineWritten = true;
    WriteErrorLine("Settings", "ReadHive", number, text);
  }
  return true;
}

std::string StripAtNull(const std::string& text) {
  size_t nul = text.find('\0');
  return nul == std::string::npos ? text : text.substr(0, nul);
}

bool OpenKey(RegHandle root, const std::string& subkey, RegHandle& handle) {
  return RegOpenKey(root, subkey, &handle) == ERROR_SUCCESS;
}

std::string QueryStringValue(RegHandle handle, const std::string& name) {
  uint32_t type = 0, size = 0;
  if (RegQueryValueEx(handle, name, &type, nullptr, &size) != ERROR_SUCCESS || type != REG_SZ)
    return "False";
  // The first query gave only the size in bytes; the second fills a buffer of that size.
  std::string buffer(size, ' ');
  if (RegQueryValueEx(handle, name, &type, buffer.data(), &size) != ERROR_SUCCESS) return "False";
  // size becomes the number of bytes actually returned; StripAtNull then drops the stored NUL and
  // anything after an inner one.
  buffer.resize(size);
  return StripAtNull(buffer);
}

bool SetStringValue(RegHandle handle, const std::string& name, const std::string& text) {
  // The stored data always ends in one NUL.
  long rc = RegSetValueEx(handle, name, REG_SZ, text.c_str(), static_cast<uint32_t>(text.size() + 1));
  if (rc == ERROR_SUCCESS) return true;
  prompter().MsgBox("Error", MsgButtons::Ok, MsgIcon::None, kAppTitle);
  return false;
}

std::string ReadValue(RegHandle root, const std::string& subkey, const std::string& name) {
  ReportDamagedHive();  // may show a box: the file is looked at again after it
  HiveLookOnce once;
  RegHandle handle = 0;
  OpenKey(root, subkey, handle);  // not tested: a failed open makes the query fail
  std::string value = QueryStringValue(handle, name);
  RegCloseKey(handle);
  return value;
}

void WriteValue(RegHandle root, const std::string& subkey, const std::string& name,
                const AnyValue& value) {
  ReportDamagedHive();
  RegHandle handle = 0;
  if (!OpenKey(root, subkey, handle)) return;
  if (!SetStringValue(handle, name, value.text()))
    prompter().MsgBox("Failed!", MsgButtons::Ok, MsgIcon::None, kAppTitle);
  RegCloseKey(handle);
}

std::string DeleteValue(RegHandle root, const std::string& subkey, const std::string& name) {
  ReportDamagedHive();
  RegHandle handle = 0;
  OpenKey(root, subkey, handle);
  long rc = RegDeleteValue(handle, name);
  RegCloseKey(handle);
  return std::to_string(rc);
}

std::optional<RegHandle> CreateKey(RegHandle root, const std::string& subkey) {
  ReportDamagedHive();
  RegHandle handle = 0;
  if (RegCreateKey(root, subkey, &handle) != ERROR_SUCCESS) return std::nullopt;
  // The caller owns the open handle and closes it with CloseKey.
  return handle;
}

bool CloseKey(RegHandle handle) { return RegCloseKey(handle) == ERROR_SUCCESS; }

std::string ReadSetting(const std::string& name) {
  return ReadValue(HKEY_LOCAL_MACHINE, kSettingsKey, name);
}

void WriteSetting(const std::string& name, const AnyValue& value) {
  WriteValue(HKEY_LOCAL_MACHINE, kSettingsKey, name, value);
}

void DeleteSetting(const std::string& name) { DeleteValue(HKEY_LOCAL_MACHINE, kSettingsKey, name); }

}  // namespace kesrow
