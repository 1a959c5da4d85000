// The message list's rules that need no window: cell texts, the unread summary, sorting;
// and its reads and marks of the store.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace kesrow {

// The one rule for the window caption and the tray icon: T rows, K of them unread.
struct UnreadSummaryText {
  std::string caption;
  int trayImage;  // 3 with unread mail, 4 without
  std::string trayTip;
};
UnreadSummaryText UnreadSummary(int64_t total, int64_t unread);

// The argument itself when it is exactly 2 characters long, else "0" followed by it.
std::string Pad(const std::string& text);
std::string Pad(int64_t n);

// "yyyy-mm-dd hh:mm" of a stored time.
std::string DateCell(int year, int month, int day, int hour, int minute);
// The stored length in kilobytes followed by "KB": 0 bytes 0KB, 1 to 2047 bytes 1KB.
std::string SizeCell(int64_t length);

// The key of a row: "MSG" followed by the message number; -1 when the key is no row key.
std::string RowKey(int64_t msgIndex);
int64_t RowIndex(const std::string& key);

// Column click: the same column flips the order, another sorts ascending.
struct SortState {
  int column = 0;  // 0-based
  int order = 0;   // 0 ascending, 1 descending
  bool sorted = false;
};
SortState SortAfterColumnClick(const SortState& current, int clickedColumn1Based);

inline constexpr int kSizeColumn = 4;  // sorts by number, not by text
// Compares two cells of a column as the list's SortCompare: the size column by its number;
// 0 for the others (and for equal sizes), which the list orders by their shown text,
// case-blind (Subject and From as shown, decoded), then by the bytes. The date cell's form
// sorts by time.
int CompareCells(int column, const std::string& a, const std::string& b);

}  // namespace kesrow

namespace kesrow {

// The index keys a fill reads of each message, in this order.
inline constexpr const char* kListIndexKeys[] = {"Subject", "MsgLen", "From", "Flag", "Date"};

// The cells of one row of the list.
struct ListRowCells {
  std::string key, subject, flag, from, date, size;
};
// A row counts as unread when its flag holds "U".
inline bool IsUnreadFlag(const std::string& flag) { return flag.find('U') != std::string::npos; }
// One row from the values of kListIndexKeys of message i, as the index holds them. The
// subject and the sender are shown with their encoded-words decoded. A date not in the
// stored form "mm-dd-yyyy hh:mm:ss" leaves its cell empty; a length that is no number
// counts as 0.
ListRowCells MakeRowCells(int64_t msgIndex, const std::array<std::string, 5>& values);

// The mark commands: the letter a selected row gets, or nullopt when it stays as it is.
enum class MarkKind { Read, Unread, Queued };
std::optional<std::string> MarkedFlag(MarkKind kind, const std::string& flag);

// The store as the list reads and marks it.
struct MsgRecord;
// Reads message m of mailbox n for viewing and marks it read in the index; false when it
// could not be read (or the password was given up).
bool ReadMessageForView(int64_t n, int64_t m, MsgRecord& record);

// The values of the message list's index keys of every message of mailbox n from `first`
// on, from one parse of its index.
std::vector<std::array<std::string, 5>> ReadMessageListSource(int64_t n, int64_t first = 0);

// The Flag of message m in the index of mailbox n.
void WriteIndexFlag(int64_t n, int64_t m, const std::string& flag);

}  // namespace kesrow
