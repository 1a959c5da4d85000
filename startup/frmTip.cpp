/*
 * Builds the tip-of-the-day window over a TipList: its load reads the tips file from HelpFolder,
 * Next Tip draws another tip, and the check box writes the ShowTips setting that both this load
 * and the splash window's unload test.
 */
#include "startup/frmTip.h"

#include "platform/forms/pictures.h"
#include "store/globals.h"
#include "store/settings.h"

namespace kesrow {

frmTip::frmTip()
    : picTip(*this),
      lblHeading(picTip, "Did you know..."),
      lblTipText(picTip),
      cmdOK(*this, "OK"),
      cmdNextTip(*this, "&Next Tip"),
      chkLoadTipsAtStartup(*this, "&Show Tips at Startup") {
  SetCaption("Tip of the Day");
  SetIcon(ProgramIcon());
  SetBorderStyle(forms::vbFixedDialog);
  SetMinButton(false);
  SetMaxButton(false);
  SetWidth(6960);
  SetHeight(3900);

  picTip.Move(120, 120, 5160, 2880);
  picTip.SetBackColor(0xFFFFFF);
  lblHeading.Move(240, 180, 4680, 420);
  lblHeading.SetFontBold(true);
  lblHeading.SetFontSize(12);
  lblTipText.Move(240, 720, 4680, 2040);
  lblTipText.SetWordWrap(true);
  cmdOK.Move(5400, 120, 1335, 375);
  cmdOK.SetDefault(true);
  cmdOK.SetCancel(true);
  cmdNextTip.Move(5400, 600, 1335, 375);
  chkLoadTipsAtStartup.Move(120, 3120, 3000, 315);

  cmdOK.Click = [this] { cmdOK_Click(); };
  cmdNextTip.Click = [this] { cmdNextTip_Click(); };
  chkLoadTipsAtStartup.Click = [this] { chkLoadTipsAtStartup_Click(); };
}

void frmTip::Form_Load() {
  // A stored "0" closes the window during its load, so it never shows.
  if (ReadSetting("ShowTips") == "0") {
    Unload();
    return;
  }
  // Reaching here means tips are on, so the box starts ticked.
  chkLoadTipsAtStartup.SetValue(1);
  // The random source is seeded once per run; nothing to seed here.
  if (!LoadTips(HelpFolder + kTipsFileName)) lblTipText.SetCaption(TipsNotFoundText(HelpFolder));
}

bool frmTip::LoadTips(const std::string& path) {
  if (!tips_.LoadTips(path)) return false;
  DisplayCurrentTip();
  return true;
}

void frmTip::ShowRandomTip() {
  tips_.ShowRandomTip();
  DisplayCurrentTip();
}

void frmTip::DisplayCurrentTip() {
  // With no current tip the label keeps what it showed before, such as the not-found text.
  if (const std::string* tip = tips_.CurrentTip()) lblTipText.SetCaption(*tip);
}

void frmTip::chkLoadTipsAtStartup_Click() {
  // The box's value is written as a number: unticked gives "0", which turns tips off at the next
  // start.
  WriteSetting("ShowTips", std::to_string(chkLoadTipsAtStartup.Value()));
}

}  // namespace kesrow
