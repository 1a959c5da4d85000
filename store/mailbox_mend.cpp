// The check of a mailbox's index against its sections and its message file (MendIndex),
// and the one report of what it found.
#include <algorithm>
#include <optional>
#include <set>
#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

#include "platform/core/error_log.h"
#include "platform/core/file_io.h"
#include "store/mailbox_index.h"
#include "store/mailbox_records.h"
#include "store/mailbox_store.h"
#include "store/message_file_state.h"
#include "store/msg_record.h"
#include "store/value_text.h"

namespace kesrow {
namespace {

constexpr int32_t kInvalidFileFormat = 321;

// What this run found of damaged indexes, and what is still to be told.
class DamageLog {
 public:
  // Told at the next report, unless this index's damage was told already and the index
  // has not been found sound since (a damage that cannot be mended is told once).
  void Found(const std::string& path, std::string text) {
    if (told_.insert(path).second) queued_.emplace_back("GetTocLength", std::move(text));
  }
  void Queue(const char* procedure, std::string text) {
    queued_.emplace_back(procedure, std::move(text));
  }
  void Sound(const std::string& path) {
    if (!told_.empty()) told_.erase(path);
  }
  // An index looked at whole that needed nothing (a Length ahead of its sections, with no
  // record to fill the numbers between): while it keeps that surplus of sections over
  // Length (a store adds one of each, a delete takes as many of each), it is not looked
  // at whole again.
  bool Quiet(const std::string& path, int64_t surplus) const {
    auto it = quiet_.find(path);
    return it != quiet_.end() && it->second == surplus;
  }
  void SetQuiet(const std::string& path, int64_t surplus) { quiet_[path] = surplus; }
  void ClearQuiet(const std::string& path) { quiet_.erase(path); }
  std::vector<std::pair<const char*, std::string>> Take() {
    std::vector<std::pair<const char*, std::string>> texts;
    texts.swap(queued_);
    return texts;
  }

 private:
  std::set<std::string> told_;
  std::vector<std::pair<const char*, std::string>> queued_;  // procedure, text
  std::unordered_map<std::string, int64_t> quiet_;
};

DamageLog& Damage() {
  static DamageLog log;
  return log;
}

// A record of the message file that no usable section names: from its marker up to the
// next marker or the end of the file.
struct Unlisted {
  int64_t start = 0, end = 0;
};

std::vector<Unlisted> UnlistedRecords(const MessageFileState& st,
                                      const std::unordered_map<IdKey, int64_t, IdKeyHash>& named) {
  std::vector<std::pair<int64_t, IdKey>> order;
  order.reserve(st.firstMarker.size());
  for (const auto& [key, pos] : st.firstMarker) order.emplace_back(pos, key);
  std::sort(order.begin(), order.end(),
            [](const auto& a, const auto& b) { return a.first < b.first; });
  const auto idAndMarks = static_cast<int64_t>(kMsgIdLength) + 2;
  std::vector<Unlisted> out;
  int64_t covered = 0;  // markers before this lie inside a listed record: quoted ones
  for (size_t i = 0; i < order.size(); ++i) {
    const auto& [pos, key] = order[i];
    if (pos < covered) continue;
    const int64_t next = i + 1 < order.size() ? order[i + 1].first : st.stamp.size;
    auto it = named.find(key);
    if (it != named.end()) {
      covered = pos + idAndMarks + std::max<int64_t>(it->second, 0);
      continue;
    }
    if (next - pos >= idAndMarks) out.push_back({pos, next});
  }
  return out;
}

// The index section of an unlisted record, from its own bytes.
bool SectionOfRecord(const std::string& datPath, const Unlisted& r, IndexKeys& keys) {
  constexpr int64_t kHeaderLimit = int64_t{1} << 20;
  const auto idAndMarks = static_cast<int64_t>(kMsgIdLength) + 2;
  std::string bytes;
  const auto want = static_cast<size_t>(std::min(r.end - r.start, idAndMarks + kHeaderLimit));
  if (!ReadFileRange(datPath, r.start, want, bytes) || bytes.size() != want) return false;
  const size_t b = bytes.find("\r\n\r\n", static_cast<size_t>(idAndMarks));
  const std::string_view header = std::string_view(bytes).substr(
      static_cast<size_t>(idAndMarks),
      b == std::string::npos ? std::string::npos : b - static_cast<size_t>(idAndMarks));
  const MsgRecord msg = ParseHeaders(header);
  AppendedRecord record;
  record.id = bytes.substr(1, kMsgIdLength);
  record.msgLen = r.end - r.start - idAndMarks;
  keys = IndexEntryKeys(msg, record);
  keys[1].second = "R";  // read or not, nobody can say
  return true;
}

std::string NumbersText(const std::vector<int64_t>& numbers) {
  std::string t;
  for (size_t i = 0; i < numbers.size(); ++i) {
    // Runs as "a-b", so a long list stays short.
    size_t j = i;
    while (j + 1 < numbers.size() && numbers[j + 1] == numbers[j] + 1) ++j;
    if (!t.empty()) t += ", ";
    t += std::to_string(numbers[i]);
    if (j > i) t += "-" + std::to_string(numbers[j]);
    i = j;
  }
  return t;
}

}  // namespace

int64_t MendIndex(int64_t n, const std::vector<std::string>& pending) {
  const std::string path = IndexFilePath(n);
  const std::string datPath = MessageFilePath(n);
  DamageLog& log = Damage();
  const IndexShape shape = ShapeOfIndex(path);
  const std::optional<int64_t> stored =
      shape.length ? TocLengthFromText(*shape.length) : std::nullopt;
  const int64_t surplus = static_cast<int64_t>(shape.sections) - stored.value_or(0);
  if (stored) {
    // [Main] and one section for each message, the last one among them.
    if (surplus == 1 && (*stored == 0 || shape.lastPresent)) {
      log.Sound(path);
      return *stored;
    }
    if (log.Quiet(path, surplus)) return *stored;
  } else if (shape.sections == 0 && (shape.size == 0 || StatFile(datPath).size <= 0)) {
    return 0;  // a new mailbox, or one whose first store was cut short
  }

  const std::vector<MessageSection> sections = IndexMessageSections(path);
  const auto present = static_cast<int64_t>(sections.size());
  int64_t past = 0;  // sections at or past the stored count
  if (stored) {
    const int64_t count = *stored;
    for (const MessageSection& s : sections) past += s.m >= count ? 1 : 0;
  }
  // A count ahead of the sections is no damage in itself (an unfinished store may leave
  // it so), but one larger than the index file has bytes, past a million, cannot be true:
  // every section takes more than one.
  constexpr int64_t kCountAheadAllowed = 1000000;
  const bool lengthSound = stored && past <= kMostSectionsPerCommit &&
                           *stored <= std::max(shape.size, kCountAheadAllowed);
  int64_t length = stored.value_or(0);
  if (!lengthSound) {
    // One past the sections: those that lie so far beyond the number present that no
    // run of stores could have reached them are strays, and stay past the count.
    length = 0;
    for (const MessageSection& s : sections)
      if (s.m < present + kMostSectionsPerCommit) length = std::max(length, s.m + 1);
  }

  // The numbers below the count that no usable section holds, and what the usable ones name.
  std::vector<bool> usable(static_cast<size_t>(length));
  std::unordered_map<IdKey, int64_t, IdKeyHash> named;
  for (const MessageSection& s : sections) {
    if (s.m >= length) continue;
    IdKey key;
    const std::optional<int64_t> len = TocLengthFromText(s.len);
    if (s.id.size() != kMsgIdLength || !len || !PackId(s.id.data(), key)) continue;
    usable[static_cast<size_t>(s.m)] = true;
    named.emplace(key, *len);
  }
  for (const std::string& id : pending) {
    IdKey key;
    if (id.size() == kMsgIdLength && PackId(id.data(), key)) named.emplace(key, -1);
  }
  std::vector<int64_t> holes;
  for (int64_t m = 0; m < length; ++m)
    if (!usable[static_cast<size_t>(m)]) holes.push_back(m);
  if (lengthSound && holes.empty()) {
    log.SetQuiet(path, surplus);
    log.Sound(path);
    return length;
  }

  // Damage: the message file holds the mail, and its unlisted records are listed again.
  std::vector<std::pair<std::string, IndexKeys>> rebuilt;
  std::vector<int64_t> numbers;
  MessageFileState* st = StateOf(datPath);
  if (st && st->stamp.size > 0 && st->recordsStart >= 0) {
    size_t hole = 0;
    int64_t next = length;
    for (const Unlisted& r : UnlistedRecords(*st, named)) {
      IndexKeys keys;
      if (!SectionOfRecord(datPath, r, keys)) break;
      const int64_t m = hole < holes.size() ? holes[hole++] : next++;
      rebuilt.emplace_back(SectionName(m), std::move(keys));
      numbers.push_back(m);
    }
  }
  if (lengthSound && rebuilt.empty()) {
    if (st) log.SetQuiet(path, surplus);
    return length;
  }
  if (!lengthSound && rebuilt.empty() && present == 0) return 0;
  log.ClearQuiet(path);
  int64_t newLength = length;
  for (int64_t m : numbers) newLength = std::max(newLength, m + 1);

  int e = 0;
  const bool written = RewriteIndexSections(path, rebuilt, newLength, &e);
  std::string text = "The index " + path + " of mailbox " + std::to_string(n) + " is damaged: ";
  if (!lengthSound) {
    text += shape.length ? "its message count (" + *shape.length + ") does not fit the " +
                               std::to_string(present) + " message sections it holds"
                         : std::string(shape.exists ? "its message count could not be read"
                                                    : "the file is missing");
    if (!rebuilt.empty()) text += "; ";
  }
  if (!rebuilt.empty())
    text += std::to_string(rebuilt.size()) +
            " messages of the message file had no entry and are listed again as messages " +
            NumbersText(numbers) +
            ", marked read; one left on the server may be fetched once more";
  text += ". The count was set to " + std::to_string(newLength) +
          "; new messages are stored after them";
  if (!written) text += " (the index could not be written: " + ErrorFromErrno(e ? e : EIO).description + ")";
  log.Found(path, std::move(text));
  return written ? newLength : length;
}

void TellAtReport(const char* procedure, std::string text) {
  Damage().Queue(procedure, std::move(text));
}

void ReportIndexDamage() {
  // Taken first: the box lets other events run, which may report again.
  for (const auto& [procedure, text] : Damage().Take())
    LogError("mdlMail", procedure, kInvalidFileFormat, text);
}

}  // namespace kesrow
