#include "startup/frmSplash.h"

#include <algorithm>
#include <utility>

#include "platform/core/app_error.h"
#include "platform/core/prompter.h"
#include "platform/core/value_text.h"
#include "platform/forms/pictures.h"
#include "startup/frmTip.h"
#include "store/globals.h"
#include "store/settings.h"

namespace kesrow {
namespace {

std::function<forms::Form*()>& MainWindow() {
  static std::function<forms::Form*()> mainWindow;
  return mainWindow;
}

void Place(forms::Label& l, int64_t left, int64_t top, const char* font, double size, bool bold) {
  l.Move(left, top);
  l.SetFontName(font);
  l.SetFontSize(size);
  l.SetFontBold(bold);
  l.SetBackStyle(0);
  l.SetAutoSize(true);
}

// A caption longer than its design place would run out of the frame: it moves left to end
// inside it.
void KeepInside(forms::Label& l, const forms::Frame& frame) {
  int64_t right = frame.Width() - 120;
  if (l.Left() + l.Width() > right) l.SetLeft(std::max<int64_t>(120, right - l.Width()));
}

}  // namespace

void SetSplashMainWindow(std::function<forms::Form*()> mainWindow) {
  MainWindow() = std::move(mainWindow);
}

frmSplash::frmSplash()
    : Frame1(*this),
      imgLogo(Frame1),
      lblCompanyProduct(Frame1),
      lblProductName(Frame1),
      lblPlatform(Frame1),
      lblVersion(Frame1),
      lblBuild(Frame1),
      Timer1(*this, 4000, false) {
  SetBorderStyle(forms::vbFixedDialog);
  SetControlBox(false);
  SetMinButton(false);
  SetMaxButton(false);
  SetShowInTaskbar(false);
  SetKeyPreview(true);
  SetCaption("");
  SetIcon(ProgramIcon());
  SetWidth(7380);
  SetHeight(4245);
  // The white heading needs a dark ground: the program's green.
  SetBackColor(0x008000);

  Frame1.Move(150, 60, 7080, 4050);
  Frame1.SetBackColor(0x008000);
  imgLogo.SetStretch(true);
  imgLogo.Move(240, 795, 1815, 2025);
  imgLogo.SetPicture(ProgramLogo());
  Place(lblCompanyProduct, 2040, 720, "Arial", 18, true);
  lblCompanyProduct.SetForeColor(0xFFFFFF);
  lblCompanyProduct.SetCaption("Welcome to");
  Place(lblProductName, 2760, 1140, "Arial", 38.25, true);
  lblProductName.SetCaption(kAppTitle);
  Place(lblPlatform, 4530, 2340, "Arial", 15.75, true);
  // The platform the program runs on, not the one it was first written for.
  lblPlatform.SetCaption("Linux");
  Place(lblVersion, 5970, 2700, "Arial", 12, true);
  lblVersion.SetCaption(std::string("Version ") + kVersionText);
  Place(lblBuild, 6360, 3720, "MS Serif", 8.25, false);

  Frame1.Click = [this] { Unload(); };
  imgLogo.Click = [this] { Unload(); };
  lblCompanyProduct.Click = [this] { Unload(); };
  lblProductName.Click = [this] { Unload(); };
  Timer1.Tick = [this] { Timer1_Timer(); };
  for (forms::Label* l :
       {&lblCompanyProduct, &lblProductName, &lblPlatform, &lblVersion, &lblBuild}) {
    l->Change = [this, l] { KeepInside(*l, Frame1); };
    KeepInside(*l, Frame1);
  }
}

void frmSplash::Form_Load() {
  std::string splash = ReadSetting("Splash");
  if (splash == "0") {
    Unload();
    return;
  }
  SkipIfFails([&] { lblBuild.SetCaption("Build " + std::to_string(kBuildNumber)); });
  SkipIfFails([&] {
    if (!IsSet(splash)) return;
    auto ms = NumberFromText(splash);
    // Not a whole number of milliseconds the timer takes: the design interval stays.
    if (ms && *ms == static_cast<int64_t>(*ms) && *ms >= 0)
      Timer1.SetInterval(static_cast<int>(std::min<double>(*ms, 1e9)));
  });
  SkipIfFails([&] { Timer1.SetEnabled(true); });
  SkipIfFails([&] { lblVersion.SetCaption(std::string("Version ") + kVersionText); });
  SkipIfFails([&] { lblProductName.SetCaption(kAppTitle); });
}

void frmSplash::Timer1_Timer() {
  Timer1.SetEnabled(false);
  Unload();
}

void frmSplash::Form_KeyPress(int& keyAscii) {
  (void)keyAscii;
  Unload();
}

void frmSplash::Form_Unload(int& cancel) {
  (void)cancel;
  SkipIfFails([&] {
    if (ReadSetting("ShowTips") == "0") return;
    frmTip& tip = forms::Single<frmTip>();
    // Placed before it shows, so that it comes up where it stays.
    forms::Form* main = MainWindow() ? MainWindow()() : nullptr;
    if (main) tip.Move(main->Left() + 500, main->Top() + 1000);
    // The splash may end while a question is open (Check Mail pressed during it): the tip
    // then comes up once it is answered, in front of the main window.
    tip.ShowInFront();
  });
}

}  // namespace kesrow
