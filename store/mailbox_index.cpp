#include "store/mailbox_index.h"

#include <cerrno>
#include <span>

#include "platform/core/file_io.h"
#include "platform/core/profile.h"
#include "store/ini_access.h"

namespace kesrow {
namespace {

std::string Padded(int64_t count) {
  std::string v = std::to_string(count);
  if (v.size() < kLengthWidth) v.append(kLengthWidth - v.size(), ' ');
  return v;
}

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

void WriteIndexKey(const std::string& path, const std::string& section, const std::string& key,
                   const std::string& value) {
  // A flag letter changes without rewriting an index of thousands of sections.
  std::string v = IniValueText(value);
  if (OverwriteProfileValue(path, section, key, v, /*sync=*/false)) return;
  WriteIni(section, key, v, path);
}

void WriteIndexLength(const std::string& path, int64_t count) {
  WriteLengthChecked(path, count, nullptr);
}

bool AddIndexSection(const std::string& path, const std::string& section, const IndexKeys& keys,
                     int64_t newLength, int* err) {
  IndexKeys clean;
  for (const auto& [k, v] : keys) clean.emplace_back(k, IniValueText(v));
  errno = 0;
  if (ReadProfile(path)->FindSection(section)) {
    // The section is there already (the caller's M, or what an interrupted save left): its
    // keys and the count are written together, all or nothing.
    std::vector<ProfileEdit> edits;
    for (const auto& [k, v] : clean) edits.push_back({section, k, v});
    edits.push_back({"Main", "Length", Padded(newLength)});
    if (WriteProfileBatch(path, edits)) return true;
    if (err) *err = errno ? errno : EIO;
    return false;
  }
  FileStamp before = StatFile(path);
  if (!AppendProfileSection(path, section, clean, /*sync=*/true)) {
    if (before.size < 0) RemoveFile(path);
    if (err) *err = errno ? errno : EIO;
    return false;
  }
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

std::string IndexTextWithLength(const std::string& text, int64_t count) {
  ProfileDoc doc = ProfileDoc::Parse(text);
  doc.Set("Main", "Length", Padded(count));
  return doc.Serialize();
}

bool SectionOfIndexLine(std::string_view line, std::string_view& name) {
  std::string_view t = TrimBlanks(line);
  if (t.empty() || t.front() != '[') return false;
  // The name runs to the last "]", or to the end of the line without one.
  size_t close = t.rfind(']');
  name = TrimBlanks(close == std::string_view::npos ? t.substr(1) : t.substr(1, close - 1));
  return true;
}

void IndexFileReplaced(const std::string& path) { ForgetProfile(path); }

}  // namespace kesrow
