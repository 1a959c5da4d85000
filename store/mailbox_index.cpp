/*
 * Reads and writes a mailbox index, a profile file with a [Main] section holding Length and one
 * [Msg<m>] section per message. Reads go through ReadProfile's parsed document, and lookups take
 * the first section of a name and the first line of a key. Values read through the key readers are
 * cut to kMaxValue, while ReadIndexKeyWhole returns them whole. Writes go to the file, and after a
 * write that is not in place the cached parse must be dropped with ForgetProfile
 * (IndexFileReplaced) so the next read sees the new text. New sections are appended and flushed
 * before Length is raised, so Length never counts a section that is not written.
 */
#include "store/mailbox_index.h"

#include <algorithm>
#include <cerrno>
#include <memory>
#include <span>
#include <unordered_set>

#include "platform/core/ascii.h"
#include "platform/core/file_io.h"
#include "platform/core/profile.h"
#include "platform/core/value_text.h"
#include "store/ini_access.h"

namespace kesrow {
namespace {

// Right-pads the count with spaces to kLengthWidth characters, so every Length value written here
// has at least that width whatever the count.
std::string Padded(int64_t count) {
  std::string v = std::to_string(count);
  if (v.size() < kLengthWidth) v.append(kLengthWidth - v.size(), ' ');
  return v;
}

// Tries an in-place overwrite of Length with a flush, then falls back to a general profile write.
// On failure *err takes errno, or EIO when errno is 0.
bool WriteLengthChecked(const std::string& path, int64_t count, int* err) {
  std::string padded = Padded(count);
  if (OverwriteProfileValue(path, "Main", "Length", padded, /*sync=*/true)) return true;
  if (WritePrivateProfileString("Main", "Length", padded, path)) return true;
  if (err) *err = errno ? errno : EIO;
  return false;
}

}  // namespace

std::string ReadIndexKey(const std::string& path, const std::string& section,
                         const std::string& key) {
  return ReadIni(section, key, path);
}

// Unlike ReadIndexKey, the value is not cut to kMaxValue, and the section and key names are
// trimmed first. A missing key gives an empty string.
std::string ReadIndexKeyWhole(const std::string& path, const std::string& section,
                              const std::string& key) {
  return std::string(ReadProfile(path)->Find(TrimBlanksAndTabs(section), TrimBlanksAndTabs(key))
                         .value_or(std::string_view()));
}

namespace {

constexpr size_t kMaxValue = 999;  // as ReadIni cuts a value

}  // namespace

std::string SectionName(int64_t m) { return "Msg" + std::to_string(m); }

// Accepts "Msg" in any case followed by 1 to 18 digits with no leading zero, so the value cannot
// overflow int64. For example "msg12" gives 12, "Msg0" gives 0, and "Msg07", "Msg" and "Msg1a"
// give -1.
int64_t MessageOfSection(std::string_view name) {
  if (name.size() < 4 || !EqualNoCase(name.substr(0, 3), "msg")) return -1;
  std::string_view d = name.substr(3);
  if (d.size() > 18 || (d.size() > 1 && d[0] == '0')) return -1;
  int64_t v = 0;
  for (char c : d) {
    if (c < '0' || c > '9') return -1;
    v = v * 10 + (c - '0');
  }
  return v;
}

std::vector<std::string> ReadIndexKeys(const std::string& path, const std::string& section,
                                       const std::vector<std::string>& keys) {
  std::shared_ptr<const ProfileDoc> doc = ReadProfile(path);
  std::vector<std::string> values;
  values.reserve(keys.size());
  for (const std::string& key : keys)
    values.emplace_back(doc->Find(section, key).value_or(std::string_view()).substr(0, kMaxValue));
  return values;
}

std::vector<std::vector<std::string>> ReadIndexSections(const std::string& path, int64_t count,
                                                        const std::vector<std::string>& keys,
                                                        bool quotesKept) {
  std::shared_ptr<const ProfileDoc> doc = ReadProfile(path);
  // A count of zero or less gives no rows, and sections numbered count or above are skipped.
  const size_t rows = count > 0 ? static_cast<size_t>(count) : 0;
  std::vector<std::vector<std::string>> out(rows, std::vector<std::string>(keys.size()));
  std::vector<std::vector<bool>> found(rows, std::vector<bool>(keys.size()));
  // One walk in file order: the first section of a name, and in it the first line of a
  // key, gives the value, as a look-up of that key would find it.
  for (size_t s = 0; s < doc->SectionCount(); ++s) {
    int64_t m = MessageOfSection(doc->SectionName(s));
    if (m < 0 || static_cast<size_t>(m) >= rows) continue;
    for (size_t k = 0; k < doc->KeyCount(s); ++k) {
      const std::string& name = doc->KeyName(s, k);
      for (size_t w = 0; w < keys.size(); ++w) {
        if (found[m][w] || !EqualNoCase(name, keys[w])) continue;
        found[m][w] = true;
        // With quotesKept the raw text is returned, otherwise the parsed value.
        out[m][w].assign((quotesKept ? doc->KeyText(s, k) : doc->KeyValue(s, k)).substr(0, kMaxValue));
      }
    }
  }
  return out;
}

bool WriteIndexKey(const std::string& path, const std::string& section, const std::string& key,
                   const std::string& value) {
  // A flag letter changes without rewriting an index of thousands of sections.
  if (OverwriteProfileValue(path, section, key, value, /*sync=*/false)) return true;
  return WritePrivateProfileString(section, key, value, path);
}

void WriteIndexLength(const std::string& path, int64_t count) {
  WriteLengthChecked(path, count, nullptr);
}

std::optional<int64_t> TocLengthFromText(std::string_view text) {
  std::optional<int64_t> v = DecimalFromText(text);
  if (v && *v < 0) return std::nullopt;
  return v;
}

bool RewriteIndexSections(const std::string& path,
                          const std::vector<std::pair<std::string, IndexKeys>>& sections,
                          int64_t newLength, int* err) {
  // Cleared so that a failure which sets no errno reports EIO rather than an earlier error.
  errno = 0;
  std::vector<ProfileSectionKeys> whole;
  whole.reserve(sections.size());
  for (const auto& [name, keys] : sections) whole.push_back({name, keys});
  const ProfileEdit length{"Main", "Length", Padded(newLength)};
  // The replaced sections and the new Length go in one edit, so they change together.
  if (ReplaceProfileSections(path, whole, std::span<const ProfileEdit>(&length, 1))) return true;
  if (err) *err = errno ? errno : EIO;
  return false;
}

bool AddIndexSection(const std::string& path, const std::string& section, const IndexKeys& keys,
                     int64_t newLength, int* err) {
  return AddIndexSections(path, {{section, keys}}, newLength, err);
}

bool AddIndexSections(const std::string& path,
                      const std::vector<std::pair<std::string, IndexKeys>>& sections,
                      int64_t newLength, int* err) {
  errno = 0;
  std::vector<ProfileSectionKeys> all;
  all.reserve(sections.size());
  bool present = false;
  {
    std::shared_ptr<const ProfileDoc> doc = ReadProfile(path);
    for (const auto& [name, keys] : sections) {
      present = present || doc->FindSection(name);
      all.push_back({name, keys});
    }
  }
  // A section is there already (the caller's M, or what an interrupted save left): the
  // keys and the count are written together, all or nothing.
  if (present) return RewriteIndexSections(path, sections, newLength, err);
  FileStamp before = StatFile(path);
  // On failure, a file this call created is removed.
  if (!AppendProfileSections(path, all, /*sync=*/true)) {
    if (before.size < 0) RemoveFile(path);
    if (err) *err = errno ? errno : EIO;
    return false;
  }
  // Length is written only after the sections are appended and flushed. If this write fails, the
  // file is truncated to its earlier size, or removed if it did not exist, and its cached parse is
  // dropped.
  if (!WriteLengthChecked(path, newLength, err)) {
    if (before.size < 0)
      RemoveFile(path);
    else
      TruncateFile(path, before.size);
    ForgetProfile(path);
    return false;
  }
  return true;
}

std::string IndexLengthLine(int64_t count) { return "Length=" + Padded(count); }

// Parses the whole text and sets Length, adding the key or a [Main] section when either is absent.
std::string IndexTextWithLength(const std::string& text, int64_t count) {
  ProfileDoc doc = ProfileDoc::Parse(text);
  doc.Set("Main", "Length", Padded(count));
  return doc.Serialize();
}

bool SectionOfIndexLine(std::string_view line, std::string_view& name) {
  std::string_view t = TrimBlanksAndTabs(line);
  if (t.empty() || t.front() != '[') return false;
  // The name runs to the last "]", or to the end of the line without one.
  size_t close = t.rfind(']');
  // For example "[ Msg3 ] x" gives "Msg3", and "[Msg3" with no closing bracket also gives "Msg3".
  name = TrimBlanksAndTabs(close == std::string_view::npos ? t.substr(1) : t.substr(1, close - 1));
  return true;
}

std::vector<MessageSection> IndexMessageSections(const std::string& path) {
  std::shared_ptr<const ProfileDoc> doc = ReadProfile(path);
  std::vector<MessageSection> out;
  std::unordered_set<int64_t> seen;
  out.reserve(doc->SectionCount());
  seen.reserve(doc->SectionCount());
  for (size_t s = 0; s < doc->SectionCount(); ++s) {
    const int64_t m = MessageOfSection(doc->SectionName(s));
    // Only the first section of each number counts.
    if (m < 0 || !seen.insert(m).second) continue;
    MessageSection& x = out.emplace_back();
    x.m = m;
    bool idSeen = false, lenSeen = false;
    // Only the first MsgID and the first MsgLen are taken, and the loop stops once both are found.
    for (size_t k = 0; k < doc->KeyCount(s) && !(idSeen && lenSeen); ++k) {
      const std::string& name = doc->KeyName(s, k);
      if (!idSeen && EqualNoCase(name, "MsgID")) {
        idSeen = true;
        x.id.assign(doc->KeyValue(s, k).substr(0, kMaxValue));
      } else if (!lenSeen && EqualNoCase(name, "MsgLen")) {
        lenSeen = true;
        x.len.assign(doc->KeyValue(s, k).substr(0, kMaxValue));
      }
    }
  }
  return out;
}

IndexShape ShapeOfIndex(const std::string& path) {
  std::shared_ptr<const ProfileDoc> doc = ReadProfile(path);
  IndexShape shape;
  shape.size = StatFile(path).size;
  // StatFile gives a negative size for a file that is not there.
  shape.exists = shape.size >= 0;
  if (auto v = doc->Find("Main", "Length")) shape.length.emplace(v->substr(0, kMaxValue));
  shape.sections = doc->SectionCount();
  const std::optional<int64_t> length =
      shape.length ? TocLengthFromText(*shape.length) : std::nullopt;
  // True only when Length parses to a positive count and a section for message Length-1 exists.
  // For example, Length 5 checks for [Msg4].
  shape.lastPresent = length && *length > 0 && doc->FindSection(SectionName(*length - 1));
  shape.read = ProfileReadSerial(path);
  return shape;
}

// Drops the cached parse, so the next read parses the replaced file.
void IndexFileReplaced(const std::string& path) { ForgetProfile(path); }

}  // namespace kesrow
