// Kesrow Mail: the command line, the application object and the start routine.
#include <QApplication>

#include "platform/forms/application.h"

int main(int argc, char** argv) {
  QApplication& app = kesrow::forms::CreateApplication(argc, argv);
  // The start routine (settings, main window, splash) is wired in here as it is built.
  QApplication::setQuitOnLastWindowClosed(true);
  return app.exec();
}
