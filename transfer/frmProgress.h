// The floating progress window: the status text and a progress bar beside the main
// window's, shown while a transfer runs. It exists at most once; closing destroys it and
// the next use creates it afresh, placed where it last stood.
#pragma once

#include <memory>

#include "transfer/feedback.h"

class QWidget;
class QLabel;
class QProgressBar;

namespace kesrow {

class frmProgress final : public ProgressWindow {
 public:
  frmProgress();
  ~frmProgress() override;

  bool IsVisible() override;
  void Show() override;
  void SetCaption(const std::string& text) override;
  void SetBar(int percent) override;
  void Unload() override;

  bool Exists() const { return window_ != nullptr; }
  QWidget* Window() const { return window_; }
  QLabel* Label1() const { return label_; }
  QProgressBar* Bar() const { return bar_; }

 private:
  void Load();  // Form_Load: create, hidden, placed from PPosL and PPosT

  QWidget* window_ = nullptr;
  QLabel* label_ = nullptr;
  QProgressBar* bar_ = nullptr;
};

}  // namespace kesrow
