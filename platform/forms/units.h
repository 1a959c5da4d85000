// Units and values of the windows: twips, colour numbers, mouse pointers, pictures.
#pragma once

#include <QColor>
#include <QCursor>
#include <QPixmap>
#include <cmath>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace kesrow::forms {

// Geometry is kept in twips; 15 twips make one pixel.
inline constexpr int kTwipsPerPixel = 15;
inline int PixelsFromTwips(double twips) {
  return static_cast<int>(std::lround(twips / kTwipsPerPixel));
}
inline int64_t TwipsFromPixels(int pixels) { return int64_t{pixels} * kTwipsPerPixel; }

// The primary screen's size in twips.
int64_t ScreenWidthTwips();
int64_t ScreenHeightTwips();
// Every screen's place and size on the desktop, in twips.
struct ScreenArea {
  int64_t left = 0, top = 0, width = 0, height = 0;
};
std::vector<ScreenArea> ScreenAreas();

// Colour numbers are 0x00BBGGRR. A number with the top bit set names a system colour
// (0x80000000 + index: 5 window, 8 window text, 15 button face, 18 button text, ...).
QColor ColorFromNumber(uint32_t number);
uint32_t NumberFromColor(const QColor& color);
inline constexpr uint32_t RGB(int r, int g, int b) {
  return uint32_t(r & 255) | uint32_t(g & 255) << 8 | uint32_t(b & 255) << 16;
}

// Mouse pointers by number: 0 default, 1 arrow, 2 cross, 3 I-beam, 5 size, 6 to 9 the sizing
// arrows, 10 up arrow, 11 hourglass, 12 no drop, 13 arrow and hourglass, 14 arrow and
// question mark, 15 size all.
inline constexpr int vbDefault = 0;
inline constexpr int vbHourglass = 11;
std::optional<QCursor> CursorForPointer(int mousePointer);

// Mouse buttons and shift keys as the events give them.
inline constexpr int vbLeftButton = 1, vbRightButton = 2, vbMiddleButton = 4;
inline constexpr int vbShiftMask = 1, vbCtrlMask = 2, vbAltMask = 4;
int ButtonNumber(Qt::MouseButton b);
int ButtonsNumber(Qt::MouseButtons b);
int ShiftNumber(Qt::KeyboardModifiers m);

// A picture file read into memory; nullopt when the file is missing or not a picture.
std::optional<QPixmap> LoadPicture(const std::string& path);

}  // namespace kesrow::forms
