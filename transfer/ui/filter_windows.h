// Plugs the transfer's windows in: the filter editor into the main window's Filters command,
// the floating progress window under SetStatus and SetProgress.
#pragma once

#include <cstdint>
#include <functional>

namespace kesrow {

// `currentAccount` gives the account selected in the main window's account list (-1: none).
void InstallFilterWindows(std::function<int64_t()> currentAccount);
void InstallProgressWindow();

}  // namespace kesrow
