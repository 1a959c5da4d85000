/*
 * Holds the prompter in force, defaulting to one that shows nothing and answers each box as a user
 * who declines would.
 */
#include "platform/core/prompter.h"

namespace kesrow {
namespace {

class SilentPrompter final : public Prompter {
 public:
  MsgResult MsgBox(const std::string&, MsgButtons buttons, MsgIcon, const std::string&) override {
    // Each button set gets its declining answer: No where offered, else Abort, else Cancel; a bare
    // Ok box gets Ok.
    switch (buttons) {
      case MsgButtons::YesNo:
      case MsgButtons::YesNoCancel: return MsgResult::No;
      case MsgButtons::AbortRetryIgnore: return MsgResult::Abort;
      case MsgButtons::RetryCancel:
      case MsgButtons::OkCancel: return MsgResult::Cancel;
      case MsgButtons::Ok: break;
    }
    return MsgResult::Ok;
  }
  // Input, file and colour requests all answer as cancelled, so callers take their cancel path.
  std::optional<std::string> InputBox(const std::string&, const std::string&, const std::string&,
                                      bool) override {
    return std::nullopt;
  }
  std::optional<std::string> FileDialog(const FileDialogRequest&) override { return std::nullopt; }
  std::optional<uint32_t> ColorDialog(uint32_t, const std::string&) override { return std::nullopt; }
};

SilentPrompter silent;
Prompter* current = &silent;

}  // namespace

Prompter& prompter() { return *current; }
void SetPrompter(Prompter* p) { current = p ? p : &silent; }

}  // namespace kesrow
