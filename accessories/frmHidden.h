// "Thanks to:": the credits, with a picture that bounces from side to side.
#pragma once

#include "platform/forms/controls.h"
#include "platform/forms/form.h"

namespace kesrow {

class frmHidden : public forms::Form {
 public:
  frmHidden();

  forms::Label Label1;
  forms::PictureBox pctScroll;
  forms::Timer tmrScroll;

  bool MovingLeft = false;

 protected:
  void Form_Load() override;

 private:
  void tmrScroll_Timer();
};

}  // namespace kesrow
