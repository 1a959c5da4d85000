// Drops on text and combo boxes, and the list box as a drag source of plain text
// (controls.h). Both work through an event filter on the widget that takes the mouse and
// the drops, so the controls' own widgets stay as they are.
#include <QApplication>
#include <QComboBox>
#include <QDrag>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QLineEdit>
#include <QListWidget>
#include <QMimeData>
#include <QMouseEvent>
#include <QPlainTextEdit>
#include <functional>

#include "platform/forms/controls.h"
#include "platform/forms/rich_text_box.h"

namespace kesrow::forms {
namespace {

// What a drop carries, in the form the rich-text box gives it too.
DropData DropDataOf(const QMimeData& m) {
  DropData d;
  if (m.hasText()) d.text = FromQString(m.text(), LineBreaks::Join);
  for (const QUrl& u : m.urls()) {
    if (u.isLocalFile()) d.files.push_back(PathFromQString(u.toLocalFile()));
  }
  return d;
}

// Every drop on the watched widget goes to `deliver`; the widget's own drop handling never
// runs, so nothing is inserted behind the handler's back.
class DropTarget final : public QObject {
 public:
  DropTarget(QWidget* target, std::function<void(const DropData&)> deliver)
      : QObject(target), deliver_(std::move(deliver)) {
    target->setAcceptDrops(true);
    target->installEventFilter(this);
  }

 protected:
  bool eventFilter(QObject*, QEvent* e) override {
    switch (e->type()) {
      case QEvent::DragEnter:
      case QEvent::DragMove: {
        auto* d = static_cast<QDragMoveEvent*>(e);
        if (Takes(d->mimeData()))
          d->acceptProposedAction();
        else
          d->ignore();
        return true;
      }
      case QEvent::Drop: {
        auto* d = static_cast<QDropEvent*>(e);
        if (!Takes(d->mimeData())) {
          d->ignore();
          return true;
        }
        d->acceptProposedAction();
        deliver_(DropDataOf(*d->mimeData()));
        return true;
      }
      default:
        return false;
    }
  }

 private:
  static bool Takes(const QMimeData* m) { return m && (m->hasText() || m->hasUrls()); }
  std::function<void(const DropData&)> deliver_;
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
  SetFilter(w, kDropName, mode == vbOLEDropManual, [this, w] {
    return new DropTarget(w, [this](const DropData& d) {
      if (Parent().IsLoaded()) OLEDragDrop(d);
    });
  });
}

void ComboBox::SetOLEDropMode(int mode) {
  QComboBox* c = Native();
  QWidget* w = c->lineEdit() ? static_cast<QWidget*>(c->lineEdit()) : c;
  SetFilter(w, kDropName, mode == vbOLEDropManual, [this, w] {
    return new DropTarget(w, [this](const DropData& d) {
      if (Parent().IsLoaded()) OLEDragDrop(d);
    });
  });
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
