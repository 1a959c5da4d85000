// Plugs the transfer's windows in: the filter editor into the main window's Filters command,
// the floating progress window under SetStatus and SetProgress.
#pragma once

namespace kesrow {

void InstallFilterWindows();
void InstallProgressWindow();

}  // namespace kesrow
