// The prompter of the running program: Qt message boxes, input boxes and file and colour
// dialogs (tests use tests/support/fake_prompter.h instead).
#pragma once

#include <QString>
#include <string>

#include "platform/core/prompter.h"

namespace kesrow::forms {

class QtPrompter final : public Prompter {
 public:
  MsgResult MsgBox(const std::string& text, MsgButtons buttons, MsgIcon icon,
                   const std::string& title) override;
  std::optional<std::string> InputBox(const std::string& prompt, const std::string& title,
                                      const std::string& defaultText, bool hidden) override;
  std::optional<std::string> FileDialog(const FileDialogRequest& request) override;
  std::optional<uint32_t> ColorDialog(uint32_t initial, const std::string& title) override;
};

// "Text (*.txt)|*.txt|All (*.*)|*.*" as Qt's filter list ("Text (*.txt);;All (*)"), with
// the Windows "*.*" (every file) as "*" and ";"-separated patterns as blank-separated ones.
QString QtFileFilter(const std::string& filter);

}  // namespace kesrow::forms
