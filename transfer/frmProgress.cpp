/*
 * Lays out the borderless floating progress window, brings it back to the position last saved
 * under "PPosL" and "PPosT" when it loads, and saves that position when it unloads;
 * ProgressWindowForm passes each ProgressWindow call on to the one frmProgress instance.
 */
#include "transfer/frmProgress.h"

#include <algorithm>

#include "accessories/window_geometry.h"
#include "store/settings.h"

namespace kesrow {

frmProgress::frmProgress() {
  SetBorderStyle(forms::vbBSNone);
  SetControlBox(false);
  SetMinButton(false);
  SetMaxButton(false);
  SetShowInTaskbar(false);
  SetBackColor(0x008000);  // dark green
  Move(375, 195, 4935, 615);
  Image1.Move(0, 0, 4935, 615);
  Image1.SetBorderStyle(1);
  Bar.Move(120, 80, 4695, 195);
  Bar.SetMin(0);
  // The 0 to 100 range matches the clamp in SetBar.
  Bar.SetMax(100);
  Label1.Move(60, 320, 4695, 255);
  Label1.SetBackStyle(0);
  Label1.SetForeColor(0xFFFFFF);
  Label1.SetFontName("MS Sans Serif");
  Label1.SetFontSize(9.75);
}

void frmProgress::Form_Load() {
  // A stored position that is not a number leaves the design place.
  if (auto v = StoredTwips("PPosL")) SetLeft(*v);
  if (auto v = StoredTwips("PPosT")) SetTop(*v);
}

// Runs on every unload, so the next load puts the window back where it was.
void frmProgress::Form_Unload(int&) {
  WriteSetting("PPosL", std::to_string(Left()));
  WriteSetting("PPosT", std::to_string(Top()));
}

bool ProgressWindowForm::IsVisible() { return forms::Single<frmProgress>().Visible(); }
void ProgressWindowForm::Show() { forms::Single<frmProgress>().Show(); }
void ProgressWindowForm::SetCaption(const std::string& text) {
  forms::Single<frmProgress>().Label1.SetCaption(text);
}
void ProgressWindowForm::SetBar(int percent) {
  // Out-of-range values are pinned to the bar's range: 130 shows as 100, and -5 as 0.
  forms::Single<frmProgress>().Bar.SetValue(std::clamp(percent, 0, 100));
}
void ProgressWindowForm::Unload() {
  // Acts only when the window is loaded.
  if (auto* f = forms::IfLoaded<frmProgress>()) f->Unload();
}

}  // namespace kesrow
