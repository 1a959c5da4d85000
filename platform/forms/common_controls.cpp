/*
 * Implements image lists, list views, toolbars, status bars, progress bars and tab strips on top
 * of Qt widgets. Each control keeps its own items, columns, buttons, panels or tabs, addressed by
 * 1-based index and by an optional key, and pushes every change to its widget. An empty key never
 * matches, and a non-empty key used twice throws. Changes made by code run under ChangedByCode on
 * programmatic_, so the widget's signals do not raise user events for them. Most events also wait
 * until Parent().IsLoaded(). ListView sorting is deferred: changes call SortSoon, and every reader
 * of row order calls EnsureSorted first.
 */
#include "platform/forms/common_controls.h"

#include <QAction>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPersistentModelIndex>
#include <QProgressBar>
#include <QScrollBar>
#include <QTabBar>
#include <QTabWidget>
#include <QTimer>
#include <QToolBar>
#include <QTreeWidget>
#include <QWheelEvent>
#include <algorithm>

#include "platform/core/clock.h"
#include "platform/forms/form_internal.h"
#include "platform/forms/qt_text.h"
#include "platform/forms/units.h"
#include "platform/core/app_error.h"

namespace kesrow::forms {
namespace {

// The errors the collections below raise: a 1-based index outside 1..Count, a key with no element,
// a key already in use. Being [[noreturn]] lets lookups such as Panels(key) end after NotFound()
// with no return statement.
[[noreturn]] void OutOfBounds() { throw AppError(35600, "Index out of bounds"); }
[[noreturn]] void NotFound() { throw AppError(35601, "Element not found"); }
[[noreturn]] void NotUnique() { throw AppError(35602, "Key is not unique in collection"); }

// Bars have the colour of buttons, whatever colour the window behind them has.
void ButtonFace(QWidget* w) {
  // Only the Window and WindowText roles change. setAutoFillBackground makes the widget paint its
  // own Window colour instead of letting the parent show through.
  QPalette p = w->palette();
  p.setColor(QPalette::Window, ColorFromNumber(0x8000000F));
  p.setColor(QPalette::WindowText, ColorFromNumber(0x80000012));
  w->setPalette(p);
  w->setAutoFillBackground(true);
}

// The text of a caption as shown without its access keys: "&Save" is "Save", "&&" one "&".
std::string WithoutAccessKeys(const std::string& caption) {
  std::string shown;
  shown.reserve(caption.size());
  for (size_t i = 0; i < caption.size(); ++i) {
    // An '&' is dropped and the next character kept as it is: "&Save" gives "Save", "&&" gives
    // "&". A lone '&' at the very end is kept, because i + 1 is then past the end ("a&" stays
    // "a&").
    if (caption[i] == '&' && i + 1 < caption.size()) ++i;
    shown += caption[i];
  }
  return shown;
}

// Width of a toolbar placeholder, in pixels rather than twips.
constexpr int kGapPixels = 8;

// 1 is right, 2 is centred, and any other value, 0 included, is left.
Qt::Alignment HAlign(int a) {
  return a == 1 ? Qt::AlignRight : a == 2 ? Qt::AlignHCenter : Qt::AlignLeft;
}

}  // namespace

// ------------------------------------------------------------------ ImageList

int ImageList::Add(const QPixmap& picture, const std::string& key) {
  // Only non-empty keys must be unique, so several keyless images may coexist. The returned index
  // is the new Count, which is the new entry's 1-based position.
  if (!key.empty() && IndexOf(key)) NotUnique();
  images_.push_back({picture, key, {}, false});
  return Count();
}

QPixmap ImageList::Picture(int index) const {
  // An index outside 1..Count yields a null pixmap rather than an error, and Icon behaves the same
  // way.
  if (index < 1 || index > Count()) return {};
  return images_[index - 1].picture;
}

QIcon ImageList::Icon(int index) const {
  if (index < 1 || index > Count()) return {};
  const Entry& e = images_[index - 1];
  // The icon is built on first use and cached in the entry, which a const method can only do
  // through mutable members. A 32x16 picture in a 16x16 list becomes 16x8, since the aspect ratio
  // is kept.
  if (!e.iconMade) {
    e.icon = e.picture.isNull() ? QIcon()
                                : QIcon(e.picture.scaled(width_, height_, Qt::KeepAspectRatio,
                                                         Qt::SmoothTransformation));
    e.iconMade = true;
  }
  return e.icon;
}

int ImageList::IndexOf(const std::string& key) const {
  // Linear search. An empty key returns 0 even when keyless entries exist, because the emptiness
  // check comes before any comparison.
  for (size_t i = 0; i < images_.size(); ++i)
    if (!key.empty() && images_[i].key == key) return static_cast<int>(i) + 1;
  return 0;
}

void ImageList::Clear() { images_.clear(); }

void ImageList::SetImageSize(int width, int height) {
  // Sizes are clamped to at least 1 pixel. Dropping every cached icon makes the next Icon call
  // rescale, but icons already handed to widgets stay as they were.
  width_ = std::max(1, width);
  height_ = std::max(1, height);
  for (const Entry& e : images_) e.iconMade = false;
}

// ------------------------------------------------------------------ ListView

class ListRow final : public QTreeWidgetItem {
 public:
  // The ListItem lives inside its row, and row_ points back to it. Deleting the row, as Remove and
  // Clear do, destroys the item, so pointers to a ListItem die with its row.
  ListRow() { item.row_ = this; }
  // The order QTreeWidget::sortItems uses. Every row is a ListRow, which makes the cast valid. A
  // non-zero SortCompare result decides first, then a case-insensitive comparison, then a byte
  // comparison. The last one gives equal-looking texts a fixed order: "ABC" sorts before "abc"
  // because 'A' is below 'a'. Descending order comes from Qt reversing this relation.
  bool operator<(const QTreeWidgetItem& other) const override {
    const auto& o = static_cast<const ListRow&>(other);
    const ListView& v = *item.view_;
    const std::string& a = v.SortText(item);
    const std::string& b = v.SortText(o.item);
    if (v.SortCompare) {
      if (int c = v.SortCompare(v.SortKey(), a, b)) return c < 0;
    }
    if (int c = QString::compare(ToQString(a), ToQString(b), Qt::CaseInsensitive)) return c < 0;
    return a < b;
  }
  ListItem item;
};

// A row asked into view is shown as the view's geometry settles: a list filled while its
// window is hidden, or whose scroll bars come and go with the rows, is laid out again later,
// and a scroll worked out before that shows the wrong rows (the first ones hidden, the row
// half under a scroll bar). Until the user moves the view or asks for another row, every
// change of the viewport or of the scroll range works the scroll out afresh, from where the
// view stood when the row was asked for.
class ListViewWidget final : public QTreeWidget {
 public:
  // Any scroll-bar action by the user drops the pending row. A change of the vertical range
  // re-runs the scroll once the layout has settled.
  explicit ListViewWidget(ListView* owner) : owner_(owner) {
    QObject::connect(verticalScrollBar(), &QScrollBar::actionTriggered, this,
                     [this] { keep_ = QPersistentModelIndex(); });
    QObject::connect(horizontalScrollBar(), &QScrollBar::actionTriggered, this,
                     [this] { keep_ = QPersistentModelIndex(); });
    QObject::connect(verticalScrollBar(), &QScrollBar::rangeChanged, this, [this] { KeepSoon(); });
  }

  // A persistent index follows the row through sorts and insertions and becomes invalid when the
  // row is deleted, which ends the keeping. keepFrom_ records where every re-run starts.
  void KeepInView(QTreeWidgetItem* row) {
    keep_ = QPersistentModelIndex(indexFromItem(row));
    keepFrom_ = verticalScrollBar()->value();
    Keep();
  }

 protected:
  bool viewportEvent(QEvent* e) override {
    // The viewport, not the whole widget, shrinks when a scroll bar appears, so its resize is the
    // event to watch.
    if (e->type() == QEvent::Resize) KeepSoon();
    return QTreeWidget::viewportEvent(e);
  }
  void wheelEvent(QWheelEvent* e) override {
    keep_ = QPersistentModelIndex();
    QTreeWidget::wheelEvent(e);
  }
  void keyPressEvent(QKeyEvent* e) override {
    keep_ = QPersistentModelIndex();
    QTreeWidget::keyPressEvent(e);
  }
  // inMousePress_ keeps currentItemChanged from raising ItemClick during the base handler. A left
  // click on a row then raises ItemClick once below. A click on empty space finds no row and
  // raises nothing.
  void mousePressEvent(QMouseEvent* e) override {
    keep_ = QPersistentModelIndex();
    owner_->inMousePress_ = true;
    QTreeWidget::mousePressEvent(e);
    owner_->inMousePress_ = false;
    if (e->button() != Qt::LeftButton || !owner_->Parent().IsLoaded()) return;
    if (auto* row = static_cast<ListRow*>(itemAt(e->position().toPoint())))
      owner_->ItemClick(row->item);
  }

 private:
  void Keep() {
    if (!keep_.isValid()) return;
    // Going back to keepFrom_ first means EnsureVisible measures from the original place rather
    // than from the last attempt, and it scrolls only as far as needed.
    verticalScrollBar()->setValue(keepFrom_);
    scrollTo(keep_, EnsureVisible);
  }
  // After the layout the change started has run.
  void KeepSoon() {
    // At most one run is queued at a time. The zero timer fires after the pending layout work, and
    // it is bound to this widget, so it is dropped if the widget is destroyed first.
    if (!keep_.isValid() || keepQueued_) return;
    keepQueued_ = true;
    QTimer::singleShot(0, this, [this] {
      keepQueued_ = false;
      Keep();
    });
  }

  ListView* owner_;
  QPersistentModelIndex keep_;
  int keepFrom_ = 0;
  bool keepQueued_ = false;
};

void ColumnHeader::SetText(const std::string& text) {
  text_ = text;
  // A header's Qt column is index_ - 1.
  if (view_) view_->Native()->headerItem()->setText(index_ - 1, ToQString(text));
}

int64_t ColumnHeader::Width() const {
  int px = view_->Native()->header()->sectionSize(index_ - 1);
  // While the section still has the pixel width SetWidth gave it, the exact twips set are returned
  // (1440 stays 1440 instead of making a round trip through pixels). A column the user resized
  // reports its pixels converted.
  return px == widthPixels_ ? widthTwips_ : TwipsFromPixels(px);
}

void ColumnHeader::SetWidth(int64_t twips) {
  widthTwips_ = twips;
  // Negative twips give a 0-pixel section, but widthTwips_ keeps the value as given.
  widthPixels_ = std::max(0, PixelsFromTwips(twips));
  view_->Native()->header()->resizeSection(index_ - 1, widthPixels_);
}

void ColumnHeader::SetAlignment(int alignment) {
  alignment_ = alignment;
  view_->Native()->headerItem()->setTextAlignment(index_ - 1, HAlign(alignment) | Qt::AlignVCenter);
  // Cell alignment is stored in each row, so every row is refilled.
  for (ListItem* it : view_->Items()) view_->ShowCells(*it);
}

void ListItem::SetText(const std::string& text) {
  text_ = text;
  view_->ShowCells(*this);
  // Only a change to the sort column can reorder rows. SortSoon defers the work, so many edits
  // cost one sort.
  if (view_->sorted_ && view_->sortKey_ == 0) view_->SortSoon();
}

std::string ListItem::SubItem(int index) const {
  if (index < 1 || static_cast<size_t>(index) > subItems_.size()) return {};
  return subItems_[index - 1];
}

void ListItem::SetSubItem(int index, const std::string& text) {
  if (index < 1) OutOfBounds();
  // Setting subitem 5 on an item with 2 subitems adds empty texts for 3 and 4. SubItem returns ""
  // for any index not stored.
  if (subItems_.size() < static_cast<size_t>(index)) subItems_.resize(index);
  subItems_[index - 1] = text;
  // Only this cell changes; the row's other cells and alignments stand.
  if (index < view_->ColumnCount())
    row_->setText(index, ToQString(text));
  else
    view_->ShowCells(*this);
  // Re-sort only when this subitem is the sort column.
  if (view_->sorted_ && view_->sortKey_ == index) view_->SortSoon();
}

bool ListItem::Selected() const { return row_->isSelected(); }

void ListItem::SetSelected(bool on) {
  // Under ChangedByCode the selection and current-row signals raise no ItemClick. Without
  // multi-select the old selection is cleared first, so only one row ends up selected.
  ChangedByCode byCode(view_->programmatic_);
  if (on && !view_->multiSelect_) view_->Native()->clearSelection();
  row_->setSelected(on);
  // NoUpdate moves the focus row without changing the selection. Deselecting leaves the current
  // row where it is.
  if (on) view_->Native()->setCurrentItem(row_, 0, QItemSelectionModel::NoUpdate);
}

void ListItem::SetIcon(int image) {
  icon_ = image;
  view_->ShowCells(*this);
}

void ListItem::SetSmallIcon(int image) {
  smallIcon_ = image;
  view_->ShowCells(*this);
}

int ListItem::Index() const {
  // The position is read after any pending sort, so it matches the order users see.
  view_->EnsureSorted();
  return view_->Native()->indexOfTopLevelItem(row_) + 1;
}

void ListItem::EnsureVisible() {
  view_->EnsureSorted();
  // The cast holds because the constructor always creates a ListViewWidget.
  static_cast<ListViewWidget*>(view_->Native())->KeepInView(row_);
}

ListView::ListView(Container& c)
    : Control(c, new ListViewWidget(this), true),
      pacer_(Widget(), [this] { Native()->setUpdatesEnabled(true); }) {
  QTreeWidget* w = Native();
  w->setRootIsDecorated(false);
  w->setUniformRowHeights(true);
  w->setItemsExpandable(false);
  w->setAllColumnsShowFocus(true);
  w->setSelectionMode(QAbstractItemView::SingleSelection);
  w->setSelectionBehavior(QAbstractItemView::SelectRows);
  w->setEditTriggers(QAbstractItemView::NoEditTriggers);
  // At least one column always exists, so a row has a cell for its text even when no header has
  // been added.
  w->setColumnCount(1);
  w->headerItem()->setText(0, QString());
  // Columns keep the widths set on them, since the last one does not stretch, which lets Width
  // read back what SetWidth set.
  w->header()->setStretchLastSection(false);
  w->header()->setSectionsMovable(false);
  w->header()->setSectionsClickable(true);
  w->setIconSize(QSize(16, 16));
  WatchMouseOf(w->viewport());
  SetClickFromMouse(true);
  // The range check matters because a view with no headers still shows section 0.
  QObject::connect(w->header(), &QHeaderView::sectionClicked, w, [this](int section) {
    if (section >= 0 && section < ColumnCount() && Parent().IsLoaded())
      ColumnClick(*columns_[section]);
  });
  // programmatic_ filters out changes made by code, and inMousePress_ filters out clicks, which
  // raise ItemClick themselves. now is null when the rows are cleared.
  QObject::connect(w, &QTreeWidget::currentItemChanged, w, [this](QTreeWidgetItem* now) {
    // Moving with the keys chooses a row as a click does.
    if (programmatic_ || inMousePress_ || !now || !Parent().IsLoaded()) return;
    ItemClick(static_cast<ListRow*>(now)->item);
  });
}

ListView::~ListView() {
  // keys_ holds pointers into the rows, so it is emptied before clear() deletes the rows and their
  // items.
  keys_.clear();
  Native()->clear();
}

QTreeWidget* ListView::Native() const { return static_cast<QTreeWidget*>(Widget()); }

ColumnHeader& ListView::AddColumn(const std::string& text, int64_t widthTwips,
                                  const std::string& key, int alignment) {
  // A column's index is its position plus one. Because of max(1, …), the first column added takes
  // over the placeholder column 0 instead of adding a second one.
  if (!key.empty() && FindColumn(key)) NotUnique();
  auto h = std::make_unique<ColumnHeader>();
  h->view_ = this;
  h->index_ = ColumnCount() + 1;
  h->key_ = key;
  columns_.push_back(std::move(h));
  ColumnHeader& c = *columns_.back();
  Native()->setColumnCount(std::max(1, ColumnCount()));
  c.SetText(text);
  c.alignment_ = alignment;
  Native()->headerItem()->setTextAlignment(c.index_ - 1, HAlign(alignment) | Qt::AlignVCenter);
  c.SetWidth(widthTwips);
  return c;
}

ColumnHeader& ListView::Column(int index) {
  if (index < 1 || index > ColumnCount()) OutOfBounds();
  return *columns_[index - 1];
}

ColumnHeader* ListView::FindColumn(const std::string& key) {
  for (auto& c : columns_)
    if (!key.empty() && c->key_ == key) return c.get();
  return nullptr;
}

void ListView::ClearColumns() {
  columns_.clear();
  Native()->setColumnCount(1);
  Native()->headerItem()->setText(0, QString());
}

ListItem& ListView::Make(int at, const std::string& key, const std::string& text, int icon,
                         int smallIcon) {
  // A duplicate key throws before anything is created. at is a 0-based position in the current
  // order.
  if (!key.empty() && keys_.count(key)) NotUnique();
  auto* row = new ListRow;
  ListItem& item = row->item;
  item.view_ = this;
  item.key_ = key;
  item.text_ = text;
  item.icon_ = icon;
  item.smallIcon_ = smallIcon;
  // The cells are filled before the row joins the tree, which then lays it out once.
  ShowCells(item);
  {
    ChangedByCode byCode(programmatic_);
    // Inserting can move the current row, so the signal it may emit is marked as made by code.
    Native()->insertTopLevelItem(at, row);
  }
  // Keyless items are never entered in keys_, so Find("") returns null.
  if (!key.empty()) keys_[key] = &item;
  if (sorted_) SortSoon();
  // While pacer_.Changed() returns false, painting stays off during bulk adds.
  if (!pacer_.Changed()) Native()->setUpdatesEnabled(false);
  return item;
}

ListItem& ListView::Add(const std::string& key, const std::string& text, int icon,
                        int smallIcon) {
  // Appending needs no sort first; when the view is sorted, Make schedules the reorder.
  return Make(Native()->topLevelItemCount(), key, text, icon, smallIcon);
}

ListItem& ListView::Insert(int index, const std::string& key, const std::string& text, int icon,
                           int smallIcon) {
  // Positions count in sorted order, so a pending sort is applied before the check. With 3 rows,
  // Insert(4) appends and Insert(5) throws.
  EnsureSorted();
  if (index < 1 || index > Count() + 1) OutOfBounds();
  return Make(index - 1, key, text, icon, smallIcon);
}

void ListView::ShowCells(ListItem& item) {
  QTreeWidgetItem* row = item.row_;
  // With 3 columns, cell 0 gets text_ and cells 1 and 2 get SubItem(1) and SubItem(2). Alignment
  // is set only for real columns. Only column 0 carries an icon, taken from the small-icon list.
  // No list, or an index outside it, gives an empty icon.
  int columns = std::max(1, ColumnCount());
  for (int c = 0; c < columns; ++c) {
    row->setText(c, ToQString(c == 0 ? item.text_ : item.SubItem(c)));
    if (c < ColumnCount())
      row->setTextAlignment(c, HAlign(columns_[c]->alignment_) | Qt::AlignVCenter);
  }
  QIcon icon = smallIcons_ ? smallIcons_->Icon(item.smallIcon_) : QIcon();
  row->setIcon(0, icon);
}

int ListView::Count() const { return Native()->topLevelItemCount(); }

ListItem& ListView::Item(int index) {
  EnsureSorted();
  if (index < 1 || index > Count()) OutOfBounds();
  return static_cast<ListRow*>(Native()->topLevelItem(index - 1))->item;
}

ListItem& ListView::Item(const std::string& key) {
  ListItem* it = Find(key);
  if (!it) NotFound();
  return *it;
}

ListItem* ListView::Find(const std::string& key) {
  auto it = keys_.find(key);
  return it == keys_.end() ? nullptr : it->second;
}

void ListView::Remove(int index) {
  // Item(index) sorts first, so index is the sorted position. The key is erased before the row is
  // deleted so that keys_ never points to a freed item.
  ListItem& it = Item(index);
  if (!it.key_.empty()) keys_.erase(it.key_);
  ChangedByCode byCode(programmatic_);
  delete it.row_;
}

void ListView::Remove(const std::string& key) {
  ListItem& it = Item(key);
  keys_.erase(key);
  ChangedByCode byCode(programmatic_);
  delete it.row_;
}

void ListView::Clear() {
  keys_.clear();
  {
    ChangedByCode byCode(programmatic_);
    Native()->clear();
  }
  // A pending sort is dropped. If a timer was already queued, it still fires, but EnsureSorted
  // then returns at once.
  sortDirty_ = false;
}

std::vector<ListItem*> ListView::Items() {
  EnsureSorted();
  std::vector<ListItem*> out;
  int n = Count();
  out.reserve(n);
  // The pointers stay valid until their rows are removed or cleared.
  for (int i = 0; i < n; ++i) out.push_back(&static_cast<ListRow*>(Native()->topLevelItem(i))->item);
  return out;
}

void ListView::SetMultiSelect(bool on) {
  multiSelect_ = on;
  // Extended selection allows Ctrl and Shift clicks.
  Native()->setSelectionMode(on ? QAbstractItemView::ExtendedSelection
                                : QAbstractItemView::SingleSelection);
}

ListItem* ListView::SelectedItem() const {
  // The current row wins when it is selected. Otherwise the selected row that comes first in
  // sorted order is returned: with rows 2 and 5 selected and the unselected row 3 current, row 2
  // is returned.
  auto* cur = static_cast<ListRow*>(Native()->currentItem());
  if (cur && cur->isSelected()) return &cur->item;
  QList<QTreeWidgetItem*> sel = Native()->selectedItems();
  if (sel.isEmpty()) return nullptr;
  EnsureSorted();
  auto* first = *std::min_element(sel.begin(), sel.end(), [this](auto* a, auto* b) {
    return Native()->indexOfTopLevelItem(a) < Native()->indexOfTopLevelItem(b);
  });
  return &static_cast<ListRow*>(first)->item;
}

void ListView::SetSelectedItem(ListItem* item) {
  ChangedByCode byCode(programmatic_);
  // A null item only clears the selection; the current row stays.
  Native()->clearSelection();
  if (item) {
    Native()->setCurrentItem(item->row_, 0, QItemSelectionModel::NoUpdate);
    item->row_->setSelected(true);
  }
}

std::string ListView::SortText(const ListItem& item) const {
  // Sort key 0 is the item's own text; n is the nth subitem.
  return sortKey_ == 0 ? item.text_ : item.SubItem(sortKey_);
}

void ListView::SetSortKey(int column) {
  // A negative column becomes 0.
  sortKey_ = std::max(0, column);
  if (sorted_) SortSoon();
}

void ListView::SetSortOrder(int order) {
  // Any non-zero order means descending.
  sortOrder_ = order ? 1 : 0;
  if (sorted_) SortSoon();
}

void ListView::SetSorted(bool on) {
  sorted_ = on;
  if (on) SortSoon();
}

// Coalesces changes: edits within one pass of the event loop lead to one sort. The timer is owned
// by the widget and is dropped with it. Readers needing order call EnsureSorted directly instead
// of waiting.
void ListView::SortSoon() {
  sortDirty_ = true;
  if (sortScheduled_) return;
  sortScheduled_ = true;
  QTimer::singleShot(0, Native(), [this] {
    sortScheduled_ = false;
    EnsureSorted();
  });
}

void ListView::EnsureSorted() const {
  if (!sortDirty_) return;
  // The flag is cleared even when sorting is off or the column is missing, so a skipped sort does
  // not retry until the next SortSoon. The const_cast lets this const reader mark its own changes
  // as made by code.
  sortDirty_ = false;
  if (!sorted_) return;
  auto* self = const_cast<ListView*>(this);
  QTreeWidget* w = Native();
  // The sort needs a column to sort by; the texts compared are the items' own.
  if (w->columnCount() <= sortKey_) return;
  ChangedByCode byCode(self->programmatic_);
  w->sortItems(sortKey_, sortOrder_ ? Qt::DescendingOrder : Qt::AscendingOrder);
}

void ListView::SetSmallIcons(ImageList* images) {
  smallIcons_ = images;
  if (images) Native()->setIconSize(QSize(images->ImageWidth(), images->ImageHeight()));
  // Items() sorts first; every row is refilled to pick up the new icons.
  for (ListItem* it : Items()) ShowCells(*it);
}

void ListView::SetHideColumnHeaders(bool hide) { Native()->setHeaderHidden(hide); }

void ListView::SetHideSelection(bool hide) {
  // Keep the selection visible while another control has the focus unless asked not to.
  QPalette p = Native()->palette();
  // Keeping the selection visible copies the active highlight colours to the inactive state. With
  // hide set, the palette is assigned back unchanged.
  if (!hide) {
    p.setColor(QPalette::Inactive, QPalette::Highlight, p.color(QPalette::Active, QPalette::Highlight));
    p.setColor(QPalette::Inactive, QPalette::HighlightedText,
               p.color(QPalette::Active, QPalette::HighlightedText));
  }
  Native()->setPalette(p);
}

void ListView::Refresh() {
  EnsureSorted();
  Native()->viewport()->update();
}

// ------------------------------------------------------------------ Toolbar

void ToolbarButton::SetCaption(const std::string& caption) {
  caption_ = caption;
  action_->setText(ToQString(caption));
  // Any non-empty caption switches the whole bar to text under the icons. An empty caption does
  // not switch it back.
  if (!caption.empty()) bar_->Native()->setToolButtonStyle(Qt::ToolButtonTextUnderIcon);
  // The tip is applied again; the caption change does not reset it.
  SetToolTipText(toolTip_);
}

void ToolbarButton::SetToolTipText(const std::string& text) {
  toolTip_ = text;
  // Buttons take their tips from menu captions; the tip shows the words, not the access key.
  action_->setToolTip(PlainForRichTextWidget(ToQString(WithoutAccessKeys(text))));
}

void ToolbarButton::SetImage(int image) {
  image_ = image;
  bar_->ShowImage(*this);
}

QAction* ToolbarButton::Action() const { return action_; }

int ToolbarButton::Value() const { return action_->isChecked() ? 1 : 0; }

void ToolbarButton::SetValue(int value) {
  // Only check and group buttons hold a value, so others ignore it. Setting a group button to 1
  // releases its neighbours; setting it to 0 only releases the button itself.
  if (style_ == tbrCheck || style_ == tbrButtonGroup) action_->setChecked(value != 0);
  if (style_ == tbrButtonGroup && value != 0) bar_->ReleaseGroupOf(*this);
}

void ToolbarButton::SetVisible(bool on) {
  visible_ = on;
  action_->setVisible(on);
}

void ToolbarButton::SetEnabled(bool on) {
  enabled_ = on;
  action_->setEnabled(on);
}

Toolbar::Toolbar(Container& c) : Control(c, new QToolBar, true) {
  QToolBar* t = Native();
  t->setMovable(false);
  t->setFloatable(false);
  t->setToolButtonStyle(Qt::ToolButtonIconOnly);
  t->setIconSize(QSize(16, 16));
  ButtonFace(t);
  SetHeight(420);
  SetAlign(vbAlignTop);
}

Toolbar::~Toolbar() { buttons_.clear(); }

QToolBar* Toolbar::Native() const { return static_cast<QToolBar*>(Widget()); }

ToolbarButton& Toolbar::AddButton(const std::string& key, int style, int image,
                                  const std::string& caption) {
  // Same key rule as the other collections: an empty key may repeat.
  if (!key.empty() && FindButton(key)) NotUnique();
  auto b = std::make_unique<ToolbarButton>();
  ToolbarButton& button = *b;
  button.bar_ = this;
  button.index_ = ButtonCount() + 1;
  button.key_ = key;
  button.style_ = style;
  if (style == tbrPlaceholder) {
    // A gap is room without a line, which nothing can press.
    auto* room = new QWidget;
    room->setFixedWidth(kGapPixels);
    // The returned action stands for the placeholder, so Visible and Enabled work on gaps as on
    // buttons.
    button.action_ = Native()->addWidget(room);
  } else {
    // Made before the bar sees it: the bar chooses a separator's widget when the action is
    // added and keeps a button for one that becomes a separator later.
    auto* action = new QAction(Native());
    action->setSeparator(style == tbrSeparator);
    action->setCheckable(style == tbrCheck || style == tbrButtonGroup);
    Native()->addAction(action);
    button.action_ = action;
  }
  // Capturing button by reference holds because each button sits in its own unique_ptr, whose
  // address stays fixed as buttons_ grows. The connection's context is the bar widget, so it ends
  // with the widget.
  QObject::connect(button.action_, &QAction::triggered, Native(), [this, &button] {
    if (button.style_ == tbrButtonGroup) {
      // Qt toggles a checkable action when it is triggered, so pressing a group button that is
      // already down would release it without this.
      button.action_->setChecked(true);  // a pressed group button stays pressed
      ReleaseGroupOf(button);
    }
    if (Parent().IsLoaded()) ButtonClick(button);
  });
  buttons_.push_back(std::move(b));
  // Caption and image are applied only after the button is stored and complete.
  button.SetCaption(caption);
  button.SetImage(image);
  return button;
}

ToolbarButton& Toolbar::Button(int index) {
  if (index < 1 || index > ButtonCount()) OutOfBounds();
  return *buttons_[index - 1];
}

ToolbarButton& Toolbar::Button(const std::string& key) {
  ToolbarButton* b = FindButton(key);
  if (!b) NotFound();
  return *b;
}

ToolbarButton* Toolbar::FindButton(const std::string& key) {
  for (auto& b : buttons_)
    if (!key.empty() && b->key_ == key) return b.get();
  return nullptr;
}

void Toolbar::SetImageList(ImageList* images) {
  images_ = images;
  if (images) Native()->setIconSize(QSize(images->ImageWidth(), images->ImageHeight()));
  for (auto& b : buttons_) ShowImage(*b);
}

void Toolbar::ShowImage(ToolbarButton& b) {
  // No list, or an image index outside it, gives an empty icon.
  b.action_->setIcon(images_ ? images_->Icon(b.image_) : QIcon());
}

void Toolbar::PerformClick(ToolbarButton& button) {
  // A click made by code does nothing on a disabled button, a separator or a gap. Unlike a real
  // press, it raises ButtonClick without checking that the window is loaded.
  if (!button.enabled_ || button.style_ == tbrSeparator || button.style_ == tbrPlaceholder)
    return;
  if (button.style_ == tbrButtonGroup) {
    button.action_->setChecked(true);
    ReleaseGroupOf(button);
  } else if (button.action_->isCheckable()) {
    // A check button flips. A plain button only raises the event.
    button.action_->toggle();
  }
  ButtonClick(button);
}

void Toolbar::ReleaseGroupOf(ToolbarButton& pressed) {
  // A group is the run of adjacent group-style buttons around the pressed one; each walk stops at
  // the first button of another style. With styles [group, group, check, group], pressing button 2
  // releases button 1 only. The pressed button is not touched, since both loops start beside it.
  size_t at = static_cast<size_t>(pressed.index_ - 1);
  auto release = [&](size_t i) {
    if (buttons_[i]->style_ != tbrButtonGroup) return false;
    buttons_[i]->action_->setChecked(false);
    return true;
  };
  for (size_t i = at; i-- > 0 && release(i);) {
  }
  for (size_t i = at + 1; i < buttons_.size() && release(i); ++i) {
  }
}

// ------------------------------------------------------------------ StatusBar

QLabel* Panel::Native() const { return label_; }

void Panel::SetText(const std::string& text) {
  text_ = text;
  // The text is kept for every style, but only a text panel shows it. SetStyle shows it once the
  // panel becomes a text panel.
  if (style_ == sbrText) label_->setText(ToQString(text));
  if (autoSize_ == sbrContents) Apply();
}

int64_t Panel::Width() const {
  int px = label_->width();
  // The stored twips are returned while the label is still at their exact pixel width or the panel
  // does not autosize; otherwise the label's pixels are converted.
  return px == PixelsFromTwips(widthTwips_) || autoSize_ == sbrNoAutoSize ? widthTwips_
                                                                          : TwipsFromPixels(px);
}

void Panel::SetWidth(int64_t twips) {
  widthTwips_ = twips;
  Apply();
}

void Panel::SetStyle(int style) {
  style_ = style;
  if (style == sbrText) label_->setText(ToQString(text_));
  // Every style change reconsiders whether the one-second clock must run.
  bar_->UpdateClockPanels();
}

void Panel::SetAutoSize(int mode) {
  autoSize_ = mode;
  Apply();
}

void Panel::SetAlignment(int alignment) {
  alignment_ = alignment;
  label_->setAlignment(HAlign(alignment) | Qt::AlignVCenter);
}

void Panel::SetToolTipText(const std::string& text) {
  toolTip_ = text;
  label_->setToolTip(PlainForRichTextWidget(ToQString(text)));
}

void Panel::SetVisible(bool on) {
  visible_ = on;
  bar_->Relayout();
}

void Panel::Apply() {
  auto* layout = static_cast<QHBoxLayout*>(bar_->Widget()->layout());
  // A spring panel is at least its set width and takes a share of the spare room. A contents panel
  // is as wide as its text, and at least its set width. Any other panel has exactly its set width.
  if (autoSize_ == sbrSpring) {
    label_->setMinimumWidth(PixelsFromTwips(widthTwips_));
    label_->setMaximumWidth(QWIDGETSIZE_MAX);
    layout->setStretchFactor(label_, 1);
  } else {
    int px = autoSize_ == sbrContents
                 ? std::max(label_->sizeHint().width(), PixelsFromTwips(widthTwips_))
                 : PixelsFromTwips(widthTwips_);
    // Negative widths become 0 pixels.
    label_->setFixedWidth(std::max(0, px));
    layout->setStretchFactor(label_, 0);
  }
}

StatusBar::StatusBar(Container& c) : Control(c, new QFrame, true) {
  ButtonFace(Widget());
  auto* layout = new QHBoxLayout(Widget());
  layout->setContentsMargins(1, 1, 1, 1);
  layout->setSpacing(2);
  simpleLabel_ = new QLabel;
  simpleLabel_->setTextFormat(Qt::PlainText);
  simpleLabel_->setFrameStyle(QFrame::Panel | QFrame::Sunken);
  simpleLabel_->hide();
  // The layout is [simple label, panels…, stretch]. The trailing stretch keeps panels that do not
  // spring packed to the left.
  layout->addWidget(simpleLabel_, 1);
  layout->addStretch(1);
  clock_ = new QTimer(Widget());
  QObject::connect(clock_, &QTimer::timeout, Widget(), [this] { UpdateClockPanels(); });
  SetHeight(300);
  SetAlign(vbAlignBottom);
}

StatusBar::~StatusBar() { panels_.clear(); }

Panel& StatusBar::AddPanel(const std::string& text, int64_t widthTwips, int style,
                           const std::string& key) {
  for (auto& p : panels_)
    if (!key.empty() && p->key_ == key) NotUnique();
  auto p = std::make_unique<Panel>();
  Panel& panel = *p;
  panel.bar_ = this;
  panel.index_ = PanelCount() + 1;
  panel.key_ = key;
  panel.widthTwips_ = widthTwips;
  panel.label_ = new QLabel;
  panel.label_->setTextFormat(Qt::PlainText);
  panel.label_->setFrameStyle(QFrame::Panel | QFrame::Sunken);
  auto* layout = static_cast<QHBoxLayout*>(Widget()->layout());
  // count() - 1 places the panel just before the trailing stretch.
  layout->insertWidget(layout->count() - 1, panel.label_);
  panels_.push_back(std::move(p));
  // Apply runs after the label is in the layout, since the stretch factor applies only to a widget
  // the layout holds.
  panel.Apply();
  panel.SetAlignment(0);
  panel.SetText(text);
  panel.SetStyle(style);
  Relayout();
  return panel;
}

Panel& StatusBar::Panels(int index) {
  if (index < 1 || index > PanelCount()) OutOfBounds();
  return *panels_[index - 1];
}

Panel& StatusBar::Panels(const std::string& key) {
  for (auto& p : panels_)
    if (!key.empty() && p->key_ == key) return *p;
  NotFound();
}

void StatusBar::SetStyle(int style) {
  // Style 1 is the simple mode; any other value shows the panels.
  simple_ = style == 1;
  Relayout();
}

void StatusBar::SetSimpleText(const std::string& text) {
  simpleText_ = text;
  simpleLabel_->setText(ToQString(text));
}

void StatusBar::Relayout() {
  simpleLabel_->setVisible(simple_);
  // A panel shows only when the bar is not simple and the panel itself is visible.
  for (auto& p : panels_) p->label_->setVisible(!simple_ && p->visible_);
}

void StatusBar::UpdateClockPanels() {
  // The clock is read once per update, so time and date panels agree. The timer runs only while at
  // least one such panel exists, and it is not restarted when already running.
  bool any = false;
  LocalTime now{};
  for (auto& p : panels_) {
    if (p->style_ != sbrTime && p->style_ != sbrDate) continue;
    if (!any) now = clock().Now();
    any = true;
    p->label_->setText(QString::fromStdString(p->style_ == sbrTime ? TimeText(now) : DateText(now)));
  }
  if (any && !clock_->isActive()) clock_->start(1000);
  if (!any) clock_->stop();
}

// ------------------------------------------------------------------ ProgressBar

ProgressBar::ProgressBar(Container& c)
    : Control(c, new QProgressBar, true), pacer_(Widget(), [this] { Native()->setValue(Steps()); }) {
  Native()->setTextVisible(false);
  // Steps of a thousandth keep fractional values visible; Min and Max only scale them.
  Native()->setRange(0, 1000);
  Native()->setValue(0);
}

QProgressBar* ProgressBar::Native() const { return static_cast<QProgressBar*>(Widget()); }

int ProgressBar::Steps() const {
  double span = max_ - min_;
  // With min 0, max 3 and value 1, this is 1/3 × 1000 + 0.5 = 333.8, so 333 steps. The setters
  // keep max above min, so the span is positive.
  return span > 0 ? static_cast<int>((value_ - min_) / span * 1000 + 0.5) : 0;
}

void ProgressBar::Apply() {
  // The widget's value is set by the callback given to pacer_, and only when the step count
  // actually differs.
  if (Steps() != Native()->value()) pacer_.Changed();
}

void ProgressBar::SetMin(double v) {
  // Min must stay below Max. Raising Min pulls the value up with it: with min 0, max 10 and value
  // 2, SetMin(5) makes the value 5.
  if (v >= max_) InvalidValue();
  min_ = v;
  value_ = std::max(value_, min_);
  Apply();
}

void ProgressBar::SetMax(double v) {
  if (v <= min_) InvalidValue();
  max_ = v;
  value_ = std::min(value_, max_);
  Apply();
}

void ProgressBar::SetValue(double v) {
  // A value outside Min..Max leaves everything unchanged and raises InvalidValue.
  if (v < min_ || v > max_) InvalidValue();
  value_ = v;
  Apply();
}

// ------------------------------------------------------------------ TabStrip

void Tab::SetCaption(const std::string& caption) {
  caption_ = caption;
  // A tab's widget position is index_ - 1.
  strip_->Native()->setTabText(index_ - 1, ToQString(caption));
}

void Tab::SetToolTipText(const std::string& text) {
  toolTip_ = text;
  strip_->Native()->setTabToolTip(index_ - 1, PlainForRichTextWidget(ToQString(text)));
}

bool Tab::Selected() const { return strip_->Native()->currentIndex() == index_ - 1; }

TabStrip::TabStrip(Container& c) : Control(c, new QTabWidget, true) {
  QObject::connect(Native(), &QTabWidget::currentChanged, Native(), [this](int i) {
    // i is -1 when no tab is current.
    if (!programmatic_ && i >= 0 && Parent().IsLoaded()) Click();
  });
}

TabStrip::~TabStrip() { tabs_.clear(); }

QTabWidget* TabStrip::Native() const { return static_cast<QTabWidget*>(Widget()); }

Tab& TabStrip::AddTab(const std::string& caption, const std::string& key) {
  for (auto& t : tabs_)
    if (!key.empty() && t->key_ == key) NotUnique();
  auto t = std::make_unique<Tab>();
  Tab& tab = *t;
  tab.strip_ = this;
  tab.index_ = TabCount() + 1;
  tab.key_ = key;
  tabs_.push_back(std::move(t));
  auto* page = new QWidget;
  page->setAttribute(Qt::WA_TransparentForMouseEvents);
  {
    // Adding the first tab makes it current; under ChangedByCode that raises no Click.
    ChangedByCode byCode(programmatic_);
    Native()->addTab(page, ToQString(caption));
  }
  tab.caption_ = caption;
  return tab;
}

Tab& TabStrip::Tabs(int index) {
  if (index < 1 || index > TabCount()) OutOfBounds();
  return *tabs_[index - 1];
}

Tab& TabStrip::Tabs(const std::string& key) {
  for (auto& t : tabs_)
    if (!key.empty() && t->key_ == key) return *t;
  NotFound();
}

Tab* TabStrip::SelectedItem() const {
  int i = Native()->currentIndex();
  // The range check covers -1, the index when no tab is current.
  return i >= 0 && i < TabCount() ? tabs_[i].get() : nullptr;
}

void TabStrip::SetSelectedItem(int index) {
  if (index < 1 || index > TabCount()) OutOfBounds();
  // Choosing the tab already current raises nothing. Otherwise Click is raised once, directly
  // rather than through the signal, and without checking that the window is loaded.
  if (Native()->currentIndex() == index - 1) return;
  {
    ChangedByCode byCode(programmatic_);
    Native()->setCurrentIndex(index - 1);
  }
  Click();
}

}  // namespace kesrow::forms
