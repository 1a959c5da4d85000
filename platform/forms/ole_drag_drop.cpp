// Drops on text and combo boxes, and the list box as a drag source of plain text
// (controls.h). Drops go through DropTarget, the list's drag through an event filter on
// its viewport, so the controls' own widgets stay as they are.
#include <QApplication>
#include <QComboBox>
#include <QDrag>
#include <QLineEdit>
#include <QListWidget>
#include <QMimeData>
#include <QMouseEvent>
#include <QPlainTextEdit>

#include "platform/forms/controls.h"
#include "platform/forms/drop_target.h"

namespace kesrow::forms {
namespace {

// Drop mode 1 of a text or combo box: every drop from outside goes to the box's
// OLEDragDrop, handler or not, so nothing is inserted behind the window's back.
class DropMode final : public QObject {
 public:
  template <class Box>
  DropMode(QWidget* parent, Box& box) : QObject(parent), target_(box) {
    target_.OLEDragDrop = [&box](const DropData& d) {
      if (box.Parent().IsLoaded()) box.OLEDragDrop(d);
    };
  }

 private:
  DropTarget target_;
};

// Starts a drag of plain text when the left button moves far enough from a press on a row.
class DragSource final : public QObject {
 public:
  DragSource(QListWidget* list, ListBox* owner) : QObject(list), list_(list), owner_(owner) {
    list->viewport()->installEventFilter(this);
  }

 protected:
  bool eventFilter(QObject*, QEvent* e) override {
    switch (e->type()) {
      case QEvent::MouseButtonPress: {
        auto* m = static_cast<QMouseEvent*>(e);
        armed_ = m->button() == Qt::LeftButton && list_->itemAt(m->position().toPoint());
        start_ = m->position().toPoint();
        return false;
      }
      case QEvent::MouseMove: {
        auto* m = static_cast<QMouseEvent*>(e);
        if (!armed_ || !(m->buttons() & Qt::LeftButton)) return false;
        if ((m->position().toPoint() - start_).manhattanLength() < QApplication::startDragDistance())
          return true;  // no rows chosen by dragging over them
        armed_ = false;
        auto* mime = new QMimeData;
        mime->setText(ToQString(owner_->StartDragText(), LineBreaks::Join));
        auto* drag = new QDrag(list_);
        drag->setMimeData(mime);
        drag->exec(Qt::CopyAction);
        return true;
      }
      case QEvent::MouseButtonRelease:
        armed_ = false;
        return false;
      default:
        return false;
    }
  }

 private:
  QListWidget* list_;
  ListBox* owner_;
  QPoint start_;
  bool armed_ = false;
};

// One filter per widget, found again by its object name.
constexpr const char* kDropName = "kesrow-drop-target";
constexpr const char* kDragName = "kesrow-drag-source";

template <class Make>
void SetFilter(QWidget* w, const char* name, bool on, Make make) {
  QObject* existing = w->findChild<QObject*>(name, Qt::FindDirectChildrenOnly);
  if (on && !existing) make()->setObjectName(name);
  if (!on && existing) delete existing;
}

}  // namespace

void TextBox::SetOLEDropMode(int mode) {
  // A multi-line box takes drops on its viewport.
  QWidget* w = LineEdit() ? static_cast<QWidget*>(LineEdit()) : PlainTextEdit()->viewport();
  SetFilter(w, kDropName, mode == vbOLEDropManual, [this, w] { return new DropMode(w, *this); });
}

void ComboBox::SetOLEDropMode(int mode) {
  QComboBox* c = Native();
  QWidget* w = c->lineEdit() ? static_cast<QWidget*>(c->lineEdit()) : c;
  SetFilter(w, kDropName, mode == vbOLEDropManual, [this, w] { return new DropMode(w, *this); });
}

void ListBox::SetOLEDragMode(int mode) {
  QListWidget* w = Native();
  SetFilter(w, kDragName, mode == vbOLEDragAutomatic,
                        [this, w] { return new DragSource(w, this); });
}

std::string ListBox::StartDragText() {
  std::string data = Text();
  OLEStartDrag(data);
  return data;
}

}  // namespace kesrow::forms
