// Program windows (frm... classes) in the terms the window code is written in.
//
// Lifecycle. A window class derives from Form, makes its controls as members and overrides
// the hooks it needs (Form_Load, Form_Resize, ...). Windows that exist once are reached
// through Single<frmX>(): the first use creates the window, runs Form_Initialize and then
// Form_Load (hidden: nothing shows until Show or SetVisible). Unload() runs Form_QueryUnload
// and Form_Unload (either may cancel), hides the window and forgets it: the next
// Single<frmX>() creates and loads it afresh. Closing with the close box does the same.
// Windows made anew for every use come from New<frmX>(). A form that unloads itself inside
// its own Form_Load stays unloaded: Show does nothing on it. An unloaded window is deleted
// later, once no event handler of any window is running, so a handler may unload its own
// window and go on running; it must not touch the window's controls afterwards.
//
// Geometry is in twips (15 to a pixel). Left and Top place the window's frame on the screen;
// Width and Height are the window's size inside its frame, menu bar included; ScaleWidth and
// ScaleHeight the area below the menu bar where controls stand. A value that was set reads
// back exactly as long as the window has not been moved or sized since. Setting the size
// runs Form_Resize at once (also while hidden), as the layout code of the windows expects.
#pragma once

#include <QIcon>
#include <QPixmap>
#include <QPoint>
#include <QSize>
#include <QString>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/forms/event.h"

class QWidget;
class QMenuBar;
class QEventLoop;

namespace kesrow::forms {

class Form;
class Control;
class Menu;
class CommandButton;
class FormWindow;
class FormClient;

// Something controls stand on: a window, a frame or a picture box. Places are counted in
// twips from the top-left corner of its client widget.
class Container {
 public:
  virtual ~Container() = default;
  virtual QWidget* ClientWidget() const = 0;
  virtual Form& OwnerForm() = 0;
};

enum class FormState { Created, Loading, Loaded, Unloaded };

// Border styles by number: 0 none, 1 fixed single, 2 sizable, 3 fixed dialog,
// 4 fixed tool window, 5 sizable tool window.
inline constexpr int vbBSNone = 0, vbFixedSingle = 1, vbSizable = 2, vbFixedDialog = 3,
                     vbFixedToolWindow = 4, vbSizableToolWindow = 5;
// Window states: 0 normal, 1 minimised, 2 maximised.
inline constexpr int vbNormal = 0, vbMinimized = 1, vbMaximized = 2;
// Why a window is asked to unload (Form_QueryUnload's second argument): its close box, the
// program's own Unload, or the desktop session ending (log-out, shut-down).
inline constexpr int vbFormControlMenu = 0, vbFormCode = 1, vbAppWindows = 2;

class Form : public Container {
 public:
  Form();
  ~Form() override;
  Form(const Form&) = delete;
  Form& operator=(const Form&) = delete;

  // --- lifecycle
  void Load();                     // runs Form_Load once; nothing when loading, loaded or unloaded
  void Show(bool modal = false);   // loads first; modal returns when hidden or unloaded
  void Hide();                     // a hidden modal window ends its Show
  bool Unload();                   // false when Form_QueryUnload or Form_Unload cancelled
  FormState State() const { return state_; }
  bool IsLoaded() const { return state_ == FormState::Loading || state_ == FormState::Loaded; }
  bool Visible() const;
  void SetVisible(bool visible);   // true is a modeless Show
  bool Enabled() const;
  void SetEnabled(bool enabled);
  void SetFocus();                 // brings the window to the front and activates it
  // A modeless Show, in front and active, for a window the program opens on its own rather
  // than at the user's command (the tip of the day when the splash ends). A modal window
  // or question that is open would block it, so that it came up over the question where no
  // window manager stacks them, or behind the question's owner once that is answered. It
  // waits instead, and comes up in front once the last modal window is answered; Hide and
  // Unload end the wait.
  void ShowInFront();
  bool WaitsToShow() const { return waitsToShow_; }
  void ZOrder(int position = 0);   // 0 to the front, 1 to the back

  // --- geometry (twips)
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
  int64_t ScaleWidth() const;
  int64_t ScaleHeight() const;
  void SetMinimumSize(int64_t width, int64_t height);
  int WindowState() const;
  void SetWindowState(int state);

  // --- look and flags
  std::string Caption() const { return caption_; }
  void SetCaption(const std::string& caption);  // the title shows what ShowableText gives
  QIcon Icon() const;
  void SetIcon(const QIcon& icon);
  uint32_t BackColor() const;
  void SetBackColor(uint32_t color);
  const QPixmap& Picture() const { return picture_; }
  void SetPicture(const QPixmap& picture);  // drawn at the top-left corner at its own size
  int MousePointer() const { return mousePointer_; }
  void SetMousePointer(int pointer);        // vbHourglass for the wait cursor
  int BorderStyle() const { return borderStyle_; }
  void SetBorderStyle(int style);
  void SetShowInTaskbar(bool show);
  void SetMinButton(bool shown);
  void SetMaxButton(bool shown);
  void SetControlBox(bool shown);
  // Kept above other windows (the window manager's keep-above); a shown window changes
  // its state in place, without being hidden and shown again.
  void SetAlwaysOnTop(bool onTop);
  bool AlwaysOnTop() const { return alwaysOnTop_; }
  // Showing the window neither activates it nor takes the focus from the active window.
  void SetShowWithoutActivating(bool on);
  bool ShowsWithoutActivating() const { return noActivate_; }
  void SetKeyPreview(bool preview);         // Form_KeyDown/Form_KeyPress see keys first
  void SetAcceptsDrops(bool accepts);       // dropped text arrives in Form_OLEDragDrop
  const std::string& Tag() const { return tag_; }
  void SetTag(std::string tag) { tag_ = std::move(tag); }

  // --- menus
  // The menu's items pop up at the mouse pointer, or at `screenPixels`; the chosen item's
  // Click runs before this returns.
  void PopupMenu(Menu& menu);
  void PopupMenu(Menu& menu, QPoint screenPixels);
  void PopupMenu(Menu& menu, int screenX, int screenY) { PopupMenu(menu, QPoint(screenX, screenY)); }

  // --- the Qt side, for code that needs it
  QWidget* Window() const;
  QWidget* ClientWidget() const override;
  Form& OwnerForm() override { return *this; }
  QMenuBar* MenuBar();  // made on first use
  const std::vector<Control*>& Controls() const { return controls_; }

 protected:
  virtual void Form_Initialize() {}
  virtual void Form_Load() {}
  virtual void Form_Activate() {}
  virtual void Form_Deactivate() {}
  virtual void Form_Resize() {}
  virtual void Form_QueryUnload(int& cancel, int unloadMode) { (void)cancel, (void)unloadMode; }
  virtual void Form_Unload(int& cancel) { (void)cancel; }
  virtual void Form_Click() {}
  virtual void Form_DblClick() {}
  virtual void Form_KeyDown(int& keyCode, int shift) { (void)keyCode, (void)shift; }
  virtual void Form_KeyPress(int& keyAscii) { (void)keyAscii; }
  virtual void Form_MouseDown(int button, int shift, double x, double y) {
    (void)button, (void)shift, (void)x, (void)y;
  }
  virtual void Form_MouseUp(int button, int shift, double x, double y) {
    (void)button, (void)shift, (void)x, (void)y;
  }
  virtual void Form_OLEDragDrop(const std::string& text) { (void)text; }

 private:
  friend class FormWindow;
  friend class FormClient;
  friend class Control;
  friend class CommandButton;
  friend class Menu;
  friend class KeyRouter;
  friend class ModalEndWatch;
  template <class T> friend T& Single();
  template <class T> friend T& New();
  friend void EndProgram(int);
  friend void EndSession();
// The session manager asked the program to save its data: the session may be ending, so
// windows closed from now on close as at the session's end, without questions. (The same
// request also comes for a mere save of the session, so it does not end anything itself.)
void BeginSessionEnd();
bool SessionEnding();
  friend void CollectUnloadedForms();

  void RunInitialize();
  bool UnloadWith(int mode);
  void Destroy();
  void ShowWindow();
  void StopWaitingToShow();
  static void ShowWaitingInFront();  // once no modal window is open
  void ApplyFlags();
  void ArrangeFrame();
  void LayoutAligned();
  void ResizeHappened();
  void Activated();
  void ApplyTabOrder();
  int MenuBarHeight() const;
  void KeyArrived(int& keyCode, int shift, int& keyAscii);
  void DefaultOrCancelKey(bool cancel);

  struct Remembered {  // a twips value and the pixels it gave
    int64_t twips = 0;
    int pixels = 0;
    bool set = false;
  };
  int64_t Read(const Remembered& r, int pixelsNow) const;

  std::unique_ptr<FormWindow> window_;
  FormClient* client_ = nullptr;
  QMenuBar* menuBar_ = nullptr;
  FormState state_ = FormState::Created;
  bool unloading_ = false;
  int pins_ = 0;  // running modal shows: not deleted while any
  Form** slot_ = nullptr;
  QEventLoop* modalLoop_ = nullptr;
  std::vector<Control*> controls_;
  CommandButton* defaultButton_ = nullptr;
  CommandButton* cancelButton_ = nullptr;
  Remembered left_, top_, width_, height_;
  std::string caption_;
  std::string tag_;
  QPixmap picture_;
  bool backColorSet_ = false;
  uint32_t backColor_ = 0;
  int mousePointer_ = 0;
  int borderStyle_ = vbSizable;
  bool showInTaskbar_ = true, minButton_ = true, maxButton_ = true, controlBox_ = true;
  bool alwaysOnTop_ = false;
  bool noActivate_ = false;
  bool keyPreview_ = false;
  bool resizeReported_ = false;
  QSize lastResizeSize_;
  int lastResizeState_ = -1;
  int resizeDepth_ = 0;
  bool shownOnce_ = false;
  bool waitsToShow_ = false;
};

// --- how windows are reached

namespace detail {
template <class T>
Form*& SingleSlot() {
  static Form* slot = nullptr;
  return slot;
}
void Register(Form* form);
}  // namespace detail

// The one instance of T, created and loaded on first use (loaded, not shown).
template <class T>
T& Single() {
  Form*& slot = detail::SingleSlot<T>();
  T* form = static_cast<T*>(slot);
  if (!form) {
    form = new T();
    slot = form;
    form->slot_ = &slot;
    detail::Register(form);
    form->RunInitialize();  // may already load it (a use of the window during its creation)
  }
  form->Load();
  return *form;
}

// The instance of T when it exists and is loaded, else nullptr; creates nothing.
template <class T>
T* IfLoaded() {
  Form* f = detail::SingleSlot<T>();
  return f && f->IsLoaded() ? static_cast<T*>(f) : nullptr;
}
template <class T>
bool IsLoaded() {
  return IfLoaded<T>() != nullptr;
}

// A new instance of T, loaded (for windows made anew for every use).
template <class T>
T& New() {
  T* form = new T();
  detail::Register(form);
  form->RunInitialize();
  form->Load();
  return *form;
}

// Every loaded window, in the order they were created.
std::vector<Form*> Forms();

// Ends the program at once: every window is hidden and dropped without its own closing
// steps, and the running event loop ends with `exitCode`. Called before the event loop runs
// (a start-up that cannot go on), it is remembered: RunApplication then returns at once.
void EndProgram(int exitCode = 0);
// The desktop session is ending: every loaded window is unloaded with vbAppWindows, in the
// order they were created (the application calls it when the session manager asks).
void EndSession();
// The session manager asked the program to save its data: the session may be ending, so
// windows closed from now on close as at the session's end, without questions. (The same
// request also comes for a mere save of the session, so it does not end anything itself.)
void BeginSessionEnd();
bool SessionEnding();
// The exit code EndProgram was called with, if it was (tests reset it with ResetProgramEnd).
std::optional<int> ProgramEndedWith();
void ResetProgramEnd();

// Deletes the windows that have been unloaded, when no event handler runs (tests call it to
// see destruction happen; the event loop does it by itself).
void CollectUnloadedForms();

// Modal shows and pop-up menus run a nested event loop. Tests script them instead: the
// modal handler is called with the shown window (what is still visible afterwards is
// hidden), the pop-up handler with the menu and gives the item to choose (or nullptr).
// Without a handler, on the offscreen platform a modal show throws std::logic_error and a
// pop-up chooses nothing, so that no test ever waits on a window nobody can see.
void SetModalHandler(std::function<void(Form&)> handler);
void SetPopupHandler(std::function<Menu*(Menu&)> handler);

}  // namespace kesrow::forms
