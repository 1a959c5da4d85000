/*
 * Reads header fields one line at a time. ReadFieldAt takes the line at a position, splits the
 * name from the value at the first colon when IsFieldLine accepts it, and consumes the lines after
 * it that begin with a blank or TAB as its folds. FindField walks the header field by field with
 * ReadFieldAt and keeps the first or the last match. FieldParameter and FieldExtendedParameter
 * rebuild "name: value" from the first occurrence for the MIME parameter readers. HeaderLinesEnd
 * uses IsHeaderLine to find where a header block stops.
 */
#include "mail/header.h"

#include "mail/charset.h"
#include "mail/encoded_words.h"
#include "mail/mime_parameters.h"
#include "platform/core/ascii.h"

namespace kesrow {
namespace header_detail {

namespace {

// The line that begins at `pos`, without its line break, and where the next one begins.
std::string_view LineAt(std::string_view text, size_t pos, size_t& next) {
  // Without an LF the line runs to the end and `next` becomes text.size(), which ends every loop
  // over positions. A CR before the LF is dropped, so CR LF and a bare LF give the same line.
  size_t lf = text.find('\n', pos);
  size_t end = lf == std::string_view::npos ? text.size() : lf;
  next = lf == std::string_view::npos ? text.size() : lf + 1;
  std::string_view line = text.substr(pos, end - pos);
  if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
  return line;
}

std::string_view TrimBlanksAndTabs(std::string_view s) {
  while (!s.empty() && IsBlankOrTab(s.front())) s.remove_prefix(1);
  while (!s.empty() && IsBlankOrTab(s.back())) s.remove_suffix(1);
  return s;
}

}  // namespace

FieldAt ReadFieldAt(std::string_view header, size_t pos, bool wantValue) {
  FieldAt f;
  size_t next = 0;
  std::string_view line = LineAt(header, pos, next);
  const bool field = IsFieldLine(line);
  if (field) {
    size_t colon = line.find(':');
    f.name = line.substr(0, colon);
    if (wantValue) f.value = line.substr(colon + 1);
  }
  // The lines that continue it; after a line that is no field they belong to nothing.
  while (next < header.size() && IsBlankOrTab(header[next])) {
    // Each fold keeps its leading blanks. For example, "Subject: a" then " b" joins to " a b".
    std::string_view fold = LineAt(header, next, next);
    if (field && wantValue) f.value += fold;
  }
  // Trimming happens only after the folds are joined, so the blanks inside them stay. For example,
  // " a b" becomes "a b".
  if (field && wantValue) f.value = std::string(TrimBlanksAndTabs(f.value));
  f.next = next;
  return f;
}

}  // namespace header_detail

bool IsFieldLine(std::string_view line) {
  size_t colon = line.find(':');
  // A colon at the start would give an empty name, and callers treat an empty name as no field.
  if (colon == 0 || colon == std::string_view::npos) return false;
  for (char c : line.substr(0, colon))
    if (static_cast<unsigned char>(c) <= ' ' || static_cast<unsigned char>(c) > '~') return false;
  return true;
}

bool IsHeaderLine(std::string_view line) {
  if (line.empty()) return false;
  return IsBlankOrTab(line.front()) || line.front() == ':' || line.starts_with("From ") ||
         IsFieldLine(line);
}

size_t HeaderLinesEnd(std::string_view text) {
  size_t pos = 0;
  while (pos < text.size()) {
    size_t lf = text.find('\n', pos);
    size_t end = lf == std::string_view::npos ? text.size() : lf;
    std::string_view line = text.substr(pos, end - pos);
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    // An empty line also stops the scan, since IsHeaderLine rejects it. The offset returned is the
    // start of that line.
    if (!IsHeaderLine(line)) return pos;
    pos = lf == std::string_view::npos ? text.size() : lf + 1;
  }
  return text.size();
}

namespace {

std::optional<std::string> FindField(std::string_view header, std::string_view name, bool last) {
  std::optional<std::string> found;
  for (size_t pos = 0; pos < header.size();) {
    // Each field is read name only, so no value is built for fields that do not match. A match is
    // read a second time with its value.
    header_detail::FieldAt f = header_detail::ReadFieldAt(header, pos, false);
    if (!f.name.empty() && EqualNoCase(f.name, name)) {
      found = header_detail::ReadFieldAt(header, pos, true).value;
      // With `last`, each later match overwrites the earlier one.
      if (!last) return found;
    }
    pos = f.next;
  }
  return found;
}

}  // namespace

std::optional<std::string> HeaderField(std::string_view header, std::string_view name) {
  return FindField(header, name, true);
}

std::optional<std::string> FirstHeaderField(std::string_view header, std::string_view name) {
  return FindField(header, name, false);
}

std::optional<std::string> FieldParameter(std::string_view header, std::string_view name,
                                          std::string_view attribute) {
  std::optional<std::string> value = FirstHeaderField(header, name);
  if (!value) return std::nullopt;
  // The value arrives unfolded and trimmed. The parameter reader is given a whole "name: value"
  // line.
  return ReadMimeParameter(std::string(name) + ": " + *value, attribute);
}

std::optional<std::string> FieldExtendedParameter(std::string_view header, std::string_view name,
                                                  std::string_view attribute) {
  std::optional<std::string> value = FirstHeaderField(header, name);
  if (!value) return std::nullopt;
  return ReadExtendedMimeParameter(std::string(name) + ": " + *value, attribute);
}

std::string DecodedField(std::string_view value) {
  // A decoded word makes the whole text UTF-8; text without one is read as the program's
  // own text.
  return TextAsUtf8(DecodeHeaderText(value), {});
}

}  // namespace kesrow
