// The check of a mailbox's index against its sections and its message file (MendIndex),
// and the one report of what it found.
#include <algorithm>
#include <optional>
#include <set>
#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

#include "mail/message_record.h"
#include "platform/core/app_error.h"
#include "platform/core/error_log.h"
#include "platform/core/file_io.h"
#include "platform/core/profile.h"
#include "platform/core/value_text.h"
#include "store/mailbox_index.h"
#include "store/mailbox_mend.h"
#include "store/mailbox_records.h"
#include "store/mailbox_store.h"
#include "store/message_file_state.h"

namespace kesrow {
namespace {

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
  std::optional<int64_t> QuietSurplus(const std::string& path) const {
    auto it = quiet_.find(path);
    return it != quiet_.end() ? std::optional<int64_t>(it->second) : std::nullopt;
  }
  void SetQuiet(const std::string& path, int64_t surplus) { quiet_[path] = surplus; }
  // The kept parse of the index that was last looked at whole: a parse read anew (the
  // session's first, or one after a change behind the store) is walked once, so that two
  // sections naming one record are found however sound the count looks.
  bool Walked(const std::string& path, uint64_t read) const {
    auto it = walked_.find(path);
    return it != walked_.end() && it->second == read;
  }
  void SetWalked(const std::string& path, uint64_t read) { walked_[path] = read; }
  void ClearQuiet(const std::string& path) { quiet_.erase(path); }
  // A section named a record the message file does not hold: the index is looked at whole
  // again, once for each state of its two files (a section whose record is gone for good
  // is no reason to walk the index at every read of it).
  bool LookAgain(const std::string& path, const FileStamp& index, const FileStamp& messages) {
    auto& seen = missLooks_[path];
    if (seen.first == index && seen.second == messages) return false;
    seen = {index, messages};
    walked_.erase(path);
    quiet_.erase(path);
    return true;
  }
  std::vector<std::pair<const char*, std::string>> Take() {
    std::vector<std::pair<const char*, std::string>> texts;
    texts.swap(queued_);
    return texts;
  }

 private:
  std::set<std::string> told_;
  std::vector<std::pair<const char*, std::string>> queued_;  // procedure, text
  std::unordered_map<std::string, int64_t> quiet_;
  std::unordered_map<std::string, uint64_t> walked_;
  std::unordered_map<std::string, std::pair<FileStamp, FileStamp>> missLooks_;
};

DamageLog& Damage() {
  static DamageLog log;
  return log;
}

// What the last walk of each index found it to name, with the parse it walked.
struct Listing {
  uint64_t read = 0;
  std::shared_ptr<const IdKeySet> ids;
};
std::unordered_map<std::string, Listing>& Listings() {
  static std::unordered_map<std::string, Listing> listings;
  return listings;
}

// A record of the message file that no usable section names: from its marker up to the
// next marker or the end of the file. `repeat`: its marker holds an identifier that stands
// earlier in the file, so the record needs one of its own before a section can name it.
struct Unlisted {
  int64_t start = 0, end = 0;
  bool repeat = false;
};

// Whether the bytes after a marker begin a stored message: a header field's name and ":".
// A marker quoted inside a message is followed by its text instead.
bool BeginsRecord(const std::string& datPath, int64_t pos) {
  constexpr size_t kLongestName = 76;
  std::string bytes;
  const auto idAndMarks = static_cast<int64_t>(kMsgIdLength) + 2;
  if (!ReadFileRange(datPath, pos + idAndMarks, kLongestName + 1, bytes)) return false;
  size_t k = 0;
  while (k < bytes.size() && bytes[k] > ' ' && bytes[k] < 127 && bytes[k] != ':') ++k;
  return k > 0 && k < bytes.size() && bytes[k] == ':';
}

std::vector<Unlisted> UnlistedRecords(const std::string& datPath, const MessageFileState& st,
                                      const std::unordered_map<IdKey, int64_t, IdKeyHash>& named) {
  struct Marker {
    int64_t pos;
    const IdKey* key;  // nullptr: a marker found again, which no section can name
  };
  std::vector<Marker> order;
  order.reserve(st.firstMarker.size());
  for (const auto& [key, pos] : st.firstMarker) order.push_back({pos, &key});
  for (int64_t pos : st.repeats) order.push_back({pos, nullptr});
  std::sort(order.begin(), order.end(),
            [](const Marker& a, const Marker& b) { return a.pos < b.pos; });
  const auto idAndMarks = static_cast<int64_t>(kMsgIdLength) + 2;
  std::vector<Unlisted> out;
  int64_t covered = 0;  // markers before this lie inside a listed record: quoted ones
  // A repeated marker outside the listed records is a record when a header follows it;
  // looked at only there, so quoted markers inside listed messages cost nothing.
  std::vector<bool> counts(order.size(), true);
  for (size_t i = 0; i < order.size(); ++i) {
    const Marker& at = order[i];
    if (at.pos < covered) {
      counts[i] = at.key != nullptr;
      continue;
    }
    if (!at.key) {
      counts[i] = BeginsRecord(datPath, at.pos);
      continue;
    }
    auto it = named.find(*at.key);
    if (it != named.end()) covered = at.pos + idAndMarks + std::max<int64_t>(it->second, 0);
  }
  covered = 0;
  for (size_t i = 0; i < order.size(); ++i) {
    const Marker& at = order[i];
    if (at.pos < covered || !counts[i]) continue;
    size_t j = i + 1;
    while (j < order.size() && !counts[j]) ++j;
    const int64_t next = j < order.size() ? order[j].pos : st.stamp.size;
    if (at.key) {
      auto it = named.find(*at.key);
      if (it != named.end()) {
        covered = at.pos + idAndMarks + std::max<int64_t>(it->second, 0);
        continue;
      }
    }
    if (next - at.pos >= idAndMarks) out.push_back({at.pos, next, at.key == nullptr});
  }
  return out;
}

// Gives the record at r.start an identifier of its own, written over the one it carries
// (the same 16 bytes, flushed), and tells st. False when the write failed.
bool GiveOwnIdentifier(const std::string& datPath, MessageFileState& st, const Unlisted& r,
                       std::string& id) {
  IdKey key;
  do id = MsgID();
  while (!PackId(id.data(), key) || st.firstMarker.count(key) ||
         st.lockRegion.find(kRecordStart + id + kRecordIdEnd) != std::string::npos);
  if (!WriteFileAt(datPath, r.start + 1, id, /*sync=*/true)) return false;
  st.firstMarker.emplace(key, r.start);
  st.starts.insert(std::lower_bound(st.starts.begin(), st.starts.end(), r.start), r.start);
  auto was = std::lower_bound(st.repeats.begin(), st.repeats.end(), r.start);
  if (was != st.repeats.end() && *was == r.start) st.repeats.erase(was);
  st.stamp = StatFile(datPath);
  return true;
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

IndexJudgement JudgeIndex(const IndexShape& shape, bool walked, std::optional<int64_t> quietSurplus,
                          const std::string& datPath) {
  IndexJudgement j;
  j.stored = shape.length ? TocLengthFromText(*shape.length) : std::nullopt;
  j.surplus = static_cast<int64_t>(shape.sections) - j.stored.value_or(0);
  using Verdict = IndexJudgement::Verdict;
  if (j.stored) {
    if (j.surplus == 1 && (*j.stored == 0 || (shape.lastPresent && walked)))
      j.verdict = Verdict::Sound;
    else if (walked && quietSurplus == j.surplus)
      j.verdict = Verdict::Quiet;
  } else if (shape.sections == 0 && (shape.size == 0 || StatFile(datPath).size <= 0)) {
    j.verdict = Verdict::Empty;
  }
  return j;
}

IndexHoles ListHoles(const std::string& path, const std::string& datPath, std::optional<int64_t> stored,
                     int64_t indexSize) {
  IndexHoles h;
  const std::vector<MessageSection> sections = IndexMessageSections(path);
  h.present = static_cast<int64_t>(sections.size());
  int64_t past = 0;  // sections at or past the stored count
  if (stored)
    for (const MessageSection& s : sections) past += s.m >= *stored ? 1 : 0;
  // A count ahead of the sections is no damage in itself (an unfinished store may leave
  // it so), but one larger than the index file has bytes, past a million, cannot be true:
  // every section takes more than one.
  constexpr int64_t kCountAheadAllowed = 1000000;
  h.lengthSound = stored && past <= kMostSectionsPerCommit && *stored <= std::max(indexSize, kCountAheadAllowed);
  h.length = stored.value_or(0);
  if (!h.lengthSound) {
    // One past the sections: those that lie so far beyond the number present that no
    // run of stores could have reached them are strays, and stay past the count.
    h.length = 0;
    for (const MessageSection& s : sections)
      if (s.m < h.present + kMostSectionsPerCommit) h.length = std::max(h.length, s.m + 1);
  }
  // A second section naming a record that an earlier one names is no entry of its own: its
  // number is listed again from a record that none names.
  // With the message file's markers known (it was read whole, and is as it was then), a
  // section whose identifier no marker holds names no record either: its number is listed
  // again from a record none names, as one that carries another record's identifier.
  const MessageFileState* markers = KnownMessageFileState(datPath);
  if (markers && (!markers->whole || markers->recordsStart < 0 || !(markers->stamp == StatFile(datPath))))
    markers = nullptr;
  std::vector<bool> usable(static_cast<size_t>(h.length));
  h.named.reserve(sections.size());
  for (const MessageSection& s : sections) {
    if (s.m >= h.length) continue;
    IdKey key;
    const std::optional<int64_t> len = TocLengthFromText(s.len);
    if (s.id.size() != kMsgIdLength || !len || !PackId(s.id.data(), key)) continue;
    if (markers && !markers->firstMarker.count(key)) continue;
    if (!h.named.emplace(key, *len).second) {
      h.seconds.push_back(s.m);
      continue;
    }
    usable[static_cast<size_t>(s.m)] = true;
  }
  std::sort(h.seconds.begin(), h.seconds.end());
  for (int64_t m = 0; m < h.length; ++m)
    if (!usable[static_cast<size_t>(m)]) h.holes.push_back(m);
  return h;
}

Relisted RelistRecords(const std::string& datPath, const IndexHoles& found, const std::vector<std::string>& pending,
                       bool holesOnly) {
  Relisted out;
  MessageFileState* st = StateOf(datPath);
  out.fileKnown = st != nullptr;
  if (!st || st->stamp.size <= 0 || st->recordsStart < 0) return out;
  // The records of a commit under way are named by it.
  std::unordered_map<IdKey, int64_t, IdKeyHash> named = found.named;
  for (const std::string& id : pending) {
    IdKey key;
    if (id.size() == kMsgIdLength && PackId(id.data(), key)) named.emplace(key, -1);
  }
  size_t hole = 0;
  int64_t next = found.length;
  for (const Unlisted& r : UnlistedRecords(datPath, *st, named)) {
    if (holesOnly && hole == found.holes.size()) break;
    IndexKeys keys;
    if (!SectionOfRecord(datPath, r, keys)) break;
    if (r.repeat) {
      // The new identifier reaches the file before any section names it.
      std::string id;
      if (!GiveOwnIdentifier(datPath, *st, r, id)) continue;
      for (auto& [key, value] : keys)
        if (key == "MsgID") value = id;
      ++out.ownIds;
    }
    const int64_t m = hole < found.holes.size() ? found.holes[hole++] : next++;
    out.sections.emplace_back(SectionName(m), std::move(keys));
    out.numbers.push_back(m);
  }
  return out;
}

std::string DamageText(const MendReport& report, const IndexHoles& found, const Relisted& relisted) {
  std::vector<std::string> parts;
  if (!found.lengthSound) {
    const IndexShape& shape = report.shape;
    parts.push_back(shape.length ? "its message count (" + *shape.length + ") does not fit the " +
                                       std::to_string(found.present) + " message sections it holds"
                                 : std::string(shape.exists ? "its message count could not be read"
                                                            : "the file is missing"));
  }
  if (!found.seconds.empty())
    parts.push_back("messages " + NumbersText(found.seconds) + " named the same record as an earlier message");
  if (relisted.ownIds > 0)
    parts.push_back(std::to_string(relisted.ownIds) +
                    " records of the message file carried the identifier of an earlier record "
                    "and were given their own");
  if (!relisted.sections.empty())
    parts.push_back(std::to_string(relisted.sections.size()) +
                    " messages of the message file had no entry and are listed again as "
                    "messages " +
                    NumbersText(relisted.numbers) +
                    ", marked read; the next check knows those still on the server by their headers and stores none of them again");
  std::string text = "The index " + report.path + " of mailbox " + std::to_string(report.n) + " is damaged: ";
  for (size_t i = 0; i < parts.size(); ++i) text += (i ? "; " : "") + parts[i];
  text += ". The count was set to " + std::to_string(report.newLength) + "; new messages are stored after them";
  if (!report.written)
    text += " (the index could not be written: " +
            ErrorFromErrno(report.error ? report.error : EIO).description + ")";
  return text;
}

namespace {

// MendIndex; holesOnly: unlisted records go on numbers below the count alone, so that a
// read never changes how many messages the list holds.
int64_t Mend(int64_t n, const std::vector<std::string>& pending, bool holesOnly) {
  const std::string path = IndexFilePath(n);
  const std::string datPath = MessageFilePath(n);
  DamageLog& log = Damage();
  const IndexShape shape = ShapeOfIndex(path);
  const IndexJudgement judged = JudgeIndex(shape, log.Walked(path, shape.read), log.QuietSurplus(path), datPath);
  switch (judged.verdict) {
    case IndexJudgement::Verdict::Sound:
      log.SetWalked(path, shape.read);
      log.Sound(path);
      return *judged.stored;
    case IndexJudgement::Verdict::Quiet:
      return *judged.stored;
    case IndexJudgement::Verdict::Empty:
      return 0;
    case IndexJudgement::Verdict::Look:
      break;
  }

  // Whatever the look finds, this parse has been walked (a rewrite below keeps its name).
  struct MarkWalked {
    DamageLog& log;
    const std::string& path;
    ~MarkWalked() { log.SetWalked(path, ProfileReadSerial(path)); }
  } markWalked{log, path};
  const IndexHoles found = ListHoles(path, datPath, judged.stored, shape.size);
  {
    auto ids = std::make_shared<IdKeySet>();
    ids->reserve(found.named.size());
    for (const auto& [key, len] : found.named) ids->insert(key);
    Listings()[path] = {shape.read, std::move(ids)};
  }
  if (found.lengthSound && found.holes.empty()) {
    log.SetQuiet(path, judged.surplus);
    log.Sound(path);
    return found.length;
  }

  // Damage: the message file holds the mail, and its unlisted records are listed again.
  const Relisted relisted = RelistRecords(datPath, found, pending, holesOnly);
  if (found.lengthSound && relisted.sections.empty() && found.seconds.empty()) {
    if (relisted.fileKnown) log.SetQuiet(path, judged.surplus);
    return found.length;
  }
  if (!found.lengthSound && relisted.sections.empty() && found.present == 0) return 0;
  log.ClearQuiet(path);
  MendReport report{n, path, shape, found.length};
  for (int64_t m : relisted.numbers) report.newLength = std::max(report.newLength, m + 1);
  // Nothing to write when only second sections were found and no record is left to list.
  report.written = (found.lengthSound && relisted.sections.empty()) ||
                   RewriteIndexSections(path, relisted.sections, report.newLength, &report.error);
  log.Found(path, DamageText(report, found, relisted));
  return report.written ? report.newLength : found.length;
}

}  // namespace

int64_t MendIndex(int64_t n, const std::vector<std::string>& pending) { return Mend(n, pending, false); }

bool MendIndexAfterMissingRecord(int64_t n) {
  const std::string path = IndexFilePath(n);
  const MessageFileState* st = KnownMessageFileState(MessageFilePath(n));
  if (!st || !st->whole || !Damage().LookAgain(path, StatFile(path), st->stamp)) return false;
  Mend(n, {}, /*holesOnly=*/true);
  ReportIndexDamage();
  return true;
}

std::shared_ptr<const IdKeySet> ListedIds(const std::string& idxPath) {
  const uint64_t read = ProfileReadSerial(idxPath);
  if (auto it = Listings().find(idxPath); it != Listings().end() && it->second.read == read)
    return it->second.ids;
  auto ids = std::make_shared<IdKeySet>();
  IdKey key;
  for (const MessageSection& s : IndexMessageSections(idxPath))
    if (s.id.size() == kMsgIdLength && PackId(s.id.data(), key)) ids->insert(key);
  Listings()[idxPath] = {read, ids};
  return ids;
}

void TellAtReport(const char* procedure, std::string text) {
  Damage().Queue(procedure, std::move(text));
}

void ReportIndexDamage() {
  // Taken first: the box lets other events run, which may report again.
  for (const auto& [procedure, text] : Damage().Take())
    LogError("mdlMail", procedure, err::kInvalidFileFormat, text);
}

}  // namespace kesrow
