// Plugs the filter editor into the main window's Filters command.
#pragma once

#include <cstdint>
#include <functional>

namespace kesrow {

// `currentAccount` gives the account selected in the main window's account list (-1: none).
void InstallFilterWindows(std::function<int64_t()> currentAccount);

}  // namespace kesrow
