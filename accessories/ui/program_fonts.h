// The program's font list as the composer and the signature editor copy it into their font
// boxes.
#pragma once

#include <string>
#include <vector>

namespace kesrow {

// The entries of the options dialog's font box, in its order. The dialog builds them at its
// load from the screen's fonts and the FontName stored then (reading loads it hidden), and
// they stay as built until the dialog is unloaded, also when FontName changes.
const std::vector<std::string>& ProgramFontList();

// Unloads the options dialog, so the next call builds the list again.
void ForgetProgramFontList();

}  // namespace kesrow
