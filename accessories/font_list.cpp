#include "accessories/font_list.h"

#include <algorithm>
#include <optional>

#include "platform/core/ascii.h"

namespace kesrow {

namespace {

// The order of a sorted list box: letters compared without case, ties by the bytes so the
// result does not depend on the order the platform gave.
bool SortsBefore(const std::string& a, const std::string& b) {
  const size_t n = std::min(a.size(), b.size());
  for (size_t i = 0; i < n; ++i) {
    const auto x = static_cast<unsigned char>(LowerChar(a[i]));
    const auto y = static_cast<unsigned char>(LowerChar(b[i]));
    if (x != y) return x < y;
  }
  if (a.size() != b.size()) return a.size() < b.size();
  return a < b;
}

}  // namespace

std::vector<std::string> BuildFontList(const std::vector<std::string>& screenFamilies,
                                       const std::string& storedFontName) {
  const std::string wanted = storedFontName == "False" ? "ms sans serif" : storedFontName;
  std::optional<std::string> first;
  std::vector<std::string> rest;
  rest.reserve(screenFamilies.size());
  for (const auto& family : screenFamilies) {
    if (!first && EqualNoCase(family, wanted))
      first = family;
    else
      rest.push_back(family);
  }
  std::stable_sort(rest.begin(), rest.end(), SortsBefore);
  if (first) rest.insert(rest.begin(), *first);
  return rest;
}

}  // namespace kesrow
