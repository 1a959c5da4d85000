// Plugs the composer window into the main window's commands.
#pragma once

#include <cstdint>
#include <functional>

namespace kesrow {

// OpenComposer makes a new composer window for every request; ComposersHoldUnsentText
// asks the open ones. `selectedAccount` gives the main window's selected account row (-1
// for none), which Send uses when the window has no account of its own.
void InstallComposerWindows(std::function<int64_t()> selectedAccount);

}  // namespace kesrow
