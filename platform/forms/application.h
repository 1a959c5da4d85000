// The Qt application object of the program, made once before any window.
#pragma once

class QApplication;

namespace kesrow::forms {

// Creates the application (offscreen when no display is present and none was asked for).
QApplication& CreateApplication(int& argc, char** argv);

}  // namespace kesrow::forms
