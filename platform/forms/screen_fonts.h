// The font families installed for the screen.
#pragma once

#include <string>
#include <vector>

namespace kesrow::forms {

// The families in the order the platform gives them, as program text (UTF-8 bytes).
std::vector<std::string> ScreenFontFamilies();

// The installed family the platform shows for a font named `name` (itself when installed,
// else the face it substitutes, for instance a metric-compatible one for "Arial").
std::string SubstituteFontFamily(const std::string& name);

}  // namespace kesrow::forms
