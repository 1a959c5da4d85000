#include "store/mailbox_index.h"

#include <optional>
#include <string_view>

#include "platform/core/file_io.h"
#include "store/zz_standin.h"

namespace kesrow {
namespace {

constexpr std::string_view kCrLf = "\r\n";

std::string Padded(int64_t count) {
  std::string v = std::to_string(count);
  if (v.size() < kLengthWidth) v.append(kLengthWidth - v.size(), ' ');
  return v;
}

std::string_view Trim(std::string_view s) {
  while (!s.empty() && (s.front() == ' ' || s.front() == '\t')) s.remove_prefix(1);
  while (!s.empty() && (s.back() == ' ' || s.back() == '\t')) s.remove_suffix(1);
  return s;
}

bool EqualNoCase(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i) {
    char x = a[i], y = b[i];
    if (x >= 'A' && x <= 'Z') x = static_cast<char>(x + 32);
    if (y >= 'A' && y <= 'Z') y = static_cast<char>(y + 32);
    if (x != y) return false;
  }
  return true;
}

// Where the stored value of [section] key starts and how long it is (to its line end).
struct ValueSpan {
  int64_t offset = -1;
  size_t length = 0;
};

std::optional<ValueSpan> FindValue(std::string_view text, std::string_view section,
                                   std::string_view key) {
  bool in = false;
  size_t pos = 0;
  while (pos < text.size()) {
    size_t lf = text.find('\n', pos);
    size_t end = lf == std::string_view::npos ? text.size() : lf;
    size_t textEnd = end > pos && text[end - 1] == '\r' ? end - 1 : end;
    std::string_view line = text.substr(pos, textEnd - pos);
    std::string_view t = Trim(line);
    if (!t.empty() && t.front() == '[') {
      size_t close = t.find(']');
      in = close != std::string_view::npos && EqualNoCase(Trim(t.substr(1, close - 1)), section);
    } else if (in) {
      size_t eq = line.find('=');
      if (eq != std::string_view::npos && EqualNoCase(Trim(line.substr(0, eq)), key))
        return ValueSpan{static_cast<int64_t>(pos + eq + 1), line.size() - eq - 1};
    }
    pos = end + 1;
  }
  return std::nullopt;
}

bool SectionExists(const std::string& path, const std::string& section) {
  std::string text;
  if (!ReadWholeFile(path, text)) return false;
  size_t pos = 0;
  while (pos < text.size()) {
    size_t lf = text.find('\n', pos);
    size_t end = lf == std::string::npos ? text.size() : lf;
    std::string_view t = Trim(std::string_view(text).substr(pos, end - pos));
    if (!t.empty() && t.back() == '\r') t = Trim(t.substr(0, t.size() - 1));
    if (!t.empty() && t.front() == '[') {
      size_t close = t.find(']');
      if (close != std::string_view::npos && EqualNoCase(Trim(t.substr(1, close - 1)), section))
        return true;
    }
    pos = end + 1;
  }
  return false;
}

std::string Blanked(std::string v) {
  for (char& c : v)
    if (c == '\r' || c == '\n' || c == '\0') c = ' ';
  return v;
}

// Overwrites [section] key in place when its stored value has exactly value's width.
bool WriteInPlace(const std::string& path, std::string_view section, std::string_view key,
                  const std::string& value, int* err) {
  std::string text;
  if (!ReadWholeFile(path, text)) return false;
  std::optional<ValueSpan> span = FindValue(text, section, key);
  if (!span || span->length != value.size()) return false;
  return WriteFileAt(path, span->offset, value, /*sync=*/true, err);
}

bool WriteLengthChecked(const std::string& path, int64_t count, int* err) {
  std::string padded = Padded(count);
  if (WriteInPlace(path, "Main", "Length", padded, err)) return true;
  WriteIni("Main", "Length", padded, path);
  if (ReadIni("Main", "Length", path) == std::to_string(count)) return true;
  if (err && !*err) *err = ENOSPC;
  return false;
}

}  // namespace

std::string ReadIndexKey(const std::string& path, const std::string& section,
                         const std::string& key) {
  return ReadIni(section, key, path);
}

void WriteIndexKey(const std::string& path, const std::string& section, const std::string& key,
                   const std::string& value) {
  std::string v = Blanked(value);
  if (WriteInPlace(path, section, key, v, nullptr)) return;
  WriteIni(section, key, v, path);
}

void WriteIndexLength(const std::string& path, int64_t count) {
  WriteLengthChecked(path, count, nullptr);
}

bool AddIndexSection(const std::string& path, const std::string& section, const IndexKeys& keys,
                     int64_t newLength, int* err) {
  if (SectionExists(path, section)) {
    // A section of that name is already there (a caller's M, or what an interrupted save
    // left): its keys are replaced where they stand.
    for (const auto& [k, v] : keys) WriteIni(section, k, Blanked(v), path);
    return WriteLengthChecked(path, newLength, err);
  }
  FileStamp before = StatFile(path);
  std::string add;
  if (before.size > 0) {
    std::string tail;
    if (ReadFileRange(path, before.size - 2, 2, tail) && tail != kCrLf) add += kCrLf;
  }
  add += "[" + section + "]\r\n";
  for (const auto& [k, v] : keys) add += k + "=" + Blanked(v) + "\r\n";
  if (!AppendToFile(path, add, /*sync=*/true, err)) {
    if (before.size < 0) RemoveFile(path);
    return false;
  }
  if (!WriteLengthChecked(path, newLength, err)) {
    if (before.size < 0)
      RemoveFile(path);
    else
      TruncateFile(path, before.size);
    return false;
  }
  return true;
}

std::string IndexLengthLine(int64_t count) { return "Length=" + Padded(count); }

std::string AddLengthToIndexText(std::string text, const std::string& lengthLine) {
  // After the last line of an existing [Main], else a new [Main] at the end.
  size_t pos = 0, insertAt = std::string::npos;
  bool in = false;
  while (pos < text.size()) {
    size_t lf = text.find('\n', pos);
    size_t end = lf == std::string::npos ? text.size() : lf + 1;
    std::string_view t = Trim(std::string_view(text).substr(pos, end - pos));
    while (!t.empty() && (t.back() == '\r' || t.back() == '\n')) t.remove_suffix(1);
    if (!t.empty() && t.front() == '[') {
      if (in) {
        insertAt = pos;
        break;
      }
      size_t close = t.find(']');
      in = insertAt == std::string::npos && close != std::string_view::npos &&
           EqualNoCase(Trim(t.substr(1, close - 1)), "Main");
    }
    pos = end;
  }
  if (!text.empty() && text.back() != '\n') text += kCrLf;
  if (in) insertAt = text.size();
  if (insertAt == std::string::npos) return text + "[Main]\r\n" + lengthLine + "\r\n";
  text.insert(insertAt, lengthLine + "\r\n");
  return text;
}

void IndexFileReplaced(const std::string&) {}

}  // namespace kesrow
