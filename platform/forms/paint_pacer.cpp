#include "platform/forms/paint_pacer.h"

namespace kesrow::forms {

PaintPacer::PaintPacer(QObject* owner, std::function<void()> show)
    : show_(std::move(show)), timer_(new QTimer(owner)) {
  timer_->setSingleShot(true);
  QObject::connect(timer_, &QTimer::timeout, owner, [this] { ShowNow(); });
}

PaintPacer::~PaintPacer() { delete timer_.data(); }

bool PaintPacer::Changed() {
  if (Pending()) return false;  // the timer shows the newest state
  const qint64 since = lastShown_.isValid() ? lastShown_.elapsed() : kIntervalMs;
  if (since >= kIntervalMs || !timer_) {
    ShowNow();
    return true;
  }
  timer_->start(static_cast<int>(kIntervalMs - since));
  return false;
}

void PaintPacer::ShowNow() {
  if (timer_) timer_->stop();
  show_();
  lastShown_.start();
}

}  // namespace kesrow::forms
