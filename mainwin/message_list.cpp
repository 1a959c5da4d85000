/*
 * Turns the message index's values into list cells and status texts, and reads and marks the store
 * for the list. ReadMessageListSource gathers the five kListIndexKeys values of each message;
 * MakeRowCells turns one such array into a row keyed by RowKey, and RowIndex maps a key back to
 * its message number. UnreadSummary gives the caption, tray image and tip, SortAfterColumnClick
 * and CompareCells drive sorting, and MarkedFlag with WriteIndexFlag change a row's flag.
 */
#include "mainwin/message_list.h"

#include <cstdio>
#include <cstdlib>
#include <iterator>

#include "mail/header.h"
#include "mail/message_record.h"
#include "platform/core/clock.h"
#include "platform/core/string_table.h"
#include "resources/string_ids.h"
#include "store/mailbox_store.h"

namespace kesrow {

// A total of 0 reads "no" and any unread count at or below 0 counts as none. Example: total 5,
// unread 2 gives "You have 5 messages. You have 2 new messages." and image 3.
UnreadSummaryText UnreadSummary(int64_t total, int64_t unread) {
  std::string x = total == 0 ? "no" : std::to_string(total);
  UnreadSummaryText s;
  s.caption = "You have " + x + " messages. You have";
  if (unread <= 0) {
    s.caption += " no new messages.";
    s.trayImage = 4;
    s.trayTip = "You have no unread messages.";
  } else if (unread == 1) {
    s.caption += " 1 new message.";
    s.trayImage = 3;
    s.trayTip = "You have 1 unread message.";
  } else {
    s.caption += " " + std::to_string(unread) + " new messages.";
    s.trayImage = 3;
    s.trayTip = "You have " + std::to_string(unread) + " unread messages.";
  }
  return s;
}

// Only a one-character text grows to two: 7 gives "07" and 12 stays "12", but 123 gives "0123" and
// an empty text "0".
std::string Pad(const std::string& text) { return text.size() == 2 ? text : "0" + text; }
std::string Pad(int64_t n) { return Pad(std::to_string(n)); }

std::string DateCell(int year, int month, int day, int hour, int minute) {
  return std::to_string(year) + "-" + Pad(month) + "-" + Pad(day) + " " + Pad(hour) + ":" + Pad(minute);
}

std::string SizeCell(int64_t length) {
  // Whole kilobytes truncate, so 3000 bytes give 2KB; only 1 to 1023 bytes, which divide to 0, are
  // raised to 1.
  int64_t k = length / 1024;
  if (k == 0) k = length == 0 ? 0 : 1;
  return std::to_string(k) + "KB";
}

std::string RowKey(int64_t msgIndex) { return "MSG" + std::to_string(msgIndex); }

int64_t RowIndex(const std::string& key) {
  // Needs "MSG" and at least one more character, every one a digit. "MSG42" gives 42; "MSG" and
  // "MSG4a" give -1, as does a value that could pass INT64_MAX on its next digit.
  if (key.size() < 4 || key.compare(0, 3, "MSG") != 0) return -1;
  int64_t v = 0;
  for (size_t i = 3; i < key.size(); ++i) {
    if (key[i] < '0' || key[i] > '9' || v > (INT64_MAX - 9) / 10) return -1;
    v = v * 10 + (key[i] - '0');
  }
  return v;
}

SortState SortAfterColumnClick(const SortState& current, int clickedColumn1Based) {
  SortState next = current;
  // The order toggles between 0 and 1 by XOR. Example: column 2 (0-based) ascending, click column
  // 3 (1-based): descending.
  next.order = clickedColumn1Based - 1 == current.column ? (current.order ^ 1) : 0;
  next.sorted = true;
  next.column = clickedColumn1Based - 1;
  return next;
}

int CompareCells(int column, const std::string& a, const std::string& b) {
  if (column != kSizeColumn) return 0;
  // atoll reads only the leading number, so the cell "12KB" compares as 12.
  long long x = std::atoll(a.c_str()), y = std::atoll(b.c_str());
  return x < y ? -1 : (x > y ? 1 : 0);
}

}  // namespace kesrow

namespace kesrow {

ListRowCells MakeRowCells(int64_t msgIndex, const std::array<std::string, 5>& v) {
  ListRowCells c;
  c.key = RowKey(msgIndex);
  // Encoded-words are shown decoded; the index keeps the bytes as they came.
  c.subject = v[0].empty() ? LoadResString(kStrNoSubject) : DecodedField(v[0]);
  c.flag = v[3];
  c.from = DecodedField(v[2]);
  LocalTime t;
  if (ParseStoreDate(v[4], t)) c.date = DateCell(t.year, t.month, t.day, t.hour, t.minute);
  long long length = std::atoll(v[1].c_str());
  // A negative stored length shows as 0KB.
  c.size = SizeCell(length < 0 ? 0 : length);
  return c;
}

std::optional<std::string> MarkedFlag(MarkKind kind, const std::string& flag) {
  switch (kind) {
    case MarkKind::Read:
      // Only unread and queued rows become read; a read row, or one with any other flag, stays as
      // it is.
      if (flag == "U" || flag == "Q") return "R";
      return std::nullopt;
    case MarkKind::Unread:
      if (flag != "U") return "U";
      return std::nullopt;
    case MarkKind::Queued:
      if (flag != "Q") return "Q";
      return std::nullopt;
  }
  return std::nullopt;
}

bool ReadMessageForView(int64_t n, int64_t m, MsgRecord& record) {
  return ReadMsg(n, m, record, /*markRead=*/true) == ReadOutcome::Read;
}

std::vector<std::array<std::string, 5>> ReadMessageListSource(int64_t n, int64_t first) {
  // Built once, on the first call, in the vector form ReadTocList takes.
  static const std::vector<std::string> keys(std::begin(kListIndexKeys), std::end(kListIndexKeys));
  std::vector<std::array<std::string, 5>> out;
  for (auto& values : ReadTocList(n, keys, first)) {
    std::array<std::string, 5> v;
    // A message with fewer values leaves the remaining cells empty; extra values are dropped.
    for (size_t k = 0; k < v.size() && k < values.size(); ++k) v[k] = std::move(values[k]);
    out.push_back(std::move(v));
  }
  return out;
}

void WriteIndexFlag(int64_t n, int64_t m, const std::string& flag) {
  WriteToc(SectionName(m), "Flag", flag, n);
}

}  // namespace kesrow
