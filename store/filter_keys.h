// Where the filter file is and the names inside it, shared by the engine that applies the
// filters, the editor that writes them and account removal, which renumbers their targets.
// Only names live here; each reader keeps its own rules for the values.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

namespace kesrow {

std::string FilterFile();  // DataFolder + "krfilt.ini"
// Filter n's section "filt<n>"; the filters are numbered from 0 without gaps.
std::string FilterSection(int64_t n);

// The five keyword lists, in the order they are stored and matched.
enum FilterList : size_t { ListBody, ListSubject, ListFrom, ListHeader, ListTo };
inline constexpr size_t kFilterLists = 5;
// "keybody", "keysubj", "keyfrom", "keyhead", "keyto": keyword i is the key prefix + i.
const char* KeywordPrefix(FilterList list);

// A filter's other keys. The switches are on when they read "1".
namespace filter_key {
inline constexpr const char* kAndMode = "boolean";  // AND unless it reads "False"
inline constexpr const char* kSoundOn = "playen";
inline constexpr const char* kSoundFile = "playfle";
inline constexpr const char* kAlertOn = "txtalen";
inline constexpr const char* kAlertText = "txtaltxt";
inline constexpr const char* kDelete = "delete";
inline constexpr const char* kMoveOn = "moveen";  // the second copy
inline constexpr const char* kMoveTarget = "moveto";
inline constexpr const char* kCopyOn = "copyen";
inline constexpr const char* kCopyTarget = "copyto";
inline constexpr const char* kReply = "areply";
}  // namespace filter_key

}  // namespace kesrow
