// The standard controls with the behaviour the windows rely on:
// - a label's caption change is an event (Change fires on every assignment);
// - setting a check box's Value, an option button's Value to true, or a list's ListIndex
//   from code fires Click when the value changes, as the user's choice does;
// - ListIndex is -1 when nothing is selected;
// - texts are the program's bytes (platform/core/screen_text.h), shown as plain text, and
//   positions in text boxes are counted in those bytes (CR LF is two).
#pragma once

#include <QPixmap>
#include <cstdint>
#include <string>

#include "platform/forms/control.h"
#include "platform/forms/paint_pacer.h"
#include "platform/forms/qt_text.h"

class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;
class QCheckBox;
class QRadioButton;
class QListWidget;
class QComboBox;
class QGroupBox;
class QScrollBar;
class QTimer;

namespace kesrow::forms {

struct DropData;  // rich_text_box.h

// Drops and drags (drag_drop.cpp). OLEDropMode: 0 the control takes no drop, 1 whatever is
// dropped from outside goes to its OLEDragDrop event. OLEDragMode: 0 no drag of its own, 1 a
// drag starts by itself when the user drags a row.
inline constexpr int vbOLEDropNone = 0, vbOLEDropManual = 1;
inline constexpr int vbOLEDragManual = 0, vbOLEDragAutomatic = 1;

// Text alignment: 0 left, 1 right, 2 centre.
inline constexpr int vbLeftJustify = 0, vbRightJustify = 1, vbCenter = 2;

class Label : public Control {
 public:
  explicit Label(Container& c, const std::string& caption = {});
  const std::string& Caption() const { return caption_; }
  // Always fires Change. Caption reads back at once; a label without AutoSize shows it
  // paced (PaintPacer), as a status line may change many times a second. It shows at most
  // 300 lines of 1,000 characters, an ellipsis where more is left.
  void SetCaption(const std::string& caption);
  bool AutoSize() const { return autoSize_; }
  void SetAutoSize(bool on);  // the label takes the size of its text
  bool WordWrap() const { return wordWrap_; }
  void SetWordWrap(bool on);  // with AutoSize: grows downwards, keeping its width
  int Alignment() const { return alignment_; }
  void SetAlignment(int alignment);
  int BackStyle() const { return opaque_ ? 1 : 0; }
  void SetBackStyle(int style);  // 0 transparent (the default here), 1 opaque
  void SetBorderStyle(int style);  // 0 none, 1 fixed single
  QLabel* Native() const;
  void CopyDesignFrom(const Control& other) override;

  Event<> Change;

 protected:
  void ApplyBackColor(const QColor& c) override;
  void FontChanged() override;

 private:
  void Fit();
  void ShowCaption();
  std::string caption_;
  bool autoSize_ = false, wordWrap_ = false, opaque_ = false;
  int alignment_ = vbLeftJustify;
  PaintPacer pacer_;
};

class TextBox : public Control {
 public:
  explicit TextBox(Container& c, const std::string& text = {});
  std::string Text() const;
  void SetText(const std::string& text);  // fires Change when the text differs
  bool MultiLine() const { return multi_; }
  void SetMultiLine(bool on);  // a property of the design: set it before anything else
  int ScrollBars() const { return scrollBars_; }
  void SetScrollBars(int bars);  // 0 none, 1 horizontal, 2 vertical, 3 both (multi-line)
  std::string PasswordChar() const { return passwordChar_; }
  void SetPasswordChar(const std::string& ch);  // empty shows the text
  bool Locked() const { return locked_; }
  void SetLocked(bool on);
  int MaxLength() const { return maxLength_; }
  void SetMaxLength(int length);  // 0 no limit
  int Alignment() const { return alignment_; }
  void SetAlignment(int alignment);
  // The selection, in bytes of Text().
  size_t SelStart() const;
  void SetSelStart(size_t start);  // empties the selection; past the end means the end
  size_t SelLength() const;
  void SetSelLength(size_t length);
  std::string SelText() const;
  void SetSelText(const std::string& text);  // replaces the selection, caret after it
  QWidget* Native() const { return Widget(); }
  QLineEdit* LineEdit() const;          // nullptr when multi-line
  QPlainTextEdit* PlainTextEdit() const;  // nullptr when single-line
  void CopyDesignFrom(const Control& other) override;
  // Set it after MultiLine. With 1, text and file lists dropped on the box go to
  // OLEDragDrop instead of into the box.
  void SetOLEDropMode(int mode);

  Event<> Change;
  Event<const DropData&> OLEDragDrop;

 private:
  void Build(bool multi);
  QString Current() const;
  void SetCurrent(const QString& s);
  void Select(size_t startUnits, size_t endUnits);
  void Edited();
  bool multi_ = false;
  bool locked_ = false;
  int scrollBars_ = 0;
  int maxLength_ = 0;
  int alignment_ = vbLeftJustify;
  std::string passwordChar_;
  ShownText shown_;
  bool programmatic_ = false;
};

class CommandButton : public Control {
 public:
  explicit CommandButton(Container& c, const std::string& caption = {});
  const std::string& Caption() const { return caption_; }
  void SetCaption(const std::string& caption);
  bool Default() const;
  void SetDefault(bool on);  // Enter presses it when no other button has the focus
  bool Cancel() const;
  void SetCancel(bool on);   // Esc presses it
  void PerformClick();       // as a press by the user (setting Value to true)
  void CopyDesignFrom(const Control& other) override;
  QPushButton* Native() const;

 private:
  std::string caption_;
};

class CheckBox : public Control {
 public:
  explicit CheckBox(Container& c, const std::string& caption = {});
  const std::string& Caption() const { return caption_; }
  void SetCaption(const std::string& caption);
  int Value() const { return value_; }
  void SetValue(int value);  // 0 clear, 1 ticked, 2 grey; fires Click when it changes
  void CopyDesignFrom(const Control& other) override;
  QCheckBox* Native() const;

 private:
  std::string caption_;
  int value_ = 0;
};

// Option button styles: 0 a round button beside its caption, 1 a push button that stays
// down while it is selected.
inline constexpr int vbButtonStandard = 0, vbButtonGraphical = 1;

class OptionButton : public Control {
 public:
  explicit OptionButton(Container& c, const std::string& caption = {});
  const std::string& Caption() const { return caption_; }
  void SetCaption(const std::string& caption);
  bool Value() const;
  void SetValue(bool on);  // true clears the others of its container and fires Click
  int Style() const { return style_; }
  void SetStyle(int style);  // AppError 380 for another number
  void CopyDesignFrom(const Control& other) override;
  QRadioButton* Native() const;

 private:
  std::string caption_;
  int style_ = vbButtonStandard;
};

// Lists keep their rows' texts as bytes, a number per row (ItemData) and, when Sorted, the
// rows in order of their texts, compared without regard to letter case.
class ListBox : public Control {
 public:
  explicit ListBox(Container& c);
  void AddItem(const std::string& item, int index = -1);  // -1 at the end (or in order)
  void RemoveItem(int index);                            // AppError 5 outside the list
  void Clear();
  int ListCount() const;
  std::string List(int index) const;  // the empty text outside the list
  void SetList(int index, const std::string& text);
  int ListIndex() const;              // -1 when no row is selected
  void SetListIndex(int index);       // -1 to none; fires Click when it changes; AppError 380
  int64_t ItemData(int index) const;  // AppError 381 outside the list
  void SetItemData(int index, int64_t value);
  int NewIndex() const { return newIndex_; }  // where the last AddItem put its row
  std::string Text() const;                   // the selected row's text
  bool Sorted() const { return sorted_; }
  void SetSorted(bool on);
  int MultiSelect() const { return multiSelect_; }
  void SetMultiSelect(int mode);  // 0 one row, 1 simple, 2 extended
  bool Selected(int index) const;
  void SetSelected(int index, bool on);  // fires Click when it changes
  int SelCount() const;
  int TopIndex() const;
  void SetTopIndex(int index);
  QListWidget* Native() const;
  // With 1, dragging a row out of the list carries plain text: the pressed row's text,
  // which OLEStartDrag may change.
  void SetOLEDragMode(int mode);
  // The text a drag that starts now carries (OLEStartDrag has run).
  std::string StartDragText();

  // The user starts dragging a row out; the data is the plain text the drag carries.
  Event<std::string&> OLEStartDrag;

 private:
  friend class ListBoxWidget;
  void UserChanged(bool byMouse);
  int SortedPosition(const QString& text) const;
  bool sorted_ = false;
  int multiSelect_ = 0;
  int newIndex_ = -1;
  bool programmatic_ = false;
  bool inMousePress_ = false;
  bool changedByPress_ = false;
};

// Style 0: a box the user can type in with a drop-down list; 2: a drop-down list only.
inline constexpr int vbComboDropDown = 0, vbComboSimple = 1, vbComboDropDownList = 2;

class ComboBox : public Control {
 public:
  explicit ComboBox(Container& c, int style = vbComboDropDown);
  int Style() const { return style_; }
  void SetStyle(int style);
  std::string Text() const;
  void SetText(const std::string& text);  // a list-only box selects the row with that text
  void AddItem(const std::string& item, int index = -1);
  void RemoveItem(int index);
  void Clear();
  int ListCount() const;
  std::string List(int index) const;
  void SetList(int index, const std::string& text);
  int ListIndex() const;         // -1 when no row is chosen (or the typed text is no row's)
  void SetListIndex(int index);  // fires Click when it changes
  int64_t ItemData(int index) const;
  void SetItemData(int index, int64_t value);
  int NewIndex() const { return newIndex_; }
  bool Sorted() const { return sorted_; }
  void SetSorted(bool on);
  bool Locked() const { return locked_; }
  void SetLocked(bool on);
  QComboBox* Native() const;
  // Set it after Style. With 1, text and file lists dropped on the box go to OLEDragDrop
  // instead of into the box.
  void SetOLEDropMode(int mode);

  Event<> Change;    // the typed text changed
  Event<> DropDown;  // the list is about to open
  Event<const DropData&> OLEDragDrop;

 private:
  friend class ComboWidget;
  int SortedPosition(const QString& text) const;
  int style_;
  bool sorted_ = false;
  bool locked_ = false;
  int newIndex_ = -1;
  bool programmatic_ = false;
  ShownText shownText_;
};

// A box that shows a picture at its top-left corner and holds other controls.
class PictureBox : public Control, public Container {
 public:
  explicit PictureBox(Container& c);
  const QPixmap& Picture() const { return picture_; }
  void SetPicture(const QPixmap& picture);
  bool AutoSize() const { return autoSize_; }
  void SetAutoSize(bool on);
  int BorderStyle() const { return border_; }
  void SetBorderStyle(int style);  // 0 none, 1 fixed single (the default)
  QWidget* ClientWidget() const override { return Widget(); }
  Form& OwnerForm() override { return Parent(); }

 private:
  friend class PictureWidget;
  QPixmap picture_;
  bool autoSize_ = false;
  int border_ = 1;
};

// A picture without a window of its own; it takes the picture's size unless Stretch.
class Image : public Control {
 public:
  explicit Image(Container& c);
  const QPixmap& Picture() const { return picture_; }
  void SetPicture(const QPixmap& picture);
  bool Stretch() const { return stretch_; }
  void SetStretch(bool on);
  void SetBorderStyle(int style);
  void CopyDesignFrom(const Control& other) override;

 private:
  friend class ImageWidget;
  QPixmap picture_;
  bool stretch_ = false;
  int border_ = 0;
};

class Frame : public Control, public Container {
 public:
  explicit Frame(Container& c, const std::string& caption = {});
  const std::string& Caption() const { return caption_; }
  void SetCaption(const std::string& caption);
  void SetBorderStyle(int style);  // 0 none, 1 fixed single (the default)
  QWidget* ClientWidget() const override { return Widget(); }
  Form& OwnerForm() override { return Parent(); }
  QGroupBox* Native() const;

 private:
  std::string caption_;
};

// Shapes: 0 rectangle, 1 square, 2 oval, 3 circle, 4 rounded rectangle, 5 rounded square.
class Shape : public Control {
 public:
  explicit Shape(Container& c);
  int ShapeKind() const { return shape_; }
  void SetShape(int shape);
  void SetBorderColor(uint32_t color);
  void SetBorderWidth(int pixels);
  void SetBorderStyle(int style);  // 0 transparent, 1 solid (the default)
  void SetFillColor(uint32_t color);
  void SetFillStyle(int style);    // 0 solid, 1 transparent (the default)
  void SetBackStyle(int style);    // 0 transparent (the default), 1 opaque

 protected:
  void ApplyBackColor(const QColor& c) override;

 private:
  friend class ShapeWidget;
  int shape_ = 0;
  QColor border_{Qt::black};
  int borderWidth_ = 1;
  int borderStyle_ = 1;
  QColor fill_{Qt::black};
  int fillStyle_ = 1;
  int backStyle_ = 0;
  QColor back_{Qt::white};
};

// A line from (X1, Y1) to (X2, Y2), twips in its container.
class Line : public Control {
 public:
  explicit Line(Container& c);
  int64_t X1() const { return x1_; }
  int64_t Y1() const { return y1_; }
  int64_t X2() const { return x2_; }
  int64_t Y2() const { return y2_; }
  void SetX1(int64_t v) { SetPoints(v, y1_, x2_, y2_); }
  void SetY1(int64_t v) { SetPoints(x1_, v, x2_, y2_); }
  void SetX2(int64_t v) { SetPoints(x1_, y1_, v, y2_); }
  void SetY2(int64_t v) { SetPoints(x1_, y1_, x2_, v); }
  void SetPoints(int64_t x1, int64_t y1, int64_t x2, int64_t y2);
  void SetBorderColor(uint32_t color);
  void SetBorderWidth(int pixels);

 private:
  friend class LineWidget;
  int64_t x1_ = 0, y1_ = 0, x2_ = 0, y2_ = 0;
  QColor color_{Qt::black};
  int width_ = 1;
};

class ScrollBar : public Control {
 public:
  explicit ScrollBar(Container& c, bool vertical = false);
  int Value() const;
  void SetValue(int value);  // fires Change when it changes
  int Min() const { return min_; }
  void SetMin(int v);
  int Max() const { return max_; }
  void SetMax(int v);
  int SmallChange() const;
  void SetSmallChange(int v);
  int LargeChange() const;
  void SetLargeChange(int v);
  QScrollBar* Native() const;

  Event<> Change;  // the value changed (by code, or the user let go of the thumb)
  Event<> Scroll;  // the user drags the thumb

 private:
  void ApplyRange();
  int min_ = 0, max_ = 32767;
  bool programmatic_ = false;
};
class HScrollBar : public ScrollBar {
 public:
  explicit HScrollBar(Container& c) : ScrollBar(c, false) {}
};
class VScrollBar : public ScrollBar {
 public:
  explicit VScrollBar(Container& c) : ScrollBar(c, true) {}
};

// Ticks every Interval milliseconds while Enabled. A tick whose handler is still running
// (a message box open in it) is skipped, never nested. Unloading the window stops it.
class Timer : public Control {
 public:
  explicit Timer(Container& c, int intervalMs = 0, bool enabled = true);
  static constexpr int kMaxInterval = 65535;
  int Interval() const { return interval_; }
  bool SetInterval(int ms);  // false (nothing changes) outside 0 to kMaxInterval; 0 stops it
  bool Enabled() const { return enabled_; }
  void SetEnabled(bool on) override;
  // Runs the Tick event now, as a tick would (tests use it in place of waiting); false when
  // the timer would not tick (disabled, interval 0, or a tick still running).
  bool TickNow();

  Event<> Tick;  // the Timer event

 protected:
  void OnFormUnloaded() override;

 private:
  void Restart();
  QTimer* timer_;
  int interval_;
  bool enabled_;
  bool ticking_ = false;
};

}  // namespace kesrow::forms
