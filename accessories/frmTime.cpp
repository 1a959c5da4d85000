/*
 * A window that compares the clock with a time server. Form_Load fills the time-zone lists and
 * restores the chosen zone and the background colour from the settings. Form_Unload closes the
 * socket and stores the zone. check_ does the work and reports back through SetChecking,
 * ShowResult and ClearResult. While a check runs, tmrTime feeds check_.Tick every 250 ms.
 */
#include "accessories/frmTime.h"

#include "platform/forms/application.h"

#include "accessories/appearance.h"
#include "store/settings.h"
#include "platform/forms/pictures.h"

namespace kesrow {

// check_ is built last, from the socket and this window as its view.
frmTime::frmTime()
    : Shape1(*this),
      Label1(*this, "Time Server:"),
      txtServer(*this, kDefaultTimeServer),
      Label2(*this, "Time Zone:"),
      Label3(*this, "GMT"),
      cboHours(*this, forms::vbComboDropDownList),
      cboMinutes(*this, forms::vbComboDropDownList),
      Command1(*this, "&Check Time"),
      Command2(*this, "&Set Time"),
      lblInfo(*this),   // no result and no verdict until a check has answered
      lblInfo2(*this),
      tmrTime(*this, 250, false),
      tmrFlash(*this, 600, false),
      check_(sckTime, *this) {
  SetCaption("Time Sychnonizer");
  SetIcon(ProgramIcon());
  SetBorderStyle(forms::vbFixedSingle);
  SetMinButton(false);
  SetMaxButton(false);
  SetWidth(3390);
  SetHeight(1800);
  SetBackColor(0x008000);

  // Wide enough for "Time Server:" in Arial 8.25 point, which 900 twips cut.
  Label1.Move(60, 90, 1050, 255);
  txtServer.Move(1110, 60, 2160, 285);
  Label2.Move(60, 435, 900, 255);
  Label3.Move(960, 435, 405, 255);
  cboHours.Move(1365, 405, 945, 315);
  cboMinutes.Move(2325, 405, 945, 315);
  lblInfo.Move(60, 780, 1800, 975);
  Shape1.Move(60, 780, 1800, 975);
  Command1.Move(1980, 780, 1290, 345);
  Command2.Move(1980, 1170, 1290, 345);
  lblInfo2.Move(1980, 1530, 1290, 240);
  lblInfo2.SetAlignment(forms::vbCenter);

  // Shape1 is the red-filled flash behind lblInfo, hidden until a result arrives.
  Shape1.SetShape(4);
  Shape1.SetBorderStyle(0);
  Shape1.SetFillStyle(0);
  Shape1.SetFillColor(0x0000C0);
  Shape1.SetVisible(false);
  for (forms::Label* l : {&Label1, &Label2, &Label3, &lblInfo, &lblInfo2}) {
    l->SetForeColor(0xFFFFFF);
    l->SetFontName("Arial");
    l->SetFontSize(8.25);
  }
  // The tab order runs server, hours, minutes, then the two buttons.
  txtServer.SetTabIndex(0);
  cboHours.SetTabIndex(1);
  cboMinutes.SetTabIndex(2);
  Command1.SetTabIndex(3);
  Command2.SetTabIndex(4);

  Command1.Click = [this] { Command1_Click(); };
  Command2.Click = [this] { Command2_Click(); };
  tmrTime.Tick = [this] { check_.Tick(); };
  // A one-shot timer: its first tick turns it off and hides the flash.
  tmrFlash.Tick = [this] {
    tmrFlash.SetEnabled(false);
    Shape1.SetVisible(false);
  };
}

void frmTime::Form_Load() {
  for (const std::string& h : ZoneHourTexts()) cboHours.AddItem(h);
  for (const std::string& m : ZoneMinuteTexts()) cboMinutes.AddItem(m);
  // Each stored value is turned back into a list position through the zone helpers.
  cboMinutes.SetListIndex(ZoneMinuteIndex(ReadSetting("TZM")));
  cboHours.SetListIndex(ZoneHourIndex(ReadSetting("TZH")));
  // The background changes only when the stored text reads as a colour.
  if (std::optional<uint32_t> back = ColorFromText(ReadSetting("BackColor"))) SetBackColor(*back);
}

void frmTime::Form_Unload(int&) {
  sckTime.Close();  // a check still running ends with the window, silently
  // Stored as list indices, which Form_Load maps back through ZoneHourIndex and ZoneMinuteIndex.
  WriteSetting("TZH", std::to_string(cboHours.ListIndex()));
  WriteSetting("TZM", std::to_string(cboMinutes.ListIndex()));
}

void frmTime::Command1_Click() { check_.Check(txtServer.Text(), serverPort); }

void frmTime::Command2_Click() { check_.SetTime(); }

void frmTime::SetChecking(bool running) {
  // Check Time is disabled while a check runs, so no second check can start, and the timer ticks
  // only then.
  Command1.SetEnabled(!running);
  tmrTime.SetEnabled(running);
}

void frmTime::ShowResult(const TimeResult& result) {
  lblInfo2.SetCaption(result.verdict);
  lblInfo.SetCaption(result.info);
  forms::Beep();
  Shape1.SetVisible(true);
  // Turning the timer off and on again restarts its 600 ms, so a second result arriving soon after
  // the first still gets a full flash.
  tmrFlash.SetEnabled(false);
  tmrFlash.SetEnabled(true);
}

void frmTime::ClearResult() {
  lblInfo2.SetCaption({});
  lblInfo.SetCaption({});
}

}  // namespace kesrow
