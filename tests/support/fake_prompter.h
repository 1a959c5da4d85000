// A scripted prompter: records every box shown and answers from queues, so no test blocks.
#pragma once

#include <deque>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "platform/core/prompter.h"

namespace kesrow::test {

class FakePrompter final : public Prompter {
 public:
  struct Shown {
    std::string kind;  // "msgbox", "input", "file", "color"
    std::string text;  // the message or prompt
    std::string title;
    MsgButtons buttons = MsgButtons::Ok;
    bool hidden = false;
  };

  FakePrompter() { SetPrompter(this); }
  ~FakePrompter() override { SetPrompter(nullptr); }

  // Answers are taken in order; with none left a box answers as the silent prompter does.
  std::deque<MsgResult> msgAnswers;
  std::deque<std::optional<std::string>> inputAnswers;
  std::deque<std::optional<std::string>> fileAnswers;
  std::deque<std::optional<uint32_t>> colorAnswers;
  std::vector<Shown> shown;
  std::vector<FileDialogRequest> fileRequests;  // every file dialog's request, in order
  std::vector<uint32_t> colorInitials;          // the colour each colour dialog started from
  // Called as each box is shown, before it answers: a box the user leaves open a while.
  std::function<void(const Shown&)> onShow;

  std::vector<std::string> Texts() const {
    std::vector<std::string> t;
    for (auto& s : shown) t.push_back(s.text);
    return t;
  }
  // The texts of the message boxes only.
  std::vector<std::string> MsgBoxTexts() const {
    std::vector<std::string> t;
    for (auto& s : shown)
      if (s.kind == "msgbox") t.push_back(s.text);
    return t;
  }

  MsgResult MsgBox(const std::string& text, MsgButtons buttons, MsgIcon,
                   const std::string& title) override {
    Record({"msgbox", text, title, buttons, false});
    if (!msgAnswers.empty()) {
      MsgResult r = msgAnswers.front();
      msgAnswers.pop_front();
      return r;
    }
    switch (buttons) {
      case MsgButtons::YesNo:
      case MsgButtons::YesNoCancel: return MsgResult::No;
      case MsgButtons::OkCancel:
      case MsgButtons::RetryCancel: return MsgResult::Cancel;
      case MsgButtons::AbortRetryIgnore: return MsgResult::Abort;
      case MsgButtons::Ok: break;
    }
    return MsgResult::Ok;
  }
  std::optional<std::string> InputBox(const std::string& prompt, const std::string& title,
                                      const std::string&, bool hidden) override {
    Record({"input", prompt, title, MsgButtons::OkCancel, hidden});
    return Take(inputAnswers);
  }
  std::optional<std::string> FileDialog(const FileDialogRequest& r) override {
    fileRequests.push_back(r);
    Record({"file", r.title, r.title, MsgButtons::OkCancel, false});
    return Take(fileAnswers);
  }
  std::optional<uint32_t> ColorDialog(uint32_t initial, const std::string& title) override {
    colorInitials.push_back(initial);
    Record({"color", "", title, MsgButtons::OkCancel, false});
    if (colorAnswers.empty()) return std::nullopt;
    auto r = colorAnswers.front();
    colorAnswers.pop_front();
    return r;
  }

 private:
  void Record(const Shown& s) {
    shown.push_back(s);
    if (onShow) onShow(s);
  }
  static std::optional<std::string> Take(std::deque<std::optional<std::string>>& q) {
    if (q.empty()) return std::nullopt;
    auto r = q.front();
    q.pop_front();
    return r;
  }
};

}  // namespace kesrow::test
