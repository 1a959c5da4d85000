// Plugs the desk accessories' windows into the main window's commands.
#pragma once

namespace kesrow {

// Sets the openers of the time and update check windows, of the about box and of the sticky
// notes, and lets Set Time move the system clock.
void InstallAccessoryWindows();

}  // namespace kesrow
