// The filter editor's side of the filter file (filter_engine.h reads it): one filter loaded,
// saved or deleted at a time, each change one atomic rewrite of the file.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "store/filter_keys.h"  // the keyword lists and the names in the file

namespace kesrow {

// One filter as the editor shows it.
struct FilterDef {
  std::array<std::vector<std::string>, kFilterLists> keywords;
  bool andMode = true;  // "boolean": AND unless it reads "False"
  bool playen = false, txtalen = false, deleteMessage = false, moveen = false, copyen = false,
       areply = false;
  std::string playfle, txtaltxt, moveto, copyto;
  bool operator==(const FilterDef&) const = default;
};

// Filter n as the engine reads it; a missing section or file gives an empty filter (AND).
FilterDef LoadFilter(int64_t n);

// Writes filter n. Each list's keys 0 .. size-1 are written and the stored keys behind them
// emptied, so a shortened list does not read back its old tail; "boolean" is always written,
// so a filter without keywords is passed over by the engine, not the end of its walk. A value
// beginning or ending with a blank, TAB or quote mark is stored in double quotes, which the
// reader removes. False, with the file as it was, when it cannot be written.
bool SaveFilter(int64_t n, const FilterDef& filter);

// Delete Current: the keys of `shown` are emptied in section filt<n>, that section is renamed
// "deleted" and every filt<i> from n + 1 up to the first missing number becomes filt<i - 1>
// (section header lines only, names without regard to case); then every "deleted" section
// with a section after it goes. False, with the file as it was, when it cannot be read or
// written.
bool DeleteFilter(int64_t n, const FilterDef& shown);

}  // namespace kesrow
