// Modal boxes as the logic sees them: message boxes, input boxes, file and colour dialogs.
// The windows supply the real one; tests supply a scripted fake. Logic never includes Qt.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

namespace kesrow {

enum class MsgButtons { Ok, OkCancel, AbortRetryIgnore, YesNoCancel, YesNo, RetryCancel };
enum class MsgIcon { None, Critical, Question, Exclamation, Information };
enum class MsgResult { Ok = 1, Cancel = 2, Abort = 3, Retry = 4, Ignore = 5, Yes = 6, No = 7 };

inline constexpr const char* kAppTitle = "Kesrow Mail";

struct FileDialogRequest {
  bool save = false;            // save dialog (else open)
  std::string title;
  std::string filter;           // "Text (*.txt)|*.txt|All (*.*)|*.*", pairs joined by "|"
  int filterIndex = 1;          // 1-based pair of `filter` selected at first
  std::string initialDir;
  std::string fileName;         // proposed name
  bool confirmOverwrite = true; // a save dialog asks before replacing a file
};

class Prompter {
 public:
  virtual ~Prompter() = default;
  virtual MsgResult MsgBox(const std::string& text, MsgButtons buttons = MsgButtons::Ok,
                           MsgIcon icon = MsgIcon::None, const std::string& title = kAppTitle) = 0;
  // The typed text, or nullopt when the user cancelled. `hidden` masks what is typed.
  virtual std::optional<std::string> InputBox(const std::string& prompt,
                                              const std::string& title = kAppTitle,
                                              const std::string& defaultText = {},
                                              bool hidden = false) = 0;
  // The chosen path, or nullopt when the user cancelled.
  virtual std::optional<std::string> FileDialog(const FileDialogRequest& request) = 0;
  // The chosen colour as 0x00BBGGRR, or nullopt when cancelled; an empty title leaves the
  // dialog's own.
  virtual std::optional<uint32_t> ColorDialog(uint32_t initial, const std::string& title = {}) = 0;
};

// The prompter in force. Until one is installed a silent one answers Ok / cancel,
// so logic run without windows never blocks.
Prompter& prompter();
void SetPrompter(Prompter* p);  // nullptr restores the silent one

}  // namespace kesrow
