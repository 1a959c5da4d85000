// Kesrow Mail: the command line, the application object and the start routine.
#include <QApplication>

#include "app/start_program.h"
#include "platform/core/memory.h"
#include "platform/forms/application.h"

int main(int argc, char** argv) {
  kesrow::KeepFreedMemoryForReuse();
  QApplication& app = kesrow::forms::CreateApplication(argc, argv);
  // "-m" starts hidden in the tray; a "mailto:" line opens a composer once the loader has
  // filled the message list.
  kesrow::StartProgram(kesrow::EnvironmentFromArguments(argc, argv));
  return kesrow::forms::RunApplication(app);
}
