/*
 * A window that shows this build's version and build number and asks the update server for the
 * latest ones. check_ does the exchange over Sock and reports back through ShowFindings,
 * CheckEnded and ClearResult. tmrSilence is started with each check, passes a tick to check_ each
 * second, and stops when CheckEnded is called. Closing the window closes the socket.
 */
#include "accessories/frmUpdate.h"

#include "platform/core/shell.h"
#include "platform/forms/pictures.h"
#include "store/globals.h"
#include "store/settings.h"

namespace kesrow {

namespace {
constexpr int kUpArrow = 10;  // mouse pointer
}

// Controls built on a frame are placed inside it, so lbl1 at (120, 240) is measured from frmYou's
// corner.
frmUpdate::frmUpdate()
    : frmYou(*this, "Your Copy"),
      lbl1(frmYou, "Version Number:"),
      lblCVersion(frmYou),
      lbl2(frmYou, "Build Number:"),
      lblCBuild(frmYou),
      frmLatest(*this, "Latest Copy"),
      lbl3(frmLatest, "Version Number:"),
      lblLVersion(frmLatest),
      lbl4(frmLatest, "Build Number:"),
      lblLBuild(frmLatest),
      f(*this, "New Version Info"),
      lblCon(f),
      Command1(*this, "Check for Update"),
      lblStat(*this, "UNCHECKED"),
      Label2(*this, std::string("Updates can be downloaded from the Kesrow Mail web site: ") +
                        kDownloadPageAddress),
      tmrSilence(*this, 1000, false),
      check_(Sock, *this) {
  SetCaption("Check for Kesrow Mail Update");
  SetIcon(ProgramIcon());
  SetBorderStyle(forms::vbFixedSingle);
  SetMinButton(false);
  SetMaxButton(false);
  SetWidth(4245);
  SetHeight(5115);

  frmYou.Move(120, 60, 3975, 855);
  lbl1.Move(120, 240, 1500, 255);
  lblCVersion.Move(1680, 240, 2175, 255);
  lbl2.Move(120, 525, 1500, 255);
  lblCBuild.Move(1680, 525, 2175, 255);
  frmLatest.Move(120, 990, 3975, 855);
  lbl3.Move(120, 240, 1500, 255);
  lblLVersion.Move(1680, 240, 2175, 255);
  lbl4.Move(120, 525, 1500, 255);
  lblLBuild.Move(1680, 525, 2175, 255);
  f.Move(120, 1920, 3975, 1575);
  lblCon.Move(120, 240, 3735, 1215);
  lblCon.SetWordWrap(true);
  lblCon.SetFontName("Arial");
  lblCon.SetFontSize(9.75);
  lblCon.SetFontBold(true);
  Command1.Move(120, 3600, 3975, 375);
  lblStat.Move(120, 4050, 3975, 375);
  lblStat.SetAlignment(forms::vbCenter);
  lblStat.SetFontName("Arial");
  lblStat.SetFontSize(14.25);
  lblStat.SetFontBold(true);
  Label2.Move(120, 4500, 3975, 495);
  Label2.SetWordWrap(true);
  Label2.SetAlignment(forms::vbCenter);
  // Blue, underlined text with a pointer, so Label2 reads as a link.
  Label2.SetForeColor(0xFF0000);
  Label2.SetFontUnderline(true);
  Label2.SetMousePointer(kUpArrow);

  Command1.Click = [this] { Command1_Click(); };
  Label2.Click = [this] { Label2_Click(); };
  tmrSilence.Tick = [this] { check_.Tick(); };
}

void frmUpdate::Form_Load() {
  // Shows this copy's version and build, which are compile-time constants.
  lblCVersion.SetCaption(kVersionText);
  lblCBuild.SetCaption(std::to_string(kBuildNumber));
}

void frmUpdate::Form_Unload(int&) {
  Sock.Close();  // a check still running ends with the window, silently
}

void frmUpdate::Command1_Click() {
  // The timer starts before Check, so a CheckEnded that comes during the call still leaves it off.
  tmrSilence.SetEnabled(true);
  // Sends the stored Name and email settings with the request.
  check_.Check(serverHost, serverPort, ReadSetting("Name"), ReadSetting("email"));
}

// Only the fixed download page opens; nothing of a reply is ever opened.
void frmUpdate::Label2_Click() { ShellOpen(kDownloadPageAddress); }

void frmUpdate::ShowFindings(const UpdateFindings& found) {
  // Each finding is optional; only the findings present overwrite their labels, and the rest keep
  // what they show.
  if (found.build) lblLBuild.SetCaption(*found.build);
  if (found.verdict) lblStat.SetCaption(*found.verdict);
  if (found.version) lblLVersion.SetCaption(*found.version);
  if (found.note) lblCon.SetCaption(*found.note);
}

void frmUpdate::CheckEnded() { tmrSilence.SetEnabled(false); }

// What the window shows before any check: nothing of an earlier one stands.
void frmUpdate::ClearResult() {
  // Puts back the constructor's status text.
  lblStat.SetCaption("UNCHECKED");
  for (forms::Label* l : {&lblLVersion, &lblLBuild, &lblCon}) l->SetCaption("");
}

}  // namespace kesrow
