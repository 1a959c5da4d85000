// Where the windows keep their place between runs: each value is applied at load only when
// it is stored, and the main window writes its geometry on Quit.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "accessories/appearance.h"  // NumberReading

namespace kesrow {

// A stored length or place: nullopt when the value is missing, empty or no number.
std::optional<int64_t> StoredTwips(const std::string& name);

// A window's stored place: <prefix>L, <prefix>T and, `withSize`, <prefix>H and <prefix>W (a
// size of 0 or less counts as none). A value not set or no number is nullopt.
struct StoredPlace {
  std::optional<int64_t> left, top, height, width;
};
StoredPlace ReadStoredPlace(const std::string& prefix, bool withSize, NumberReading reading);

enum class WindowState { Normal = 0, Minimised = 1, Maximised = 2 };

// What the main window's load restores.
struct MainWindowStored {
  std::optional<int64_t> height, width;  // PosH, PosW
  std::optional<WindowState> state;      // WND
  std::optional<int> sortKey;            // LVSK
  std::optional<int> sortOrder;          // LVSO
  std::optional<bool> sorted;            // LVS; "False" counts as not set
};
MainWindowStored ReadMainWindowStored();

// What Quit stores, in the order it stores it.
struct MainWindowGeometry {
  int64_t left = 0, top = 0, width = 0, height = 0;
  WindowState state = WindowState::Normal;
  int64_t barWidth = 0;
  int sortKey = 0, sortOrder = 0;
  bool sorted = false;
};
// PosL, PosT; PosW, PosH unless maximised; Ex; Bar; WND; LVSO; LVSK; LVS.
void StoreMainWindowGeometry(const MainWindowGeometry& g);

}  // namespace kesrow
