#include "transfer/frmProgress.h"

#include <QFrame>
#include <QLabel>
#include <QPalette>
#include <QProgressBar>
#include <QWidget>

#include <algorithm>

#include "store/settings.h"
#include "transfer/protocol_text.h"

namespace kesrow {
namespace {

constexpr int kTwipsPerPixel = 15;
int Px(int twips) { return twips / kTwipsPerPixel; }

}  // namespace

frmProgress::frmProgress() = default;
frmProgress::~frmProgress() { delete window_; }

void frmProgress::Load() {
  if (window_) return;
  window_ = new QWidget(nullptr, Qt::Tool | Qt::FramelessWindowHint | Qt::WindowDoesNotAcceptFocus);
  window_->setObjectName("frmProgress");
  window_->setAttribute(Qt::WA_ShowWithoutActivating);
  window_->setFixedSize(Px(4935), Px(615));
  window_->move(Px(375), Px(195));
  QPalette pal = window_->palette();
  pal.setColor(QPalette::Window, QColor(0, 128, 0));
  window_->setPalette(pal);
  window_->setAutoFillBackground(true);

  // Image1 lies over the whole window and draws its frame.
  auto* image = new QFrame(window_);
  image->setObjectName("Image1");
  image->setFrameShape(QFrame::Box);
  image->setGeometry(0, 0, Px(4935), Px(615));

  bar_ = new QProgressBar(window_);
  bar_->setObjectName("Bar");
  bar_->setRange(0, 100);
  bar_->setTextVisible(false);
  bar_->setGeometry(Px(120), Px(80), Px(4695), Px(195));

  label_ = new QLabel("Welcome to Kesrow Mail", window_);
  label_->setObjectName("Label1");
  label_->setGeometry(Px(60), Px(320), Px(4695), Px(255));
  QPalette lp = label_->palette();
  lp.setColor(QPalette::WindowText, Qt::white);
  label_->setPalette(lp);
  QFont f("MS Sans Serif");
  f.setPointSizeF(9.75);
  label_->setFont(f);

  // A stored position that is not a number leaves the design place.
  std::string left = ReadSetting("PPosL"), top = ReadSetting("PPosT");
  QPoint at = window_->pos();
  if (IsNumber(left) && TrimBlanks(left).size() < 10) at.setX(Px(std::stoi(TrimBlanks(left))));
  if (IsNumber(top) && TrimBlanks(top).size() < 10) at.setY(Px(std::stoi(TrimBlanks(top))));
  window_->move(at);
}

bool frmProgress::IsVisible() {
  Load();
  return window_->isVisible();
}

void frmProgress::Show() {
  Load();
  window_->show();
}

void frmProgress::SetCaption(const std::string& text) {
  Load();
  label_->setText(QString::fromStdString(text));
}

void frmProgress::SetBar(int percent) {
  Load();
  bar_->setValue(std::clamp(percent, 0, 100));
}

void frmProgress::Unload() {
  if (!window_) return;
  WriteSetting("PPosL", std::to_string(window_->x() * kTwipsPerPixel));
  WriteSetting("PPosT", std::to_string(window_->y() * kTwipsPerPixel));
  delete window_;
  window_ = nullptr;
  label_ = nullptr;
  bar_ = nullptr;
}

}  // namespace kesrow
