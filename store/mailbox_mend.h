// The steps of MendIndex (store/mailbox_records.h), each giving what it found as a value:
// judge the index at a glance, list the numbers no usable section holds, list the message
// file's unlisted records again, and tell the damage. MendIndex runs them in turn and keeps,
// between runs, which indexes were found sound and what was told already.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

#include "store/mailbox_index.h"
#include "store/message_file_state.h"

namespace kesrow {

// What the index's shape says without a walk of its sections.
struct IndexJudgement {
  enum class Verdict {
    Sound,  // [Main] and one section for each message, the last one among them
    Quiet,  // looked at whole with this surplus before, and it needed nothing then
    Empty,  // a new mailbox, or one whose first store was cut short
    Look,   // its sections are walked
  };
  Verdict verdict = Verdict::Look;
  std::optional<int64_t> stored;  // its Length, when it reads as a count
  int64_t surplus = 0;            // sections over the stored Length (over 0 without one)
};
// walked: this parse of the index was walked before; quietSurplus: the surplus it had when
// last looked at whole and found to need nothing. A parse read anew is walked once however
// sound it looks, unless it holds [Main] alone.
IndexJudgement JudgeIndex(const IndexShape& shape, bool walked, std::optional<int64_t> quietSurplus,
                          const std::string& datPath);

// The walk of the index's sections: the count it is mended to and what it lacks below it.
struct IndexHoles {
  int64_t present = 0;       // message sections the index holds
  bool lengthSound = false;  // the stored Length stands
  int64_t length = 0;        // the stored Length, or one recounted from the sections
  std::vector<int64_t> holes;    // numbers below length that no usable section holds
  std::vector<int64_t> seconds;  // sections naming the record an earlier one names, in order
  std::unordered_map<IdKey, int64_t, IdKeyHash> named;  // what usable sections name: MsgLen
};
IndexHoles ListHoles(const std::string& path, const std::string& datPath, std::optional<int64_t> stored,
                     int64_t indexSize);

// The message file's records that no usable section (nor `pending`) names, listed again:
// on the holes first, then on from the count (the holes alone when holesOnly).
struct Relisted {
  std::vector<std::pair<std::string, IndexKeys>> sections;  // by section name
  std::vector<int64_t> numbers;                             // the same, as message numbers
  size_t ownIds = 0;         // records that carried another's identifier and got their own
  bool fileKnown = false;    // the message file's state could be had
};
Relisted RelistRecords(const std::string& datPath, const IndexHoles& found, const std::vector<std::string>& pending,
                       bool holesOnly);

// The one text that tells what was found and done to the index of mailbox n.
struct MendReport {
  int64_t n = 0;
  std::string path;
  IndexShape shape;
  int64_t newLength = 0;
  bool written = true;
  int error = 0;  // of the failed write
};
std::string DamageText(const MendReport& report, const IndexHoles& found, const Relisted& relisted);

}  // namespace kesrow
