// The base of every control: place and size in twips, visibility, enabled state, tool-tip,
// font, colours, tab order, focus and the mouse, key and focus events.
#pragma once

#include <QColor>
#include <QPixmap>
#include <QPointer>
#include <QRect>
#include <QWidget>
#include <cstdint>
#include <string>

#include "platform/forms/event.h"
#include "platform/forms/form.h"

class QObject;
class QEvent;

namespace kesrow::forms {

class ControlFilter;

// Alignment of a control along an edge of its window (toolbars, status bars).
inline constexpr int vbAlignNone = 0, vbAlignTop = 1, vbAlignBottom = 2;
// Drag modes: 0 dragged only by code (not supported here), 1 dragged by the mouse.
inline constexpr int vbManual = 0, vbAutomatic = 1;

class Control {
 public:
  Control(const Control&) = delete;
  Control& operator=(const Control&) = delete;
  virtual ~Control();

  Form& Parent() const { return *form_; }
  Container& ContainerOf() const { return *container_; }
  QWidget* Widget() const { return widget_; }
  int Index() const { return index_; }  // the element number in a control array, else -1

  int64_t Left() const;
  int64_t Top() const;
  int64_t Width() const;
  int64_t Height() const;
  void SetLeft(int64_t twips);
  void SetTop(int64_t twips);
  void SetWidth(int64_t twips);
  void SetHeight(int64_t twips);
  void Move(int64_t left, int64_t top);
  void Move(int64_t left, int64_t top, int64_t width, int64_t height);
  int Align() const { return align_; }
  void SetAlign(int align);

  // The control's own flags: a control inside a hidden frame still reads as visible.
  bool Visible() const;
  virtual void SetVisible(bool visible);
  bool Enabled() const;
  virtual void SetEnabled(bool enabled);
  std::string ToolTipText() const { return toolTip_; }
  void SetToolTipText(const std::string& text);
  const std::string& Tag() const { return tag_; }
  void SetTag(std::string tag) { tag_ = std::move(tag); }

  std::string FontName() const;
  void SetFontName(const std::string& name);
  double FontSize() const;  // points
  void SetFontSize(double points);
  bool FontBold() const;
  void SetFontBold(bool on);
  bool FontItalic() const;
  void SetFontItalic(bool on);
  bool FontUnderline() const;
  void SetFontUnderline(bool on);

  uint32_t ForeColor() const;
  void SetForeColor(uint32_t color);
  uint32_t BackColor() const;
  void SetBackColor(uint32_t color);

  int TabIndex() const { return tabIndex_; }
  void SetTabIndex(int index);
  void SetFocus();
  void ZOrder(int position = 0);  // 0 to the front, 1 to the back
  int MousePointer() const { return mousePointer_; }
  void SetMousePointer(int pointer);
  // MouseMove comes with no button held too (for a scrolling box, over its text area).
  void SetMouseTracking(bool on);
  // A place given in the twips of the mouse events as a point on the screen, in pixels.
  QPoint ScreenPixels(double x, double y) const;

  Event<> Click;
  Event<> DblClick;
  Event<int, int, double, double> MouseDown;  // button, shift, x, y (twips in the control)
  Event<int, int, double, double> MouseUp;
  Event<int, int, double, double> MouseMove;
  Event<> GotFocus;
  Event<> LostFocus;
  Event<int&, int> KeyDown;  // key code (set to 0 to swallow the key), shift
  Event<int&, int> KeyUp;
  Event<int&> KeyPress;      // character code (0 swallows it; another code types that one)

  // Dragging within the program (drag_drop.cpp). With DragMode vbAutomatic a press of the
  // left button on the control drags it instead of its own mouse events, the pointer showing
  // DragIcon; where the button is let go, the control under the pointer (the dragged one
  // too) gets DragDrop with the dragged control and the place, twips in the target. Let go
  // anywhere else, nothing happens.
  int DragMode() const;
  void SetDragMode(int mode);
  QPixmap DragIcon() const;
  void SetDragIcon(const QPixmap& icon);
  Event<Control&, double, double> DragDrop;  // source, x, y

  // For control arrays: a new element takes the look of `other`.
  virtual void CopyDesignFrom(const Control& other);
  void SetArrayIndex(int index) { index_ = index; }
  void PlaceInArray(Control*, Control*) {}
  void DetachFromArray() { SetVisible(false); }

 protected:
  // `windowed`: a control with a window of its own (button, box, list). Controls without
  // one (labels, images, shapes, lines) always stand behind those, as the windows expect.
  Control(Container& container, QWidget* widget, bool windowed);

  // Swaps the widget (a text box that becomes multi-line), keeping place and look.
  void ReplaceWidget(QWidget* widget);
  // Also watch `w` (the viewport of a scrolling widget) for mouse events.
  void WatchMouseOf(QWidget* w);
  // Controls without a click of their own get Click from a press and release on them.
  void SetClickFromMouse(bool on) { clickFromMouse_ = on; }

  virtual void ApplyForeColor(const QColor& c);
  virtual void ApplyBackColor(const QColor& c);
  virtual void FontChanged() {}
  virtual void OnFormUnloaded() {}
  // Controls that take no mouse events of their own: the press and release are theirs
  // (Click fires) and do not reach the window below.
  void SetConsumeMouse(bool on) { consumeMouse_ = on; }

 private:
  friend class Form;
  friend class ControlFilter;
  void ApplyGeometry();
  bool Filter(QObject* watched, QEvent* event);

  struct Remembered {
    int64_t twips = 0;
    int pixels = 0;
  };
  int64_t Read(const Remembered& r, int pixelsNow) const;

  Form* form_;
  Container* container_;
  QPointer<QWidget> widget_;
  ControlFilter* filter_ = nullptr;
  bool windowed_;
  bool clickFromMouse_ = false;
  bool consumeMouse_ = false;
  bool pressedInside_ = false;
  int index_ = -1;
  int align_ = vbAlignNone;
  int tabIndex_ = 0;
  int creationOrder_ = 0;
  int mousePointer_ = 0;
  Remembered left_, top_, width_, height_;
  std::string toolTip_;
  std::string tag_;
  bool foreSet_ = false, backSet_ = false;
  uint32_t fore_ = 0, back_ = 0;
};

}  // namespace kesrow::forms
