/*
 * Builds the filter file path and filter n's section name; KeywordPrefix indexes its table by the
 * list, so ListFrom gives "keyfrom".
 */
#include "store/filter_keys.h"

#include "store/globals.h"

namespace kesrow {

std::string FilterFile() { return DataFolder + "krfilt.ini"; }

std::string FilterSection(int64_t n) { return "filt" + std::to_string(n); }

const char* KeywordPrefix(FilterList list) {
  static constexpr const char* kPrefixes[kFilterLists] = {"keybody", "keysubj", "keyfrom",
                                                          "keyhead", "keyto"};
  return kPrefixes[list];
}

}  // namespace kesrow
