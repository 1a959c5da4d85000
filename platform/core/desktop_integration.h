// Starting with the desktop session and being the default mail client, the freedesktop
// way: an autostart entry, a desktop file for the program and the mailto default in
// mimeapps.list. These files follow the freedesktop format (LF lines), not the program's.
#pragma once

#include <string>

namespace kesrow {

inline constexpr const char* kDesktopId = "kesrow.desktop";

// The Exec text of the autostart entry: the program quoted, with " -m" for the hidden start.
std::string AutoStartCommand(const std::string& program, bool minimized);
// The Exec text of the autostart entry now, or "False" when there is none (or it is hidden).
std::string ReadAutoStart();
// Writes the autostart entry with the given Exec text; an empty text removes the entry.
bool WriteAutoStart(const std::string& execText);

// The Exec text of the program's desktop file for mailto: links.
std::string MailtoCommand(const std::string& program);
// The desktop id that opens mailto: links now, or "False" when none is set.
std::string ReadMailtoHandler();
// The mailto default as written, a list of ids ("a.desktop;b.desktop;"), or "False".
std::string ReadMailtoHandlers();
// The first id of such a list ("False" for none).
std::string FirstDesktopId(const std::string& handlers);
// Sets the mailto default to a desktop id or a list of them; the empty text removes it.
// A mimeapps.list that is there but cannot be read is left alone (false).
bool WriteMailtoHandler(const std::string& desktopIds);
// Writes the program's own desktop file (kesrow.desktop) that mailto: links start.
bool InstallDesktopFile(const std::string& program);
// True when mailto: links start this program: the default names our desktop file and that
// file starts this very program.
bool IsDefaultMailClient(const std::string& program);

enum class AutoStartMode { Minimized, Maximized, None };

// What the desktop session says about starting the program: read back from the system for
// the menu ticks.
struct SystemEntries {
  AutoStartMode autoStart = AutoStartMode::None;
  bool defaultMailClient = false;
};

// Reads them back for this program: the auto-start entry compared exactly with the two
// commands the Auto-Start menu writes, and whether mailto: links start this program.
SystemEntries ReadSystemEntries(const std::string& program);

// Quotes one argument for an Exec line (freedesktop rules: double quotes, and a backslash
// before ", `, $ and \; "%" doubled).
std::string QuoteExecArgument(const std::string& arg);

// A freedesktop key file's value of [group] key, or nullopt-like "False" when missing.
std::string ReadKeyFileValue(const std::string& text, const std::string& group, const std::string& key);
// The text with [group] key set to value (value empty and remove true: the key removed).
std::string SetKeyFileValue(const std::string& text, const std::string& group, const std::string& key,
                            const std::string& value, bool remove = false);

}  // namespace kesrow
