// Plugs the filter editor into the main window's Filters command.
#pragma once

namespace kesrow {

void InstallFilterWindows();

}  // namespace kesrow
