/*
 * Keeps a tree of keys and typed byte values in memory and mirrors it in one text file, which is
 * parsed on load and rewritten whole on every change. Each public call first runs Sync, which
 * stats the file and reparses it only when its stamp has changed. The call then resolves a handle,
 * either a root number or an entry in the handles map, to a KeyPath and walks the tree with
 * FindKey. Writes change a copy of the tree and pass it to Commit, which adopts the copy only
 * after the atomic write succeeds. A file that cannot be read or parsed is renamed aside by
 * MarkDamaged; if the rename fails, every write is blocked.
 */
#include "platform/core/registry.h"

#include <sys/stat.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <map>
#include <unordered_map>
#include <vector>

#include "platform/core/ascii.h"
#include "platform/core/clock.h"
#include "platform/core/file_io.h"
#include "platform/core/folders.h"

// The hive file, one key per block, every byte of names and data kept exactly:
//
//   Kesrow settings hive 1
//
//   [HKEY_LOCAL_MACHINE\SOFTWARE\Wexbury]
//   @=sz:"default text\0"
//   "Def"=sz:"1\0"
//   "Raw"=binary:"\x01\0\xFF"
//
// Lines end CR LF (a bare LF is read too); the last line must be ended, so a cut-off file is
// seen as damaged. Every key has its header line, empty keys too; keys and values are sorted
// by their lower-case names. In a header, bytes outside " ".."~" and "%", "\", "]" are
// written %HH. In quotes, "\" and '"' are escaped, NUL is \0, and other bytes outside
// " ".."~" are \xHH. The type is sz, expand_sz, binary or a decimal number. Lines beginning
// ";" are comments.

namespace kesrow {
namespace {

// The exact first line of every hive; ParseHive rejects a file whose first line, after a trailing
// CR is dropped, differs from it.
constexpr const char* kSignature = "Kesrow settings hive 1";

// One named value. An empty name is the key's default value and is written as "@". data holds raw
// bytes, NULs included.
struct RegValue {
  std::string name;
  // Any 32-bit number is kept; a type other than the three named ones is written back as its
  // decimal number.
  uint32_t type = REG_NONE;
  std::string data;
};

// Both vectors stay sorted by CompareNoCase because every insert goes through LowerBound, which
// lets lookups use binary search. A root key held in Tree keeps an empty name.
struct RegKey {
  std::string name;
  std::vector<RegValue> values;  // sorted by lower-case name
  std::vector<RegKey> subkeys;   // sorted by lower-case name
};

using Tree = std::map<RegHandle, RegKey>;  // root number -> its key

// Handles store paths, not pointers, so a handle survives the tree being copied and replaced;
// FindKey tells whether its key still exists.
struct KeyPath {
  RegHandle root = 0;
  std::vector<std::string> parts;
};

// The only accepted root numbers. Header root names must match these spellings exactly, while
// subkey names are matched without regard to case.
const struct {
  RegHandle number;
  const char* name;
} kRoots[] = {{HKEY_CLASSES_ROOT, "HKEY_CLASSES_ROOT"},
              {HKEY_CURRENT_USER, "HKEY_CURRENT_USER"},
              {HKEY_LOCAL_MACHINE, "HKEY_LOCAL_MACHINE"},
              {HKEY_USERS, "HKEY_USERS"},
              {HKEY_CURRENT_CONFIG, "HKEY_CURRENT_CONFIG"}};

// A null result is what callers take as "not a root number".
const char* RootName(RegHandle r) {
  for (auto& k : kRoots)
    if (k.number == r) return k.name;
  return nullptr;
}

// Case-insensitive three-way comparison of names, bytes compared as unsigned.
int CompareNoCase(std::string_view a, std::string_view b) {
  size_t n = std::min(a.size(), b.size());
  for (size_t i = 0; i < n; ++i) {
    auto x = static_cast<unsigned char>(LowerChar(a[i]));
    auto y = static_cast<unsigned char>(LowerChar(b[i]));
    if (x != y) return x < y ? -1 : 1;
  }
  // When one name is a prefix of the other, the shorter one sorts first: "Run" < "RunOnce".
  return a.size() == b.size() ? 0 : (a.size() < b.size() ? -1 : 1);
}

// Requires v to be sorted by CompareNoCase, and returns the first element not below name;
// inserting at this position keeps the order.
template <class T>
typename std::vector<T>::iterator LowerBound(std::vector<T>& v, std::string_view name) {
  return std::lower_bound(v.begin(), v.end(), name, [](const T& e, std::string_view n) {
    return CompareNoCase(e.name, n) < 0;
  });
}

// The pointer stays valid only until that vector is next changed.
template <class T>
T* FindNamed(std::vector<T>& v, std::string_view name) {
  auto it = LowerBound(v, name);
  return (it != v.end() && CompareNoCase(it->name, name) == 0) ? &*it : nullptr;
}

// Empty parts are dropped, so "a\b", "\a\b\" and "a\\b" all give {"a","b"}, and "" gives no parts.
// For "a\b": next=1 gives "a" and pos=2; next=npos becomes 3, giving "b" and pos=4, and the loop
// ends.
std::vector<std::string> SplitPath(std::string_view subkey) {
  std::vector<std::string> parts;
  size_t pos = 0;
  while (pos <= subkey.size()) {
    size_t next = subkey.find('\\', pos);
    if (next == std::string_view::npos) next = subkey.size();
    if (next > pos) parts.emplace_back(subkey.substr(pos, next - pos));
    pos = next + 1;
  }
  return parts;
}

// tree[path.root] adds an empty root key on first use, so a valid root always exists, even in an
// empty hive. The RootName check runs first so that bad numbers add no entries.
RegKey* FindKey(Tree& tree, const KeyPath& path) {
  if (!RootName(path.root)) return nullptr;
  RegKey* key = &tree[path.root];
  for (auto& part : path.parts) {
    key = FindNamed(key->subkeys, part);
    if (!key) return nullptr;
  }
  return key;
}

// Creates each missing part at its sorted place with the spelling given. A key that differs only
// in case is reused and keeps its stored spelling. The root is not checked, so callers pass roots
// that are already known to be valid.
RegKey* MakeKey(Tree& tree, const KeyPath& path) {
  RegKey* key = &tree[path.root];
  for (auto& part : path.parts) {
    auto it = LowerBound(key->subkeys, part);
    if (it == key->subkeys.end() || CompareNoCase(it->name, part) != 0) {
      RegKey fresh;
      fresh.name = part;
      it = key->subkeys.insert(it, std::move(fresh));
    }
    key = &*it;
  }
  return key;
}

// ---- writing the file ----

void AppendHex(std::string& out, unsigned char c, char lead) {
  out += lead;
  if (lead == '\\') out += 'x';
  out += UpperHexDigit(c >> 4);
  out += UpperHexDigit(c);
}

// Every byte survives a round trip through ParseQuoted; for example, bytes a, NUL, '"' become
// "a\0\"".
void AppendQuoted(std::string& out, std::string_view bytes) {
  out += '"';
  for (char ch : bytes) {
    auto c = static_cast<unsigned char>(ch);
    if (c == '\\') out += "\\\\";
    else if (c == '"') out += "\\\"";
    else if (c == 0) out += "\\0";
    else if (c >= 0x20 && c <= 0x7E) out += ch;
    else AppendHex(out, c, '\\');
  }
  out += '"';
}

// Escaping '\' keeps a name that contains one from splitting into two keys on reading; escaping
// ']' keeps the header's end unambiguous; escaping '%' keeps the escapes themselves unambiguous.
void AppendKeyName(std::string& out, std::string_view name) {
  for (char ch : name) {
    auto c = static_cast<unsigned char>(ch);
    if (c < 0x20 || c > 0x7E || c == '%' || c == '\\' || c == ']') AppendHex(out, c, '%');
    else out += ch;
  }
}

// One line per value in sorted order; for example, type 7 is written as =7:"...".
void AppendValues(std::string& out, const RegKey& key) {
  for (auto& v : key.values) {
    if (v.name.empty()) out += '@';
    else AppendQuoted(out, v.name);
    out += '=';
    switch (v.type) {
      case REG_SZ: out += "sz"; break;
      case REG_EXPAND_SZ: out += "expand_sz"; break;
      case REG_BINARY: out += "binary"; break;
      default: out += std::to_string(v.type);
    }
    out += ':';
    AppendQuoted(out, v.data);
    out += "\r\n";
  }
}

// header is a shared buffer holding the path so far. It is truncated back to mark afterwards so
// that each sibling starts from its parent's path. Empty keys still get a header, so they survive
// a reload.
void AppendKey(std::string& out, const RegKey& key, std::string& header) {
  size_t mark = header.size();
  header += '\\';
  AppendKeyName(header, key.name);
  out += "\r\n[" + header + "]\r\n";
  AppendValues(out, key);
  for (auto& sub : key.subkeys) AppendKey(out, sub, header);
  header.resize(mark);
}

// A root gets its own header only when it has values, because ParseHive builds roots anyway from
// their subkeys' headers. std::map writes roots in number order.
std::string SerializeHive(const Tree& tree) {
  std::string out = std::string(kSignature) + "\r\n";
  for (auto& [root, key] : tree) {
    std::string header = RootName(root);
    if (!key.values.empty()) {
      out += "\r\n[" + header + "]\r\n";
      AppendValues(out, key);
    }
    for (auto& sub : key.subkeys) AppendKey(out, sub, header);
  }
  return out;
}

// ---- reading the file ----

bool ParseQuoted(std::string_view line, size_t& pos, std::string& out) {
  if (pos >= line.size() || line[pos] != '"') return false;
  ++pos;
  out.clear();
  while (pos < line.size()) {
    char c = line[pos++];
    if (c == '"') return true;
    if (c != '\\') {
      out += c;
      continue;
    }
    if (pos >= line.size()) return false;
    char e = line[pos++];
    if (e == '\\' || e == '"') {
      out += e;
    } else if (e == '0') {
      out += '\0';
    } else if (e == 'x') {
      if (pos + 2 > line.size()) return false;
      int h = HexDigitValue(line[pos]), l = HexDigitValue(line[pos + 1]);
      if (h < 0 || l < 0) return false;
      out += static_cast<char>(h * 16 + l);
      pos += 2;
    } else {
      return false;
    }
  }
  return false;
}

// A '%' needs two hex digits after it: "%4" fails (i+2 = 2 is not below 2), "%41" gives "A". An
// empty result fails, so "HKEY_USERS\" or "a\\b" is rejected.
bool ParseKeyName(std::string_view text, std::string& out) {
  out.clear();
  for (size_t i = 0; i < text.size(); ++i) {
    if (text[i] != '%') {
      out += text[i];
      continue;
    }
    if (i + 2 >= text.size()) return false;
    int h = HexDigitValue(text[i + 1]), l = HexDigitValue(text[i + 2]);
    if (h < 0 || l < 0) return false;
    out += static_cast<char>(h * 16 + l);
    i += 2;
  }
  return !out.empty();
}

// Named types match lower case only. A number may have up to 10 digits and leading zeros ("007" is
// 7); "4294967296" has 10 digits but exceeds 32 bits, so it fails.
bool ParseType(std::string_view t, uint32_t& type) {
  if (t == "sz") type = REG_SZ;
  else if (t == "expand_sz") type = REG_EXPAND_SZ;
  else if (t == "binary") type = REG_BINARY;
  else {
    if (t.empty() || t.size() > 10) return false;
    uint64_t v = 0;
    for (char c : t) {
      if (c < '0' || c > '9') return false;
      v = v * 10 + static_cast<uint64_t>(c - '0');
    }
    if (v > 0xFFFFFFFFu) return false;
    type = static_cast<uint32_t>(v);
  }
  return true;
}

// The check that the file ends in LF guarantees that every find('\n') below succeeds, so end is
// never npos. Any failure leaves tree partly built, and the caller discards it.
bool ParseHive(std::string_view text, Tree& tree, std::string& reason) {
  tree.clear();
  if (text.empty()) {
    reason = "the file is empty";
    return false;
  }
  if (text.back() != '\n') {
    reason = "the file ends inside a line";
    return false;
  }
  RegKey* current = nullptr;
  size_t pos = 0, lineNo = 0;
  auto fail = [&](const char* what) {
    reason = "line " + std::to_string(lineNo) + ": " + what;
    return false;
  };
  while (pos < text.size()) {
    size_t end = text.find('\n', pos);
    std::string_view line = text.substr(pos, end - pos);
    pos = end + 1;
    ++lineNo;
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    if (lineNo == 1) {
      if (line != kSignature) {
        reason = "not a settings hive";
        return false;
      }
      continue;
    }
    // Blank lines and comments may appear anywhere after the signature, even before the first
    // header.
    if (line.empty() || line[0] == ';') continue;
    if (line[0] == '[') {
      if (line.size() < 2 || line.back() != ']') return fail("bad key line");
      std::string_view inner = line.substr(1, line.size() - 2);
      // The root is everything before the first backslash; a header with no backslash names the
      // root key itself.
      size_t cut = inner.find('\\');
      std::string_view rootText = inner.substr(0, cut);
      KeyPath path;
      for (auto& r : kRoots)
        if (rootText == r.name) path.root = r.number;
      if (path.root == 0) return fail("unknown root key");
      while (cut != std::string_view::npos) {
        size_t next = inner.find('\\', cut + 1);
        std::string part;
        if (!ParseKeyName(inner.substr(cut + 1, next == std::string_view::npos
                                                    ? std::string_view::npos
                                                    : next - cut - 1),
                          part))
          return fail("bad key name");
        path.parts.push_back(std::move(part));
        cut = next;
      }
      // A repeated header reopens the same key, so its values merge with the earlier block.
      // MakeKey may move keys inside subkey vectors, so current is used only until the next header
      // resets it.
      current = MakeKey(tree, path);
      continue;
    }
    // An empty quoted name is rejected below, so a default value can come only from '@'.
    if (line[0] != '@' && line[0] != '"') return fail("unexpected text");
    if (!current) return fail("value outside a key");
    RegValue v;
    size_t p = 0;
    if (line[0] == '@') {
      p = 1;
    } else if (!ParseQuoted(line, p, v.name) || v.name.empty()) {
      return fail("bad value name");
    }
    if (p >= line.size() || line[p] != '=') return fail("'=' expected");
    size_t colon = line.find(':', p + 1);
    // The type is the text between '=' and the first ':' after it.
    if (colon == std::string_view::npos || !ParseType(line.substr(p + 1, colon - p - 1), v.type))
      return fail("bad value type");
    p = colon + 1;
    // Nothing may follow the closing quote of the data.
    if (!ParseQuoted(line, p, v.data) || p != line.size()) return fail("bad value data");
    // Duplicate names are caught case-insensitively, including across two blocks of the same key.
    auto it = LowerBound(current->values, v.name);
    if (it != current->values.end() && CompareNoCase(it->name, v.name) == 0)
      return fail("value given twice");
    current->values.insert(it, std::move(v));
  }
  return true;
}

// ---- the hive in use ----

struct State {
  // Empty means HivePath uses the default place.
  std::string path;  // "" = the default place
  // False until the first Sync, so that first call always reads the file whatever stamp holds.
  bool loaded = false;
  // The file's stamp as last read or written; Sync compares it with the current one.
  FileStamp stamp;
  Tree tree;
  HiveState state;
  // Set only when a damaged file could not be moved aside; Commit then refuses to write.
  bool writesBlocked = false;
  // Handle number to path; root numbers are never stored here.
  std::unordered_map<RegHandle, KeyPath> handles;
  // Handles count up from 0x100 and wrap before HKEY_CLASSES_ROOT, so they never equal a root
  // number.
  RegHandle nextHandle = 0x100;
  // Number of live HiveLookOnce objects; they may nest.
  int lookOnceHolds = 0;
  // Whether Sync has already looked at the file during the current holds.
  bool lookedInHold = false;
};

State& S() {
  static State s;
  return s;
}

// Appends ".damaged-" and a yyyymmdd-hhmmss stamp, plus "-2", "-3" and so on for later attempts.
// The modulos keep each field at its width, so the text fits the buffer.
std::string AsideName(const std::string& path, int attempt) {
  LocalTime t = clock().Now();
  char stamp[64];
  std::snprintf(stamp, sizeof stamp, ".damaged-%04d%02d%02d-%02d%02d%02d", t.year % 10000,
                t.month % 100, t.day % 100, t.hour % 100, t.minute % 100, t.second % 100);
  std::string name = path + stamp;
  if (attempt > 0) name += "-" + std::to_string(attempt + 1);
  return name;
}

// Runs on an empty tree from then on. EEXIST means the name is taken, so the next attempt is
// tried; any other error stops at once. After a move, the stamp of the vacated path is stored, so
// the next Sync sees no change.
void MarkDamaged(State& s, const std::string& path, const FileStamp& st, int error,
                 std::string reason) {
  s.state.status = HiveStatus::Damaged;
  s.state.error = error;
  s.state.reason = std::move(reason);
  s.state.asidePath.clear();
  s.tree.clear();
  s.loaded = true;
  for (int attempt = 0; attempt < 100; ++attempt) {
    std::string aside = AsideName(path, attempt);
    int e = 0;
    if (RenameNoReplace(path, aside, &e)) {
      s.state.asidePath = aside;
      s.writesBlocked = false;
      s.stamp = StatFile(path);
      return;
    }
    if (e != EEXIST) break;
  }
  // It stays where it is; writing now would destroy it.
  s.writesBlocked = true;
  // Keeping the damaged file's stamp stops Sync from rereading it until it changes.
  s.stamp = st;
}

// Brings the parsed copy up to date with the file.
void Sync() {
  State& s = S();
  std::string path = HivePath();
  s.state.path = path;
  // Inside holds, only the first call stats the file; later calls reuse what it found.
  if (s.lookOnceHolds > 0 && s.lookedInHold && s.loaded) return;
  s.lookedInHold = s.lookOnceHolds > 0;
  FileStamp st = StatFile(path);
  if (s.loaded && st == s.stamp) return;
  // A negative size is taken as no file: an empty tree, and nothing to protect from writes.
  // Damaged is never replaced, so it lasts for the run.
  if (st.size < 0) {
    s.tree.clear();
    s.stamp = st;
    s.loaded = true;
    s.writesBlocked = false;
    if (s.state.status != HiveStatus::Damaged) s.state.status = HiveStatus::Missing;
    return;
  }
  std::string text;
  int e = 0;
  if (!ReadWholeFile(path, text, &e)) {
    MarkDamaged(s, path, st, e, std::strerror(e));
    return;
  }
  Tree fresh;
  std::string reason;
  if (!ParseHive(text, fresh, reason)) {
    MarkDamaged(s, path, st, 0, reason);
    return;
  }
  // The tree is replaced only after a full parse, so a half-read file never becomes the hive.
  s.tree = std::move(fresh);
  s.stamp = st;
  s.loaded = true;
  s.writesBlocked = false;
  if (s.state.status != HiveStatus::Damaged) s.state.status = HiveStatus::Ok;
}

// For example, ENOSPC gives ERROR_DISK_FULL; any unlisted errno gives ERROR_REGISTRY_IO_FAILED.
long CodeFromErrno(int e) {
  switch (e) {
    case ENOSPC:
    case EDQUOT: return ERROR_DISK_FULL;
    case EACCES:
    case EPERM:
    case EROFS: return ERROR_ACCESS_DENIED;
    case ENOENT:
    case ENOTDIR: return ERROR_PATH_NOT_FOUND;
    default: return ERROR_REGISTRY_IO_FAILED;
  }
}

// Writes the changed tree; only when it is safely on disk does it become the hive.
long Commit(Tree&& changed) {
  State& s = S();
  if (s.writesBlocked) return ERROR_REGISTRY_CORRUPT;
  std::string path = HivePath();
  std::string folder = DirName(path);
  if (!folder.empty() && !IsDirectory(folder)) {
    if (!MakeDirectories(folder, 0700)) return CodeFromErrno(errno);
    ::chmod(folder.c_str(), 0700);
  }
  int e = 0;
  if (!WriteFileAtomic(path, SerializeHive(changed), &e)) return CodeFromErrno(e);
  ::chmod(path.c_str(), 0600);
  s.tree = std::move(changed);
  // Taking the new stamp lets the next Sync see this write as unchanged instead of reparsing it.
  s.stamp = StatFile(path);
  s.loaded = true;
  // Damaged stays Damaged even after a good write.
  if (s.state.status == HiveStatus::Missing) s.state.status = HiveStatus::Ok;
  return ERROR_SUCCESS;
}

// Roots resolve to themselves with no parts; any other number must be an open handle.
bool Resolve(RegHandle key, KeyPath& path) {
  if (RootName(key)) {
    path.root = key;
    path.parts.clear();
    return true;
  }
  auto it = S().handles.find(key);
  if (it == S().handles.end()) return false;
  path = it->second;
  return true;
}

RegHandle NewHandle(KeyPath path) {
  State& s = S();
  RegHandle h = s.nextHandle++;
  if (s.nextHandle >= HKEY_CLASSES_ROOT) s.nextHandle = 0x100;
  s.handles[h] = std::move(path);
  return h;
}

// *result is zeroed first, so every failure leaves 0. For example, RegCreateKey(HKEY_CURRENT_USER,
// "A\B") with neither key present makes both in a single Commit; when nothing is missing, nothing
// is written.
long OpenOrCreate(RegHandle key, std::string_view subkey, RegHandle* result, bool create) {
  if (result) *result = 0;
  if (!result) return ERROR_INVALID_PARAMETER;
  Sync();
  KeyPath path;
  if (!Resolve(key, path)) return ERROR_INVALID_HANDLE;
  State& s = S();
  // The base handle's key must still exist before a subkey is looked up under it.
  if (!FindKey(s.tree, path)) return ERROR_KEY_DELETED;
  for (auto& part : SplitPath(subkey)) path.parts.push_back(std::move(part));
  if (!FindKey(s.tree, path)) {
    if (!create) return ERROR_FILE_NOT_FOUND;
    Tree changed = s.tree;
    MakeKey(changed, path);
    if (long rc = Commit(std::move(changed)); rc != ERROR_SUCCESS) return rc;
  }
  *result = NewHandle(std::move(path));
  return ERROR_SUCCESS;
}

// The key a handle names, or a result code.
long KeyOf(RegHandle key, KeyPath& path, RegKey*& found) {
  Sync();
  if (!Resolve(key, path)) return ERROR_INVALID_HANDLE;
  found = FindKey(S().tree, path);
  return found ? ERROR_SUCCESS : ERROR_KEY_DELETED;
}

}  // namespace

long RegOpenKey(RegHandle key, std::string_view subkey, RegHandle* result) {
  return OpenOrCreate(key, subkey, result, false);
}

long RegCreateKey(RegHandle key, std::string_view subkey, RegHandle* result) {
  return OpenOrCreate(key, subkey, result, true);
}

// Closing a root always succeeds; closing a handle twice gives ERROR_INVALID_HANDLE.
long RegCloseKey(RegHandle key) {
  if (RootName(key)) return ERROR_SUCCESS;
  return S().handles.erase(key) ? ERROR_SUCCESS : ERROR_INVALID_HANDLE;
}

// With a 5-byte value: *size 3 gives ERROR_MORE_DATA with *size 5 and nothing copied, while *size
// 8 copies 5 bytes and sets *size to 5. *type is set in both cases.
long RegQueryValueEx(RegHandle key, std::string_view name, uint32_t* type, char* data,
                     uint32_t* size) {
  KeyPath path;
  RegKey* k = nullptr;
  if (long rc = KeyOf(key, path, k); rc != ERROR_SUCCESS) return rc;
  RegValue* v = FindNamed(k->values, name);
  if (!v) return ERROR_FILE_NOT_FOUND;
  if (type) *type = v->type;
  auto length = static_cast<uint32_t>(v->data.size());
  if (!data) {
    if (size) *size = length;
    return ERROR_SUCCESS;
  }
  if (!size) return ERROR_INVALID_PARAMETER;
  if (*size < length) {
    *size = length;
    return ERROR_MORE_DATA;
  }
  std::memcpy(data, v->data.data(), length);
  *size = length;
  return ERROR_SUCCESS;
}

long RegSetValueEx(RegHandle key, std::string_view name, uint32_t type, const char* data,
                   uint32_t size) {
  if (!data && size > 0) return ERROR_INVALID_PARAMETER;
  KeyPath path;
  RegKey* k = nullptr;
  if (long rc = KeyOf(key, path, k); rc != ERROR_SUCCESS) return rc;
  // KeyOf proved the key exists in the live tree, and the copy is identical, so target is never
  // null here.
  Tree changed = S().tree;
  RegKey* target = FindKey(changed, path);
  auto it = LowerBound(target->values, name);
  // A name that differs only in case replaces that value's data and keeps the stored spelling.
  if (it == target->values.end() || CompareNoCase(it->name, name) != 0) {
    RegValue fresh;
    fresh.name = std::string(name);
    it = target->values.insert(it, std::move(fresh));
  }
  it->type = type;
  it->data.assign(data ? data : "", size);
  return Commit(std::move(changed));
}

long RegDeleteValue(RegHandle key, std::string_view name) {
  KeyPath path;
  RegKey* k = nullptr;
  if (long rc = KeyOf(key, path, k); rc != ERROR_SUCCESS) return rc;
  // Checking the live tree first means a missing value returns without a write.
  if (!FindNamed(k->values, name)) return ERROR_FILE_NOT_FOUND;
  Tree changed = S().tree;
  RegKey* target = FindKey(changed, path);
  target->values.erase(LowerBound(target->values, name));
  return Commit(std::move(changed));
}

HiveLookOnce::HiveLookOnce() { ++S().lookOnceHolds; }

HiveLookOnce::~HiveLookOnce() {
  State& s = S();
  // Only when the last hold ends does the next call stat the file again.
  if (--s.lookOnceHolds == 0) s.lookedInHold = false;
}

// Syncs first so the state reflects the file as it is now.
HiveState HiveCheck() {
  Sync();
  return S().state;
}

void SetHivePath(const std::string& path) {
  State& s = S();
  const int holds = s.lookOnceHolds;
  // Forgets everything except the hold count, so the destructors of live HiveLookOnce objects
  // still balance it; loaded is false again, so the next call reads the new file.
  s = State{};
  s.path = path;
  s.lookOnceHolds = holds;
}

std::string HivePath() {
  const State& s = S();
  return s.path.empty() ? ConfigFolder() + "/registry" : s.path;
}

}  // namespace kesrow
