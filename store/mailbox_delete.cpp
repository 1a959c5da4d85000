// Removing messages from a mailbox: DeleteMsg and DeleteMsgs.
#include <algorithm>
#include <cstring>
#include <iterator>
#include <new>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/core/ascii.h"
#include "platform/core/file_io.h"
#include "platform/core/profile.h"
#include "platform/core/text_helpers.h"
#include "platform/core/value_text.h"
#include "store/mailbox_batch.h"
#include "store/mailbox_index.h"
#include "store/mailbox_records.h"
#include "store/mailbox_store.h"
#include "store/message_file_state.h"

namespace kesrow {
namespace {

// A message as the first section of its number names it: the identifier of its record
// and the record's length (-1 when either key is missing or unreadable). Each is filled
// while its section is read, before the next one is added.
struct ListedRecord {
  std::string id;
  int64_t msgLen = -1;
};

// The index without the sections of `gone` (message numbers, ascending, distinct), the
// later sections renumbered down past them, and Length set to newLength, raised where
// needed to one past the last message section left below oldLength (the sections past
// that count are a store cut short, which the next store writes over). One pass over
// whole lines: text inside values never moves a cut. With `listing`, also what the first
// section of each number below oldLength names, as a read of its keys finds it.
std::string EditIndexForDelete(std::string_view text, const std::vector<int64_t>& gone,
                               int64_t oldLength, int64_t& newLength,
                               std::vector<ListedRecord>* listing) {
  const std::string lengthValue = IndexLengthLine(newLength).substr(std::strlen("Length="));
  size_t lengthAt = std::string::npos;  // where lengthValue stands in the new text
  int64_t sectionsEnd = 0;               // one past the last message section left
  std::string out;
  out.reserve(text.size());
  std::vector<bool> cut(gone.size());  // the first section of that number is cut
  bool cutting = false, inMain = false, lengthSet = false;
  std::vector<bool> listed;  // the first section of that number was seen
  ListedRecord* filling = nullptr;
  bool idSeen = false, lenSeen = false;
  if (listing) listing->clear();
  size_t pos = 0;
  while (pos < text.size()) {
    size_t lf = text.find('\n', pos);
    size_t next = lf == std::string_view::npos ? text.size() : lf + 1;
    size_t textEnd = lf == std::string_view::npos ? text.size()
                     : lf > pos && text[lf - 1] == '\r' ? lf - 1
                                                        : lf;
    const std::string_view line = text.substr(pos, textEnd - pos);
    const std::string_view end = text.substr(textEnd, next - textEnd);
    pos = next;
    std::string_view name;
    if (SectionOfIndexLine(line, name)) {
      cutting = false;
      inMain = EqualNoCase(name, "Main");
      const int64_t i = MessageOfSection(name);
      filling = nullptr;
      if (listing && i >= 0 && i < oldLength) {
        // Grown with the sections found, not with Length, which may be anything.
        if (static_cast<size_t>(i) >= listed.size()) listed.resize(static_cast<size_t>(i) + 1);
        if (!listed[static_cast<size_t>(i)]) {
          listed[static_cast<size_t>(i)] = true;
          filling = &listing->emplace_back();
          idSeen = lenSeen = false;
        }
      }
      if (i >= 0) {
        auto at = std::lower_bound(gone.begin(), gone.end(), i);
        const auto below = static_cast<int64_t>(at - gone.begin());
        if (at != gone.end() && *at == i) {
          // A second section of a removed number stays as it stands.
          if (!cut[static_cast<size_t>(below)]) {
            cut[static_cast<size_t>(below)] = true;
            cutting = true;
            continue;
          }
          if (i < oldLength) sectionsEnd = std::max(sectionsEnd, i + 1);
        } else if (i < oldLength) {
          sectionsEnd = std::max(sectionsEnd, i - below + 1);
          if (below > 0) {
            out += "[Msg" + std::to_string(i - below) + "]";
            out += end;
            continue;
          }
        }
      }
    } else {
      if (filling && (!idSeen || !lenSeen)) {
        size_t eq = line.find('=');
        if (eq != std::string_view::npos) {
          std::string_view key = TrimBlanksAndTabs(line.substr(0, eq));
          std::string_view value = TrimBlanksAndTabs(line.substr(eq + 1));
          if (value.size() >= 2 && (value.front() == '"' || value.front() == '\'') &&
              value.back() == value.front())
            value = value.substr(1, value.size() - 2);
          if (!idSeen && EqualNoCase(key, "MsgID")) {
            idSeen = true;
            filling->id.assign(value);
          } else if (!lenSeen && EqualNoCase(key, "MsgLen")) {
            lenSeen = true;
            filling->msgLen = std::max<int64_t>(DecimalFromText(value).value_or(-1), -1);
          }
        }
      }
      if (cutting) continue;
      if (inMain && !lengthSet) {
        // The first Length of a [Main] section, as a write of the key finds it: its line is
        // written anew under the name's own spelling.
        size_t eq = line.find('=');
        std::string_view key = eq == std::string_view::npos
                                   ? std::string_view()
                                   : TrimBlanksAndTabs(line.substr(0, eq));
        if (eq != std::string_view::npos && EqualNoCase(key, "Length")) {
          out += key;
          out += '=';
          lengthAt = out.size();
          out += lengthValue;
          out += kCrLf;
          lengthSet = true;
          continue;
        }
      }
    }
    out += line;
    out += end;
  }
  // A number past the last section removes no message: counted, it would put Length
  // below sections still there, and the next store would write over the last of them.
  if (sectionsEnd > newLength) {
    newLength = sectionsEnd;
    if (lengthSet)
      out.replace(lengthAt, lengthValue.size(),
                  IndexLengthLine(newLength).substr(std::strlen("Length=")));
  }
  // No Length to overwrite: the key is added as a write of it adds it.
  return lengthSet ? out : IndexTextWithLength(out, newLength);
}

bool IsLineBreakByte(char c) { return c == '\r' || c == '\n'; }

// Whether the bytes from `end` on are line breaks (CR LF pairs left by lock changes, the
// blanks of records removed in place) and then a record or the end of the file of `size`
// bytes.
bool RecordEndsAt(const std::string& path, int64_t end, int64_t size, int* err) {
  constexpr size_t kWindow = 4096;
  std::string bytes;
  while (end < size) {
    if (!ReadFileRange(path, end, kWindow, bytes, err)) return false;
    size_t k = 0;
    while (k < bytes.size() && IsLineBreakByte(bytes[k])) ++k;
    if (k < bytes.size()) return bytes[k] == kRecordStart;
    if (bytes.size() < kWindow) return true;  // the file ended after the line breaks
    end += static_cast<int64_t>(k);
  }
  return end == size;
}

struct RecordCut {
  int64_t start = 0, end = 0;  // the record's bytes
  int64_t message = 0;         // -1: line breaks between records
};

// The remembered state of a message file from which `cuts` (ascending, disjoint) were
// removed (or, with `inPlace`, blanked where they stood). Markers never span a cut (a cut
// is a record, followed by CR, LF, Chr(5) or the end, or a run of line breaks, which no
// marker holds), so every marker outside the cuts stays, moved down by the bytes cut before
// it; a marker whose first place was cut is gone unless the file held it twice, and then
// the file is scanned again.
void ForgetCutRecords(const std::string& path, const std::vector<RecordCut>& cuts,
                      bool inPlace = false) {
  MessageFileState* known = KnownMessageFileState(path);
  if (!known) return;
  MessageFileState& st = *known;
  const FileStamp now = StatFile(path);
  if (!st.repeats.empty()) {
    if (!Describe(path, now, st, nullptr)) ForgetMessageFileState(path);
    return;
  }
  // before[k]: the bytes removed by cuts 0 .. k-1.
  std::vector<int64_t> before(cuts.size() + 1, 0);
  for (size_t k = 0; k < cuts.size() && !inPlace; ++k)
    before[k + 1] = before[k] + cuts[k].end - cuts[k].start;
  // Where the marker at p stands now; -1 when it was cut.
  auto moved = [&](int64_t p) {
    auto after = std::upper_bound(cuts.begin(), cuts.end(), p,
                                  [](int64_t v, const RecordCut& c) { return v < c.start; });
    const auto k = static_cast<size_t>(after - cuts.begin());  // cuts starting at or before p
    return k > 0 && p < cuts[k - 1].end ? int64_t{-1} : p - before[k];
  };
  for (auto m = st.firstMarker.begin(); m != st.firstMarker.end();) {
    const int64_t to = moved(m->second);
    if (to < 0) {
      m = st.firstMarker.erase(m);
      continue;
    }
    m->second = to;
    ++m;
  }
  // The order stays: every marker moves down by the bytes cut before it.
  size_t kept = 0;
  for (int64_t p : st.starts)
    if (const int64_t to = moved(p); to >= 0) st.starts[kept++] = to;
  st.starts.resize(kept);
  st.stamp = now;
}

// A big message file as its index and the store's memory of it describe it: the records
// the entries name, located and each once, and the cuts, in file order without overlaps;
// what lies between them (gaps) is blanks and records no entry names.
struct FileLayout {
  struct Piece {
    int64_t start, end;
    int64_t cut;  // index into the cuts, or -1 for a record that stays
  };
  std::vector<Piece> pieces;
  int64_t blankBytes = 0;  // in the gaps, and the cuts, which become blanks
};

FileLayout LayOut(const MessageFileState& st, int64_t size,
                  const std::vector<ListedRecord>& listing, const std::vector<RecordCut>& cuts) {
  using Piece = FileLayout::Piece;
  std::vector<Piece> all;
  all.reserve(listing.size() + cuts.size());
  for (size_t k = 0; k < cuts.size(); ++k)
    all.push_back({cuts[k].start, cuts[k].end, static_cast<int64_t>(k)});
  const int64_t idAndMarks = static_cast<int64_t>(kMsgIdLength) + 2;
  for (const ListedRecord& r : listing) {
    IdKey key;
    if (r.msgLen < 0 || r.id.size() != kMsgIdLength || !PackId(r.id.data(), key)) continue;
    auto at = st.firstMarker.find(key);
    // An entry that names no record, or more bytes than the file holds, describes nothing.
    if (at == st.firstMarker.end() || r.msgLen > size - at->second - idAndMarks) continue;
    all.push_back({at->second, at->second + idAndMarks + r.msgLen, -1});
  }
  // Cuts first where a record starts: a cut is also listed.
  std::sort(all.begin(), all.end(), [](const Piece& a, const Piece& b) {
    return a.start != b.start ? a.start < b.start : a.cut > b.cut;
  });
  FileLayout out;
  std::vector<int64_t> markers;  // where records begin that no entry names
  markers.reserve(st.firstMarker.size());
  for (const auto& [key, pos] : st.firstMarker) markers.push_back(pos);
  std::sort(markers.begin(), markers.end());
  auto marker = markers.begin();
  int64_t at = std::max<int64_t>(st.recordsStart, 0);
  auto gap = [&](int64_t to) {
    // Up to the first record in it that no entry names; from there on it is that record.
    marker = std::lower_bound(marker, markers.end(), at);
    const int64_t blankEnd = marker != markers.end() && *marker < to ? *marker : to;
    if (blankEnd > at) out.blankBytes += blankEnd - at;
  };
  for (const Piece& p : all) {
    if (p.start < at) {
      if (p.cut < 0) continue;  // inside the record before: an entry that does not fit
      // A cut is exactly its record (checked before): the record before it ends there.
      if (!out.pieces.empty()) out.pieces.back().end = p.start;
    } else {
      gap(p.start);
    }
    out.pieces.push_back(p);
    at = p.end;
    if (p.cut >= 0) out.blankBytes += p.end - p.start;
  }
  gap(size);
  return out;
}

// For a rewrite that also drops the blanks earlier removals left in place: `keep` becomes
// the lock, every record of the layout that stays, and what is in the gaps after a first
// run of line breaks (a record no entry names stays, as in any rewrite); `dropped`
// becomes the cuts and those runs, ascending. False, with *err set, when the file cannot
// be read.
bool WithoutBlanks(const std::string& path, const MessageFileState& st, int64_t size,
                   const FileLayout& layout, const std::vector<RecordCut>& cuts,
                   std::vector<ByteRange>& keep, std::vector<RecordCut>& dropped, int* err) {
  std::vector<ByteRange> kept;
  std::vector<RecordCut> gone;
  auto keepRange = [&](int64_t from, int64_t to) {
    if (to <= from) return;
    if (!kept.empty() && kept.back().offset + kept.back().length == from)
      kept.back().length += to - from;
    else
      kept.push_back({from, to - from});
  };
  keepRange(0, std::max<int64_t>(st.recordsStart, 0));
  int64_t at = std::max<int64_t>(st.recordsStart, 0);
  std::string bytes;
  auto gap = [&](int64_t to) {
    // The run of line breaks at the gap's start goes; the rest stays.
    int64_t run = at;
    while (run < to) {
      const auto want = static_cast<size_t>(std::min<int64_t>(to - run, 1 << 16));
      if (!ReadFileRange(path, run, want, bytes, err) || bytes.size() < want) {
        if (err && !*err) *err = EIO;
        return false;
      }
      auto other = std::find_if_not(bytes.begin(), bytes.end(), IsLineBreakByte);
      run += other - bytes.begin();
      if (other != bytes.end()) break;
    }
    if (run > at) gone.push_back({at, run, -1});
    keepRange(run, to);
    return true;
  };
  for (const FileLayout::Piece& p : layout.pieces) {
    if (!gap(p.start)) return false;
    if (p.cut >= 0)
      gone.push_back(cuts[static_cast<size_t>(p.cut)]);
    else
      keepRange(p.start, p.end);
    at = p.end;
  }
  if (!gap(size)) return false;
  keep = std::move(kept);
  dropped = std::move(gone);
  return true;
}

// Overwrites the records `cuts` (no longer named by the index) with line breaks (CR LF
// pairs, and a last CR where a record's length is odd), so the message file keeps its size
// and every other byte. Everything but each record's first byte goes first and is flushed,
// then that Chr(5): until the second flush, whatever a power loss left of a record still
// begins with Chr(5), so the record before it still ends where its entry says. False when
// a write failed: the records then stay whole or in part.
bool BlankRecords(const std::string& path, const std::vector<RecordCut>& cuts, int* err) {
  // A write of at most one disk sector stands or falls whole.
  constexpr int64_t kSector = 512;
  int64_t longest = 0;
  for (const RecordCut& c : cuts) longest = std::max(longest, c.end - c.start);
  std::string blanks(static_cast<size_t>(longest), '\r');
  for (size_t i = 1; i < blanks.size(); i += 2) blanks[i] = '\n';
  const std::string_view all(blanks);
  std::vector<PlacedBytes> rest, first;
  for (const RecordCut& c : cuts) {
    for (int64_t from = c.start + 1; from < c.end;) {
      const int64_t to = std::min(c.end, (from / kSector + 1) * kSector);
      rest.push_back({from, all.substr(static_cast<size_t>(from - c.start),
                                       static_cast<size_t>(to - from))});
      from = to;
    }
    first.push_back({c.start, all.substr(0, 1)});
  }
  return WriteFileAt(path, rest, true, err) && WriteFileAt(path, first, true, err);
}

// Finds the record of each message of `gone` (ascending) in the message file, as its index
// entry names it: an entry without an identifier, or one whose record is not in the file,
// cuts nothing. A record cut short (it runs past the end of the file, or into a record
// stored after what was left of it) is cut up to where it really ends. A record whose
// entry has no length, or that does not end where its entry says, cannot be told apart
// from the bytes after it: its message goes to `unreadable` and stays. Every record is
// checked before anything is written. False when the file could not be read.
bool FindCuts(const std::string& datPath, const std::string& idxPath, MessageFileState& st,
              int64_t size, const std::vector<int64_t>& gone, std::vector<RecordCut>& cuts,
              std::vector<int64_t>& unreadable) {
  if (size < 0 || st.recordsStart < 0) return true;
  int e = 0;
  for (int64_t m : gone) {
    const std::vector<std::string> keys =
        ReadIndexKeys(idxPath, SectionName(m), {"MsgID", "MsgLen"});
    if (keys[0].size() != kMsgIdLength) continue;
    const int64_t p = FindRecord(datPath, st, keys[0]);
    if (p < 0) continue;
    const std::optional<int64_t> msgLen = DecimalFromText(keys[1]);
    if (!msgLen || *msgLen < 0) {
      unreadable.push_back(m);
      continue;
    }
    const int64_t end = p + static_cast<int64_t>(kMsgIdLength) + 2 + *msgLen;
    const int64_t realEnd = RecordEnd(datPath, idxPath, st, p, end);
    if (realEnd < 0) return false;
    if (realEnd < end) {
      cuts.push_back({p, realEnd, m});
      continue;
    }
    // Cut only what is exactly the record; anything else means the index does not
    // describe this file, and writing would lose mail.
    if (!RecordEndsAt(datPath, end, size, &e)) {
      if (e) return false;
      unreadable.push_back(m);
      continue;
    }
    cuts.push_back({p, end, m});
  }
  return true;
}

// Puts `cuts` in file order and sets `keep` to the bytes of a file of `size` around them.
// nullopt when they are records; else the message of a cut that overlaps the one before.
std::optional<int64_t> KeptRanges(std::vector<RecordCut>& cuts, int64_t size,
                                  std::vector<ByteRange>& keep) {
  std::sort(cuts.begin(), cuts.end(),
            [](const RecordCut& a, const RecordCut& b) { return a.start < b.start; });
  int64_t from = 0;
  for (size_t k = 0; k < cuts.size(); ++k) {
    // Two entries of one record cut it once; records that overlap are not records.
    if (k > 0 && cuts[k].start == cuts[k - 1].start && cuts[k].end == cuts[k - 1].end) {
      cuts.erase(cuts.begin() + static_cast<std::ptrdiff_t>(k--));
      continue;
    }
    if (cuts[k].start < from) return cuts[k].message;
    if (cuts[k].start > from) keep.push_back({from, cuts[k].start - from});
    from = cuts[k].end;
  }
  if (from < size) keep.push_back({from, size - from});
  return std::nullopt;
}

// Puts the new index in place, then blanks the cut records where they stand, or rewrites
// the message file as `keep` where that fails, and raises the change. False when the index
// could not be replaced (nothing changed then).
bool CommitInPlace(const std::string& idxPath, const std::string& newIdx,
                   const std::string& datPath, const FileStamp& stamp,
                   const std::vector<RecordCut>& cuts, const std::vector<ByteRange>& keep) {
  PendingFile idxFile, datFile;
  int e = 0;
  // The index goes first: a power loss before the blanks are flushed leaves records
  // that no entry names, never an entry whose record is gone.
  bool durable = false;
  if (!idxFile.Prepare(idxPath, newIdx, &e) || !idxFile.Commit(&e, &durable)) return false;
  IndexFileReplaced(idxPath);
  // Nothing is written to the message file under an index that a power loss could
  // still take back (its entries would break), nor to a file changed meanwhile. Blanks
  // that fail give way to a rewrite without the records.
  const bool ours = durable && StatFile(datPath) == stamp;
  if (ours && BlankRecords(datPath, cuts, &e))
    ForgetCutRecords(datPath, cuts, /*inPlace=*/true);
  else if (ours && datFile.PrepareFromRanges(datPath, datPath, keep, nullptr, &e) &&
           datFile.Commit(&e))
    ForgetCutRecords(datPath, cuts);
  else
    ForgetMessageFileState(datPath);
  RaiseMailboxChanged();
  return true;
}

// Replaces the index, and the message file (when anything is cut) with the bytes of `keep`,
// and raises the change; `dropped` is what the rewrite leaves out. False when the index was
// not replaced (nothing changed then).
bool CommitByRewrite(const std::string& idxPath, const std::string& newIdx,
                     const std::string& datPath, const FileStamp& stamp,
                     const std::vector<RecordCut>& cuts, const std::vector<ByteRange>& keep,
                     const std::vector<RecordCut>& dropped) {
  PendingFile idxFile, datFile;
  int e = 0;
  // Both replacements are written and flushed before either is put in place; the index
  // goes first, so a crash in between leaves unlisted records, never a listed one that
  // is gone.
  if (!idxFile.Prepare(idxPath, newIdx, &e)) return false;
  if (!cuts.empty() && !datFile.PrepareFromRanges(datPath, datPath, keep, &stamp, &e))
    return false;
  if (!idxFile.Commit(&e)) return false;
  IndexFileReplaced(idxPath);
  if (!cuts.empty()) {
    if (datFile.Commit(&e))
      ForgetCutRecords(datPath, dropped);
    else
      ForgetMessageFileState(datPath);
  }
  RaiseMailboxChanged();
  return true;
}

// Message files from this size on lose records by blanking them in place while the blanks
// stay under a quarter of the file; smaller files, and a file whose blanks would pass
// that, are rewritten without them.
int64_t blankInPlaceFrom = int64_t{8} << 20;

}  // namespace

void SetBlankInPlaceFrom(int64_t bytes) { blankInPlaceFrom = bytes; }

DeleteOutcome DeleteMsg(int64_t n, int64_t m) {
  const int64_t one[] = {m};
  return DeleteMsgs(n, one).outcome;
}

DeleteResult DeleteMsgs(int64_t n, std::span<const int64_t> indexes) {
  std::vector<int64_t> gone;
  for (int64_t m : indexes)
    if (m >= 0) gone.push_back(m);
  std::sort(gone.begin(), gone.end());
  gone.erase(std::unique(gone.begin(), gone.end()), gone.end());
  if (n == -1 || gone.empty()) return {};
  CommitDeferredSaves();
  // A damaged index is told of only once the delete is done or given up: the box lets
  // other events run, which may store into this mailbox.
  const ReportIndexDamageAtEnd reportAtEnd;
  const std::string datPath = MessageFilePath(n);
  const std::string idxPath = IndexFilePath(n);
  auto failed = [](int64_t at = -1) {
    DeleteResult r;
    r.outcome = DeleteOutcome::Failed;
    r.failedAt = at;
    return r;
  };
  try {
    // The password comes first: from here on nothing lets other events run, so a message
    // stored meanwhile by a mail check is part of what is read and written back.
    bool gaveUp = false;
    MessageFileState* st = UnlockedState(datPath, &gaveUp);
    if (!st) return gaveUp ? DeleteResult{} : failed();
    // Counting a damaged index writes its Length: done before the index is read, so the
    // text written back holds that count.
    const int64_t oldLength = MendIndex(n);
    // MendIndex may have written the index, and given a record carrying another's
    // identifier its own in place in the message file: st follows, and the stamp is taken
    // after it.
    const FileStamp stamp = st->stamp;

    std::vector<RecordCut> cuts;
    std::vector<int64_t> unreadable;
    if (!FindCuts(datPath, idxPath, *st, stamp.size, gone, cuts, unreadable)) return failed();
    if (!unreadable.empty()) {
      // The others still go; these stay, and the caller hears of them.
      if (unreadable.size() == gone.size()) return failed(unreadable.front());
      std::vector<int64_t> rest;
      std::set_difference(gone.begin(), gone.end(), unreadable.begin(), unreadable.end(),
                          std::back_inserter(rest));
      gone = std::move(rest);
    }
    std::vector<ByteRange> keep;
    if (auto at = KeptRanges(cuts, stamp.size, keep)) return failed(*at);

    std::string idx;
    int e = 0;
    if (!ReadWholeFile(idxPath, idx, &e) && e != ENOENT) return failed();
    const auto count = static_cast<int64_t>(gone.size());
    int64_t newLength = oldLength > count ? oldLength - count : 0;
    const bool big = !cuts.empty() && stamp.size >= blankInPlaceFrom;
    std::vector<ListedRecord> listing;
    const std::string newIdx =
        EditIndexForDelete(idx, gone, oldLength, newLength, big ? &listing : nullptr);
    idx.clear();
    idx.shrink_to_fit();

    // A big file loses its records in place while the blanks that leaves stay few: the
    // index no longer names them, and their bytes are overwritten at once, so no deleted
    // mail stays readable. Otherwise the file is written anew, without the blanks.
    bool inPlace = false;
    std::vector<RecordCut> dropped = cuts;
    if (big) {
      const FileLayout layout = LayOut(*st, stamp.size, listing, cuts);
      inPlace = layout.blankBytes <= stamp.size / 4;
      if (!inPlace && !WithoutBlanks(datPath, *st, stamp.size, layout, cuts, keep, dropped, &e))
        return failed();
    }

    const bool committed =
        inPlace ? CommitInPlace(idxPath, newIdx, datPath, stamp, cuts, keep)
                : CommitByRewrite(idxPath, newIdx, datPath, stamp, cuts, keep, dropped);
    if (!committed) return failed();
    if (!unreadable.empty()) {
      std::string numbers;
      for (int64_t m : unreadable) numbers += (numbers.empty() ? "" : ", ") + std::to_string(m);
      TellAtReport("DeleteMsg", "Mailbox " + std::to_string(n) + ": message" +
                   (unreadable.size() > 1 ? "s " : " ") + numbers +
                   " (as numbered before the delete) could not be read: the index does not "
                   "say where the record ends in the message file. It stays; the other "
                   "selected messages were removed");
    }
    return {DeleteOutcome::Removed, oldLength - newLength, -1, std::move(unreadable)};
  } catch (const std::bad_alloc&) {
    return failed();
  }
}

}  // namespace kesrow
