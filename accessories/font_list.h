// The program's one list of font names, built from the fonts installed for the screen.
#pragma once

#include <string>
#include <vector>

namespace kesrow {

// Entry 0 is the first of `screenFamilies` whose name matches the stored font name, letter
// case ignored, spelled as the system spells it; the rest follow sorted by name without
// regard to case. With no match every family is sorted and none is set apart.
// `storedFontName` is the FontName setting as read: "False" (not set) matches
// "ms sans serif".
std::vector<std::string> BuildFontList(const std::vector<std::string>& screenFamilies,
                                       const std::string& storedFontName);

}  // namespace kesrow
