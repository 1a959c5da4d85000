/*
 * Reads and writes INI-style profile files without disturbing their bytes. ProfileDoc keeps every
 * line with its own line end, so Serialize gives back the parsed text exactly until an edit.
 * Sections are found by case-insensitive name through sectionsNamed_ (first and last section of
 * each name), with nextSame chaining repeats; keys are scanned, or looked up in a lazily built
 * hash. Up to 64 parses are kept per path and trusted while the file's stamp is unchanged. Edits
 * rewrite the file atomically, append sections, or overwrite an equal-length value in place, then
 * update the kept parse and its stamp.
 */
#include "platform/core/profile.h"

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

#include "platform/core/ascii.h"
#include "platform/core/file_io.h"

namespace kesrow {
namespace {

bool IsBlank(char c) { return c == ' ' || c == '\t'; }

// Sections with more keys than this get a hash index of their keys.
constexpr size_t kIndexedSection = 16;

// For example, "[ Mail ] x" gives "Mail", and "[Mail" gives "Mail".
std::string_view SectionNameOf(std::string_view trimmed) {
  // trimmed begins with "["; the name runs to the last "]", or to the end without one.
  size_t close = trimmed.rfind(']');
  std::string_view inner =
      close == std::string_view::npos ? trimmed.substr(1) : trimmed.substr(1, close - 1);
  return TrimBlanksAndTabs(inner);
}

// Takes the text after the first '=', trimmed, and removes one pair of matching quotes: k = "a b"
// gives a b, while a lone quote is kept. Callers pass only key lines, which hold an '='.
std::string_view ValueOf(std::string_view line) {
  size_t eq = line.find('=');
  std::string_view v = TrimBlanksAndTabs(line.substr(eq + 1));
  if (v.size() >= 2 && (v[0] == '"' || v[0] == '\'') && v.back() == v[0])
    v = v.substr(1, v.size() - 2);
  return v;
}

const char* EolBytes(ProfileDoc::Eol e) {
  switch (e) {
    case ProfileDoc::Eol::Lf: return "\n";
    case ProfileDoc::Eol::CrLf: return "\r\n";
    case ProfileDoc::Eol::Cr: return "\r";
    case ProfileDoc::Eol::None: break;
  }
  return "";
}

bool ValidSection(std::string_view s) { return s.find_first_of("\r\n") == std::string_view::npos; }

// A key holding '=' or starting with '[' would parse back as a different key or as a section
// header.
bool ValidKey(std::string_view k) {
  return k.find_first_of("\r\n=") == std::string_view::npos && (k.empty() || k[0] != '[');
}

// A line break in a value would start a new line of the file.
std::string CleanValue(std::string_view v) {
  std::string out(v);
  for (char& c : out)
    if (c == '\r' || c == '\n' || c == '\0') c = ' ';
  return out;
}

}  // namespace

std::string_view TrimBlanksAndTabs(std::string_view s) {
  size_t b = 0, e = s.size();
  while (b < e && IsBlank(s[b])) ++b;
  while (e > b && IsBlank(s[e - 1])) --e;
  return s.substr(b, e - b);
}

// ---- the parsed document ----

size_t ProfileDoc::NameHash::operator()(std::string_view s) const {
  // FNV-1a over lower-cased bytes, so names differing only in case hash alike, as NameEq requires.
  uint64_t h = 1469598103934665603ull;
  for (char c : s) {
    h ^= static_cast<unsigned char>(LowerChar(c));
    h *= 1099511628211ull;
  }
  return static_cast<size_t>(h);
}

bool ProfileDoc::NameEq::operator()(std::string_view a, std::string_view b) const {
  return EqualNoCase(a, b);
}

// A final line ending in a lone CR gets Eol::Cr, and one with no line end gets Eol::None; a CR
// anywhere else stays in the text. For example, "x=1\r\ny=2" gives "x=1" with CrLf and "y=2" with
// None.
ProfileDoc ProfileDoc::Parse(std::string_view text) {
  ProfileDoc d;
  size_t pos = 0;
  while (pos < text.size()) {
    Line line;
    size_t end = text.find('\n', pos);
    if (end == std::string_view::npos) {
      std::string_view rest = text.substr(pos);
      if (rest.back() == '\r') {
        line.text.assign(rest.substr(0, rest.size() - 1));
        line.eol = Eol::Cr;
      } else {
        line.text.assign(rest);
      }
      pos = text.size();
    } else if (end > pos && text[end - 1] == '\r') {
      line.text.assign(text.substr(pos, end - 1 - pos));
      line.eol = Eol::CrLf;
      pos = end + 1;
    } else {
      line.text.assign(text.substr(pos, end - pos));
      line.eol = Eol::Lf;
      pos = end + 1;
    }
    std::string_view t = TrimBlanksAndTabs(line.text);
    // Any line starting, after blanks, with '[' opens a section; lines before the first section
    // form the preamble and are never keys.
    if (!t.empty() && t[0] == '[') {
      Section s;
      s.name.assign(SectionNameOf(t));
      s.header = std::move(line);
      d.AddSection(std::move(s));
    } else if (!d.sections_.empty()) {
      Section& s = d.sections_.back();
      // Every line with an '=' is a key, named by its trimmed text before the first '='; other
      // lines stay in lines but not in keys.
      size_t eq = t.find('=');
      if (eq != std::string_view::npos)
        s.keys.push_back({std::string(TrimBlanksAndTabs(t.substr(0, eq))),
                          static_cast<uint32_t>(s.lines.size())});
      s.lines.push_back(std::move(line));
    } else {
      d.preamble_.push_back(std::move(line));
    }
  }
  return d;
}

std::string ProfileDoc::Serialize() const {
  size_t total = 0;
  // Two bytes is the longest line end, so this one reservation covers the whole output.
  auto measure = [&](const Line& l) { total += l.text.size() + 2; };
  for (auto& l : preamble_) measure(l);
  for (auto& s : sections_) {
    measure(s.header);
    for (auto& l : s.lines) measure(l);
  }
  std::string out;
  out.reserve(total);
  auto put = [&](const Line& l) {
    out += l.text;
    out += EolBytes(l.eol);
  };
  for (auto& l : preamble_) put(l);
  for (auto& s : sections_) {
    put(s.header);
    for (auto& l : s.lines) put(l);
  }
  return out;
}

std::string_view ProfileDoc::KeyValue(size_t s, size_t k) const {
  const Section& sec = sections_[s];
  return ValueOf(sec.lines[sec.keys[k].line].text);
}

// Unlike KeyValue, this keeps quotes: k="a" gives "a" with its quotes.
std::string_view ProfileDoc::KeyText(size_t s, size_t k) const {
  const Section& sec = sections_[s];
  const std::string_view line = sec.lines[sec.keys[k].line].text;
  return TrimBlanksAndTabs(line.substr(line.find('=') + 1));
}

std::optional<size_t> ProfileDoc::FindSection(std::string_view section) const {
  auto it = sectionsNamed_.find(section);
  if (it == sectionsNamed_.end()) return std::nullopt;
  // The first section of that name; later ones are reached through nextSame.
  return it->second.first;
}

const ProfileDoc::Key* ProfileDoc::FindKey(const Section& s, std::string_view key) const {
  // A larger section builds its index on first lookup and keeps it until Set adds a key;
  // try_emplace keeps the first of duplicate key names, the same one the linear scan below finds.
  if (s.keys.size() > kIndexedSection) {
    if (!s.keyIndex) {
      auto index = std::make_shared<NameMap<uint32_t>>();
      index->reserve(s.keys.size());
      for (size_t k = 0; k < s.keys.size(); ++k)
        index->try_emplace(s.keys[k].name, static_cast<uint32_t>(k));
      s.keyIndex = std::move(index);
    }
    auto it = s.keyIndex->find(key);
    return it == s.keyIndex->end() ? nullptr : &s.keys[it->second];
  }
  NameEq eq;
  for (auto& k : s.keys)
    if (eq(k.name, key)) return &k;
  return nullptr;
}

std::optional<std::string_view> ProfileDoc::Find(std::string_view section,
                                                 std::string_view key) const {
  auto it = sectionsNamed_.find(section);
  if (it == sectionsNamed_.end()) return std::nullopt;
  // Sections of one name are searched in file order, and the first that holds the key wins, so a
  // key in an earlier repeat shadows one in a later repeat.
  for (int64_t s = static_cast<int64_t>(it->second.first); s >= 0;
       s = sections_[static_cast<size_t>(s)].nextSame) {
    const Section& sec = sections_[static_cast<size_t>(s)];
    if (const Key* k = FindKey(sec, key)) return ValueOf(sec.lines[k->line].text);
  }
  return std::nullopt;
}

std::pair<size_t, const ProfileDoc::Key*> ProfileDoc::Locate(std::string_view section,
                                                            std::string_view key) const {
  auto it = sectionsNamed_.find(section);
  // An npos section index together with a null key means not found.
  if (it == sectionsNamed_.end()) return {std::string::npos, nullptr};
  for (int64_t s = static_cast<int64_t>(it->second.first); s >= 0;
       s = sections_[static_cast<size_t>(s)].nextSame) {
    if (const Key* k = FindKey(sections_[static_cast<size_t>(s)], key))
      return {static_cast<size_t>(s), k};
  }
  return {std::string::npos, nullptr};
}

std::optional<ProfileDoc::Span> ProfileDoc::ValueSpan(std::string_view section,
                                                      std::string_view key) const {
  auto [s, k] = Locate(section, key);
  if (!k) return std::nullopt;
  const Section& sec = sections_[s];
  // Offsets are those of Serialize's output, which matches the file while the parse is current.
  // For example, with "[a]\r\nk= v\r\n" at offset 0, the header takes 5 bytes and '=' sits at 1,
  // so the span starts at 7 and is 2 long (" v", blanks and quotes included).
  size_t offset = SectionOffset(s) + LineBytes(sec.header);
  for (uint32_t i = 0; i < k->line; ++i) offset += LineBytes(sec.lines[i]);
  const std::string& text = sec.lines[k->line].text;
  size_t eq = text.find('=');
  return Span{offset + eq + 1, text.size() - eq - 1};
}

size_t ProfileDoc::LineBytes(const Line& l) { return l.text.size() + std::strlen(EolBytes(l.eol)); }

size_t ProfileDoc::SectionOffset(size_t s) const {
  // The offsets of every section and of the end are computed in one pass, and kept until an edit
  // that moves lines clears offsetsValid_.
  if (!offsetsValid_) {
    sectionOffsets_.clear();
    sectionOffsets_.reserve(sections_.size());
    size_t offset = 0;
    for (auto& l : preamble_) offset += LineBytes(l);
    for (auto& sec : sections_) {
      sectionOffsets_.push_back(offset);
      offset += LineBytes(sec.header);
      for (auto& l : sec.lines) offset += LineBytes(l);
    }
    endOffset_ = offset;
    offsetsValid_ = true;
  }
  return sectionOffsets_[s];
}

bool ProfileDoc::OverwriteValue(std::string_view section, std::string_view key,
                                std::string_view value) {
  auto [s, k] = Locate(section, key);
  if (!k) return false;
  std::string& text = sections_[s].lines[k->line].text;
  size_t eq = text.find('=');
  // Only a value of the same length fits, so no offset moves and the kept offsets stay valid.
  if (text.size() - eq - 1 != value.size()) return false;
  text.replace(eq + 1, value.size(), value);
  return true;
}

void ProfileDoc::AddSection(Section&& s) {
  size_t index = sections_.size();
  // A new name records this section as both first and last; a repeat is linked from the previous
  // last, so the chain runs in file order.
  auto [it, fresh] = sectionsNamed_.try_emplace(s.name, index, index);
  if (!fresh) {
    sections_[it->second.second].nextSame = static_cast<int64_t>(index);
    it->second.second = index;
  }
  sections_.push_back(std::move(s));
}

void ProfileDoc::IndexSections() {
  // Removal or renaming shifts indices and names, so the name map and every nextSame chain are
  // rebuilt in order.
  std::vector<Section> all = std::move(sections_);
  sections_.clear();
  sectionsNamed_.clear();
  for (Section& s : all) {
    s.nextSame = -1;
    AddSection(std::move(s));
  }
  offsetsValid_ = false;
}

bool ProfileDoc::RenameSection(size_t s, std::string_view name) {
  if (!ValidSection(name)) return false;
  Section& sec = sections_[s];
  sec.header.text = "[" + std::string(name) + "]";
  sec.name.assign(SectionNameOf(sec.header.text));  // as a parse of the file will name it
  IndexSections();
  return true;
}

void ProfileDoc::RemoveSection(size_t s) {
  sections_.erase(sections_.begin() + static_cast<std::ptrdiff_t>(s));
  IndexSections();
}

void ProfileDoc::ReplaceSections(std::span<const ProfileSectionKeys> sections) {
  // The last of each name is the one that stays (the earlier ones would go with it).
  NameMap<size_t> last;
  last.reserve(sections.size());
  for (size_t i = 0; i < sections.size(); ++i)
    last.insert_or_assign(std::string(sections[i].section), i);
  bool removed = false;
  // Every section of a given name goes, so no surviving section's nextSame can point at a removed
  // one.
  for (const auto& named : last)
    if (sectionsNamed_.erase(named.first) > 0) removed = true;
  if (removed) {
    // One walk: the sections that stay close up, and their names and links follow them
    // (removing them one by one would index the whole file again for each).
    constexpr size_t kGone = SIZE_MAX;
    std::vector<size_t> moved(sections_.size(), kGone);
    size_t to = 0;
    for (size_t from = 0; from < sections_.size(); ++from) {
      // last compares names without case, so "[MAIL]" goes when "mail" is given.
      if (last.count(sections_[from].name)) continue;
      moved[from] = to;
      if (to != from) sections_[to] = std::move(sections_[from]);
      ++to;
    }
    sections_.resize(to);
    for (Section& sec : sections_)
      if (sec.nextSame >= 0) sec.nextSame = static_cast<int64_t>(moved[static_cast<size_t>(sec.nextSame)]);
    for (auto& [name, firstLast] : sectionsNamed_)
      firstLast = {moved[firstLast.first], moved[firstLast.second]};
    offsetsValid_ = false;
  }
  // Only the last entry of each name is appended, at the end, in the order given.
  for (size_t i = 0; i < sections.size(); ++i)
    if (last.find(sections[i].section)->second == i)
      AppendSection(sections[i].section, sections[i].keys);
}

// The line that currently ends the text: the last section's last line, its header, or the
// preamble's last line; null for an empty document.
ProfileDoc::Line* ProfileDoc::LastLine() {
  if (!sections_.empty()) {
    Section& s = sections_.back();
    return s.lines.empty() ? &s.header : &s.lines.back();
  }
  return preamble_.empty() ? nullptr : &preamble_.back();
}

void ProfileDoc::EndLastLine() {
  Line* last = LastLine();
  // Ensures that text added after this line starts on a line of its own.
  if (last && (last->eol == Eol::None || last->eol == Eol::Cr)) last->eol = Eol::CrLf;
}

void ProfileDoc::Set(std::string_view section, std::string_view key, std::string_view value) {
  // Any Set may change line lengths, so the cached offsets are dropped at once.
  offsetsValid_ = false;
  std::string line = std::string(key) + "=" + CleanValue(value);
  auto it = sectionsNamed_.find(section);
  // An unknown section is appended at the end, with CRLF line ends.
  if (it == sectionsNamed_.end()) {
    EndLastLine();
    Section s;
    s.name.assign(section);
    s.header = {"[" + std::string(section) + "]", Eol::CrLf};
    s.lines.push_back({std::move(line), Eol::CrLf});
    s.keys.push_back({std::string(key), 0});
    AddSection(std::move(s));
    return;
  }
  for (int64_t s = static_cast<int64_t>(it->second.first); s >= 0;
       s = sections_[static_cast<size_t>(s)].nextSame) {
    Section& sec = sections_[static_cast<size_t>(s)];
    if (const Key* k = FindKey(sec, key)) {
      // Replaced in place; the name keeps the spelling it has in the file.
      sec.lines[k->line] = {k->name + "=" + CleanValue(value), Eol::CrLf};
      return;
    }
  }
  // A new key goes after the last non-blank line of the first section of that name.
  Section& sec = sections_[it->second.first];
  // For example, lines "a=1", "", "" give at = 1, so trailing blank lines stay after the new key.
  size_t at = sec.lines.size();
  while (at > 0 && TrimBlanksAndTabs(sec.lines[at - 1].text).empty()) --at;
  Line& before = at == 0 ? sec.header : sec.lines[at - 1];
  // The line before must be ended, or the new line would join it.
  if (before.eol == Eol::None || before.eol == Eol::Cr) before.eol = Eol::CrLf;
  sec.lines.insert(sec.lines.begin() + static_cast<std::ptrdiff_t>(at), {std::move(line), Eol::CrLf});
  // Keys at or after the insertion point move down one line.
  for (auto& k : sec.keys)
    if (k.line >= at) ++k.line;
  sec.keys.push_back({std::string(key), static_cast<uint32_t>(at)});
  // The hash index lacks the new key, so it is rebuilt on the next lookup.
  sec.keyIndex.reset();
}

std::string ProfileDoc::AppendSection(std::string_view section,
                                      std::span<const std::pair<std::string, std::string>> keys) {
  // Offsets are extended only if they were valid before this call, since EndLastLine can change
  // the length of the old last line.
  const bool offsetsKept = offsetsValid_;
  const size_t oldEnd = endOffset_;
  std::string bytes;
  if (Line* last = LastLine()) {
    // The returned bytes must equal what Serialize now adds: a missing line end becomes CRLF, and
    // a lone CR is completed with LF, matching what EndLastLine records.
    if (last->eol == Eol::None) bytes = "\r\n";
    else if (last->eol == Eol::Cr) bytes = "\n";
  }
  EndLastLine();
  Section s;
  s.name.assign(section);
  s.header = {"[" + std::string(section) + "]", Eol::CrLf};
  bytes += s.header.text + "\r\n";
  for (auto& [k, v] : keys) {
    Line l{k + "=" + CleanValue(v), Eol::CrLf};
    bytes += l.text + "\r\n";
    s.keys.push_back({k, static_cast<uint32_t>(s.lines.size())});
    s.lines.push_back(std::move(l));
  }
  size_t own = LineBytes(s.header);
  for (auto& l : s.lines) own += LineBytes(l);
  AddSection(std::move(s));
  // For example, an old end of 100 without a line end and bytes "\r\n[s]\r\nk=v\r\n" (12 bytes,
  // own 10) give a section offset of 102 and an end of 112.
  if (offsetsKept) {
    // The new section starts after the old text and any line end it was missing.
    sectionOffsets_.push_back(oldEnd + bytes.size() - own);
    endOffset_ = oldEnd + bytes.size();
  }
  return bytes;
}

// ---- the kept parses ----

namespace {

struct Entry {
  FileStamp stamp;
  std::shared_ptr<ProfileDoc> doc;
  // The value of useCounter at the last use; the smallest is evicted first.
  uint64_t used = 0;
  uint64_t serial = 0;  // of the read that made the parse; our own writes keep it
};

// At most this many parses are kept; a new file beyond them evicts the least recently used.
constexpr size_t kMaxKept = 64;
std::unordered_map<std::string, Entry> kept;
uint64_t useCounter = 0;
uint64_t parses = 0;
uint64_t loads = 0;

// The file's entry, parsed again when its stamp changed; nullptr when it exists but cannot
// be read.
Entry* Load(const std::string& file) {
  // Stat before reading: a change that slips in between gives a newer stamp next time.
  FileStamp st = StatFile(file);
  auto it = kept.find(file);
  // An unchanged stamp (same device, inode, size and mtime) means the kept parse is used without
  // reading the file.
  if (it != kept.end() && it->second.stamp == st) {
    it->second.used = ++useCounter;
    return &it->second;
  }
  auto doc = std::make_shared<ProfileDoc>();
  // A missing file (size -1) is kept as an empty document, so a write can create it.
  if (st.size >= 0) {
    std::string text;
    // A failed read drops any older parse rather than keep serving it.
    if (!IsRegularFile(file) || !ReadWholeFile(file, text)) {
      if (it != kept.end()) kept.erase(it);
      return nullptr;
    }
    *doc = ProfileDoc::Parse(text);
    ++parses;
  }
  if (it == kept.end()) {
    // A linear search for the smallest used, over at most 64 entries.
    if (kept.size() >= kMaxKept) {
      auto oldest = kept.begin();
      for (auto i = kept.begin(); i != kept.end(); ++i)
        if (i->second.used < oldest->second.used) oldest = i;
      kept.erase(oldest);
    }
    it = kept.emplace(file, Entry{}).first;
  }
  // Every parse, including the empty one for a missing file, takes a new serial from loads.
  it->second = Entry{st, std::move(doc), ++useCounter, ++loads};
  return &it->second;
}

// A read-only file refuses writes, also for a user whom permissions would not stop.
bool MayWrite(const std::string& file) {
  struct stat st{};
  // A missing file may be written, since it will be created; any other stat failure refuses.
  if (::stat(file.c_str(), &st) != 0) return errno == ENOENT;
  // A file with no write bit at all is refused even for a user, such as root, whom access() would
  // let write.
  if (!S_ISREG(st.st_mode) || (st.st_mode & 0222) == 0) return false;
  return ::access(file.c_str(), W_OK) == 0;
}

// After a write of `grownBy` bytes past the stamp `before`: the updated parse stands for the
// file only if nobody else wrote to it meanwhile, else it is dropped.
void KeepIfOnlyOurs(Entry& entry, const std::string& file, const FileStamp& before,
                    int64_t grownBy) {
  FileStamp after = StatFile(file);
  // For example, a stamp of 100 bytes and an append of 12 stay ours only if the same inode now has
  // 112 bytes; a file that did not exist must now hold exactly the appended bytes.
  bool ours = before.size < 0 ? after.size == grownBy
                              : after.device == before.device && after.inode == before.inode &&
                                    after.size == before.size + grownBy;
  if (ours) entry.stamp = after;
  else kept.erase(file);
}

// The entry's document, copied first when a caller still holds it.
ProfileDoc& Writable(Entry& e) {
  // A document handed out by ReadProfile is shared, so it is copied first and the caller's view
  // does not change.
  if (e.doc.use_count() > 1) e.doc = std::make_shared<ProfileDoc>(*e.doc);
  return *e.doc;
}

}  // namespace

size_t GetPrivateProfileString(std::string_view section, std::string_view key,
                               std::string_view defaultText, char* buffer, size_t size,
                               const std::string& file) {
  // Returns the number of bytes copied; the value is cut to size - 1 and NUL-terminated, so size 4
  // and value "hello" give "hel" and 3.
  if (!buffer || size == 0) return 0;
  std::string_view value = defaultText;
  // An unreadable file yields the default, just as an absent key does.
  if (Entry* e = Load(file))
    if (auto found = e->doc->Find(TrimBlanksAndTabs(section), TrimBlanksAndTabs(key))) value = *found;
  size_t n = std::min(value.size(), size - 1);
  std::memcpy(buffer, value.data(), n);
  buffer[n] = '\0';
  return n;
}

bool WritePrivateProfileString(std::string_view section, std::string_view key,
                               std::string_view value, const std::string& file) {
  ProfileEdit edit{std::string(section), std::string(key), std::string(value)};
  return WriteProfileBatch(file, std::span<const ProfileEdit>(&edit, 1));
}

bool WriteProfileBatch(const std::string& file, std::span<const ProfileEdit> edits) {
  // All edits are checked before any is made, so one bad edit changes nothing.
  for (auto& e : edits)
    if (!ValidSection(e.section) || !ValidKey(TrimBlanksAndTabs(e.key))) return false;
  if (edits.empty()) return true;
  return EditProfile(file, [&](ProfileDoc& doc) {
    for (auto& e : edits) doc.Set(TrimBlanksAndTabs(e.section), TrimBlanksAndTabs(e.key), e.value);
  });
}

bool EditProfile(const std::string& file, const std::function<void(ProfileDoc&)>& edit) {
  Entry* entry = Load(file);
  // The edit works on the kept parse itself, so after an exception or a failed write the entry is
  // dropped and the next use reads the file again.
  if (!entry || !MayWrite(file)) return false;
  ProfileDoc& doc = Writable(*entry);
  try {
    edit(doc);
  } catch (...) {
    kept.erase(file);  // half edited
    throw;
  }
  if (!WriteFileAtomic(file, doc.Serialize())) {
    kept.erase(file);  // the file is as it was; the edited parse is not
    return false;
  }
  // The rewrite's new stamp keeps the edited parse valid without reading the file back; its serial
  // stays the same.
  entry->stamp = StatFile(file);
  return true;
}

bool AppendProfileSection(const std::string& file, std::string_view section,
                          std::span<const std::pair<std::string, std::string>> keys, bool sync) {
  ProfileSectionKeys one{std::string(section), {keys.begin(), keys.end()}};
  return AppendProfileSections(file, std::span<const ProfileSectionKeys>(&one, 1), sync);
}

bool AppendProfileSections(const std::string& file, std::span<const ProfileSectionKeys> sections,
                           bool sync) {
  std::vector<ProfileSectionKeys> clean;
  clean.reserve(sections.size());
  for (const ProfileSectionKeys& s : sections) {
    std::string_view name = TrimBlanksAndTabs(s.section);
    if (!ValidSection(name)) return false;
    ProfileSectionKeys c{std::string(name), {}};
    c.keys.reserve(s.keys.size());
    for (auto& [k, v] : s.keys) {
      std::string_view key = TrimBlanksAndTabs(k);
      if (!ValidKey(key)) return false;
      c.keys.emplace_back(std::string(key), CleanValue(v));
    }
    clean.push_back(std::move(c));
  }
  if (clean.empty()) return true;
  Entry* entry = Load(file);
  if (!entry || !MayWrite(file)) return false;
  // If any named section already exists, an append would add a second section of that name, so the
  // keys of all sections are merged with Set in one atomic rewrite instead.
  for (const ProfileSectionKeys& s : clean) {
    if (!entry->doc->FindSection(s.section)) continue;
    // A stale section is never shadowed by a second one.
    std::vector<ProfileEdit> edits;
    for (const ProfileSectionKeys& t : clean)
      for (auto& [k, v] : t.keys) edits.push_back({t.section, k, v});
    return WriteProfileBatch(file, edits);
  }
  // The stamp from before the append lets KeepIfOnlyOurs tell whether another writer interleaved.
  FileStamp before = entry->stamp;
  ProfileDoc& doc = Writable(*entry);
  std::string bytes;
  // The document is extended first, and its returned bytes are exactly what the file gains, so a
  // failed append must drop the parse.
  for (const ProfileSectionKeys& s : clean) bytes += doc.AppendSection(s.section, s.keys);
  if (!AppendToFile(file, bytes, sync)) {
    kept.erase(file);
    return false;
  }
  KeepIfOnlyOurs(*entry, file, before, static_cast<int64_t>(bytes.size()));
  return true;
}

bool ReplaceProfileSections(const std::string& file, std::span<const ProfileSectionKeys> sections,
                            std::span<const ProfileEdit> edits) {
  // Everything is validated before EditProfile runs, so an invalid entry leaves the file
  // untouched; the section replacements and the edits then go out in one rewrite.
  for (const ProfileSectionKeys& s : sections) {
    if (!ValidSection(TrimBlanksAndTabs(s.section))) return false;
    for (auto& [k, v] : s.keys)
      if (!ValidKey(TrimBlanksAndTabs(k))) return false;
  }
  for (auto& e : edits)
    if (!ValidSection(e.section) || !ValidKey(TrimBlanksAndTabs(e.key))) return false;
  std::vector<ProfileSectionKeys> clean;
  clean.reserve(sections.size());
  for (const ProfileSectionKeys& s : sections) {
    ProfileSectionKeys c{std::string(TrimBlanksAndTabs(s.section)), {}};
    c.keys.reserve(s.keys.size());
    for (auto& [k, v] : s.keys) c.keys.emplace_back(std::string(TrimBlanksAndTabs(k)), v);
    clean.push_back(std::move(c));
  }
  return EditProfile(file, [&](ProfileDoc& doc) {
    doc.ReplaceSections(clean);
    for (auto& e : edits) doc.Set(TrimBlanksAndTabs(e.section), TrimBlanksAndTabs(e.key), e.value);
  });
}

bool OverwriteProfileValue(const std::string& file, std::string_view section,
                           std::string_view key, std::string_view value, bool sync) {
  // A value that needs cleaning goes the long way (WritePrivateProfileString cleans it).
  if (value.find_first_of(std::string_view("\r\n\0", 3)) != std::string_view::npos) return false;
  Entry* entry = Load(file);
  // An in-place write needs an existing file; a missing one has nothing to overwrite.
  if (!entry || entry->stamp.size < 0 || !MayWrite(file)) return false;
  std::optional<ProfileDoc::Span> span = entry->doc->ValueSpan(TrimBlanksAndTabs(section), TrimBlanksAndTabs(key));
  // Only a value of the same byte length as the current raw text after '=' fits in place;
  // otherwise the caller must take the rewrite path.
  if (!span || span->length != value.size()) return false;
  FileStamp before = entry->stamp;
  // The offset comes from the kept parse, which matches the file byte for byte while its stamp is
  // unchanged.
  if (!WriteFileAt(file, static_cast<int64_t>(span->offset), value, sync)) {
    kept.erase(file);
    return false;
  }
  Writable(*entry).OverwriteValue(TrimBlanksAndTabs(section), TrimBlanksAndTabs(key), value);
  // grownBy is 0, since an in-place write leaves the size unchanged.
  KeepIfOnlyOurs(*entry, file, before, 0);
  return true;
}

std::shared_ptr<const ProfileDoc> ReadProfile(const std::string& file) {
  if (Entry* e = Load(file)) return e->doc;
  // An unreadable file gives a fresh empty document that is not kept.
  return std::make_shared<const ProfileDoc>();
}

void ForgetProfile(const std::string& file) { kept.erase(file); }

void ForgetAllProfiles() { kept.clear(); }

uint64_t ProfileParseCount() { return parses; }

// Changes whenever the file is parsed anew (after a change by another writer, or after eviction
// and a new read); 0 when the file cannot be read.
uint64_t ProfileReadSerial(const std::string& file) {
  Entry* e = Load(file);
  return e ? e->serial : 0;
}

}  // namespace kesrow
