// The string table: user-interface texts loaded by number (resources/strings.inc).
#pragma once

#include <string>

namespace kesrow {

inline constexpr int kFirstStringId = 1;
inline constexpr int kLastStringId = 135;

// The text of string `id`; the empty text for an id that has none.
std::string LoadResString(int id);
bool HasResString(int id);

}  // namespace kesrow
