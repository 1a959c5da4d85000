// Drops from outside a control onto it: text and file lists, as a file manager or another
// window gives them.
#pragma once

#include <QPointer>

#include "platform/forms/drop_data.h"
#include "platform/forms/event.h"

class QEvent;
class QMimeData;
class QObject;
class QWidget;

namespace kesrow::forms {

class Control;

class DropFilter;

// Makes a label, list box, text box or combo box take drops: while OLEDragDrop has a
// handler, text and file lists dragged from anywhere but the control itself are offered to
// it and the control's own handling of the drop (a text box inserting the text) is left
// out. Set it up after the control's design (a text box made multi-line gets a new widget).
// The text and combo boxes' SetOLEDropMode is made of it.
class DropTarget {
 public:
  explicit DropTarget(Control& control);
  ~DropTarget();
  DropTarget(const DropTarget&) = delete;
  DropTarget& operator=(const DropTarget&) = delete;

  // The widget the drop events arrive at (a list's viewport, an editable combo's line).
  QWidget* DropWidget() const { return target_; }

  Event<const DropData&> OLEDragDrop;

 private:
  friend class DropFilter;
  bool Filter(QObject* watched, QEvent* event);
  Control& control_;
  QPointer<QWidget> target_;
  DropFilter* filter_;
};

// What a drop carries: its plain text (CR LF) and the paths of its local files.
DropData DropDataOf(const QMimeData& m);

}  // namespace kesrow::forms
