// The program's font list as the composer and the signature editor copy it into their font
// boxes.
#pragma once

#include <string>
#include <vector>

namespace kesrow {

// Built at the first call from the screen's fonts and the FontName stored then, and kept
// for the rest of the run, also when FontName changes.
const std::vector<std::string>& ProgramFontList();

// Builds the list again at the next call (tests that change the stored font).
void ForgetProgramFontList();

}  // namespace kesrow
