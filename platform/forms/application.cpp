#include "platform/forms/application.h"

#include <stdlib.h>

#include <QSessionManager>
#include <QStyleFactory>
#include <new>

#include "platform/core/prompter.h"
#include "platform/forms/form.h"
#include "platform/forms/qt_prompter.h"
#include "platform/forms/qt_text.h"
#include "platform/core/app_error.h"
#include "platform/core/error_log.h"

namespace kesrow::forms {

namespace {
int deliveries = 0;  // events Qt is delivering now, nested ones counted too
}  // namespace

namespace detail {

bool StopsEscapes() { return deliveries > 0 && !HandlerRunning(); }

void ReportEscaped(std::exception_ptr escaped, const char* where) {
  try {
    std::rethrow_exception(escaped);
  } catch (const AppError& e) {
    LogError("Application", where, e);
  } catch (const std::bad_alloc&) {
    LogError("Application", where, err::kOutOfMemory, "Out of memory");
  } catch (const std::exception& e) {
    LogError("Application", where, err::kInvalidProcedureCall, e.what());
  } catch (...) {
    // Nothing may unwind through Qt's frames, whatever was thrown.
    LogError("Application", where, err::kInvalidProcedureCall, "Unknown error");
  }
}

}  // namespace detail

bool Application::notify(QObject* receiver, QEvent* event) {
  // The handler may delete its receiver: its class is named before it runs.
  const char* where = receiver ? receiver->metaObject()->className() : "event";
  struct Delivery {
    Delivery() { ++deliveries; }
    ~Delivery() { --deliveries; }
  } delivery;
  try {
    return QApplication::notify(receiver, event);
  } catch (...) {
    detail::ReportEscaped(std::current_exception(), where);
  }
  return false;
}

QApplication& CreateApplication(int& argc, char** argv) {
  if (!getenv("QT_QPA_PLATFORM") && !getenv("DISPLAY") && !getenv("WAYLAND_DISPLAY"))
    setenv("QT_QPA_PLATFORM", "offscreen", 1);
  static QApplication* app = new Application(argc, argv);
  QApplication::setApplicationName("Kesrow Mail");
  QApplication::setOrganizationName("Wexbury");
  // The program ends when a window ends it (a quit command, a close box), never
  // because its last visible window went away: it lives on in the tray.
  QApplication::setQuitOnLastWindowClosed(false);
  // One style everywhere, so that the colours the windows set are the colours shown.
  if (QStyle* fusion = QStyleFactory::create("Fusion")) QApplication::setStyle(fusion);
  // At log-out nothing asks the user: the save request marks the session as ending, and the
  // windows unload as the session ends when it really quits the program.
  QObject::connect(app, &QGuiApplication::commitDataRequest, app,
                   [](QSessionManager&) { BeginSessionEnd(); });
  QObject::connect(app, &QCoreApplication::aboutToQuit, app, [] { EndSession(); });
  static QtPrompter qtPrompter;
  SetPrompter(&qtPrompter);
  return *app;
}

int RunApplication(QApplication& app) {
  if (auto code = ProgramEndedWith()) return *code;
  return app.exec();
}

std::string ProgramFilePath() { return FromQString(QCoreApplication::applicationFilePath()); }

namespace {
int beeps = 0;
}

void Beep() {
  ++beeps;
  QApplication::beep();
}

int BeepCount() { return beeps; }

}  // namespace kesrow::forms
