// The floating progress window: the status text and a progress bar beside the main
// window's, shown while a transfer runs. It exists at most once; closing destroys it and
// the next use creates it afresh, placed where it last stood.
#pragma once

#include "platform/forms/common_controls.h"
#include "platform/forms/controls.h"
#include "platform/forms/form.h"
#include "transfer/feedback.h"

namespace kesrow {

class frmProgress final : public forms::Form {
 public:
  frmProgress();
  // Image1 lies over the whole window and draws its frame; the rest stands on it.
  forms::Image Image1{*this};
  forms::ProgressBar Bar{*this};
  forms::Label Label1{*this, "Welcome to Kesrow Mail"};

 protected:
  void Form_Load() override;
  void Form_Unload(int& cancel) override;
};

// The progress window as SetStatus and SetProgress drive it.
class ProgressWindowForm final : public ProgressWindow {
 public:
  bool IsVisible() override;
  void Show() override;
  void SetCaption(const std::string& text) override;
  void SetBar(int percent) override;
  void Unload() override;
};

}  // namespace kesrow
