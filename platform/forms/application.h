// The Qt application object of the program, made once before any window.
#pragma once

#include <QApplication>
#include <string>

namespace kesrow::forms {

// The application of the program (and of the window tests). An AppError or other exception
// that leaves an event handler goes no further than the event's delivery: it is logged and
// shown in the error box, and the event loop goes on.
class Application final : public QApplication {
 public:
  Application(int& argc, char** argv) : QApplication(argc, argv) {}
  bool notify(QObject* receiver, QEvent* event) override;
};

// Creates the application (offscreen when no display is present and none was asked for)
// and installs the Qt prompter.
QApplication& CreateApplication(int& argc, char** argv);

// Runs the event loop until the program ends; returns at once with its code when the
// program was ended (EndProgram) before the loop started.
int RunApplication(QApplication& app);

// The program file's full path, as the system started it.
std::string ProgramFilePath();

// The desktop's warning sound. Every call is counted, so tests can see a beep that the
// offscreen platform cannot sound.
void Beep();
int BeepCount();

}  // namespace kesrow::forms
