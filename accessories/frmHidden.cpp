/*
 * Credits window whose tmrScroll, built with 50 and true, moves pctScroll on each tick through
 * BounceStep. The direction is carried between ticks in MovingLeft.
 */
#include "accessories/frmHidden.h"

#include "accessories/about_box.h"
#include "platform/forms/pictures.h"

namespace kesrow {

frmHidden::frmHidden() : Label1(*this, kCreditsText), pctScroll(*this), tmrScroll(*this, 50, true) {
  SetCaption(kCreditsCaption);
  SetIcon(ProgramIcon());
  SetBorderStyle(forms::vbSizable);
  SetWidth(4680);
  SetHeight(1935);

  Label1.Move(0, 0, 4575, 1455);
  Label1.SetWordWrap(true);
  Label1.SetFontName("Verdana");
  Label1.SetFontSize(12);
  Label1.SetFontBold(true);
  pctScroll.Move(0, 1440, 490, 490);
  pctScroll.SetBorderStyle(0);
  pctScroll.SetPicture(ProgramIcon().pixmap(32, 32));

  tmrScroll.Tick = [this] { tmrScroll_Timer(); };
}

// Resetting here makes a newly loaded window start with the rightward direction.
void frmHidden::Form_Load() { MovingLeft = false; }

void frmHidden::tmrScroll_Timer() {
  Bounce next = BounceStep(pctScroll.Left(), pctScroll.Width(), Width(), MovingLeft);
  MovingLeft = next.movingLeft;
  pctScroll.SetLeft(next.left);
}

}  // namespace kesrow
