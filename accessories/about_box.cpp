#include "accessories/about_box.h"

#include <sys/stat.h>
#include <unistd.h>

#include "platform/core/file_io.h"
#include "platform/core/prompter.h"
#include "platform/core/shell.h"
#include "store/globals.h"

namespace kesrow {
namespace {

constexpr uint32_t kValueBuffer = 1024;
constexpr int kShiftKeys = 1 | 2 | 4;  // Shift, Ctrl, Alt
constexpr int64_t kLeftTurn = 10;      // the picture turns right at or left of this
constexpr int64_t kRightMargin = 100;  // and left this far before the window's right edge

// A path with a NUL would start what stands before it, not what the value names.
bool IsExecutableFile(const std::string& path) {
  if (path.empty() || path.find('\0') != std::string::npos) return false;
  struct stat st {};
  return ::stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode) &&
         ::access(path.c_str(), X_OK) == 0;
}

// A bare name must start the file checked here, not one found on PATH.
std::string AsPath(const std::string& file) {
  return file.find('/') == std::string::npos ? "./" + file : file;
}

}  // namespace

const char* const kCreditsText =
    "Thanks to everyone who tried the early builds, reported problems and suggested "
    "improvements.";

std::string AboutTitleText() { return ProgramTitleWithVersion(); }
std::string AboutBuildText() { return "Build " + std::to_string(kBuildNumber); }
std::string AboutWebsiteText() { return std::string("Kesrow Website: ") + kProductPageAddress; }

bool OpensCredits(int shift) { return (shift & kShiftKeys) != 0; }

Bounce BounceStep(int64_t left, int64_t width, int64_t formWidth, bool movingLeft) {
  if (left + kBounceStep + width + kRightMargin >= formWidth) {
    // A window too narrow for any travel holds the picture at its left edge rather than
    // letting it drift out of sight, from where it would take as long to come back.
    return {left > kLeftTurn ? left - kBounceStep : left, true};
  }
  if (left <= kLeftTurn) return {left + kBounceStep, false};
  return {movingLeft ? left - kBounceStep : left + kBounceStep, movingLeft};
}

std::optional<std::string> GetKeyValue(RegHandle root, const std::string& keyName,
                                       const std::string& valueName) {
  RegHandle key = 0;
  if (RegOpenKey(root, keyName, &key) != ERROR_SUCCESS) return std::nullopt;
  std::string buffer(kValueBuffer, '\0');
  uint32_t type = 0, size = kValueBuffer;
  long rc = RegQueryValueEx(key, valueName, &type, buffer.data(), &size);
  RegCloseKey(key);
  if (rc != ERROR_SUCCESS || type != REG_SZ) return std::nullopt;
  buffer.resize(size);
  if (!buffer.empty() && buffer.back() == '\0') buffer.pop_back();
  return buffer;
}

std::optional<std::string> FindSysInfoTool() {
  if (std::optional<std::string> path = GetKeyValue(HKEY_LOCAL_MACHINE, kSysInfoKey, "PATH")) {
    if (!IsExecutableFile(*path)) return std::nullopt;
    return AsPath(*path);
  }
  std::optional<std::string> folder =
      GetKeyValue(HKEY_LOCAL_MACHINE, kSysInfoLocationKey, "MSINFO");
  if (!folder || folder->find('\0') != std::string::npos) return std::nullopt;
  std::string file = WithTrailingSlash(*folder) + kSysInfoProgram;
  if (!IsExecutableFile(file)) return std::nullopt;
  return AsPath(file);
}

ProgramRunner DefaultProgramRunner() {
  return [](const std::string& program) { return StartProgram({program}); };
}

void StartSysInfo(const ProgramRunner& run) {
  std::optional<std::string> tool = FindSysInfoTool();
  if (tool && run(*tool)) return;
  prompter().MsgBox(kSysInfoUnavailable, MsgButtons::Ok);
}

}  // namespace kesrow
