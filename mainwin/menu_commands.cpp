#include "mainwin/menu_commands.h"

#include "platform/core/app_error.h"
#include "platform/core/desktop_integration.h"
#include "platform/core/error_log.h"
#include "platform/core/file_io.h"
#include "platform/core/prompter.h"
#include "platform/core/shell.h"
#include "store/globals.h"
#include "store/settings.h"
#include "store/signature_store.h"

namespace kesrow {
namespace {

void Tell(const char* text) { prompter().MsgBox(text, MsgButtons::Ok, MsgIcon::Exclamation, kAppTitle); }

std::string ReadBackup() { return ReadValue(HKEY_CLASSES_ROOT, kMailtoCommandKey, kMailtoBackupValue); }

// True when the backup reads back as written.
bool WriteBackup(const std::string& handler) {
  // The key may not exist yet, and a write to a missing key is dropped.
  if (auto key = CreateKey(HKEY_CLASSES_ROOT, kMailtoCommandKey)) CloseKey(*key);
  WriteValue(HKEY_CLASSES_ROOT, kMailtoCommandKey, kMailtoBackupValue, handler);
  return ReadBackup() == handler;
}

bool Register(const std::string& program) {
  // The whole list is kept, so that unregistering gives back every handler the user had.
  std::string previous = ReadMailtoHandlers();
  if (FirstDesktopId(previous) == kDesktopId) {
    // Already ours (a second registration, or one made by an earlier copy): the backup
    // from then still names the user's own client and must not be replaced by ours.
    previous = ReadBackup();
    if (FirstDesktopId(previous) == kDesktopId) previous = "False";
  }
  if (!WriteBackup(previous)) {
    Tell(kBackupNotKeptText);
    return IsDefaultMailClient(program);
  }
  if (InstallDesktopFile(program)) WriteMailtoHandler(kDesktopId);
  bool now = IsDefaultMailClient(program);
  if (!now) Tell(kNotRegisteredText);
  return now;
}

bool Unregister(const std::string& program) {
  // Only our own registration is undone: a client the user chose since stays.
  if (ReadMailtoHandler() == kDesktopId) {
    std::string backup = ReadBackup();
    WriteMailtoHandler(FirstDesktopId(backup) == "False" || FirstDesktopId(backup) == kDesktopId
                           ? std::string()
                           : backup);
  }
  bool now = IsDefaultMailClient(program);
  if (now) Tell(kNotUnregisteredText);
  return now;
}

}  // namespace

std::string HelpQuestionText() {
  return std::string(
             "Help is not currently available. Preliminary help files will be posted on the "
             "web at ") +
         kHelpPageAddress + ". Would you like to go there now?";
}

void AskToOpenHelp() {
  if (prompter().MsgBox(HelpQuestionText(), MsgButtons::YesNo, MsgIcon::Question, kAppTitle) ==
      MsgResult::Yes)
    ShellOpen(kHelpPageAddress);
}

AutoStartMode ChangeAutoStart(const std::string& program, AutoStartMode wanted) {
  switch (wanted) {
    case AutoStartMode::Minimized: WriteAutoStart(AutoStartCommand(program, true)); break;
    case AutoStartMode::Maximized: WriteAutoStart(AutoStartCommand(program, false)); break;
    case AutoStartMode::None: WriteAutoStart(""); break;
  }
  AutoStartMode now = ReadSystemEntries(program).autoStart;
  // "None" means no entry at all: an entry left behind for another program file would
  // still start something at log-on.
  bool done = wanted == AutoStartMode::None ? ReadAutoStart() == "False" : now == wanted;
  if (!done) Tell(kAutoStartNotChangedText);
  return now;
}

bool ToggleDefaultClient(const std::string& program, bool ticked) {
  return ticked ? Unregister(program) : Register(program);
}

void SendErrorLog() {
  std::string log;
  // An empty log holds no error either.
  if (!ReadWholeFile(LogPath, log) || log.empty()) {
    prompter().MsgBox(kNoLoggedErrorsText, MsgButtons::Ok, MsgIcon::None, kAppTitle);
    return;
  }
  if (prompter().MsgBox(kDeleteLogText, MsgButtons::YesNo, MsgIcon::Question, kAppTitle) ==
      MsgResult::Yes)
    (void)RemoveFile(LogPath);  // a log that stays is no reason to stop
  ComposeRequest r;
  r.to = kErrorLogAddress;
  r.subject = kErrorLogSubject;
  r.body = "Build #" + std::to_string(kBuildNumber) + NewLine + NewLine + log;
  try {
    OpenComposer(r);
  } catch (...) {
    // What the composer could not take is left out; the log's text is in what it shows.
  }
}

void SendSuggestion() {
  ComposeRequest r;
  r.to = kSuggestionAddress;
  r.subject = kSuggestionSubject;
  r.body = kSuggestionTemplate;
  r.caret = r.body.size();
  OpenComposer(r);
}

std::optional<std::string> ReadSignatureForEditor() {
  int e = 0;
  std::optional<std::string> text = ReadSignature(0, SignatureForm::Rich, &e);
  if (!text && e != 0) LogError("frmMain", "mnuSig", ErrorFromErrno(e));
  return text;
}

bool ConfirmEnd(const EndCheck& check) {
  if (!check.transferRunning && !check.mailQueued && !check.unsentComposer) return true;
  return prompter().MsgBox(kEndWhileBusyText, MsgButtons::YesNo, MsgIcon::Question, kAppTitle) ==
         MsgResult::Yes;
}

}  // namespace kesrow
