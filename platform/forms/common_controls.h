// The common controls: image list, list view (report view), toolbar, status bar, progress
// bar and tab strip. Collections are numbered from 1 and their members can carry a key
// ("MSG0", "Save"); a key is unique within its collection (AppError 35602 otherwise),
// and a missing key or number gives AppError 35601 or 35600.
#pragma once

#include <QIcon>
#include <QPixmap>
#include <QPointer>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <type_traits>
#include <unordered_map>
#include <vector>

#include "platform/forms/control.h"
#include "platform/forms/paint_pacer.h"

class QAction;
class QLabel;
class QProgressBar;
class QTabWidget;
class QTimer;
class QToolBar;
class QTreeWidget;

namespace kesrow::forms {

class ListRow;
class ListView;

class ImageList {
 public:
  ImageList() = default;
  ImageList(const ImageList&) = delete;
  ImageList& operator=(const ImageList&) = delete;
  int Add(const QPixmap& picture, const std::string& key = {});  // its number, from 1
  int Count() const { return static_cast<int>(images_.size()); }
  QPixmap Picture(int index) const;  // a null picture outside the list
  QIcon Icon(int index) const;
  int IndexOf(const std::string& key) const;  // 0 when no image has that key
  void Clear();
  int ImageWidth() const { return width_; }  // pixels
  int ImageHeight() const { return height_; }
  void SetImageSize(int width, int height);

 private:
  struct Entry {
    QPixmap picture;
    std::string key;
    mutable QIcon icon;  // made at the first use for the current size (a list asks per row)
    mutable bool iconMade = false;
  };
  std::vector<Entry> images_;
  int width_ = 16, height_ = 16;
};

// ------------------------------------------------------------------ list view

class ColumnHeader {
 public:
  const std::string& Text() const { return text_; }
  void SetText(const std::string& text);
  const std::string& Key() const { return key_; }
  int Index() const { return index_; }
  int64_t Width() const;  // twips
  void SetWidth(int64_t twips);
  int Alignment() const { return alignment_; }
  void SetAlignment(int alignment);  // 0 left, 1 right, 2 centre

 private:
  friend class ListView;
  ListView* view_ = nullptr;
  int index_ = 0;
  std::string text_, key_;
  int64_t widthTwips_ = 0;
  int widthPixels_ = 0;
  int alignment_ = 0;
};

class ListItem {
 public:
  const std::string& Key() const { return key_; }
  const std::string& Text() const { return text_; }
  void SetText(const std::string& text);
  // Sub-items are numbered from 1 (the second column); an unset one reads empty.
  std::string SubItem(int index) const;
  void SetSubItem(int index, const std::string& text);
  bool Selected() const;
  void SetSelected(bool on);
  int Icon() const { return icon_; }
  void SetIcon(int image);
  int SmallIcon() const { return smallIcon_; }
  void SetSmallIcon(int image);
  const std::string& Tag() const { return tag_; }
  void SetTag(std::string tag) { tag_ = std::move(tag); }
  int Index() const;  // its place in the shown order, from 1
  // Scrolls the least from where the view stands to show the whole row, and keeps it so
  // while the view's size and scroll range settle (a window shown later, scroll bars that
  // come), until the user moves the view or another row is asked for.
  void EnsureVisible();
  ListView& View() const { return *view_; }

 private:
  friend class ListView;
  friend class ListRow;
  ListView* view_ = nullptr;
  ListRow* row_ = nullptr;
  std::string key_, text_, tag_;
  std::vector<std::string> subItems_;
  int icon_ = 0, smallIcon_ = 0;
};

// The report view: rows of cells under column headers. When Sorted, the rows show in the
// order of the SortKey column's text (0 the row's text, n sub-item n), ignoring letter
// case, ascending (SortOrder 0) or descending (1); rows whose texts compare equal keep the
// order they were added in. Rows are found by key whatever the order.
class ListView : public Control {
 public:
  explicit ListView(Container& c);
  ~ListView() override;

  ColumnHeader& AddColumn(const std::string& text, int64_t widthTwips = 1440,
                          const std::string& key = {}, int alignment = 0);
  int ColumnCount() const { return static_cast<int>(columns_.size()); }
  ColumnHeader& Column(int index);
  ColumnHeader* FindColumn(const std::string& key);
  void ClearColumns();

  ListItem& Add(const std::string& key, const std::string& text, int icon = 0,
                int smallIcon = 0);
  // Inserts at place `index` of the shown order (from 1).
  ListItem& Insert(int index, const std::string& key, const std::string& text, int icon = 0,
                   int smallIcon = 0);
  int Count() const;
  ListItem& Item(int index);              // in the shown order, from 1
  ListItem& Item(const std::string& key);
  ListItem* Find(const std::string& key);  // nullptr when no row has that key
  void Remove(int index);
  void Remove(const std::string& key);
  void Clear();
  std::vector<ListItem*> Items();  // in the shown order

  bool MultiSelect() const { return multiSelect_; }
  void SetMultiSelect(bool on);
  ListItem* SelectedItem() const;  // the focused selected row, else the first selected one
  void SetSelectedItem(ListItem* item);  // nullptr selects none

  int SortKey() const { return sortKey_; }
  void SetSortKey(int column);
  int SortOrder() const { return sortOrder_; }
  void SetSortOrder(int order);
  bool Sorted() const { return sorted_; }
  void SetSorted(bool on);

  void SetIcons(ImageList* images) { icons_ = images; }
  void SetSmallIcons(ImageList* images);
  ImageList* Icons() const { return icons_; }
  ImageList* SmallIcons() const { return smallIcons_; }
  void SetHideColumnHeaders(bool hide);
  void SetHideSelection(bool hide);
  int View() const { return 3; }  // rows are always shown as a report
  void Refresh();
  QTreeWidget* Native() const;

  // The list's own order is case-blind on the shown text, then by the bytes, so that rows
  // equal but for case keep one order. When set, this compares two cells of the sort column
  // first (negative, 0, positive); 0 leaves them to the list's own order.
  std::function<int(int column, const std::string& a, const std::string& b)> SortCompare;

  Event<ListItem&> ItemClick;        // the user made a row the current one
  Event<ColumnHeader&> ColumnClick;  // a column header was clicked

 private:
  friend class ListItem;
  friend class ListRow;
  friend class ColumnHeader;
  friend class ListViewWidget;
  ListItem& Make(int at, const std::string& key, const std::string& text, int icon,
                 int smallIcon);
  void ShowCells(ListItem& item);
  void EnsureSorted() const;
  void SortSoon();
  std::string SortText(const ListItem& item) const;

  std::vector<std::unique_ptr<ColumnHeader>> columns_;
  std::unordered_map<std::string, ListItem*> keys_;
  ImageList* icons_ = nullptr;
  ImageList* smallIcons_ = nullptr;
  bool multiSelect_ = false;
  int sortKey_ = 0, sortOrder_ = 0;
  bool sorted_ = false;
  mutable bool sortDirty_ = false;
  bool sortScheduled_ = false;
  bool programmatic_ = false;
  bool inMousePress_ = false;
  // Rows added faster than the pacer's interval are painted together: the widget's
  // updates are held until it runs out.
  PaintPacer pacer_;
};

// ------------------------------------------------------------------ toolbar

// Button styles: 0 plain, 1 check, 2 one of a group, 3 separator, 4 placeholder.
inline constexpr int tbrDefault = 0, tbrCheck = 1, tbrButtonGroup = 2, tbrSeparator = 3,
                     tbrPlaceholder = 4;

class Toolbar;

class ToolbarButton {
 public:
  const std::string& Key() const { return key_; }
  int Index() const { return index_; }
  const std::string& Caption() const { return caption_; }
  void SetCaption(const std::string& caption);
  const std::string& ToolTipText() const { return toolTip_; }
  void SetToolTipText(const std::string& text);
  int Image() const { return image_; }
  void SetImage(int image);
  int Style() const { return style_; }
  int Value() const;  // 1 pressed (check buttons)
  void SetValue(int value);
  bool Visible() const { return visible_; }
  void SetVisible(bool on);
  bool Enabled() const { return enabled_; }
  void SetEnabled(bool on);
  const std::string& Tag() const { return tag_; }
  void SetTag(std::string tag) { tag_ = std::move(tag); }
  QAction* Action() const;

 private:
  friend class Toolbar;
  Toolbar* bar_ = nullptr;
  QPointer<QAction> action_;
  int index_ = 0, image_ = 0, style_ = 0;
  std::string key_, caption_, toolTip_, tag_;
  bool visible_ = true, enabled_ = true;
};

// Buttons of style tbrButtonGroup that stand next to each other are one group: pressing one
// (by the user, PerformClick or SetValue) releases the others. A control made on the toolbar
// (`CommandButton b{Toolbar1}`, a grip) stands above its buttons at its own place, in twips
// from the toolbar's top-left corner.
class Toolbar : public Control, public Container {
 public:
  explicit Toolbar(Container& c);  // along the top edge, 420 twips high
  ~Toolbar() override;
  QWidget* ClientWidget() const override { return Widget(); }
  Form& OwnerForm() override { return Parent(); }
  ToolbarButton& AddButton(const std::string& key = {}, int style = tbrDefault, int image = 0,
                           const std::string& caption = {});
  int ButtonCount() const { return static_cast<int>(buttons_.size()); }
  ToolbarButton& Button(int index);
  // A window names its buttons' positions in an enumeration of its own.
  template <typename Position>
    requires std::is_enum_v<Position>
  ToolbarButton& Button(Position position) {
    return Button(static_cast<int>(position));
  }
  ToolbarButton& Button(const std::string& key);
  ToolbarButton* FindButton(const std::string& key);
  void SetImageList(ImageList* images);
  ImageList* Images() const { return images_; }
  // Runs ButtonClick as the user's click on that button would (nothing when disabled).
  void PerformClick(ToolbarButton& button);
  QToolBar* Native() const;

  Event<ToolbarButton&> ButtonClick;

 private:
  friend class ToolbarButton;
  void ShowImage(ToolbarButton& b);
  void ReleaseGroupOf(ToolbarButton& pressed);
  std::vector<std::unique_ptr<ToolbarButton>> buttons_;
  ImageList* images_ = nullptr;
};

// ------------------------------------------------------------------ status bar

// Panel styles: 0 text, 5 the time, 6 the date (kept up to date by the bar itself).
inline constexpr int sbrText = 0, sbrTime = 5, sbrDate = 6;
// Panel sizing: 0 its own width, 1 shares the room left over, 2 fits its text.
inline constexpr int sbrNoAutoSize = 0, sbrSpring = 1, sbrContents = 2;

class StatusBar;

class Panel {
 public:
  const std::string& Text() const { return text_; }
  void SetText(const std::string& text);
  const std::string& Key() const { return key_; }
  int Index() const { return index_; }
  int64_t Width() const;
  void SetWidth(int64_t twips);
  int Style() const { return style_; }
  void SetStyle(int style);
  int AutoSize() const { return autoSize_; }
  void SetAutoSize(int mode);
  int Alignment() const { return alignment_; }
  void SetAlignment(int alignment);
  const std::string& ToolTipText() const { return toolTip_; }
  void SetToolTipText(const std::string& text);
  bool Visible() const { return visible_; }
  void SetVisible(bool on);
  QLabel* Native() const;

 private:
  friend class StatusBar;
  void Apply();
  StatusBar* bar_ = nullptr;
  QPointer<QLabel> label_;
  int index_ = 0, style_ = sbrText, autoSize_ = sbrNoAutoSize, alignment_ = 0;
  int64_t widthTwips_ = 1440;
  std::string text_, key_, toolTip_;
  bool visible_ = true;
};

class StatusBar : public Control {
 public:
  explicit StatusBar(Container& c);  // along the bottom edge
  ~StatusBar() override;
  Panel& AddPanel(const std::string& text = {}, int64_t widthTwips = 1440, int style = sbrText,
                  const std::string& key = {});
  int PanelCount() const { return static_cast<int>(panels_.size()); }
  Panel& Panels(int index);
  Panel& Panels(const std::string& key);
  // Style 1 shows SimpleText alone in place of the panels.
  int Style() const { return simple_ ? 1 : 0; }
  void SetStyle(int style);
  const std::string& SimpleText() const { return simpleText_; }
  void SetSimpleText(const std::string& text);

 private:
  friend class Panel;
  void UpdateClockPanels();
  void Relayout();
  std::vector<std::unique_ptr<Panel>> panels_;
  QLabel* simpleLabel_ = nullptr;
  QTimer* clock_ = nullptr;
  bool simple_ = false;
  std::string simpleText_;
};

// ------------------------------------------------------------------ progress bar

// Value, Min and Max read back at once; the bar on screen follows them paced (PaintPacer),
// as Qt repaints a bar synchronously on every change.
class ProgressBar : public Control {
 public:
  explicit ProgressBar(Container& c);
  double Min() const { return min_; }
  void SetMin(double v);
  double Max() const { return max_; }
  void SetMax(double v);
  double Value() const { return value_; }
  void SetValue(double v);  // AppError 380 outside Min to Max
  QProgressBar* Native() const;

 private:
  void Apply();
  int Steps() const;
  double min_ = 0, max_ = 100, value_ = 0;
  PaintPacer pacer_;
};

// ------------------------------------------------------------------ tab strip

class TabStrip;

class Tab {
 public:
  const std::string& Caption() const { return caption_; }
  void SetCaption(const std::string& caption);
  const std::string& Key() const { return key_; }
  int Index() const { return index_; }
  const std::string& ToolTipText() const { return toolTip_; }
  void SetToolTipText(const std::string& text);
  const std::string& Tag() const { return tag_; }
  void SetTag(std::string tag) { tag_ = std::move(tag); }
  bool Selected() const;

 private:
  friend class TabStrip;
  TabStrip* strip_ = nullptr;
  int index_ = 0;
  std::string caption_, key_, toolTip_, tag_;
};

// Tabs over an area that the window fills with its own controls. Click runs when another
// tab becomes the selected one, by the user or by SetSelectedItem.
class TabStrip : public Control {
 public:
  explicit TabStrip(Container& c);
  ~TabStrip() override;
  Tab& AddTab(const std::string& caption, const std::string& key = {});
  int TabCount() const { return static_cast<int>(tabs_.size()); }
  Tab& Tabs(int index);
  Tab& Tabs(const std::string& key);
  Tab* SelectedItem() const;
  void SetSelectedItem(int index);
  QTabWidget* Native() const;

 private:
  friend class Tab;
  std::vector<std::unique_ptr<Tab>> tabs_;
  bool programmatic_ = false;
};

}  // namespace kesrow::forms
