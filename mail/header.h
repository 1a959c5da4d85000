// Header fields, read by one rule for every reader of a message: the record's fields, MIME
// (types, boundaries, charsets, transfer encodings, attachment names, flowed text), web
// mail, and the decoded text every window shows, sorts, finds and filters.
//
// A field (RFC 5322 2.2) is a name at the start of a line, a colon, any blanks, and the
// value with its folds joined: the lines after it that begin with a blank or a TAB continue
// it, their line breaks dropped and their white space kept. A name is printable ASCII
// without a blank or a colon, so "Subject : x" is no field. The value comes without the
// blanks and TABs around it. Lines end in CR LF or a bare LF.
//
// A field that stands twice: HeaderField gives the last occurrence, as the message record
// takes it (its Subject, From ... are what the list and the index show). MIME reads the
// first (FirstHeaderField): a part has one Content-Type and one transfer encoding, and
// readers of mail (Python's email package among them) take the first when a sender writes
// two, so the structure read here is the one other readers see.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

namespace kesrow {

// A line that begins a field.
bool IsFieldLine(std::string_view line);
// A line that belongs to a header block as Python's email package reads one: a field, a
// line that continues one (it begins with a blank or a TAB), a mailbox "From " line, or a
// line that begins with a colon. The first other line ends the header, even without a
// blank line before it.
bool IsHeaderLine(std::string_view line);

// Where the header lines at the start of `text` end: the offset of the first line that is
// no header line (an empty line or text), or text.size() when every line is one.
size_t HeaderLinesEnd(std::string_view text);

// The value of the field `name` (any letter case): the last occurrence, or with
// FirstHeaderField the first; nullopt when the header holds none.
std::optional<std::string> HeaderField(std::string_view header, std::string_view name);
std::optional<std::string> FirstHeaderField(std::string_view header, std::string_view name);

// Each field of the header in order: visit(name, value).
template <typename Visit>
void ForEachHeaderField(std::string_view header, Visit visit);
// Each field of the header in order with the lines it stands on, its folds included, as
// written: visit(name, lines). For copying fields whole.
template <typename Visit>
void ForEachHeaderFieldLines(std::string_view header, Visit visit);

// A MIME parameter of the field `name` (its first occurrence), RFC 2231 forms included, as
// ReadMimeParameter reads it; nullopt without that field or parameter.
std::optional<std::string> FieldParameter(std::string_view header, std::string_view name,
                                          std::string_view attribute);
std::optional<std::string> FieldExtendedParameter(std::string_view header, std::string_view name,
                                                  std::string_view attribute);

// A field value as every window shows, sorts, finds and filters it: encoded-words decoded,
// other text in UTF-8 (kept when valid UTF-8, else read as windows-1252).
std::string DecodedField(std::string_view value);

// --- implementation of the template

namespace header_detail {
// The field that begins at `pos` (a line start): its name, its value unfolded, and where
// the next line after it begins. No name when the line begins no field.
struct FieldAt {
  std::string_view name;
  std::string value;
  size_t next = 0;
};
FieldAt ReadFieldAt(std::string_view header, size_t pos, bool wantValue);
}  // namespace header_detail

template <typename Visit>
void ForEachHeaderField(std::string_view header, Visit visit) {
  for (size_t pos = 0; pos < header.size();) {
    header_detail::FieldAt f = header_detail::ReadFieldAt(header, pos, true);
    if (!f.name.empty()) visit(f.name, f.value);
    pos = f.next;
  }
}

template <typename Visit>
void ForEachHeaderFieldLines(std::string_view header, Visit visit) {
  for (size_t pos = 0; pos < header.size();) {
    header_detail::FieldAt f = header_detail::ReadFieldAt(header, pos, false);
    if (!f.name.empty()) visit(f.name, header.substr(pos, f.next - pos));
    pos = f.next;
  }
}

}  // namespace kesrow
