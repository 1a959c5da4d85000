// Private-profile (INI) files: our stand-in for the platform's profile reader and writer.
//
// The dialect: 8-bit text, lines ended CR LF (a bare LF is read too). A line whose first
// non-blank character is "[" starts a section, named by the text up to its last "]" (or the
// end of the line), blanks trimmed. A line holding "=" is a key: the name is the text before
// the first "=", the value the text after it, both with blanks (space, TAB) trimmed; a value
// enclosed in one pair of equal quote marks (' or ") loses the pair. Anything else is kept
// and ignored. Section and key names match without regard to letter case; a section given
// twice is searched in file order, the first key found wins.
//
// Writing a key replaces its line in place when it exists, else adds it after the last
// non-blank line of its section, else appends the section at the end of the file, and
// creates the file when missing. Lines it writes end CR LF; every other byte of the file
// stays as it was. A CR, LF or NUL in a value is written as a blank, so a value cannot forge a
// line; a section or key name holding CR or LF, a key holding "=" or beginning with "[" is
// refused. Every write of an existing file rewrites it whole and atomically; a refused write
// (no folder, a read-only file, a full disk, an unreadable file) leaves the file as it was.
//
// Speed: each file's parse is kept, keyed by its path and FileStamp (device, inode, size,
// modification time). A read of an unchanged file is a stat and two hash lookups; a file
// changed behind our back (another stamp) is parsed again on its next use; ForgetProfile
// drops a parse explicitly (call it after changing a file by other means within the same
// clock tick, e.g. rewriting it in place at the same size). Our own writes keep the parse.
//
// User-interface thread only.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <unordered_map>
#include <utility>
#include <vector>

namespace kesrow {

// Copies the key's value (or defaultText when the file, section or key is missing) into
// buffer, at most size - 1 bytes followed by a NUL; returns the number of bytes copied.
size_t GetPrivateProfileString(std::string_view section, std::string_view key,
                               std::string_view defaultText, char* buffer, size_t size,
                               const std::string& file);
// Writes one key; false when refused.
bool WritePrivateProfileString(std::string_view section, std::string_view key,
                               std::string_view value, const std::string& file);

// Several key writes to one file, applied in order with ONE atomic rewrite; all or nothing.
struct ProfileEdit {
  std::string section, key, value;
};
bool WriteProfileBatch(const std::string& file, std::span<const ProfileEdit> edits);

class ProfileDoc;
// Any change to a file's parse, written back with ONE atomic rewrite: all or nothing. False,
// with the file as it was, when it cannot be read or is refused as WriteProfileBatch refuses.
// The kept parse becomes the edited one.
bool EditProfile(const std::string& file, const std::function<void(ProfileDoc&)>& edit);

// Appends a new section with its keys in the given order, writing only the appended bytes
// (sync: flushed to disk before returning). The kept parse is extended, not re-read. When
// the section is already in the file, the keys are written as WriteProfileBatch would, so a
// stale section is never shadowed by a second one. A failed append leaves no partial tail.
bool AppendProfileSection(const std::string& file, std::string_view section,
                          std::span<const std::pair<std::string, std::string>> keys,
                          bool sync = true);
// The same for several sections in one append. When one of them is already in the file,
// all are written as one WriteProfileBatch instead.
struct ProfileSectionKeys {
  std::string section;
  std::vector<std::pair<std::string, std::string>> keys;
};
bool AppendProfileSections(const std::string& file, std::span<const ProfileSectionKeys> sections,
                           bool sync = true);

// Writes each section whole, so no key of an older section of its name lives on beside the
// new ones: every section of that name goes and the section is added at the end with its
// keys in order; then `edits` are applied. ONE atomic rewrite, all or nothing, refused as
// WriteProfileBatch refuses.
bool ReplaceProfileSections(const std::string& file, std::span<const ProfileSectionKeys> sections,
                            std::span<const ProfileEdit> edits);

// A parsed file, read-only to callers, in file order.
class ProfileDoc {
  // Names compared without regard to letter case, looked up without a copy.
  struct NameHash {
    using is_transparent = void;
    size_t operator()(std::string_view s) const;
  };
  struct NameEq {
    using is_transparent = void;
    bool operator()(std::string_view a, std::string_view b) const;
  };
  template <class V>
  using NameMap = std::unordered_map<std::string, V, NameHash, NameEq>;

 public:
  enum class Eol : uint8_t { None, Lf, CrLf, Cr };
  struct Line {
    std::string text;  // without its line end
    Eol eol = Eol::None;
  };

  static ProfileDoc Parse(std::string_view text);
  std::string Serialize() const;  // the same bytes Parse was given, plus our edits

  size_t SectionCount() const { return sections_.size(); }
  const std::string& SectionName(size_t s) const { return sections_[s].name; }
  size_t KeyCount(size_t s) const { return sections_[s].keys.size(); }
  const std::string& KeyName(size_t s, size_t k) const { return sections_[s].keys[k].name; }
  // Trimmed and unquoted; the view lives as long as this document is unchanged.
  std::string_view KeyValue(size_t s, size_t k) const;
  // Trimmed only: a value written in quote marks keeps them.
  std::string_view KeyText(size_t s, size_t k) const;
  // The first section of that name (nullopt when none).
  std::optional<size_t> FindSection(std::string_view section) const;
  std::optional<std::string_view> Find(std::string_view section, std::string_view key) const;

  // Where the value text of a key's line (everything after its "=") stands in Serialize()'s
  // output, and its length; nullopt when the key is missing.
  struct Span {
    size_t offset = 0, length = 0;
  };
  std::optional<Span> ValueSpan(std::string_view section, std::string_view key) const;
  // Replaces that text by a value of exactly its length; false (nothing changed) otherwise.
  bool OverwriteValue(std::string_view section, std::string_view key, std::string_view value);

  // Edits, as WritePrivateProfileString makes them (names and value must be valid).
  void Set(std::string_view section, std::string_view key, std::string_view value);
  // Adds the section at the end; returns the bytes appended to the file's text.
  std::string AppendSection(std::string_view section,
                            std::span<const std::pair<std::string, std::string>> keys);
  // Section s's header line becomes "[" name "]" (its line end stays), named as a parse of
  // that line names it. False, with nothing changed, for a name holding CR or LF.
  bool RenameSection(size_t s, std::string_view name);
  // Section s goes, its header and every line up to the next section.
  void RemoveSection(size_t s);
  // Every section named in `sections` goes, however often the file holds it; then each is
  // added at the end with its keys in order, a name given twice only with its last keys,
  // in the place of that last one. The same as removing and appending them one at a time,
  // in one walk of the file (names trimmed and valid).
  void ReplaceSections(std::span<const ProfileSectionKeys> sections);

 private:
  struct Key {
    std::string name;   // trimmed, as written
    uint32_t line = 0;  // index into the section's lines
  };
  struct Section {
    std::string name;        // trimmed, as written
    Line header;
    std::vector<Line> lines;  // the lines after the header, up to the next section
    std::vector<Key> keys;    // key lines in file order
    int64_t nextSame = -1;    // the next section of the same name
    // Built on first look-up in a section with many keys; dropped when the section changes.
    mutable std::shared_ptr<const NameMap<uint32_t>> keyIndex;
  };

  const Key* FindKey(const Section& s, std::string_view key) const;
  // The first section of the name that holds the key, and the key; {npos, nullptr} if none.
  std::pair<size_t, const Key*> Locate(std::string_view section, std::string_view key) const;
  void AddSection(Section&& s);
  void IndexSections();  // the names and links of sections_ made again
  Line* LastLine();
  void EndLastLine();

  // Where each section's header line begins in Serialize()'s output, and where the text
  // ends: built on first use, extended by AppendSection, dropped by other edits.
  size_t SectionOffset(size_t s) const;
  static size_t LineBytes(const Line& l);
  mutable std::vector<size_t> sectionOffsets_;
  mutable size_t endOffset_ = 0;
  mutable bool offsetsValid_ = false;

  std::vector<Line> preamble_;  // lines before the first section
  std::vector<Section> sections_;
  NameMap<std::pair<size_t, size_t>> sectionsNamed_;  // first and last section of a name
};

// Overwrites a key's value in place when the new value has exactly the width of the text
// after its "=" (blanks and quotes included): only those bytes are written (sync: flushed),
// and the kept parse is updated, not re-read. False, with nothing changed, when the key is
// missing, the widths differ, the value holds CR, LF or NUL, or the write fails.
bool OverwriteProfileValue(const std::string& file, std::string_view section,
                           std::string_view key, std::string_view value, bool sync = true);

// The file's parse (an empty document when it is missing or cannot be read). Hold it only
// as long as needed: a write while it is held copies the parse first.
std::shared_ptr<const ProfileDoc> ReadProfile(const std::string& file);

// Drops the kept parse of one file, or of all files.
void ForgetProfile(const std::string& file);
void ForgetAllProfiles();

// How many times a file has been parsed since start (for tests of the kept parse).
uint64_t ProfileParseCount();
// Names the kept parse of a file: a new number whenever the file is read again (it changed
// behind our back, or its parse was dropped), the same while only our own writes change it.
// 0 when the file cannot be read.
uint64_t ProfileReadSerial(const std::string& file);

// Trims blanks (space, TAB) at both ends.
std::string_view TrimBlanksAndTabs(std::string_view s);

}  // namespace kesrow
