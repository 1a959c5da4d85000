/*
 * Ties one Qt widget to a form as a control. The constructor parents the widget into the
 * container's client widget, gives it a fixed font, and adds the control to the form's control
 * list. It also installs a filter that turns the widget's mouse, focus and key events into the
 * control's MouseDown, Click, KeyPress and similar calls. Geometry is kept as pairs of twips and
 * the pixels they were converted to, so a value that was set reads back exactly until the widget
 * moves. ReplaceWidget swaps in another widget and carries the old one's state over to it.
 */
#include "platform/forms/control.h"

#include <QAbstractScrollArea>
#include <QApplication>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QVariant>
#include <QWidget>
#include <algorithm>

#include "platform/forms/controls.h"
#include "platform/forms/form_internal.h"
#include "platform/forms/qt_text.h"
#include "platform/forms/units.h"
#include "platform/core/app_error.h"

namespace kesrow::forms {

// Forwards every event of each widget it is installed on to Control::Filter; a true result makes
// Qt drop the event. The control owns it and deletes it in its destructor.
class ControlFilter final : public QObject {
 public:
  explicit ControlFilter(Control* c) : control_(c) {}
  bool eventFilter(QObject* watched, QEvent* e) override { return control_->Filter(watched, e); }

 private:
  Control* control_;
};

namespace {

// Property name set on every control's widget (true for windowed ones), read from siblings by
// StackBehindWindowed.
const char* const kWindowed = "kesrowWindowed";

// A font whose every attribute is set, so that a font given to a container later does not
// flow into the controls inside it.
QFont PinnedFont(const QFont& from) {
  QFont f(from);
  f.setFamily(from.family());
  // A font sized in pixels reports a point size of -1, so it falls back to 8 points here.
  f.setPointSizeF(from.pointSizeF() > 0 ? from.pointSizeF() : 8);
  f.setBold(from.bold());
  f.setItalic(from.italic());
  f.setUnderline(from.underline());
  f.setStrikeOut(from.strikeOut());
  return f;
}

// Places a control without a window of its own under every sibling that has one.
void StackBehindWindowed(QWidget* w) {
  // The widget goes under the first windowed sibling in the parent's child list; when there is
  // none, it is raised above all siblings.
  QWidget* parent = w->parentWidget();
  if (!parent) return;
  for (QObject* o : parent->children()) {
    auto* sibling = qobject_cast<QWidget*>(o);
    if (sibling && sibling != w && sibling->property(kWindowed).toBool()) {
      w->stackUnder(sibling);
      return;
    }
  }
  w->raise();
}

}  // namespace

// Errors thrown by property setters: 380 for a bad value, 381 for a bad array index, 5 for a bad
// call.
void InvalidValue() { throw AppError(380, "Invalid property value"); }
void InvalidIndex() { throw AppError(381, "Invalid property array index"); }
void InvalidCall() { throw AppError(5, "Invalid procedure call or argument"); }

Control::Control(Container& container, QWidget* widget, bool windowed)
    : form_(&container.OwnerForm()), container_(&container), widget_(widget), windowed_(windowed) {
  // The widget is parented first so the container's font can be read, and kWindowed is set before
  // stacking so that later controls can see it.
  widget->setParent(container.ClientWidget());
  widget->setFont(PinnedFont(container.ClientWidget()->font()));
  widget->setProperty(kWindowed, windowed);
  // Both creationOrder_ and tabIndex_ take the number of controls already on the form; for
  // example, a form's third control gets 2.
  creationOrder_ = tabIndex_ = static_cast<int>(form_->controls_.size());
  form_->controls_.push_back(this);
  filter_ = new ControlFilter(this);
  widget->installEventFilter(filter_);
  if (!windowed) StackBehindWindowed(widget);
  widget->show();
  // The geometry is read after show(), and each edge is stored as twips together with the pixels
  // it came from.
  QRect g = widget->geometry();
  left_ = {TwipsFromPixels(g.x()), g.x()};
  top_ = {TwipsFromPixels(g.y()), g.y()};
  width_ = {TwipsFromPixels(g.width()), g.width()};
  height_ = {TwipsFromPixels(g.height()), g.height()};
}

Control::~Control() {
  if (form_) {
    auto& list = form_->controls_;
    list.erase(std::remove(list.begin(), list.end(), this), list.end());
  }
  // If Qt has already deleted the widget, the QPointer's data() is null and this delete does
  // nothing.
  delete widget_.data();
  delete filter_;
}

// Lets a child widget's events reach Filter, which maps their positions into the control's own
// coordinates.
void Control::WatchMouseOf(QWidget* w) { w->installEventFilter(filter_); }

void Control::ReplaceWidget(QWidget* w) {
  QWidget* old = widget_;
  w->setParent(old->parentWidget());
  w->setGeometry(old->geometry());
  w->setFont(old->font());
  w->setPalette(old->palette());
  w->setAutoFillBackground(old->autoFillBackground());
  w->setToolTip(old->toolTip());
  // Uses WA_ForceDisabled, so a widget that is disabled only through its parent is not copied as
  // disabled.
  w->setEnabled(!old->testAttribute(Qt::WA_ForceDisabled));
  if (old->testAttribute(Qt::WA_SetCursor)) w->setCursor(old->cursor());
  w->setProperty(kWindowed, windowed_);
  w->installEventFilter(filter_);
  // Puts the new widget at the old one's place in the stacking order before the old one is
  // deleted.
  w->stackUnder(old);
  w->setVisible(!old->isHidden());
  widget_ = w;
  delete old;
}

// --- geometry

int64_t Control::Read(const Remembered& r, int pixelsNow) const {
  // The remembered twips are returned only while the widget still has the pixels they were
  // converted to. For example, after SetLeft(100), Left() gives 100 rather than a rounded
  // conversion; once something else moves the widget, the value is worked out again from its
  // pixels.
  return r.pixels == pixelsNow ? r.twips : TwipsFromPixels(pixelsNow);
}

int64_t Control::Left() const { return Read(left_, widget_->x()); }
int64_t Control::Top() const { return Read(top_, widget_->y()); }
int64_t Control::Width() const { return Read(width_, widget_->width()); }
int64_t Control::Height() const { return Read(height_, widget_->height()); }

// Each single-edge setter reads the other three edges through Read, so the edges that don't change
// keep their exact twips.
void Control::SetLeft(int64_t twips) { Move(twips, Top(), Width(), Height()); }
void Control::SetTop(int64_t twips) { Move(Left(), twips, Width(), Height()); }
void Control::SetWidth(int64_t twips) { Move(Left(), Top(), twips, Height()); }
void Control::SetHeight(int64_t twips) { Move(Left(), Top(), Width(), twips); }
void Control::Move(int64_t left, int64_t top) { Move(left, top, Width(), Height()); }

void Control::Move(int64_t left, int64_t top, int64_t width, int64_t height) {
  left_ = {left, PixelsFromTwips(left)};
  top_ = {top, PixelsFromTwips(top)};
  // Pixels are clamped at 0. Negative twips give an empty widget, and because 0 then matches the
  // stored pixels, Width() reads the negative twips back.
  width_ = {width, std::max(0, PixelsFromTwips(width))};
  height_ = {height, std::max(0, PixelsFromTwips(height))};
  ApplyGeometry();
}

void Control::ApplyGeometry() {
  widget_->setGeometry(left_.pixels, top_.pixels, width_.pixels, height_.pixels);
  // When the control is aligned, every geometry change reruns the form's layout of aligned
  // controls, which can override the geometry just set.
  if (align_ != vbAlignNone && form_) form_->LayoutAligned();
}

void Control::SetAlign(int align) {
  align_ = align;
  if (form_) form_->LayoutAligned();
}

// --- state and look

bool Control::Visible() const { return !widget_->isHidden(); }

void Control::SetVisible(bool visible) {
  widget_->setVisible(visible);
  if (align_ != vbAlignNone && form_) form_->LayoutAligned();
}

// Reads the control's own disabled flag, not isEnabled(), which is also false while a parent is
// disabled.
bool Control::Enabled() const { return !widget_->testAttribute(Qt::WA_ForceDisabled); }
void Control::SetEnabled(bool enabled) { widget_->setEnabled(enabled); }

void Control::SetToolTipText(const std::string& text) {
  toolTip_ = text;
  // The raw text is kept for reading back; the widget gets the form returned by
  // PlainForRichTextWidget.
  widget_->setToolTip(PlainForRichTextWidget(ToQString(text)));
}

std::string Control::FontName() const { return FromQString(widget_->font().family()); }
double Control::FontSize() const { return widget_->font().pointSizeF(); }
bool Control::FontBold() const { return widget_->font().bold(); }
bool Control::FontItalic() const { return widget_->font().italic(); }
bool Control::FontUnderline() const { return widget_->font().underline(); }

namespace {
template <class F>
void EditFont(QWidget* w, F change) {
  QFont f = w->font();
  change(f);
  w->setFont(f);
}
}  // namespace

void Control::SetFontName(const std::string& name) {
  EditFont(widget_, [&](QFont& f) { f.setFamily(ToQString(name)); });
  FontChanged();
}
void Control::SetFontSize(double points) {
  // Sizes of zero or below are ignored without an error.
  if (points <= 0) return;
  EditFont(widget_, [&](QFont& f) { f.setPointSizeF(points); });
  FontChanged();
}
void Control::SetFontBold(bool on) {
  EditFont(widget_, [&](QFont& f) { f.setBold(on); });
  FontChanged();
}
void Control::SetFontItalic(bool on) {
  EditFont(widget_, [&](QFont& f) { f.setItalic(on); });
  FontChanged();
}
void Control::SetFontUnderline(bool on) {
  EditFont(widget_, [&](QFont& f) { f.setUnderline(on); });
  FontChanged();
}

uint32_t Control::ForeColor() const {
  // Returns the exact number that was set; otherwise the number is derived from the current
  // palette colour.
  return foreSet_ ? fore_ : NumberFromColor(widget_->palette().color(QPalette::WindowText));
}
uint32_t Control::BackColor() const {
  return backSet_ ? back_ : NumberFromColor(widget_->palette().color(QPalette::Window));
}

void Control::SetForeColor(uint32_t color) {
  foreSet_ = true;
  fore_ = color;
  ApplyForeColor(ColorFromNumber(color));
}
void Control::SetBackColor(uint32_t color) {
  backSet_ = true;
  back_ = color;
  ApplyBackColor(ColorFromNumber(color));
}

void Control::ApplyForeColor(const QColor& c) {
  QPalette p = widget_->palette();
  for (auto role : {QPalette::WindowText, QPalette::Text, QPalette::ButtonText})
    p.setColor(role, c);
  widget_->setPalette(p);
}

void Control::ApplyBackColor(const QColor& c) {
  QPalette p = widget_->palette();
  for (auto role : {QPalette::Window, QPalette::Base, QPalette::Button}) p.setColor(role, c);
  widget_->setPalette(p);
  // Without auto-fill, the Window colour of the palette is not painted behind the widget.
  widget_->setAutoFillBackground(true);
}

void Control::SetTabIndex(int index) { tabIndex_ = index; }

void Control::SetFocus() { widget_->setFocus(Qt::OtherFocusReason); }

// A nonzero position sends the control to the bottom. Position 0 raises it, but a windowless
// control is then put back under the first windowed sibling.
void Control::ZOrder(int position) {
  if (position != 0) {
    widget_->lower();
  } else if (windowed_) {
    widget_->raise();
  } else {
    widget_->raise();
    StackBehindWindowed(widget_);
  }
}

void Control::SetMousePointer(int pointer) {
  mousePointer_ = pointer;
  // When no cursor is given for the pointer, the widget's cursor is unset so that it uses its
  // parent's.
  if (auto c = CursorForPointer(pointer))
    widget_->setCursor(*c);
  else
    widget_->unsetCursor();
}

namespace {
// Where the mouse events of a scrolling box happen: its text area.
QWidget* MouseArea(QWidget* w) {
  // Scroll areas receive mouse input in their viewport, so mouse tracking and coordinate mapping
  // go through it.
  if (auto* area = qobject_cast<QAbstractScrollArea*>(w)) return area->viewport();
  return w;
}
}  // namespace

void Control::SetMouseTracking(bool on) { MouseArea(widget_)->setMouseTracking(on); }

QPoint Control::ScreenPixels(double x, double y) const {
  // Twips are converted to pixels with truncation toward zero, inside the mouse area.
  const QPoint at(static_cast<int>(x / kTwipsPerPixel), static_cast<int>(y / kTwipsPerPixel));
  return MouseArea(widget_)->mapToGlobal(at);
}

void Control::CopyDesignFrom(const Control& other) {
  // Geometry is copied first through the exact twips. Colours are copied only when the other
  // control set them, so palette defaults aren't fixed as set colours.
  Move(other.Left(), other.Top(), other.Width(), other.Height());
  widget_->setFont(other.widget_->font());
  FontChanged();
  if (other.foreSet_) SetForeColor(other.fore_);
  if (other.backSet_) SetBackColor(other.back_);
  SetEnabled(other.Enabled());
  SetToolTipText(other.toolTip_);
  SetMousePointer(other.mousePointer_);
  SetAlign(other.align_);
  SetVisible(false);  // a new element stays hidden until the window shows it
}

// --- events

bool Control::Filter(QObject* watched, QEvent* e) {
  // Before the form is loaded, or without a form, every event passes to Qt unchanged.
  if (!form_ || !form_->IsLoaded()) return false;
  auto* w = qobject_cast<QWidget*>(watched);
  auto twips = [&](QMouseEvent* me, double& x, double& y) {
    QPointF p = me->position();
    // An event from a watched child widget is mapped into the control's own coordinates.
    if (w && w != widget_) p = QPointF(w->mapTo(widget_.data(), p.toPoint()));
    x = p.x() * kTwipsPerPixel;
    y = p.y() * kTwipsPerPixel;
  };
  switch (e->type()) {
    case QEvent::MouseButtonPress: {
      auto* me = static_cast<QMouseEvent*>(e);
      double x, y;
      twips(me, x, y);
      pressedInside_ = true;
      MouseDown(ButtonNumber(me->button()), ShiftNumber(me->modifiers()), x, y);
      // consumeMouse_ decides whether the widget itself still receives the mouse event.
      return consumeMouse_;
    }
    case QEvent::MouseButtonRelease: {
      auto* me = static_cast<QMouseEvent*>(e);
      double x, y;
      twips(me, x, y);
      // A Click needs a left-button release inside the control after a press on it. For example,
      // pressing and then releasing at x = -5 runs MouseUp but no Click.
      bool inside = pressedInside_ && x >= 0 && y >= 0 && x < Width() && y < Height();
      pressedInside_ = false;
      MouseUp(ButtonNumber(me->button()), ShiftNumber(me->modifiers()), x, y);
      if (clickFromMouse_ && inside && me->button() == Qt::LeftButton) Click();
      return consumeMouse_;
    }
    case QEvent::MouseButtonDblClick:
      DblClick();
      return consumeMouse_;
    case QEvent::MouseMove: {
      auto* me = static_cast<QMouseEvent*>(e);
      double x, y;
      twips(me, x, y);
      MouseMove(ButtonsNumber(me->buttons()), ShiftNumber(me->modifiers()), x, y);
      return false;
    }
    case QEvent::FocusIn:
      if (watched == widget_) GotFocus();
      return false;
    case QEvent::FocusOut:
      if (watched == widget_) LostFocus();
      return false;
    case QEvent::KeyPress: {
      // Only the control's own focused widget raises key events; while Retyping() is true, keys
      // pass through untouched.
      if (watched != widget_ || !widget_->hasFocus() || Retyping()) return false;
      auto* ke = static_cast<QKeyEvent*>(e);
      int code = KeyCodeOf(ke);
      if (code) KeyDown(code, ShiftNumber(ke->modifiers()));
      // A key that has no code at this point is dropped.
      if (code == 0) return true;
      int ascii = KeyAsciiOf(ke);
      if (!ascii) return false;
      const int typed = ascii;
      // KeyPress may change ascii: 0 drops the key, and any other new value is sent as that
      // character in place of the typed one.
      KeyPress(ascii);
      if (ascii == 0) return true;
      if (ascii != typed) {
        RetypeKey(watched, ke, ascii);
        return true;
      }
      return false;
    }
    case QEvent::KeyRelease: {
      if (watched != widget_ || !widget_->hasFocus()) return false;
      auto* ke = static_cast<QKeyEvent*>(e);
      int code = KeyCodeOf(ke);
      if (code) KeyUp(code, ShiftNumber(ke->modifiers()));
      // A release with no key code is dropped, matching how the press is handled.
      return code == 0;
    }
    default:
      return false;
  }
}

}  // namespace kesrow::forms
