/*
 * Turns a toolbar design table into buttons and pictures, then offers two ways to pack a filled
 * bar; both packers walk the buttons by their one-based position and reach each button's Qt widget
 * through its action.
 */
#include "platform/forms/toolbar_designs.h"

#include <QLayout>
#include <QToolBar>

#include "platform/forms/pictures.h"

namespace kesrow::forms {
namespace {

bool IsSpace(const ToolbarButton& b) {
  return b.Style() == tbrSeparator || b.Style() == tbrPlaceholder;
}

QWidget* WidgetOf(Toolbar& bar, int i) {
  return bar.Native()->widgetForAction(bar.Button(i).Action());
}

}  // namespace

void FillToolbar(Toolbar& bar, ImageList& images, std::span<const ToolbarEntry> entries,
                 int size) {
  images.SetImageSize(size, size);
  for (const ToolbarEntry& e : entries) {
    // An entry without a picture name gets image 0 and adds nothing to the list.
    int image = e.icon ? images.Add(ToolbarPicture(e.icon, size), e.key) : 0;
    ToolbarButton& button = bar.AddButton(e.key, e.style, image);
    if (e.tip) button.SetToolTipText(e.tip);
  }
  bar.SetImageList(&images);
}

void PackToolbarButtons(Toolbar& bar, int width, int height) {
  bar.Native()->layout()->setSpacing(0);
  // A button whose action has no widget is skipped, and separators and gaps keep their own size.
  for (int i = 1; i <= bar.ButtonCount(); ++i)
    if (QWidget* b = WidgetOf(bar, i); b && !IsSpace(bar.Button(i)))
      b->setFixedSize(width, height);
}

void PackToolbarTight(Toolbar& bar, int separatorWidth) {
  for (int i = 1; i <= bar.ButtonCount(); ++i)
    if (bar.Button(i).Style() == tbrSeparator)
      if (QWidget* w = WidgetOf(bar, i)) w->setFixedWidth(separatorWidth);
  bar.Native()->setStyleSheet(
      "QToolBar { spacing: 0px; padding: 0px; border: none; }"
      "QToolButton { padding: 1px; margin: 0px; }");
}

}  // namespace kesrow::forms
