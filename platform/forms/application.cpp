#include "platform/forms/application.h"

#include <stdlib.h>

#include <QApplication>

namespace kesrow::forms {

QApplication& CreateApplication(int& argc, char** argv) {
  if (!getenv("QT_QPA_PLATFORM") && !getenv("DISPLAY") && !getenv("WAYLAND_DISPLAY"))
    setenv("QT_QPA_PLATFORM", "offscreen", 1);
  static QApplication* app = new QApplication(argc, argv);
  QApplication::setApplicationName("Kesrow Mail");
  QApplication::setOrganizationName("Wexbury");
  QApplication::setQuitOnLastWindowClosed(false);
  return *app;
}

}  // namespace kesrow::forms
