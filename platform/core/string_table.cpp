/*
 * Builds, at compile time, an array indexed by string id from resources/strings.inc, and answers
 * every lookup from it.
 */
#include "platform/core/string_table.h"

#include <array>
#include <string_view>

namespace kesrow {
namespace {

constexpr auto kTable = [] {
  std::array<std::string_view, kLastStringId + 1> t{};
#define KESROW_STRING(id, text) t[id] = text;
#include "resources/strings.inc"
#undef KESROW_STRING
  return t;
}();

}  // namespace

bool HasResString(int id) {
  // An id the include file never sets keeps a null view, which marks it as having no text.
  return id >= kFirstStringId && id <= kLastStringId && kTable[id].data() != nullptr;
}

std::string LoadResString(int id) {
  if (!HasResString(id)) return {};
  return std::string(kTable[id]);
}

}  // namespace kesrow
