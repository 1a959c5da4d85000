#include "platform/forms/paint_pacer.h"

namespace kesrow::forms {

PaintPacer::PaintPacer(QObject* owner, std::function<void()> show)
    : show_(std::move(show)), timer_(new QTimer(owner)) {
  timer_->setSingleShot(true);
  QObject::connect(timer_, &QTimer::timeout, owner, [this] { ShowNow(); });
}

PaintPacer::~PaintPacer() { delete timer_.data(); }

namespace {

// Every pacer waits for the same beat, so that the controls changed in one stretch are
// painted in one pass, not each on a timer of its own.
int MsToNextBeat() {
  static QElapsedTimer beats;
  if (!beats.isValid()) beats.start();
  return PaintPacer::kIntervalMs - static_cast<int>(beats.elapsed() % PaintPacer::kIntervalMs);
}

}  // namespace

bool PaintPacer::Changed() {
  if (Pending()) return false;  // the timer shows the newest state
  const qint64 since = lastShown_.isValid() ? lastShown_.elapsed() : kIntervalMs;
  if (since >= kIntervalMs || !timer_) {
    ShowNow();
    return true;
  }
  timer_->start(MsToNextBeat());
  return false;
}

void PaintPacer::ShowNow() {
  if (timer_) timer_->stop();
  show_();
  lastShown_.start();
}

}  // namespace kesrow::forms
