// The Qt widgets behind a Form; only the window layer uses these.
#pragma once

#include <QWidget>
#include <functional>

#include "platform/forms/form.h"

class QKeyEvent;

namespace kesrow::forms {

class FormWindow final : public QWidget {
 public:
  explicit FormWindow(Form* form);
  Form* form() const { return form_; }

 protected:
  void resizeEvent(QResizeEvent* e) override;
  void closeEvent(QCloseEvent* e) override;
  void changeEvent(QEvent* e) override;
  void keyPressEvent(QKeyEvent* e) override;
  void dragEnterEvent(QDragEnterEvent* e) override;
  void dropEvent(QDropEvent* e) override;

 private:
  Form* form_;
};

class FormClient final : public QWidget {
 public:
  FormClient(Form* form, QWidget* parent);

 protected:
  void paintEvent(QPaintEvent* e) override;
  void mousePressEvent(QMouseEvent* e) override;
  void mouseReleaseEvent(QMouseEvent* e) override;
  void mouseDoubleClickEvent(QMouseEvent* e) override;

 private:
  Form* form_;
  bool pressed_ = false;
};

// The window a widget stands in, when it is one of ours.
Form* FormOf(QWidget* w);

// Key codes as the windows' handlers know them (65 'A', 13 Enter, 27 Esc, 112 F1, ...),
// and the character code of a typed key (0 for none).
int KeyCodeOf(const QKeyEvent* e);
int KeyAsciiOf(const QKeyEvent* e);
// Delivers a key event that types `keyAscii` in place of `original` to `receiver`.
void RetypeKey(QObject* receiver, const QKeyEvent* original, int keyAscii);
bool Retyping();

// The errors of a control's property or method called with a value out of its range.
[[noreturn]] void InvalidValue();  // AppError 380
[[noreturn]] void InvalidIndex();  // AppError 381
[[noreturn]] void InvalidCall();   // AppError 5

// Marks what a control does inside its scope as done by code, so that the handlers of the
// widget's signals do not take it for the user's change; the mark goes when the scope is
// left, also by an exception. What was marked before stays marked.
class ChangedByCode {
 public:
  explicit ChangedByCode(bool& flag) : flag_(flag), before_(flag) { flag_ = true; }
  ~ChangedByCode() { flag_ = before_; }
  ChangedByCode(const ChangedByCode&) = delete;
  ChangedByCode& operator=(const ChangedByCode&) = delete;

 private:
  bool& flag_;
  bool before_;
};

namespace detail {
// Runs `deleter` once no event handler runs (elements of control arrays that were unloaded).
void DeleteWhenIdle(std::function<void()> deleter);
}  // namespace detail

}  // namespace kesrow::forms
