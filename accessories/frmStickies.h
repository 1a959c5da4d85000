// A sticky note: a borderless light-yellow window with a title and a rich-text body, kept
// above other windows unless the user takes it off the top. Made anew for every note
// (forms::New); the .stk file and the remembered place are accessories/sticky_note.h.
#pragma once

#include <optional>
#include <string>

#include "accessories/sticky_note.h"
#include "platform/forms/common_controls.h"
#include "platform/forms/controls.h"
#include "platform/forms/form.h"
#include "platform/forms/rich_text_box.h"

namespace kesrow {

class frmStickies : public forms::Form {
 public:
  frmStickies();

  // Created behind to front: the outlines stand behind the labels and the close box.
  forms::Shape shpBorder;
  forms::Shape shpTop;
  forms::Label lblTrap;   // the strip along the bottom edge that shows the toolbar
  forms::Label lblTitle;  // drag handle; a double-click edits it
  forms::Image Image1;    // left button: close; right button: on top or not
  forms::TextBox txtTitle;
  forms::RichTextBox txtStick;
  forms::ImageList imlToolbarIcons;
  forms::Toolbar tlbFormat;
  forms::Label lblNW;  // the resize grip, on the toolbar

  bool OnTop = false;
  bool Resizing = false;
  bool Dragging = false;
  double GrabX = 0, GrabY = 0;

 protected:
  void Form_Load() override;
  void Form_Resize() override;
  void Form_QueryUnload(int& cancel, int unloadMode) override;
  void Form_Unload(int& cancel) override;

 private:
  // The note as it last came from or went to a file (empty when made), and whether its text
  // may go: true when nothing changed since, or when the user lets it go.
  StickyFile Kept() const;
  bool MayDiscard();
  void LayOut();
  void ToggleOnTop();
  void ShowToolbar(bool shown);
  void lblTitle_MouseDown(double x, double y);
  void lblTitle_MouseMove(double x, double y);
  void lblTitle_DblClick();
  void EndTitleEdit();
  void lblNW_MouseMove(int button, double x, double y);
  void Image1_MouseUp(int button);
  void tlbFormat_ButtonClick(forms::ToolbarButton& button);
  void txtStick_SelChange();

  // The title before the user's first edit since the last file step: the caption its creator
  // gave it stands until then.
  std::optional<std::string> keptTitle_;
  std::string keptBody_;
};

}  // namespace kesrow
