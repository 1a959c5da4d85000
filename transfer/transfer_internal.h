// Small helpers shared by the files of the mail transfer (not part of its interface).
#pragma once

#include <cmath>
#include <string>
#include <string_view>

#include "platform/core/value_text.h"
#include "store/settings.h"

namespace kesrow::transfer_detail {

inline constexpr const char* kEol = "\r\n";

inline bool StartsWith(std::string_view text, std::string_view prefix) {
  return text.substr(0, prefix.size()) == prefix;
}

// A setting, with "False" (never written) read as empty.
inline std::string Setting(const std::string& name) {
  std::string v = ReadSetting(name);
  return IsSet(v) ? v : std::string();
}

// The share of a message of `size` bytes that has arrived, in whole percent.
inline int ArrivedPercent(double have, double size) {
  return have >= size ? 100 : static_cast<int>(std::lround(have * 100 / size));
}

}  // namespace kesrow::transfer_detail
