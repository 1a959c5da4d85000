// Plugs the composer window into the main window's commands.
#pragma once

namespace kesrow {

// OpenComposer makes a new composer window for every request; ComposersHoldUnsentText
// asks the open ones.
void InstallComposerWindows();

}  // namespace kesrow
