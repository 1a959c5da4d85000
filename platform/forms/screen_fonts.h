// The font families installed for the screen.
#pragma once

#include <string>
#include <vector>

namespace kesrow::forms {

// The families in the order the platform gives them, as program text (UTF-8 bytes).
std::vector<std::string> ScreenFontFamilies();

}  // namespace kesrow::forms
