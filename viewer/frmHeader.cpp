/*
 * Creates the header window with its locked text box and keeps that box filling the window, less
 * 120 across and 420 down, on each resize.
 */
#include "viewer/frmHeader.h"

#include <algorithm>

#include "platform/core/app_error.h"

namespace kesrow {

frmHeader::frmHeader() {
  SetCaption("Message Header");
  SetWidth(7050);
  SetHeight(3915);
  txtRTF.Move(0, 0, 7050 - 120, 3915 - 420);
  txtRTF.SetLocked(true);
}

frmHeader& frmHeader::ShowHeader(const std::string& header) {
  frmHeader& w = forms::New<frmHeader>();
  w.txtRTF.SetText(header);
  w.Show();
  return w;
}

void frmHeader::Form_Resize() {
  // A window smaller than the margins gives the box a size of 0, not a negative one.
  SkipIfFails([this] { txtRTF.SetWidth(std::max<int64_t>(0, Width() - 120)); });
  SkipIfFails([this] { txtRTF.SetHeight(std::max<int64_t>(0, Height() - 420)); });
}

}  // namespace kesrow
