/*
 * Reads and writes window places through the settings store. StoredTwips turns one setting into a
 * number, and ReadStoredPlace builds a window's left, top and optional size from keys sharing a
 * prefix. ReadMainWindowStored gathers the main window's restore values, keeping only those in
 * range. StoreMainWindowGeometry writes the Quit values in a fixed order. A missing, unset or
 * out-of-range value stays nullopt rather than failing the read.
 */
#include "accessories/window_geometry.h"

#include "platform/core/value_text.h"
#include "store/settings.h"

namespace kesrow {

std::optional<int64_t> StoredTwips(const std::string& name) {
  std::string v = ReadSetting(name);
  // A value IsSet rejects gives nullopt without being converted.
  if (!IsSet(v)) return std::nullopt;
  return TwipsFromText(v);
}

StoredPlace ReadStoredPlace(const std::string& prefix, bool withSize, NumberReading reading) {
  // Decimal reading goes through StoredTwips; any other reading converts with WholeNumberFromText.
  auto read = [&](const char* suffix) -> std::optional<int64_t> {
    if (reading == NumberReading::Decimal) return StoredTwips(prefix + suffix);
    std::string v = ReadSetting(prefix + suffix);
    if (!IsSet(v)) return std::nullopt;
    return WholeNumberFromText(v);
  };
  StoredPlace p;
  p.left = read("L");
  p.top = read("T");
  if (!withSize) return p;
  // A height or width of 0 or below is dropped, so a stored H of 0 leaves height nullopt.
  if (auto h = read("H"); h && *h > 0) p.height = h;
  if (auto w = read("W"); w && *w > 0) p.width = w;
  return p;
}

MainWindowStored ReadMainWindowStored() {
  MainWindowStored s;
  s.height = StoredTwips("PosH");
  s.width = StoredTwips("PosW");
  // Only 0 to 2 map to a WindowState; a stored 3 leaves state nullopt.
  if (auto w = StoredTwips("WND"); w && *w >= 0 && *w <= 2) s.state = static_cast<WindowState>(*w);
  if (auto k = StoredTwips("LVSK"); k && *k >= 0 && *k < 32768) s.sortKey = static_cast<int>(*k);
  if (auto o = StoredTwips("LVSO"); o && (*o == 0 || *o == 1)) s.sortOrder = static_cast<int>(*o);
  std::string sorted = ReadSetting("LVS");
  // Only the exact text "True" sets sorted; "False" or anything else leaves it nullopt.
  if (sorted == "True") s.sorted = true;
  return s;
}

void StoreMainWindowGeometry(const MainWindowGeometry& g) {
  WriteSetting("PosL", std::to_string(g.left));
  WriteSetting("PosT", std::to_string(g.top));
  // When maximised, PosW and PosH are not written, so the values stored earlier stand; Ex still
  // takes the current width.
  if (g.state != WindowState::Maximised) {
    WriteSetting("PosW", std::to_string(g.width));
    WriteSetting("PosH", std::to_string(g.height));
  }
  WriteSetting("Ex", std::to_string(g.width));
  WriteSetting("Bar", std::to_string(g.barWidth));
  WriteSetting("WND", std::to_string(static_cast<int>(g.state)));
  WriteSetting("LVSO", std::to_string(g.sortOrder));
  WriteSetting("LVSK", std::to_string(g.sortKey));
  WriteSetting("LVS", g.sorted ? "True" : "False");
}

}  // namespace kesrow
