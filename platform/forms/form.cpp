/*
 * Runs the windows' life cycle on Qt. Each Form owns a FormWindow (frame, keys, close, drops)
 * holding a FormClient (picture, mouse), and turns their Qt events into its Form_ hooks, each run
 * through Hook so that it counts as a running handler. Load, Show and Unload move a form through
 * Created, Loading, Loaded and Unloaded. Destroy hides an unloaded form and queues it.
 * CollectUnloadedForms deletes the queued forms and runs the queued deleters, but only while no
 * handler runs and for forms that no modal Show still pins. Key preview, windows waiting behind
 * modal ones, geometry remembered in twips, and program and session end are handled here too.
 */
#include "platform/forms/form.h"

#include <QApplication>
#include <QCloseEvent>
#include <QCursor>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QEventLoop>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QMenu>
#include <QMenuBar>
#include <QMimeData>
#include <QPainter>
#include <QPointer>
#include <QThread>
#include <QTimer>
#include <QWindow>
#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <stdexcept>

#include "platform/forms/control.h"
#include "platform/forms/controls.h"
#include "platform/forms/form_internal.h"
#include "platform/forms/menu.h"
#include "platform/forms/qt_text.h"
#include "platform/forms/units.h"

#if KESROW_HAVE_XCB
#include <QtGui/qguiapplication_platform.h>
#include <xcb/xcb.h>
#endif

namespace kesrow::forms {
namespace {

// A window without a taskbar entry is a tool window, which most taskbars leave out; the
// X window manager is also told so plainly (skip taskbar and pager) before the window maps.
// Qt keeps these states: it merges its own with those it finds on an unmapped window.
void MarkSkipTaskbar([[maybe_unused]] QWidget* w) {
#if KESROW_HAVE_XCB && QT_CONFIG(xcb)
  // Without an X11 connection (another platform, or no application object) nothing is sent, and
  // the tool-window flag alone applies.
  auto* x11 = qApp ? qApp->nativeInterface<QNativeInterface::QX11Application>() : nullptr;
  if (!x11 || !x11->connection()) return;
  xcb_connection_t* c = x11->connection();
  auto atom = [c](const char* name) {
    xcb_intern_atom_reply_t* r =
        xcb_intern_atom_reply(c, xcb_intern_atom(c, 0, static_cast<uint16_t>(std::strlen(name)), name),
                              nullptr);
    // A failed lookup gives XCB_ATOM_NONE, which the filter below drops; the reply is freed in
    // either case.
    xcb_atom_t a = r ? r->atom : xcb_atom_t{XCB_ATOM_NONE};
    std::free(r);
    return a;
  };
  const xcb_atom_t state = atom("_NET_WM_STATE");
  const xcb_atom_t wanted[] = {atom("_NET_WM_STATE_SKIP_TASKBAR"), atom("_NET_WM_STATE_SKIP_PAGER")};
  const auto window = static_cast<xcb_window_t>(w->winId());
  std::vector<xcb_atom_t> have;
  // Reads up to 1024 atoms of the window's current state; a missing property leaves `have` empty.
  if (xcb_get_property_reply_t* r = xcb_get_property_reply(
          c, xcb_get_property(c, 0, window, state, XCB_ATOM_ATOM, 0, 1024), nullptr)) {
    auto* v = static_cast<xcb_atom_t*>(xcb_get_property_value(r));
    // The value length comes in bytes, so dividing by the atom size gives the number of atoms.
    have.assign(v, v + xcb_get_property_value_length(r) / sizeof(xcb_atom_t));
    std::free(r);
  }
  std::vector<xcb_atom_t> add;
  for (xcb_atom_t a : wanted)
    if (a != xcb_atom_t{XCB_ATOM_NONE} && std::find(have.begin(), have.end(), a) == have.end()) add.push_back(a);
  if (add.empty()) return;
  // Append mode keeps whatever states are already on the window and adds only the missing ones.
  xcb_change_property(c, XCB_PROP_MODE_APPEND, window, state, XCB_ATOM_ATOM, 32,
                      static_cast<uint32_t>(add.size()), add.data());
  xcb_flush(c);
#endif
}

// Never destroyed: what is still pending when the program ends is left to the system, never
// deleted after the application object is gone.
std::vector<Form*>& Live() {
  // Forms registered and not yet destroyed; Register adds them, and Destroy and ~Form remove them.
  static auto* v = new std::vector<Form*>;
  return *v;
}
// Unloaded forms waiting for CollectUnloadedForms to delete them; a pinned form is put back for a
// later collection.
std::vector<Form*>& PendingForms() {
  static auto* v = new std::vector<Form*>;
  return *v;
}
std::vector<std::function<void()>>& PendingDeleters() {
  static auto* v = new std::vector<std::function<void()>>;
  return *v;
}
// Windows that wait for the open modal windows to be answered (Form::ShowInFront).
std::vector<Form*>& WaitingToShow() {
  static auto* v = new std::vector<Form*>;
  return *v;
}
// How many handlers are nested on the stack now (DispatchScope); collection waits until it is back
// at zero.
int dispatchDepth = 0;
// Keeps at most one collection queued on the event loop at a time.
bool collectScheduled = false;
// The form whose Activate ran last; Activated fires Deactivate on it before activating another
// form.
Form* lastActive = nullptr;
std::function<void(Form&)> modalHandler;
std::function<Menu*(Menu&)> popupHandler;

bool Offscreen() { return QGuiApplication::platformName() == QLatin1String("offscreen"); }

// Posts CollectUnloadedForms to the next turn of the event loop. Without an application object
// nothing is posted, and the queues simply wait.
void ScheduleCollect() {
  if (collectScheduled || !QCoreApplication::instance()) return;
  collectScheduled = true;
  QTimer::singleShot(0, QCoreApplication::instance(), [] {
    collectScheduled = false;
    CollectUnloadedForms();
  });
}

// Runs a hook of the window as an event handler.
template <class F>
void Hook(F&& f) {
  // The scope makes the hook count as a running handler, so a form unloaded inside it is not
  // deleted while its code is still on the stack.
  detail::DispatchScope scope;
  f();
}

}  // namespace

// The key routing that windows with KeyPreview need: their hooks see each key before the
// control that has the focus.
class KeyRouter final : public QObject {
 public:
  explicit KeyRouter(QObject* parent) : QObject(parent) {}
  bool eventFilter(QObject* obj, QEvent* e) override {
    // A key sent again by RetypeKey passes through untouched, so the hooks never see one key
    // twice.
    if (e->type() != QEvent::KeyPress || Retyping()) return false;
    auto* w = qobject_cast<QWidget*>(obj);
    if (!w) return false;
    QWidget* focus = QApplication::focusWidget();
    // The application filter sees the key at every widget it propagates through. Only the focus
    // widget handles it, or the form window itself when nothing has the focus.
    if (focus ? w != focus : !dynamic_cast<FormWindow*>(w)) return false;  // once per key
    Form* form = FormOf(w);
    if (!form || !form->keyPreview_ || !form->IsLoaded()) return false;
    auto* ke = static_cast<QKeyEvent*>(e);
    int code = KeyCodeOf(ke);
    int ascii = KeyAsciiOf(ke);
    const int typed = ascii;
    form->KeyArrived(code, ShiftNumber(ke->modifiers()), ascii);
    // KeyDown setting the code to 0, or KeyPress setting a typed character to 0, swallows the key.
    if (code == 0 || (typed && ascii == 0)) return true;
    // A changed character is typed in place of the original, which is swallowed: a KeyPress
    // turning 97 into 65 makes the box receive 'A'.
    if (typed && ascii != typed) {
      RetypeKey(obj, ke, ascii);
      return true;
    }
    return false;
  }
};

// Looks again at the waiting windows whenever a modal window goes away, on the next turn
// of the event loop: the hidden window has then left Qt's modal stack, and the focus has
// gone back to its owner, which the waiting windows then come up over.
class ModalEndWatch final : public QObject {
 public:
  explicit ModalEndWatch(QObject* parent) : QObject(parent) {}
  bool eventFilter(QObject* obj, QEvent* e) override {
    // Nothing to do when no window is waiting or a look is already queued.
    if (e->type() != QEvent::Hide || WaitingToShow().empty() || scheduled_) return false;
    auto* w = qobject_cast<QWidget*>(obj);
    if (!w || !w->isWindow() || !w->isModal()) return false;
    scheduled_ = true;
    QTimer::singleShot(0, this, [this] {
      scheduled_ = false;
      Form::ShowWaitingInFront();
    });
    return false;
  }

 private:
  bool scheduled_ = false;
};

namespace {

void EnsureKeyRouter() {
  static bool installed = false;
  if (installed || !qApp) return;
  installed = true;
  qApp->installEventFilter(new KeyRouter(qApp));  // lives as long as the application
}

bool retyping = false;

bool ModalWindowOpen() { return QApplication::activeModalWidget() != nullptr; }

void EnsureModalEndWatch() {
  static bool installed = false;
  if (installed || !qApp) return;
  installed = true;
  qApp->installEventFilter(new ModalEndWatch(qApp));  // lives as long as the application
}

}  // namespace

namespace detail {

DispatchScope::DispatchScope() { ++dispatchDepth; }
bool HandlerRunning() { return dispatchDepth > 0; }
DispatchScope::~DispatchScope() {
  // Leaving the outermost handler queues a collection when forms or deleters are waiting.
  if (--dispatchDepth == 0 && (!PendingForms().empty() || !PendingDeleters().empty()))
    ScheduleCollect();
}

void Register(Form* form) { Live().push_back(form); }

// The deleter runs at the next collection, before any form is deleted, and never while a handler
// runs.
void DeleteWhenIdle(std::function<void()> deleter) {
  PendingDeleters().push_back(std::move(deleter));
  ScheduleCollect();
}

}  // namespace detail

// --- key helpers

int KeyCodeOf(const QKeyEvent* e) {
  int k = e->key();
  // Letters give their upper-case code whatever the Shift state is, digits their own character
  // code, and F1 to F24 the codes 112 to 135.
  if (k >= Qt::Key_A && k <= Qt::Key_Z) return 'A' + (k - Qt::Key_A);
  if (k >= Qt::Key_0 && k <= Qt::Key_9) return '0' + (k - Qt::Key_0);
  if (k >= Qt::Key_F1 && k <= Qt::Key_F24) return 112 + (k - Qt::Key_F1);
  switch (k) {
    case Qt::Key_Backspace: return 8;
    case Qt::Key_Tab: case Qt::Key_Backtab: return 9;
    case Qt::Key_Return: case Qt::Key_Enter: return 13;
    case Qt::Key_Shift: return 16;
    case Qt::Key_Control: return 17;
    case Qt::Key_Alt: return 18;
    case Qt::Key_Pause: return 19;
    case Qt::Key_CapsLock: return 20;
    case Qt::Key_Escape: return 27;
    case Qt::Key_Space: return 32;
    case Qt::Key_PageUp: return 33;
    case Qt::Key_PageDown: return 34;
    case Qt::Key_End: return 35;
    case Qt::Key_Home: return 36;
    case Qt::Key_Left: return 37;
    case Qt::Key_Up: return 38;
    case Qt::Key_Right: return 39;
    case Qt::Key_Down: return 40;
    case Qt::Key_Insert: return 45;
    case Qt::Key_Delete: return 46;
    default: break;
  }
  QString t = e->text();
  // Any other key gives the first character of its text in upper case, or 0 when it types nothing.
  return t.isEmpty() ? 0 : t.at(0).toUpper().unicode();
}

int KeyAsciiOf(const QKeyEvent* e) {
  QString t = e->text();
  if (t.isEmpty()) return 0;
  char32_t c = t.at(0).unicode();
  // A character outside the 16-bit range arrives as a surrogate pair and is joined into one code
  // point.
  if (t.at(0).isHighSurrogate() && t.size() > 1) c = QChar::surrogateToUcs4(t.at(0), t.at(1));
  if (c == 127) return 0;  // Delete types nothing
  return static_cast<int>(c);
}

bool Retyping() { return retyping; }

void RetypeKey(QObject* receiver, const QKeyEvent* original, int keyAscii) {
  // keyAscii is read as a single UTF-32 code point. The event's key code is 0, so only its text is
  // typed.
  QString text = QString::fromUcs4(reinterpret_cast<const char32_t*>(&keyAscii), 1);
  QKeyEvent again(QEvent::KeyPress, 0, original->modifiers(), text, original->isAutoRepeat());
  // The flag is set only for the duration of the send, so that KeyRouter lets this one event
  // through.
  retyping = true;
  QCoreApplication::sendEvent(receiver, &again);
  retyping = false;
}

Form* FormOf(QWidget* w) {
  if (!w) return nullptr;
  auto* fw = dynamic_cast<FormWindow*>(w->window());
  return fw ? fw->form() : nullptr;
}

// --- the widgets

FormWindow::FormWindow(Form* form) : QWidget(nullptr, Qt::Window), form_(form) {
  // Hiding or closing a form window must not end the application on its own; the program ends only
  // through EndProgram.
  setAttribute(Qt::WA_QuitOnClose, false);
}

void FormWindow::resizeEvent(QResizeEvent* e) {
  QWidget::resizeEvent(e);
  form_->ArrangeFrame();
  form_->ResizeHappened();
}

void FormWindow::closeEvent(QCloseEvent* e) {
  // The window is never closed in Qt's sense: unloading hides it, and the program ends only
  // when a window ends it, never because its last window went away.
  e->ignore();
  // A close during a session end counts as vbAppWindows; otherwise it counts as the window's
  // control menu.
  if (form_->IsLoaded()) form_->UnloadWith(SessionEnding() ? vbAppWindows : vbFormControlMenu);
}

void FormWindow::changeEvent(QEvent* e) {
  QWidget::changeEvent(e);
  if (e->type() == QEvent::WindowStateChange) {
    form_->ResizeHappened();
  } else if (e->type() == QEvent::ActivationChange && isActiveWindow()) {
    form_->Activated();
  }
}

void FormWindow::keyPressEvent(QKeyEvent* e) {
  // Keys that no control took: Enter presses the default button, Esc the cancel button.
  int k = e->key();
  if ((k == Qt::Key_Return || k == Qt::Key_Enter) && form_->defaultButton_) {
    form_->DefaultOrCancelKey(false);
    return;
  }
  if (k == Qt::Key_Escape && form_->cancelButton_) {
    form_->DefaultOrCancelKey(true);
    return;
  }
  // Without KeyPreview, a key that reaches the window itself still goes to the hooks here; with
  // KeyPreview, KeyRouter has already sent it.
  if (!form_->keyPreview_ && form_->IsLoaded()) {
    int code = KeyCodeOf(e);
    int ascii = KeyAsciiOf(e);
    form_->KeyArrived(code, ShiftNumber(e->modifiers()), ascii);
    return;
  }
  QWidget::keyPressEvent(e);
}

void FormWindow::dragEnterEvent(QDragEnterEvent* e) {
  // Only text is offered to Form_OLEDragDrop; drags of files alone are not accepted here.
  if (e->mimeData()->hasText()) e->acceptProposedAction();
}

void FormWindow::dropEvent(QDropEvent* e) {
  if (!e->mimeData()->hasText() || !form_->IsLoaded()) return;
  e->acceptProposedAction();
  std::string text = FromQString(e->mimeData()->text(), LineBreaks::Join);
  Hook([&] { form_->Form_OLEDragDrop(text); });
}

FormClient::FormClient(Form* form, QWidget* parent) : QWidget(parent), form_(form) {}

void FormClient::paintEvent(QPaintEvent* e) {
  QWidget::paintEvent(e);
  if (form_->picture_.isNull()) return;
  QPainter p(this);
  p.drawPixmap(0, 0, form_->picture_);
}

void FormClient::mousePressEvent(QMouseEvent* e) {
  pressed_ = true;
  QPointF at = e->position();
  Hook([&] {
    form_->Form_MouseDown(ButtonNumber(e->button()), ShiftNumber(e->modifiers()),
                          at.x() * kTwipsPerPixel, at.y() * kTwipsPerPixel);
  });
}

void FormClient::mouseReleaseEvent(QMouseEvent* e) {
  QPointF at = e->position();
  // A click needs a press on this client followed by a release inside its rectangle.
  bool click = pressed_ && rect().contains(at.toPoint());
  pressed_ = false;
  Hook([&] {
    form_->Form_MouseUp(ButtonNumber(e->button()), ShiftNumber(e->modifiers()),
                        at.x() * kTwipsPerPixel, at.y() * kTwipsPerPixel);
  });
  // MouseUp may unload the form, so Click fires only while the form is still loaded.
  if (click && form_->IsLoaded()) Hook([&] { form_->Form_Click(); });
}

void FormClient::mouseDoubleClickEvent(QMouseEvent*) {
  Hook([&] { form_->Form_DblClick(); });
}

// --- Form

Form::Form() : window_(std::make_unique<FormWindow>(this)) {
  EnsureKeyRouter();
  QFont f(QStringLiteral("Arial"));
  f.setPointSizeF(8);
  window_->setFont(f);
  client_ = new FormClient(this, window_.get());
  window_->resize(320, 240);  // 4800 x 3600 twips until the window sets its own size
  ArrangeFrame();
}

Form::~Form() {
  // Controls that outlive the form lose their pointer to it.
  for (Control* c : controls_) c->form_ = nullptr;
  auto& live = Live();
  live.erase(std::remove(live.begin(), live.end(), this), live.end());
  auto& pending = PendingForms();
  pending.erase(std::remove(pending.begin(), pending.end(), this), pending.end());
  // The variable the form was stored in no longer points at a deleted form.
  if (slot_ && *slot_ == this) *slot_ = nullptr;
  if (lastActive == this) lastActive = nullptr;
  StopWaitingToShow();
}

QWidget* Form::Window() const { return window_.get(); }
QWidget* Form::ClientWidget() const { return client_; }

QMenuBar* Form::MenuBar() {
  if (!menuBar_) {
    menuBar_ = new QMenuBar(window_.get());
    // The menu bar stays inside the window, so MenuBarHeight and ArrangeFrame place the client
    // below it.
    menuBar_->setNativeMenuBar(false);
    menuBar_->show();
    ArrangeFrame();
  }
  return menuBar_;
}

void Form::RunInitialize() {
  Hook([&] { Form_Initialize(); });
}

void Form::Load() {
  // Only a newly created form loads. Calling Load on a loading, loaded or unloaded form does
  // nothing.
  if (state_ != FormState::Created) return;
  state_ = FormState::Loading;
  try {
    Hook([&] { Form_Load(); });
  } catch (...) {
    // A window whose load failed is not loaded; the caller reports the error.
    if (state_ == FormState::Loading) Destroy();
    throw;
  }
  // Form_Load may have unloaded the form itself, in which case it stays Unloaded.
  if (state_ == FormState::Loading) state_ = FormState::Loaded;
}

void Form::ShowWindow() {
  ApplyTabOrder();
  bool wasVisible = window_->isVisible();
  // Clearing the flag before the first showing makes that showing fire Resize even when the size
  // has not changed.
  if (!shownOnce_) resizeReported_ = false;  // the first showing is a resize of its own
  // The taskbar states must be set before the window maps, and only while it is still hidden.
  if (!wasVisible && !showInTaskbar_) MarkSkipTaskbar(window_.get());
  window_->show();
  shownOnce_ = true;
  if (!resizeReported_) ResizeHappened();
  if (!Offscreen()) window_->raise();
  if (noActivate_) return;
  window_->activateWindow();
  // Activate fires only for a window that was hidden or for one that was not already the last
  // active form.
  if (!wasVisible || lastActive != this) Activated();
}

void Form::Show(bool modal) {
  Load();
  if (!IsLoaded()) return;  // it unloaded itself while loading
  if (!modal) {
    ShowWindow();
    return;
  }
  // The modality of a shown window takes effect only after it is hidden and shown again.
  if (window_->isVisible()) window_->hide();
  window_->setWindowModality(Qt::ApplicationModal);
  // The pin keeps the form from being deleted while this Show is still on the stack, even if the
  // form unloads during the modal loop.
  ++pins_;
  ShowWindow();
  // A modal handler (tests use one) stands in for the nested event loop.
  if (modalHandler) {
    auto handler = modalHandler;
    Hook([&] { handler(*this); });
  } else if (Offscreen()) {
    // On the offscreen platform with no handler, the modal state is undone before the error is
    // thrown.
    --pins_;
    window_->hide();
    window_->setWindowModality(Qt::NonModal);
    throw std::logic_error("modal window shown on the offscreen platform without a handler");
  } else if (IsLoaded() && window_->isVisible()) {
    QEventLoop loop;
    modalLoop_ = &loop;
    loop.exec();
    modalLoop_ = nullptr;
  }
  if (window_->isVisible()) window_->hide();
  window_->setWindowModality(Qt::NonModal);
  // The last pin going away on an unloaded form lets the collection delete it.
  if (--pins_ == 0 && state_ == FormState::Unloaded) ScheduleCollect();
}

void Form::ShowInFront() {
  Load();
  if (!IsLoaded()) return;
  // While a modal window is open, the form is queued once and waits for it to close.
  if (ModalWindowOpen()) {
    if (!waitsToShow_) {
      waitsToShow_ = true;
      WaitingToShow().push_back(this);
      EnsureModalEndWatch();
    }
    return;
  }
  ShowWindow();
}

void Form::StopWaitingToShow() {
  if (!waitsToShow_) return;
  waitsToShow_ = false;
  auto& waiting = WaitingToShow();
  waiting.erase(std::remove(waiting.begin(), waiting.end(), this), waiting.end());
}

void Form::ShowWaitingInFront() {
  // A question that is open, or that a shown window's activation asks, brings the rest
  // when it is answered.
  auto& waiting = WaitingToShow();
  // A shown window may open a modal one in its Activate hook, which stops this loop; the rest then
  // wait for that window to close.
  while (!waiting.empty() && !ModalWindowOpen()) {
    Form* f = waiting.front();
    f->StopWaitingToShow();
    if (f->IsLoaded()) f->ShowWindow();
  }
}

void Form::Hide() {
  StopWaitingToShow();
  window_->hide();
  // Hiding a modal form ends its loop, so the pending Show returns.
  if (modalLoop_) modalLoop_->quit();
}

bool Form::Visible() const { return window_->isVisible(); }

void Form::SetVisible(bool visible) {
  if (visible)
    Show(false);
  else
    Hide();
}

bool Form::Enabled() const { return window_->isEnabled(); }
void Form::SetEnabled(bool enabled) { window_->setEnabled(enabled); }

void Form::SetFocus() {
  if (!Offscreen()) window_->raise();
  window_->activateWindow();
  Activated();
}

void Form::ZOrder(int position) {
  if (Offscreen()) return;
  if (position == 0)
    window_->raise();
  else
    window_->lower();
}

bool Form::Unload() { return UnloadWith(vbFormCode); }

bool Form::UnloadWith(int mode) {
  // An unload started from inside QueryUnload or Unload returns true at once.
  if (state_ == FormState::Unloaded || unloading_) return true;
  // A form that never loaded is destroyed without running any of its hooks.
  if (state_ == FormState::Created) {
    Destroy();
    return true;
  }
  unloading_ = true;
  int cancel = 0;
  Hook([&] { Form_QueryUnload(cancel, mode); });
  // Form_Unload runs only if QueryUnload did not cancel and did not itself unload the form.
  if (!cancel && state_ != FormState::Unloaded) Hook([&] { Form_Unload(cancel); });
  unloading_ = false;
  // A cancel from either hook leaves the form loaded and makes the unload return false.
  if (cancel) return false;
  if (state_ != FormState::Unloaded) Destroy();
  return true;
}

void Form::Destroy() {
  // The state changes first, so the controls' OnFormUnloaded and anything they trigger already see
  // the form as unloaded.
  state_ = FormState::Unloaded;
  StopWaitingToShow();
  for (Control* c : controls_) c->OnFormUnloaded();
  window_->hide();
  if (modalLoop_) modalLoop_->quit();
  if (slot_ && *slot_ == this) *slot_ = nullptr;
  slot_ = nullptr;
  if (lastActive == this) lastActive = nullptr;
  auto& live = Live();
  live.erase(std::remove(live.begin(), live.end(), this), live.end());
  PendingForms().push_back(this);
  ScheduleCollect();
}

void Form::Activated() {
  // Repeated activations of the active form, and activations of a form that is not loaded, fire
  // nothing.
  if (lastActive == this || !IsLoaded()) return;
  Form* previous = lastActive;
  lastActive = this;
  if (previous && previous->IsLoaded()) Hook([&] { previous->Form_Deactivate(); });
  Hook([&] { Form_Activate(); });
}

// --- geometry

int64_t Form::Read(const Remembered& r, int pixelsNow) const {
  // The twips that were set are returned while the window still has the pixels they became. For
  // example, with 1000 twips set as 67 pixels, Width reads 1000 until the window is no longer 67
  // pixels wide.
  return r.set && r.pixels == pixelsNow ? r.twips : TwipsFromPixels(pixelsNow);
}

int64_t Form::Left() const { return Read(left_, window_->pos().x()); }
int64_t Form::Top() const { return Read(top_, window_->pos().y()); }
int64_t Form::Width() const { return Read(width_, window_->width()); }
int64_t Form::Height() const { return Read(height_, window_->height()); }

void Form::SetLeft(int64_t twips) { Move(twips, Top()); }
void Form::SetTop(int64_t twips) { Move(Left(), twips); }

void Form::Move(int64_t left, int64_t top) {
  left_ = {left, PixelsFromTwips(left), true};
  top_ = {top, PixelsFromTwips(top), true};
  window_->move(left_.pixels, top_.pixels);
}

void Form::SetWidth(int64_t twips) { Move(Left(), Top(), twips, Height()); }
void Form::SetHeight(int64_t twips) { Move(Left(), Top(), Width(), twips); }

void Form::Move(int64_t left, int64_t top, int64_t width, int64_t height) {
  // The window moves only when the position changes, so the remembered left and top keep their
  // exact twips.
  if (left != Left() || top != Top()) Move(left, top);
  // Width and height are never below 1 pixel.
  width_ = {width, std::max(PixelsFromTwips(width), 1), true};
  height_ = {height, std::max(PixelsFromTwips(height), 1), true};
  QSize size(width_.pixels, height_.pixels);
  bool fixed = borderStyle_ == vbFixedSingle || borderStyle_ == vbFixedDialog ||
               borderStyle_ == vbFixedToolWindow;
  // Fixed border styles pin the size so that the user cannot resize the window.
  if (fixed)
    window_->setFixedSize(size);
  else
    window_->resize(size);
  ArrangeFrame();
  ResizeHappened();
}

int Form::MenuBarHeight() const {
  if (!menuBar_ || menuBar_->isHidden()) return 0;
  return menuBar_->sizeHint().height();
}

int64_t Form::ScaleWidth() const { return TwipsFromPixels(window_->width()); }
int64_t Form::ScaleHeight() const {
  // The menu bar's height is left out, and the result never drops below 0.
  return TwipsFromPixels(std::max(0, window_->height() - MenuBarHeight()));
}

void Form::SetMinimumSize(int64_t width, int64_t height) {
  window_->setMinimumSize(PixelsFromTwips(width), PixelsFromTwips(height));
}

int Form::WindowState() const {
  Qt::WindowStates s = window_->windowState();
  if (s & Qt::WindowMinimized) return vbMinimized;
  if (s & Qt::WindowMaximized) return vbMaximized;
  return vbNormal;
}

void Form::SetWindowState(int state) {
  // Both states are cleared first, so vbNormal leaves the window neither minimized nor maximized.
  Qt::WindowStates s = window_->windowState() & ~(Qt::WindowMinimized | Qt::WindowMaximized);
  if (state == vbMinimized) s |= Qt::WindowMinimized;
  if (state == vbMaximized) s |= Qt::WindowMaximized;
  window_->setWindowState(s);
  ResizeHappened();
}

void Form::ArrangeFrame() {
  int w = window_->width();
  int mb = MenuBarHeight();
  if (menuBar_) menuBar_->setGeometry(0, 0, w, mb);
  client_->setGeometry(0, mb, w, std::max(0, window_->height() - mb));
  LayoutAligned();
}

void Form::LayoutAligned() {
  int w = client_->width();
  int top = 0, bottom = client_->height();
  for (Control* c : controls_) {
    // Only aligned controls placed directly on the form are laid out. Top-aligned ones stack
    // downwards from the top and the others stack upwards from the bottom; a hidden control is
    // still placed but takes no room.
    if (c->align_ == vbAlignNone || &c->ContainerOf() != this || !c->widget_) continue;
    int h = c->widget_->height();
    if (c->align_ == vbAlignTop) {
      c->widget_->setGeometry(0, top, w, h);
      if (!c->widget_->isHidden()) top += h;
    } else {
      if (!c->widget_->isHidden()) bottom -= h;
      c->widget_->setGeometry(0, bottom, w, h);
    }
  }
}

void Form::ResizeHappened() {
  if (!IsLoaded()) return;
  QSize size = window_->size();
  int state = WindowState();
  // A resize with the same size and state as the one last reported fires nothing.
  if (resizeReported_ && size == lastResizeSize_ && state == lastResizeState_) return;
  resizeReported_ = true;
  lastResizeSize_ = size;
  lastResizeState_ = state;
  if (resizeDepth_ >= 3) return;  // a layout that keeps resizing itself stops here
  ++resizeDepth_;
  Hook([&] { Form_Resize(); });
  --resizeDepth_;
}

// --- look

void Form::SetCaption(const std::string& caption) {
  caption_ = caption;
  window_->setWindowTitle(ShowableText(caption, LineBreaks::Keep));
}

QIcon Form::Icon() const { return window_->windowIcon(); }
void Form::SetIcon(const QIcon& icon) { window_->setWindowIcon(icon); }

uint32_t Form::BackColor() const {
  return backColorSet_ ? backColor_ : NumberFromColor(client_->palette().color(QPalette::Window));
}

void Form::SetBackColor(uint32_t color) {
  backColorSet_ = true;
  backColor_ = color;
  QPalette p = client_->palette();
  p.setColor(QPalette::Window, ColorFromNumber(color));
  client_->setPalette(p);
  client_->setAutoFillBackground(true);
}

void Form::SetPicture(const QPixmap& picture) {
  picture_ = picture;
  client_->update();
}

void Form::SetMousePointer(int pointer) {
  mousePointer_ = pointer;
  if (auto c = CursorForPointer(pointer))
    window_->setCursor(*c);
  else
    window_->unsetCursor();
}

void Form::SetBorderStyle(int style) {
  borderStyle_ = style;
  // These border styles always drop the minimize and maximize buttons, even those set earlier.
  if (style == vbFixedDialog || style == vbFixedToolWindow || style == vbSizableToolWindow)
    minButton_ = maxButton_ = false;
  ApplyFlags();
}

void Form::SetShowInTaskbar(bool show) {
  showInTaskbar_ = show;
  ApplyFlags();
}
void Form::SetMinButton(bool shown) {
  minButton_ = shown;
  ApplyFlags();
}
void Form::SetMaxButton(bool shown) {
  maxButton_ = shown;
  ApplyFlags();
}
void Form::SetControlBox(bool shown) {
  controlBox_ = shown;
  ApplyFlags();
}
void Form::SetAlwaysOnTop(bool onTop) {
  alwaysOnTop_ = onTop;
  ApplyFlags();
}
void Form::SetShowWithoutActivating(bool on) {
  noActivate_ = on;
  window_->setAttribute(Qt::WA_ShowWithoutActivating, on);
}
void Form::SetKeyPreview(bool preview) { keyPreview_ = preview; }
void Form::SetAcceptsDrops(bool accepts) { window_->setAcceptDrops(accepts); }

void Form::ApplyFlags() {
  // A window kept off the taskbar is made a Qt tool window.
  Qt::WindowFlags f = showInTaskbar_ ? Qt::Window : Qt::Tool;
  if (borderStyle_ == vbBSNone) {
    f |= Qt::FramelessWindowHint;
  } else {
    f |= Qt::CustomizeWindowHint | Qt::WindowTitleHint;
    if (controlBox_) {
      f |= Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint;
      if (minButton_) f |= Qt::WindowMinimizeButtonHint;
      if (maxButton_) f |= Qt::WindowMaximizeButtonHint;
    }
  }
  if (alwaysOnTop_) f |= Qt::WindowStaysOnTopHint;
  // Unchanged flags leave the window as it is.
  if (window_->windowFlags() == f) return;
  if (window_->isVisible() && window_->windowHandle() &&
      (window_->windowFlags() ^ f) == Qt::WindowStaysOnTopHint) {
    // Only keep-above changes: the window system is told in place (a state change of the
    // shown window), where setWindowFlags would hide the window and show it again.
    window_->overrideWindowFlags(f);
    window_->windowHandle()->setFlags(f);
    return;
  }
  bool visible = window_->isVisible();
  QPoint pos = window_->pos();
  // setWindowFlags hides the window. Its position and fixed size are applied again, and a visible
  // window is shown again, marked off the taskbar when that applies.
  window_->setWindowFlags(f);
  window_->move(pos);
  bool fixed = borderStyle_ == vbFixedSingle || borderStyle_ == vbFixedDialog ||
               borderStyle_ == vbFixedToolWindow;
  if (fixed) window_->setFixedSize(window_->size());
  if (visible) {
    if (!showInTaskbar_) MarkSkipTaskbar(window_.get());
    window_->show();
  }
}

void Form::ApplyTabOrder() {
  std::vector<Control*> order;
  for (Control* c : controls_)
    if (c->widget_ && (c->widget_->focusPolicy() & Qt::TabFocus)) order.push_back(c);
  // Equal tab indexes keep the order in which the controls were created.
  std::stable_sort(order.begin(), order.end(), [](Control* a, Control* b) {
    return a->tabIndex_ != b->tabIndex_ ? a->tabIndex_ < b->tabIndex_
                                        : a->creationOrder_ < b->creationOrder_;
  });
  // Each control is chained after the one before it, so Tab follows the sorted order.
  for (size_t i = 1; i < order.size(); ++i)
    QWidget::setTabOrder(order[i - 1]->widget_, order[i]->widget_);
}

void Form::KeyArrived(int& keyCode, int shift, int& keyAscii) {
  if (keyCode) Hook([&] { Form_KeyDown(keyCode, shift); });
  // KeyPress runs only if KeyDown left a code, the key types a character and the form is still
  // loaded.
  if (keyCode && keyAscii && IsLoaded()) Hook([&] { Form_KeyPress(keyAscii); });
}

void Form::DefaultOrCancelKey(bool cancel) {
  CommandButton* b = cancel ? cancelButton_ : defaultButton_;
  // Only a button that is visible and enabled can be pressed by Enter or Esc.
  if (!b || !b->Widget() || !b->Widget()->isVisible() || !b->Widget()->isEnabled()) return;
  b->PerformClick();
}

// --- menus

void Form::PopupMenu(Menu& menu) { PopupMenu(menu, QCursor::pos()); }

void Form::PopupMenu(Menu& menu, QPoint screenPixels) {
  QMenu* qmenu = menu.SubMenu();
  if (!qmenu) return;
  // A popup handler picks the entry in place of the real menu, and the chosen entry's Click then
  // runs.
  if (popupHandler) {
    menu.PerformClick();  // opening a menu runs its own Click, as exec does below
    auto handler = popupHandler;
    Menu* chosen = nullptr;
    Hook([&] { chosen = handler(menu); });
    if (chosen) chosen->PerformClick();
    return;
  }
  if (Offscreen()) return;
  qmenu->exec(screenPixels);
}

// --- the registry

std::vector<Form*> Forms() {
  std::vector<Form*> out;
  for (Form* f : Live())
    if (f->IsLoaded()) out.push_back(f);
  return out;
}

namespace {
std::optional<int> endCode;
}

void EndProgram(int exitCode) {
  endCode = exitCode;
  std::vector<Form*> all = Live();
  for (Form* f : all) {
    // Destroy skips the hooks, so QueryUnload and Unload never run when the program ends.
    if (f->state_ == FormState::Unloaded) continue;
    f->Destroy();
  }
  // Qt's exit without a running loop would make every later loop (a message box) end at
  // once, and the main loop started afterwards would run on regardless.
  if (QThread::currentThread()->loopLevel() > 0) QCoreApplication::exit(exitCode);
}

namespace {
bool sessionEnding = false;
}

void BeginSessionEnd() { sessionEnding = true; }
bool SessionEnding() { return sessionEnding; }

void EndSession() {
  sessionEnding = true;
  std::vector<Form*> all = Live();
  for (Form* f : all) {
    // A window's unload may end the program and so drop the others.
    if (std::find(Live().begin(), Live().end(), f) == Live().end() || !f->IsLoaded()) continue;
    f->UnloadWith(vbAppWindows);
  }
}

std::optional<int> ProgramEndedWith() { return endCode; }
void ResetProgramEnd() {
  endCode.reset();
  sessionEnding = false;
}

void CollectUnloadedForms() {
  // While a handler runs, collection waits for the scheduling done when the outermost handler
  // returns.
  if (dispatchDepth > 0) return;
  {
    // Done before any window goes, the callables included.
    auto deleters = std::move(PendingDeleters());
    PendingDeleters().clear();
    for (auto& d : deleters) d();
  }
  std::vector<Form*> keep;
  // The queue is moved out and cleared first, so a form deleted here removes itself from an empty
  // list, and any form unloaded during the deletions waits in the new queue.
  auto forms = std::move(PendingForms());
  PendingForms().clear();
  for (Form* f : forms) {
    if (f->pins_ > 0)
      keep.push_back(f);
    else
      delete f;
  }
  auto& pending = PendingForms();
  pending.insert(pending.end(), keep.begin(), keep.end());
}

void SetModalHandler(std::function<void(Form&)> handler) { modalHandler = std::move(handler); }
void SetPopupHandler(std::function<Menu*(Menu&)> handler) { popupHandler = std::move(handler); }

}  // namespace kesrow::forms
