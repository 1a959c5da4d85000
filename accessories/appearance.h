// The stored appearance (colours, font, font styles, password mask) as FontChange applies
// it, read and checked in one place.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

namespace kesrow {

struct FontStyles {
  bool bold = false, italic = false, underline = false;
};

// What FontChange applies, step by step; an absent step leaves its properties as they are.
struct Appearance {
  std::optional<uint32_t> foreColor;    // FontColor, 0x00BBGGRR
  std::optional<uint32_t> backColor;    // BackColor
  std::optional<FontStyles> styles;     // Opt positions 3, 4, 5
  std::optional<std::string> passwordChar;  // PMask
  std::string storedFontName;  // FontName as stored: the caller's name on return, applied
                               // when not empty
  std::optional<double> fontSize;       // the size argument, when given
};

// Reads the settings at this moment. A stored colour or a size that is no valid value skips
// its own step only, and is reported through LogError once per run and setting.
Appearance ReadAppearance(const std::string& fontSize);

// A colour value as stored: decimal, 0 to 16777215.
std::optional<uint32_t> ColorFromText(const std::string& text);
// A font size in points: a number above 0 and at most 2048.
std::optional<double> FontSizeFromText(const std::string& text);

// How a window reads its other stored numbers: the composer as decimal numbers (places
// rounded to whole twips), the viewer as the C library reads them (places whole numbers
// only, a size also as "1e1").
enum class NumberReading { Decimal, CLibrary };

// The stored look of the composer's and the viewer's labels and ground: FontColor,
// BackColor, FontName and FontSize, each when it is set and usable (colours by
// ColorFromText); an absent value keeps the design.
struct LabelLook {
  std::optional<uint32_t> foreColor, backColor;
  std::optional<std::string> fontName;
  std::optional<double> fontSize;
};
LabelLook ReadLabelLook(NumberReading reading);

// Test hook: forget which invalid values were already reported in this run.
void ResetAppearanceReports();

}  // namespace kesrow
