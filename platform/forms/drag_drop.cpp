// Dragging a control with the mouse inside the program (control.h): from the press on, the
// pointer shows the drag icon and the pressed widget receives the mouse until the release
// (Qt's own grab of a pressed button), and the control under the pointer then gets DragDrop.
// Drops from other programs are not this; they arrive as OLEDragDrop.
#include <QApplication>
#include <QCursor>
#include <QMouseEvent>
#include <unordered_map>

#include "platform/forms/control.h"
#include "platform/forms/form.h"
#include "platform/forms/form_internal.h"
#include "platform/forms/units.h"

namespace kesrow::forms {
namespace {

class DragSource;
std::unordered_map<const QWidget*, DragSource*> sources;

// The control whose widget is `w` or its nearest ancestor that is one.
Control* ControlOfWidget(QWidget* w) {
  for (; w; w = w->parentWidget())
    for (Form* f : Forms())
      for (Control* c : f->Controls())
        if (c->Widget() == w) return c;
  return nullptr;
}

// Lives as a child of the control's widget, so it goes with it.
class DragSource final : public QObject {
 public:
  explicit DragSource(Control& c) : QObject(c.Widget()), control_(c), widget_(c.Widget()) {
    sources[widget_] = this;
    widget_->installEventFilter(this);
  }
  ~DragSource() override {
    sources.erase(widget_);
    EndDrag();
  }

  int mode = vbManual;
  QPixmap icon;

  bool eventFilter(QObject*, QEvent* e) override {
    switch (e->type()) {
      case QEvent::MouseButtonPress:
      case QEvent::MouseButtonDblClick: {
        if (mode != vbAutomatic || static_cast<QMouseEvent*>(e)->button() != Qt::LeftButton)
          return false;
        if (!dragging_)
          QApplication::setOverrideCursor(icon.isNull() ? QCursor(Qt::DragMoveCursor)
                                                        : QCursor(icon));
        dragging_ = true;
        return true;
      }
      case QEvent::MouseMove:
        return dragging_;
      case QEvent::MouseButtonRelease: {
        auto* me = static_cast<QMouseEvent*>(e);
        if (!dragging_ || me->button() != Qt::LeftButton) return dragging_;
        EndDrag();
        Drop(me->globalPosition().toPoint());
        return true;
      }
      case QEvent::Hide:  // a drag never outlives its control's place on the screen
        EndDrag();
        return false;
      default:
        return false;
    }
  }

 private:
  void EndDrag() {
    if (!dragging_) return;
    dragging_ = false;
    QApplication::restoreOverrideCursor();
  }
  void Drop(QPoint global) {
    Control* target = ControlOfWidget(QApplication::widgetAt(global));
    if (!target || !target->Parent().IsLoaded()) return;
    QPoint at = target->Widget()->mapFromGlobal(global);
    target->DragDrop(control_, double(at.x()) * kTwipsPerPixel, double(at.y()) * kTwipsPerPixel);
  }

  Control& control_;
  QWidget* widget_;
  bool dragging_ = false;
};

DragSource* SourceOf(const Control& c) {
  auto it = sources.find(c.Widget());
  return it == sources.end() ? nullptr : it->second;
}

DragSource& MakeSource(Control& c) {
  DragSource* s = SourceOf(c);
  return s ? *s : *new DragSource(c);
}

}  // namespace

int Control::DragMode() const {
  DragSource* s = SourceOf(*this);
  return s ? s->mode : vbManual;
}

void Control::SetDragMode(int mode) {
  if (mode != vbManual && mode != vbAutomatic) InvalidValue();
  MakeSource(*this).mode = mode;
}

QPixmap Control::DragIcon() const {
  DragSource* s = SourceOf(*this);
  return s ? s->icon : QPixmap();
}

void Control::SetDragIcon(const QPixmap& icon) { MakeSource(*this).icon = icon; }

}  // namespace kesrow::forms
