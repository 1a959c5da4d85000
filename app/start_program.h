// The program's start with its real windows: the start routine over the main window, the
// splash window and the tip of the day.
#pragma once

#include "startup/startup.h"

namespace kesrow {

// The command line as one text, the current folder and the program file.
StartupEnvironment EnvironmentFromArguments(int argc, char** argv);

// Runs the start routine. False when the program must end at once; otherwise the event
// loop takes over.
bool StartProgram(const StartupEnvironment& env);

}  // namespace kesrow
