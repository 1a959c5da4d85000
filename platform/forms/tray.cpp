/*
 * Wraps a Qt system tray icon for a form. The icon is a child of the form's window, each
 * activation becomes Click with a button number, and the picture comes from an image list or from
 * a drawn fallback. HideToTray and RestoreFromTray pair up to send a window to the tray, or to the
 * task bar when there is no tray, and bring it back.
 */
#include "platform/forms/tray.h"

#include <QPainter>
#include <QSystemTrayIcon>
#include <QWidget>

#include "platform/forms/common_controls.h"
#include "platform/forms/form.h"
#include "platform/forms/qt_text.h"

namespace kesrow::forms {
namespace {

// Set only through SetAvailableForTesting; while it is empty, Available asks Qt.
std::optional<bool> availableOverride;

// The icon a tray shows before the window gives it an image.
QIcon BlankIcon() {
  QPixmap p(16, 16);
  p.fill(Qt::transparent);
  QPainter painter(&p);
  painter.setBrush(QColor(0, 128, 0));
  painter.setPen(Qt::black);
  painter.drawRect(1, 3, 13, 10);
  painter.drawLine(1, 3, 8, 9);
  painter.drawLine(14, 3, 8, 9);
  return QIcon(p);
}

}  // namespace

TrayIcon::TrayIcon(Form& owner) : owner_(&owner) {
  icon_ = new QSystemTrayIcon(owner.Window());
  icon_->setIcon(BlankIcon());
  // The icon is the context object, so this connection ends when the icon is destroyed.
  QObject::connect(icon_, &QSystemTrayIcon::activated, icon_,
                   [this](QSystemTrayIcon::ActivationReason reason) {
                     switch (reason) {
                       case QSystemTrayIcon::Trigger: PerformClick(1); break;
                       case QSystemTrayIcon::Context: PerformClick(2); break;
                       case QSystemTrayIcon::MiddleClick: PerformClick(4); break;
                       default: break;
                     }
                   });
}

TrayIcon::~TrayIcon() {
  // The pointer is null when the window has already destroyed its child icon.
  if (icon_) icon_->hide();
  delete icon_.data();
}

bool TrayIcon::Available() {
  if (availableOverride) return *availableOverride;
  return QSystemTrayIcon::isSystemTrayAvailable();
}

void TrayIcon::SetAvailableForTesting(std::optional<bool> available) {
  availableOverride = available;
}

void TrayIcon::SetVisible(bool on) {
  visible_ = on;
  // The requested flag is kept even without a tray; whether the icon is shown depends on the
  // desktop's real tray, not on the test override.
  icon_->setVisible(on && QSystemTrayIcon::isSystemTrayAvailable());
}

void TrayIcon::SetToolTip(const std::string& text) {
  toolTip_ = text;
  icon_->setToolTip(ToQString(text));
}

void TrayIcon::SetImage(int image) {
  image_ = image;
  ShowImage();
}

void TrayIcon::SetImageList(ImageList* images) {
  images_ = images;
  ShowImage();
}

void TrayIcon::ShowImage() {
  // With no list, or an index the list gives no icon for, the blank icon is shown.
  QIcon i = images_ ? images_->Icon(image_) : QIcon();
  icon_->setIcon(i.isNull() ? BlankIcon() : i);
}

void TrayIcon::PerformClick(int button) {
  // Clicks that come before the owner is loaded are dropped.
  if (owner_->IsLoaded()) Click(button);
}

bool HideToTray(Form& window, const TrayIcon& tray) {
  if (TrayIcon::Available() && tray.Visible()) {
    window.Hide();
    return true;
  }
  // Minimised, a maximised window keeps its state for when it comes back.
  QWidget* w = window.Window();
  // A window hidden earlier is shown first so that, once minimised, it stays on the task bar.
  if (!window.Visible()) window.Show();
  w->setWindowState(w->windowState() | Qt::WindowMinimized);
  return false;
}

void RestoreFromTray(Form& window) {
  if (window.WindowState() == vbMinimized) {
    QWidget* w = window.Window();
    // Only the minimised bit is cleared, so a maximised window comes back maximised.
    w->setWindowState(w->windowState() & ~Qt::WindowMinimized);
  }
  window.Show();
  window.SetFocus();
}

}  // namespace kesrow::forms
