// The tray icon of a window: shown flag, tool-tip, an image from an image list, and Click
// with the mouse button (1 left, 2 right, 4 middle).
//
// A desktop without a tray cannot show the icon, and a window hidden "to the tray" there
// could never be reached again. HideToTray therefore hides the window only when a tray is
// there and the icon is shown, and minimises it otherwise.
#pragma once

#include <QPointer>
#include <memory>
#include <optional>
#include <string>

#include "platform/forms/event.h"

class QSystemTrayIcon;

namespace kesrow::forms {

class Form;
class ImageList;

class TrayIcon {
 public:
  explicit TrayIcon(Form& owner);
  ~TrayIcon();
  TrayIcon(const TrayIcon&) = delete;
  TrayIcon& operator=(const TrayIcon&) = delete;

  bool Visible() const { return visible_; }
  void SetVisible(bool on);
  const std::string& ToolTip() const { return toolTip_; }
  void SetToolTip(const std::string& text);
  int Image() const { return image_; }
  void SetImage(int image);  // its number in the image list
  void SetImageList(ImageList* images);

  // Runs Click as a click with `button` on the icon would.
  void PerformClick(int button);

  Event<int> Click;

  // True when the desktop has a tray to show the icon in.
  static bool Available();
  // Tests decide what Available gives; nullopt asks the desktop again.
  static void SetAvailableForTesting(std::optional<bool> available);

 private:
  void ShowImage();
  Form* owner_;
  QPointer<QSystemTrayIcon> icon_;
  ImageList* images_ = nullptr;
  bool visible_ = false;
  int image_ = 0;
  std::string toolTip_;
};

// Hides `window` to the tray when the desktop has one and `tray` is shown (true); otherwise
// minimises it (false), so that it stays reachable from the task bar.
bool HideToTray(Form& window, const TrayIcon& tray);
// Shows a window that was hidden or minimised by HideToTray, in its former state, in front.
void RestoreFromTray(Form& window);

}  // namespace kesrow::forms
