// The main window's commands that need no window of their own: Help, starting with the
// desktop session, the default mail client, the error-log and suggestion mails, the
// signature the editor opens with, and the question before the program ends.
#pragma once

#include <optional>
#include <string>

#include "mainwin/window_openers.h"
#include "platform/core/desktop_integration.h"  // AutoStartMode

namespace kesrow {

// --- Help
inline constexpr const char* kHelpPageAddress = "https://kesrow.example/help/";
// "Help is not currently available. ... Would you like to go there now?"
std::string HelpQuestionText();
// Asks; Yes opens the help page with the desktop's opener.
void AskToOpenHelp();

// --- starting with the desktop session
inline constexpr const char* kAutoStartNotChangedText =
    "The desktop session's auto-start entry could not be changed. The Auto-Start menu "
    "shows what it will do at the next log-on.";
// Writes the auto-start entry of `program` for `wanted` (None removes it), reads it back
// and tells the user when the change did not take effect. The mode in force afterwards,
// by the rule the start-up ticks the menu with.
AutoStartMode ChangeAutoStart(const std::string& program, AutoStartMode wanted);

// --- the default mail client
// Where the previous mailto handler is kept, in the settings hive.
inline constexpr const char* kMailtoCommandKey = "mailto\\shell\\open\\command";  // HKEY_CLASSES_ROOT
inline constexpr const char* kMailtoBackupValue = "KRBackup";
inline constexpr const char* kBackupNotKeptText =
    "The current default e-mail program could not be noted, so that it could be put back "
    "later. Kesrow Mail was not made the default e-mail program.";
inline constexpr const char* kNotRegisteredText =
    "Kesrow Mail could not be made the default e-mail program.";
inline constexpr const char* kNotUnregisteredText =
    "The previous default e-mail program could not be put back; Kesrow Mail still opens "
    "mailto: links.";
// Registers `program` for mailto: links (ticked false) or puts the previous handler back
// (ticked true). The previous handler is kept in KRBackup ("False" when there was none),
// never the program's own desktop file. Tells the user when the change did not take
// effect. Whether mailto: links start this program afterwards.
bool ToggleDefaultClient(const std::string& program, bool ticked);

// --- the feedback mails
inline constexpr const char* kErrorLogAddress = "errors@kesrow.example";
inline constexpr const char* kSuggestionAddress = "suggestions@kesrow.example";
inline constexpr const char* kNoLoggedErrorsText = "No logged errors have occured.";
inline constexpr const char* kDeleteLogText = "Delete log?";
inline constexpr const char* kErrorLogSubject = "Error Log Transmittal";
inline constexpr const char* kSuggestionSubject = "Kesrow Suggestion";
inline constexpr const char* kSuggestionTemplate =
    "I want to submit the following suggestion/comment/bug:\r\n";
// The error log in a new composer: without a log (missing, unreadable or empty) only the
// box "No logged errors have occured."; else asks "Delete log?" (Yes deletes it) and opens
// the composer with "Build #23", an empty line and the log.
void SendErrorLog();
// A new composer with the suggestion template, the caret after it.
void SendSuggestion();

// --- the signature editor
// Signature 0's rich text from DataFolder/krsig.rtf for the editor (read as the signature
// store reads it); nullopt when there is no such file, and when it cannot be read (logged).
std::optional<std::string> ReadSignatureForEditor();

// --- ending the program
inline constexpr const char* kEndWhileBusyText =
    "Mail is being checked or sent, waits in the queue to be sent, or a message being "
    "written has not been sent. Quit Kesrow Mail anyway?";
struct EndCheck {
  bool transferRunning = false;
  bool mailQueued = false;
  bool unsentComposer = false;
};
// True when the program may end: nothing would be lost, or the user answered Yes.
bool ConfirmEnd(const EndCheck& check);

}  // namespace kesrow
