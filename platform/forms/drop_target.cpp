/*
 * Turns a control's widget into a drop target. The constructor finds the widget Qt delivers drag
 * events to and installs a DropFilter on it, and the filter hands every event to
 * DropTarget::Filter. Filter leaves alone drags that start in the control, drags without text or
 * URLs, and every drag while OLEDragDrop has no handler. It claims the rest with a copy action
 * and, on Drop, fires OLEDragDrop with DropDataOf's text and local paths.
 */
#include "platform/forms/drop_target.h"

#include <QAbstractScrollArea>
#include <QComboBox>
#include <QDropEvent>
#include <QLineEdit>
#include <QMimeData>
#include <QUrl>

#include "platform/forms/control.h"
#include "platform/forms/qt_text.h"

namespace kesrow::forms {

class DropFilter : public QObject {
 public:
  explicit DropFilter(DropTarget* t) : target_(t) {}
  bool eventFilter(QObject* watched, QEvent* event) override {
    return target_->Filter(watched, event);
  }

 private:
  DropTarget* target_;
};

namespace {

// Where Qt delivers the drag events of the control's widget.
QWidget* DropReceiver(QWidget* w) {
  // A list or a plain-text box is a scroll area, and its drag events arrive at the viewport rather
  // than at the widget itself.
  if (auto* area = qobject_cast<QAbstractScrollArea*>(w)) return area->viewport();
  if (auto* combo = qobject_cast<QComboBox*>(w); combo && combo->lineEdit())
    return combo->lineEdit();
  return w;
}

}  // namespace

DropTarget::DropTarget(Control& control)
    : control_(control), target_(DropReceiver(control.Widget())), filter_(new DropFilter(this)) {
  control.Widget()->setAcceptDrops(true);
  target_->setAcceptDrops(true);
  target_->installEventFilter(filter_);
}

DropTarget::~DropTarget() {
  // target_ is a QPointer, so it is null once the widget is gone, and the filter is then removed
  // only from a widget that still exists.
  if (target_) target_->removeEventFilter(filter_);
  delete filter_;
}

bool DropTarget::Filter(QObject* watched, QEvent* event) {
  const QEvent::Type type = event->type();
  if (watched != target_ ||
      (type != QEvent::DragEnter && type != QEvent::DragMove && type != QEvent::Drop))
    return false;
  auto* e = static_cast<QDropEvent*>(event);
  const QMimeData* m = e->mimeData();
  QObject* source = e->source();
  // A drag that started in the control or one of its children counts as its own. Returning false
  // leaves it to the widget's normal handling, as with no handler or unusable data.
  const bool own = source && (source == control_.Widget() || source == target_.data() ||
                              control_.Widget()->isAncestorOf(qobject_cast<QWidget*>(source)));
  if (!OLEDragDrop || own || !m || !(m->hasText() || m->hasUrls())) return false;
  // A disabled control refuses the drop but still takes the event, so the widget cannot insert the
  // text itself.
  if (!control_.Enabled()) {
    e->ignore();
    return true;
  }
  if (type == QEvent::DragMove) static_cast<QDragMoveEvent*>(e)->setDropAction(Qt::CopyAction);
  e->setDropAction(Qt::CopyAction);
  e->accept();
  if (type != QEvent::Drop) return true;
  OLEDragDrop(DropDataOf(*m));
  return true;
}

DropData DropDataOf(const QMimeData& m) {
  DropData d;
  if (m.hasText()) d.text = FromQString(m.text(), LineBreaks::Join);
  for (const QUrl& u : m.urls())
    if (u.isLocalFile()) d.files.push_back(PathFromQString(u.toLocalFile()));
  return d;
}

}  // namespace kesrow::forms
