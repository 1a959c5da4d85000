// The about box and its credits window: their texts, the credits picture's bounce, and the
// start of the system-information tool that the hive names.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>

#include "platform/core/registry.h"

namespace kesrow {

inline constexpr const char* kProductPageAddress = "https://kesrow.example/";

// "Kesrow Mail v0.80", "Build 23", "Kesrow Website: https://kesrow.example/".
std::string AboutTitleText();
std::string AboutBuildText();
std::string AboutWebsiteText();
inline constexpr const char* kCreditsCaption = "Thanks to:";
extern const char* const kCreditsText;

// A press on the about box's background opens the credits when Shift, Ctrl or Alt is held
// (`shift` as the mouse events give it: 1 Shift, 2 Ctrl, 4 Alt).
bool OpensCredits(int shift);

// One 50 ms step of the credits picture (twips): `left` and `width` are the picture's, the
// window is `formWidth` wide.
inline constexpr int64_t kBounceStep = 30;
struct Bounce {
  int64_t left = 0;
  bool movingLeft = false;
};
Bounce BounceStep(int64_t left, int64_t width, int64_t formWidth, bool movingLeft);

// One text value (REG_SZ) of the hive, read through a buffer of 1024 characters with a final
// NUL dropped; nullopt when the key cannot be opened or the value cannot be read into it.
std::optional<std::string> GetKeyValue(RegHandle root, const std::string& keyName,
                                       const std::string& valueName);

inline constexpr const char* kSysInfoKey = "SOFTWARE\\Microsoft\\Shared Tools\\MSINFO";
inline constexpr const char* kSysInfoLocationKey = "SOFTWARE\\Microsoft\\Shared Tools Location";
inline constexpr const char* kSysInfoProgram = "MSINFO32.EXE";
inline constexpr const char* kSysInfoUnavailable = "System Information Is Unavailable At This Time";

// The tool to start: the value "PATH" of kSysInfoKey when it is there (nullopt when it does
// not name an executable regular file), else kSysInfoProgram in the folder that the value
// "MSINFO" of kSysInfoLocationKey names, when that is an executable regular file.
std::optional<std::string> FindSysInfoTool();

// Starts a program by its path with no arguments; true when it started.
using ProgramRunner = std::function<bool(const std::string& program)>;
ProgramRunner DefaultProgramRunner();

// System Info: starts the tool, or shows kSysInfoUnavailable when there is none or it does
// not start.
void StartSysInfo(const ProgramRunner& run = DefaultProgramRunner());

}  // namespace kesrow
