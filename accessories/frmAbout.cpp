/*
 * Builds the About dialog: the constructor sets layout and wires each click to a member handler,
 * and Form_Load fills the captions from the string table and the about_box texts. Every caption is
 * set in its own SkipIfFails, so one failure leaves the others in place. OK unloads and hands
 * focus back to a visible main window. A background press with a modifier held shows the credits
 * window.
 */
#include "accessories/frmAbout.h"

#include "accessories/about_box.h"
#include "accessories/frmHidden.h"
#include "accessories/ui/font_change.h"  // LoadedMainWindow
#include "platform/core/app_error.h"
#include "platform/core/shell.h"
#include "platform/core/string_table.h"
#include "platform/forms/pictures.h"
#include "resources/string_ids.h"

namespace kesrow {

namespace {
// Passed to SetMousePointer so the website label shows this pointer like a link.
constexpr int kUpArrow = 10;  // mouse pointer
}

frmAbout::frmAbout()
    : picIcon(*this),
      Label3(*this, AboutWebsiteText()),
      lblBuild(*this),
      lblTitle(*this),
      Line1_0(*this),
      Line1_1(*this),
      cmdOK(*this),
      cmdSysInfo(*this) {
  SetIcon(ProgramIcon());
  SetBorderStyle(forms::vbFixedDialog);
  SetMinButton(false);
  SetMaxButton(false);
  SetShowInTaskbar(false);
  SetWidth(5055);
  SetHeight(2460);

  Label3.Move(120, 60, 3600, 255);
  Label3.SetForeColor(0xFF0000);
  Label3.SetFontUnderline(true);
  Label3.SetMousePointer(kUpArrow);
  lblBuild.Move(3780, 60, 1140, 255);
  lblBuild.SetAlignment(forms::vbRightJustify);
  lblBuild.SetFontName("MS Serif");
  lblBuild.SetFontSize(8.25);
  picIcon.Move(120, 360, 480, 480);
  picIcon.SetBorderStyle(0);
  picIcon.SetPicture(ProgramIcon().pixmap(32, 32));
  lblTitle.Move(840, 480, 4080, 360);
  lblTitle.SetFontSize(12);
  lblTitle.SetFontBold(true);
  Line1_0.SetPoints(120, 1440, 4920, 1440);
  Line1_0.SetBorderColor(0xFFFFFF);
  Line1_0.SetBorderWidth(2);
  Line1_1.SetPoints(120, 1440, 4920, 1440);
  Line1_1.SetBorderColor(0x808080);
  cmdSysInfo.Move(2220, 1800, 1260, 375);
  cmdOK.Move(3660, 1800, 1260, 375);
  // Being both default and cancel, cmdOK answers Enter and Esc alike through cmdOK_Click.
  cmdOK.SetDefault(true);
  cmdOK.SetCancel(true);
  cmdOK.SetTabIndex(0);
  cmdSysInfo.SetTabIndex(1);

  cmdOK.Click = [this] { cmdOK_Click(); };
  cmdSysInfo.Click = [this] { cmdSysInfo_Click(); };
  Label3.Click = [this] { Label3_Click(); };
}

void frmAbout::Form_Load() {
  SkipIfFails([&] { lblBuild.SetCaption(AboutBuildText()); });
  SkipIfFails([&] { cmdOK.SetCaption(LoadResString(kStrOK)); });
  SkipIfFails([&] { SetCaption(LoadResString(kStrAboutCaption)); });
  SkipIfFails([&] { lblTitle.SetCaption(AboutTitleText()); });
  SkipIfFails([&] { cmdSysInfo.SetCaption(LoadResString(kStrSystemInfo)); });
}

// Focus goes back only to a main window the user can see: a hidden or minimised one stays so.
void frmAbout::cmdOK_Click() {
  // The form unloads first; a null parts pointer or null window then skips the focus step.
  Unload();
  const MainWindowParts* parts = LoadedMainWindow();
  forms::Form* main = parts ? parts->window : nullptr;
  if (main && main->Visible() && main->WindowState() != forms::vbMinimized) main->SetFocus();
}

void frmAbout::cmdSysInfo_Click() { StartSysInfo(); }

void frmAbout::Label3_Click() { ShellOpen(kProductPageAddress); }

// Presses on the labels, the picture and the buttons are theirs and never arrive here.
void frmAbout::Form_MouseDown(int, int shift, double, double) {
  if (!OpensCredits(shift)) return;
  // The frmHidden from forms::Single is shown and focused, so it comes to the front over the About
  // box.
  frmHidden& credits = forms::Single<frmHidden>();
  credits.Show();
  credits.SetFocus();
}

}  // namespace kesrow
