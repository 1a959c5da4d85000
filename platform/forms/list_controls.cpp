// List and combo boxes (controls.h): rows of the program's bytes, each with a number
// (ItemData), and the Click that code and the user's choice both fire.
#include <QComboBox>
#include <QLineEdit>
#include <QListWidget>
#include <QMouseEvent>
#include <algorithm>
#include <functional>

#include "platform/forms/controls.h"
#include "platform/forms/form_internal.h"
#include "platform/core/app_error.h"

namespace kesrow::forms {
namespace {

// Each row keeps two values besides its shown text: the program's bytes under kBytesRole, so List
// gives back exactly what was stored whatever the QString shows, and the ItemData number under
// kDataRole as a qlonglong.
constexpr int kBytesRole = Qt::UserRole;
constexpr int kDataRole = Qt::UserRole + 1;

// Rows of sorted lists are ordered by their shown text, ignoring letter case; a new row
// goes after the rows that compare equal to it.
int UpperBound(int count, const std::function<QString(int)>& textAt, const QString& text) {
  // Binary search for the first row whose text compares greater than `text`. For example, with
  // rows "apple", "Banana", "banana", "cherry" and the text "BANANA", rows 0 to 2 compare <= 0 and
  // lo ends at 3, after both bananas. The result only has this meaning when the rows are already
  // in case-insensitive order.
  int lo = 0, hi = count;
  while (lo < hi) {
    int mid = (lo + hi) / 2;
    if (QString::compare(textAt(mid), text, Qt::CaseInsensitive) <= 0)
      lo = mid + 1;
    else
      hi = mid;
  }
  return lo;
}

// BytesOf and VariantOf are inverses: the std::string travels through a QByteArray unchanged.
std::string BytesOf(const QVariant& v) { return v.toByteArray().toStdString(); }
QVariant VariantOf(const std::string& bytes) { return QByteArray::fromStdString(bytes); }

}  // namespace

// ---------------------------------------------------------------- ListBox

class ListBoxWidget final : public QListWidget {
 public:
  // The owning ListBox; it is not deleted here.
  explicit ListBoxWidget(ListBox* owner) : owner_(owner) {}

 protected:
  void mousePressEvent(QMouseEvent* e) override {
    // Only the left button chooses rows; every click on a row is a Click, also on the row
    // that is already selected.
    if (e->button() != Qt::LeftButton) return;
    // The flag is held only while the base class selects the row, so the selection signals it
    // emits reach UserChanged and are ignored. The single Click then comes from the line below.
    owner_->inMousePress_ = true;
    QListWidget::mousePressEvent(e);
    owner_->inMousePress_ = false;
    // A press below the last row selects nothing and fires no Click. A press while the window is
    // not loaded fires none either.
    if (itemAt(e->position().toPoint()) && owner_->Parent().IsLoaded()) owner_->Click();
  }

 private:
  ListBox* owner_;
};

// Exactly one of the two signal handlers acts, chosen by the mode. currentRowChanged drives single
// selection and itemSelectionChanged drives the multi-select modes, so a user's change by keyboard
// raises one Click.
ListBox::ListBox(Container& c) : Control(c, new ListBoxWidget(this), true) {
  QListWidget* w = Native();
  w->setSelectionMode(QAbstractItemView::SingleSelection);
  WatchMouseOf(w->viewport());
  QObject::connect(w, &QListWidget::currentRowChanged, w, [this] {
    if (multiSelect_ == 0) UserChanged(false);
  });
  QObject::connect(w, &QListWidget::itemSelectionChanged, w, [this] {
    if (multiSelect_ != 0) UserChanged(false);
  });
}

QListWidget* ListBox::Native() const { return static_cast<QListWidget*>(Widget()); }

// The bool argument is not used.
void ListBox::UserChanged(bool) {
  if (programmatic_ || inMousePress_) return;  // a press fires its own Click
  Click();
}

int ListBox::SortedPosition(const QString& text) const {
  QListWidget* w = Native();
  return UpperBound(w->count(), [w](int i) { return w->item(i)->text(); }, text);
}

void ListBox::AddItem(const std::string& item, int index) {
  QListWidget* w = Native();
  // -1 puts the row at the sorted position or at the end. An index equal to the count appends.
  // Anything else raises error 5.
  if (index < -1 || index > w->count()) InvalidCall();
  QString shown = ToQString(item);
  // An explicit index is used as given, even in a sorted list.
  int at = index >= 0 ? index : sorted_ ? SortedPosition(shown) : w->count();
  auto* it = new QListWidgetItem(shown);
  it->setData(kBytesRole, VariantOf(item));
  it->setData(kDataRole, qlonglong(0));
  {
    // Inserting may move the current row and emit currentRowChanged; the mark keeps that from
    // firing Click, so adding rows raises no event.
    ChangedByCode byCode(programmatic_);
    w->insertItem(at, it);
  }
  // Remembers where the last added row went; Clear sets it back to -1.
  newIndex_ = at;
}

void ListBox::RemoveItem(int index) {
  QListWidget* w = Native();
  if (index < 0 || index >= w->count()) InvalidCall();
  // The row that goes takes the selection with it; Qt would move it to a neighbour.
  bool wasSelected = ListIndex() == index;
  ChangedByCode byCode(programmatic_);
  delete w->takeItem(index);
  if (wasSelected) {
    w->clearSelection();
    // NoUpdate sets the current row to none without selecting anything, so ListIndex then returns
    // -1.
    w->setCurrentRow(-1, QItemSelectionModel::NoUpdate);
  }
}

void ListBox::Clear() {
  {
    ChangedByCode byCode(programmatic_);
    Native()->clear();
  }
  newIndex_ = -1;
}

int ListBox::ListCount() const { return Native()->count(); }

std::string ListBox::List(int index) const {
  QListWidgetItem* it = Native()->item(index);
  // An out-of-range index gives an empty string here, while SetList and ItemData raise error 381.
  return it ? BytesOf(it->data(kBytesRole)) : std::string();
}

void ListBox::SetList(int index, const std::string& text) {
  QListWidgetItem* it = Native()->item(index);
  if (!it) InvalidIndex();
  // Both the shown text and the stored bytes change, so List and Text return the new bytes.
  it->setText(ToQString(text));
  it->setData(kBytesRole, VariantOf(text));
}

int ListBox::ListIndex() const {
  QListWidget* w = Native();
  QListWidgetItem* it = w->currentItem();
  if (!it) return -1;
  // In single selection, a current row that is not selected (after clearSelection, for example)
  // counts as none. In the multi modes the focus row is the index whether or not it is selected.
  if (multiSelect_ == 0 && !it->isSelected()) return -1;
  return w->row(it);
}

void ListBox::SetListIndex(int index) {
  QListWidget* w = Native();
  if (index < -1 || index >= w->count()) InvalidValue();
  // Setting the index it already has fires no Click.
  if (index == ListIndex()) return;
  {
    ChangedByCode byCode(programmatic_);
    if (index < 0) {
      if (multiSelect_ == 0) w->clearSelection();
      w->setCurrentRow(-1, QItemSelectionModel::NoUpdate);
    } else if (multiSelect_ == 0) {
      w->setCurrentRow(index, QItemSelectionModel::ClearAndSelect);
      w->scrollToItem(w->item(index));
    } else {
      // In the multi modes, only the focus row moves; the set of selected rows stays as it was.
      w->setCurrentRow(index, QItemSelectionModel::NoUpdate);
    }
  }
  // Click runs after the scope has closed, so handlers see programmatic_ as it was before the
  // change.
  Click();
}

int64_t ListBox::ItemData(int index) const {
  QListWidgetItem* it = Native()->item(index);
  if (!it) InvalidIndex();
  return it->data(kDataRole).toLongLong();
}

void ListBox::SetItemData(int index, int64_t value) {
  QListWidgetItem* it = Native()->item(index);
  if (!it) InvalidIndex();
  it->setData(kDataRole, qlonglong(value));
}

std::string ListBox::Text() const {
  int i = ListIndex();
  return i >= 0 ? List(i) : std::string();
}

void ListBox::SetSorted(bool on) {
  // Turning sorting on reorders the rows once; turning it off keeps the order they have. The same
  // item objects are taken out and put back, so bytes and ItemData stay with their rows.
  sorted_ = on;
  if (!on) return;
  QListWidget* w = Native();
  std::vector<QListWidgetItem*> items;
  // The mark covers the whole rebuild up to the end of the function.
  ChangedByCode byCode(programmatic_);
  while (w->count()) items.push_back(w->takeItem(0));
  // A stable sort keeps rows with equal text in their existing order. This matches UpperBound,
  // which places a new row after its equals.
  std::stable_sort(items.begin(), items.end(), [](QListWidgetItem* a, QListWidgetItem* b) {
    return QString::compare(a->text(), b->text(), Qt::CaseInsensitive) < 0;
  });
  for (auto* it : items) w->addItem(it);
}

void ListBox::SetMultiSelect(int mode) {
  multiSelect_ = mode;
  // 0 selects one row. 1 toggles a row on each click. 2 extends the selection with Shift and Ctrl.
  Native()->setSelectionMode(mode == 0   ? QAbstractItemView::SingleSelection
                             : mode == 1 ? QAbstractItemView::MultiSelection
                                         : QAbstractItemView::ExtendedSelection);
}

bool ListBox::Selected(int index) const {
  QListWidgetItem* it = Native()->item(index);
  if (!it) InvalidIndex();
  return it->isSelected();
}

void ListBox::SetSelected(int index, bool on) {
  QListWidgetItem* it = Native()->item(index);
  if (!it) InvalidIndex();
  // Asking for the state a row already has fires no Click.
  if (it->isSelected() == on) return;
  {
    ChangedByCode byCode(programmatic_);
    // In single selection, selecting a row makes it current and deselects the others. Deselecting
    // it leaves it current but unselected, which ListIndex reports as -1.
    if (multiSelect_ == 0 && on)
      Native()->setCurrentRow(index, QItemSelectionModel::ClearAndSelect);
    else
      it->setSelected(on);
  }
  Click();
}

int ListBox::SelCount() const { return static_cast<int>(Native()->selectedItems().size()); }

int ListBox::TopIndex() const {
  // Reads the row under point (1,1) of the viewport, the first row in view; 0 when that point hits
  // no row.
  QListWidgetItem* it = Native()->itemAt(1, 1);
  return it ? Native()->row(it) : 0;
}

void ListBox::SetTopIndex(int index) {
  // An index out of range is ignored without an error.
  if (QListWidgetItem* it = Native()->item(index))
    Native()->scrollToItem(it, QAbstractItemView::PositionAtTop);
}

// ---------------------------------------------------------------- ComboBox

class ComboWidget final : public QComboBox {
 public:
  explicit ComboWidget(ComboBox* owner) : owner_(owner) {}
  void showPopup() override {
    // A locked box never opens its list. Otherwise DropDown runs before Qt shows the rows, so its
    // handlers can still change them.
    if (owner_->locked_) return;
    owner_->DropDown();
    QComboBox::showPopup();
  }

 private:
  ComboBox* owner_;
};

// style_ starts at -1 so that SetStyle never takes its early return here and always sets up the
// widget.
ComboBox::ComboBox(Container& c, int style) : Control(c, new ComboWidget(this), true), style_(-1) {
  QComboBox* w = Native();
  w->setMaxVisibleItems(8);
  // Qt emits activated only for the user's choice, also when the same row is chosen again; code's
  // changes fire Click themselves.
  QObject::connect(w, &QComboBox::activated, w, [this] {
    if (!programmatic_) Click();
  });
  SetStyle(style);
}

QComboBox* ComboBox::Native() const { return static_cast<QComboBox*>(Widget()); }

void ComboBox::SetStyle(int style) {
  if (style == style_) return;
  style_ = style;
  QComboBox* w = Native();
  // vbComboDropDownList is the only style without an editable line.
  bool editable = style != vbComboDropDownList;
  w->setEditable(editable);
  if (editable) {
    // With NoInsert, pressing Enter does not add the typed text as a row. With no completer,
    // typing is not filled in from the rows.
    w->setInsertPolicy(QComboBox::NoInsert);
    w->setCompleter(nullptr);
    w->lineEdit()->setReadOnly(locked_);
    // textEdited comes only from the user's typing, so Change fires for it. SetText fires Change
    // on its own.
    QObject::connect(w->lineEdit(), &QLineEdit::textEdited, w, [this] {
      if (!programmatic_) Change();
    });
  }
}

std::string ComboBox::Text() const {
  QComboBox* w = Native();
  int i = w->currentIndex();
  if (style_ == vbComboDropDownList) return i >= 0 ? List(i) : std::string();
  QString shown = w->lineEdit()->text();
  // While the line shows the chosen row's text, the row's bytes are returned. Otherwise the result
  // is the bytes shownText_ keeps for the shown text.
  if (i >= 0 && shown == w->itemText(i)) return List(i);
  return shownText_.Get(shown);
}

void ComboBox::SetText(const std::string& text) {
  QComboBox* w = Native();
  if (style_ == vbComboDropDownList) {
    // In the drop-down list style, text can only choose a row whose bytes match exactly; the first
    // match wins. Any other text raises error 383.
    for (int i = 0; i < w->count(); ++i) {
      if (List(i) == text) {
        SetListIndex(i);
        return;
      }
    }
    throw AppError(383, "'Text' property is read-only");
  }
  // Setting the text it already has fires no Change.
  if (text == Text()) return;
  {
    ChangedByCode byCode(programmatic_);
    w->lineEdit()->setText(shownText_.Set(text));
  }
  Change();
}

int ComboBox::SortedPosition(const QString& text) const {
  QComboBox* w = Native();
  return UpperBound(w->count(), [w](int i) { return w->itemText(i); }, text);
}

void ComboBox::AddItem(const std::string& item, int index) {
  QComboBox* w = Native();
  if (index < -1 || index > w->count()) InvalidCall();
  QString shown = ToQString(item);
  int at = index >= 0 ? index : sorted_ ? SortedPosition(shown) : w->count();
  // Saved before the insert, because Qt may choose the new row and replace the line's text.
  std::string keep = style_ == vbComboDropDownList ? std::string() : Text();
  bool noneChosen = w->currentIndex() < 0;
  // True for an editable box with no row chosen, whose line holds typed text or nothing.
  bool hadText = style_ != vbComboDropDownList && noneChosen;
  {
    ChangedByCode byCode(programmatic_);
    w->insertItem(at, shown, VariantOf(item));
    w->setItemData(at, qlonglong(0), kDataRole);
    // Qt chooses the first row put into an empty list; a list whose row is chosen by code
    // must stay without a choice until then, so that choosing row 0 is a change (Click).
    if (style_ == vbComboDropDownList && noneChosen && w->currentIndex() >= 0)
      w->setCurrentIndex(-1);
    if (hadText && w->currentIndex() >= 0) {
      // Adding rows never changes what the user typed or chose.
      w->setCurrentIndex(-1);
      w->lineEdit()->setText(shownText_.Set(keep));
    }
  }
  // Remembers where the last added row went, as in the list box.
  newIndex_ = at;
}

void ComboBox::RemoveItem(int index) {
  QComboBox* w = Native();
  if (index < 0 || index >= w->count()) InvalidCall();
  // The mark holds to the end of the function, covering the removal and the reset.
  ChangedByCode byCode(programmatic_);
  // The chosen row goes: none is chosen then, as in a list box (Qt would choose a neighbour).
  bool chosen = w->currentIndex() == index;
  w->removeItem(index);
  if (chosen) {
    w->setCurrentIndex(-1);
    // An editable box also empties its line, so Text becomes empty.
    if (style_ != vbComboDropDownList) w->lineEdit()->setText(shownText_.Set({}));
  }
}

void ComboBox::Clear() {
  {
    ChangedByCode byCode(programmatic_);
    Native()->clear();
    if (style_ != vbComboDropDownList) Native()->lineEdit()->clear();
  }
  newIndex_ = -1;
}

int ComboBox::ListCount() const { return Native()->count(); }

std::string ComboBox::List(int index) const {
  // Out of range gives an empty string here; SetList and ItemData raise error 381 instead.
  if (index < 0 || index >= Native()->count()) return {};
  return BytesOf(Native()->itemData(index, kBytesRole));
}

void ComboBox::SetList(int index, const std::string& text) {
  if (index < 0 || index >= Native()->count()) InvalidIndex();
  Native()->setItemText(index, ToQString(text));
  Native()->setItemData(index, VariantOf(text), kBytesRole);
}

int ComboBox::ListIndex() const {
  QComboBox* w = Native();
  int i = w->currentIndex();
  if (i < 0 || style_ == vbComboDropDownList) return i;
  // After the user edits the line, no row counts as chosen. For example, with row 2 "Paris" chosen
  // and "Parisx" typed, the result is -1.
  return w->lineEdit()->text() == w->itemText(i) ? i : -1;
}

void ComboBox::SetListIndex(int index) {
  QComboBox* w = Native();
  if (index < -1 || index >= w->count()) InvalidValue();
  // Because the edited case gives -1, choosing the same row again restores its text and fires
  // Click.
  if (index == ListIndex()) return;
  {
    ChangedByCode byCode(programmatic_);
    w->setCurrentIndex(index);
    if (style_ != vbComboDropDownList) {
      if (index < 0)
        w->lineEdit()->setText(shownText_.Set({}));
      else
        w->lineEdit()->setText(w->itemText(index));
    }
  }
  Click();
}

int64_t ComboBox::ItemData(int index) const {
  if (index < 0 || index >= Native()->count()) InvalidIndex();
  return Native()->itemData(index, kDataRole).toLongLong();
}

void ComboBox::SetItemData(int index, int64_t value) {
  if (index < 0 || index >= Native()->count()) InvalidIndex();
  Native()->setItemData(index, qlonglong(value), kDataRole);
}

void ComboBox::SetSorted(bool on) {
  sorted_ = on;
  // Fewer than two rows are already in order.
  if (!on || Native()->count() < 2) return;
  // Every row's text, bytes and number are copied out so the box can be cleared and refilled in
  // the new order.
  struct Row {
    QString shown;
    QVariant bytes, data;
  };
  QComboBox* w = Native();
  std::vector<Row> rows;
  for (int i = 0; i < w->count(); ++i)
    rows.push_back({w->itemText(i), w->itemData(i, kBytesRole), w->itemData(i, kDataRole)});
  std::stable_sort(rows.begin(), rows.end(), [](const Row& a, const Row& b) {
    return QString::compare(a.shown, b.shown, Qt::CaseInsensitive) < 0;
  });
  // Read before clear() removes the rows and the choice.
  std::string keep = Text();
  ChangedByCode byCode(programmatic_);
  w->clear();
  for (auto& r : rows) {
    w->addItem(r.shown, r.bytes);
    w->setItemData(w->count() - 1, r.data, kDataRole);
  }
  if (style_ != vbComboDropDownList) {
    // In editable styles no row is chosen after sorting. The line gets back the text it had, so
    // ListIndex is -1.
    w->setCurrentIndex(-1);
    w->lineEdit()->setText(shownText_.Set(keep));
  }
}

void ComboBox::SetLocked(bool on) {
  locked_ = on;
  // In the drop-down list style, locking only stops the list from opening (see showPopup).
  // Editable styles also make the line read-only.
  if (style_ != vbComboDropDownList) Native()->lineEdit()->setReadOnly(on);
}

}  // namespace kesrow::forms
