// main() of the window tests: one QApplication for the whole run, offscreen unless a
// display was asked for.
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <stdlib.h>

#include "platform/forms/application.h"

int main(int argc, char** argv) {
  if (!getenv("QT_QPA_PLATFORM") && !getenv("DISPLAY")) setenv("QT_QPA_PLATFORM", "offscreen", 1);
  ::testing::InitGoogleMock(&argc, argv);
  // The program's own application, so that the windows run under its event guard.
  kesrow::forms::Application app(argc, argv);
  return RUN_ALL_TESTS();
}
