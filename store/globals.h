// Program-wide state shared by the subsystems, as the program's own globals.
#pragma once

#include <cstdint>
#include <string>

#include "platform/core/error_log.h"  // LogPath

namespace kesrow {

inline constexpr int kVersionMajor = 0;
inline constexpr int kVersionMinor = 8;
inline constexpr int kVersionRevision = 0;
inline constexpr int kBuildNumber = 23;
inline constexpr const char* kVersionText = "0.80";  // major "." minor revision

// The placeholder mail host of the defaults, the wizard and the options dialog. A reserved
// name (RFC 2606) that can never reach a real server; the composer refuses to send through it.
inline constexpr const char* PlaceholderServer = "mail.example.invalid";

// "Kesrow Mail v0.80": the tray's and the status bar's tool-tip.
std::string ProgramTitleWithVersion();
// Panel 3 of the status bar in the simplified ("v0.80") and expanded ("Kesrow v0.80") layout.
std::string VersionPanelText(bool simplified);

extern std::string NewLine;          // CR LF once the loader ran
extern std::string DataFolder;       // with a trailing "/"
extern std::string HelpFolder;       // with a trailing "/"
extern std::string MailboxPassword;  // typed since start; cleared when the main window hides
extern std::string NewMailSound;
extern uint8_t SecondTick;
extern uint8_t IdleMinutes;
extern int SearchHit;                // -1: the next viewer selects a hit
extern uint64_t SearchHitStart;      // 0-based byte position in the shown text
extern uint64_t SearchHitLength;     // in bytes
extern bool SearchHitIgnoreCase;     // the hit was found without regard to letter case
extern bool MailtoHandled;
extern std::string CommandLine;      // the program's arguments as one text ("-m", "mailto:...")

}  // namespace kesrow
