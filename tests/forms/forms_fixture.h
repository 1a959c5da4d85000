// A fixture for window tests: every window is unloaded and deleted after each test, and the
// scripted modal and pop-up handlers are cleared.
#pragma once

#include <gtest/gtest.h>

#include <QApplication>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QTimer>
#include <string>

#include "platform/forms/form.h"
#include "platform/forms/tray.h"

namespace kesrow::test {

class FormsTest : public ::testing::Test {
 protected:
  void TearDown() override {
    for (forms::Form* f : forms::Forms()) f->Unload();
    forms::CollectUnloadedForms();
    forms::SetModalHandler(nullptr);
    forms::SetPopupHandler(nullptr);
    forms::TrayIcon::SetAvailableForTesting(std::nullopt);
    forms::ResetProgramEnd();
  }
  // Lets queued work run (deferred sorting, deletion), as the event loop would.
  static void Pump() {
    QApplication::processEvents();
    QApplication::sendPostedEvents();
  }
};

// A left click at `at` in `w`, as the user gives it.
inline void ClickAt(QWidget* w, QPoint at) {
  QMouseEvent press(QEvent::MouseButtonPress, at, w->mapToGlobal(at), Qt::LeftButton,
                    Qt::LeftButton, Qt::NoModifier);
  QApplication::sendEvent(w, &press);
  QMouseEvent release(QEvent::MouseButtonRelease, at, w->mapToGlobal(at), Qt::LeftButton,
                      Qt::NoButton, Qt::NoModifier);
  QApplication::sendEvent(w, &release);
}

// A key as the user types it into the focused control (shortcuts get their chance first).
inline void TypeKey(QWidget* w, int key, Qt::KeyboardModifiers mods = Qt::NoModifier,
                    const QString& text = {}) {
  QKeyEvent press(QEvent::KeyPress, key, mods, text);
  QApplication::sendEvent(w, &press);
  QKeyEvent release(QEvent::KeyRelease, key, mods, text);
  QApplication::sendEvent(w, &release);
}

// Runs `answer` with the real modal box of type Dialog as soon as it is open, from the
// box's own event loop, as a user at the screen would answer it.
template <class Dialog, class F>
void WhenOpen(F answer) {
  auto* timer = new QTimer;
  timer->setInterval(0);
  QObject::connect(timer, &QTimer::timeout, [timer, answer] {
    if (auto* d = qobject_cast<Dialog*>(QApplication::activeModalWidget())) {
      timer->stop();
      timer->deleteLater();
      answer(d);
    }
  });
  timer->start();
}

// Plain text typed key by key (letters, digits, blanks).
inline void TypeText(QWidget* w, const std::string& text) {
  for (char c : text) {
    const QChar ch = QChar::fromLatin1(c);
    TypeKey(w, ch.toUpper().unicode(), Qt::NoModifier, QString(ch));
  }
}

}  // namespace kesrow::test
