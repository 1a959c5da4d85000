/*
 * Drives a tray-icon control through a small form that owns an image list and a tray icon. One
 * test checks the visible flag, the tooltip, the image index, and that simulated clicks reach the
 * form's Click handler in order. The other checks when HideToTray hides the window and when it
 * only minimizes it. Whether a tray exists is forced through a test switch, so the outcome does
 * not depend on the desktop the tests run on.
 */
#include <QSystemTrayIcon>

#include "platform/forms/common_controls.h"
#include "platform/forms/tray.h"
#include "tests/forms/forms_fixture.h"

namespace kesrow::test {
namespace {

using namespace kesrow::forms;

// Members are destroyed in reverse order, so Tray goes before the ImageList1 whose address it
// holds.
class frmTray : public Form {
 public:
  frmTray() {
    Tray.Click = [this](int button) { buttons.push_back(button); };
    QPixmap p(32, 32);
    p.fill(Qt::blue);
    // Four images give indices 0 to 3, so SetImage(3) in the first test picks the last one.
    for (int i = 0; i < 4; ++i) ImageList1.Add(p);
    Tray.SetImageList(&ImageList1);
  }
  ImageList ImageList1;
  TrayIcon Tray{*this};
  std::vector<int> buttons;
};

using TrayTest = FormsTest;

TEST_F(TrayTest, ShownFlagToolTipImageAndClicks) {
  frmTray& f = Single<frmTray>();
  EXPECT_FALSE(f.Tray.Visible());
  f.Tray.SetVisible(true);
  f.Tray.SetToolTip("Kesrow Mail v0.80");
  f.Tray.SetImage(3);
  EXPECT_TRUE(f.Tray.Visible());
  EXPECT_EQ(f.Tray.ToolTip(), "Kesrow Mail v0.80");
  EXPECT_EQ(f.Tray.Image(), 3);
  f.Tray.PerformClick(1);
  f.Tray.PerformClick(2);
  EXPECT_EQ(f.buttons, (std::vector<int>{1, 2}));
}

TEST_F(TrayTest, HidingToTheTrayHidesOnlyWhereATrayIsShown) {
  frmTray& f = Single<frmTray>();
  f.Show();
  f.Tray.SetVisible(true);

  // With a tray reported and the icon shown, the window is hidden, and RestoreFromTray brings it
  // back in the normal state.
  TrayIcon::SetAvailableForTesting(true);
  EXPECT_TRUE(HideToTray(f, f.Tray));
  EXPECT_FALSE(f.Visible());
  RestoreFromTray(f);
  EXPECT_TRUE(f.Visible());
  EXPECT_EQ(f.WindowState(), vbNormal);

  TrayIcon::SetAvailableForTesting(false);  // a desktop without a tray
  // Without a tray, HideToTray returns false and the window stays visible but minimized;
  // RestoreFromTray still returns it to the normal state.
  EXPECT_FALSE(HideToTray(f, f.Tray));
  EXPECT_TRUE(f.Visible());
  EXPECT_EQ(f.WindowState(), vbMinimized);
  RestoreFromTray(f);
  EXPECT_EQ(f.WindowState(), vbNormal);

  TrayIcon::SetAvailableForTesting(true);
  f.Tray.SetVisible(false);  // the icon turned off: hiding would lose the window
  EXPECT_FALSE(HideToTray(f, f.Tray));
  EXPECT_TRUE(f.Visible());
}

}  // namespace
}  // namespace kesrow::test
