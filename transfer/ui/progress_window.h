// Plugs the floating progress window in under SetStatus and SetProgress.
#pragma once

namespace kesrow {

void InstallProgressWindow();

}  // namespace kesrow
