// Hands a control's newest state to its widget at most every kIntervalMs: the first change
// after a quiet spell at once, the changes after it together when the interval has run out,
// so that the last state is always shown. Qt repaints some widgets synchronously on every
// change, and a mail check changes its bar, status line and list several times a message.
#pragma once

#include <QElapsedTimer>
#include <QPointer>
#include <QTimer>
#include <functional>

namespace kesrow::forms {

class PaintPacer {
 public:
  static constexpr int kIntervalMs = 30;
  // `show` hands the state to the widget; the timer lives and dies with `owner`.
  PaintPacer(QObject* owner, std::function<void()> show);
  ~PaintPacer();
  PaintPacer(const PaintPacer&) = delete;
  PaintPacer& operator=(const PaintPacer&) = delete;

  // The state changed: shown now (true) or when the interval has run out (false).
  bool Changed();
  void ShowNow();                    // shown at once, whatever is pending
  bool Pending() const { return timer_ && timer_->isActive(); }

 private:
  std::function<void()> show_;
  QPointer<QTimer> timer_;
  QElapsedTimer lastShown_;
};

}  // namespace kesrow::forms
