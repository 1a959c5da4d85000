/*
 * Reads and writes the per-account id files, whose paths are DataFolder, a file prefix, the
 * account number and ".txt". Text is cut into lines by Lines, and each reader strips line ends
 * with WithoutLf or Bare before parsing. A krdropped line joins a size field, a SHA-256 proof of
 * the compared header and the id; a krkeep line joins a size field and the id. Rewrites replace a
 * file whole through WriteFileAtomic, and additions go through AppendToFile.
 */
#include "store/server_ids.h"

#include <openssl/evp.h>

#include "platform/core/ascii.h"
#include "platform/core/file_io.h"
#include "store/globals.h"
#include "mail/stored_header.h"
#include "platform/core/value_text.h"

namespace kesrow {
namespace {

constexpr std::string_view kEol = "\r\n";
// The length of a SHA-256 digest in hex: 32 bytes, two digits each.
constexpr size_t kProofLength = 64;
// Capping the size field at 15 digits keeps its value well below the largest int64_t, which has 19
// digits.
constexpr size_t kLongestSize = 15;

std::string AccountFile(const char* name, int64_t n) { return DataFolder + name + std::to_string(n) + ".txt"; }

// The one splitter of these files: every line of the text, each with its LF (the last one
// may have none).
std::vector<std::string_view> Lines(std::string_view text) {
  std::vector<std::string_view> lines;
  size_t pos = 0;
  while (pos < text.size()) {
    const size_t e = text.find('\n', pos);
    // A line keeps its LF, and a last line without one runs to the end of the text; for "a\r\nb"
    // the lines are "a\r\n" and "b", and empty text gives no lines.
    const size_t end = e == std::string_view::npos ? text.size() : e + 1;
    lines.push_back(text.substr(pos, end - pos));
    pos = end;
  }
  return lines;
}

std::string_view WithoutLf(std::string_view line) {
  if (!line.empty() && line.back() == '\n') line.remove_suffix(1);
  return line;
}

// The line without its LF and one CR before it.
std::string_view Bare(std::string_view line) {
  line = WithoutLf(line);
  if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
  return line;
}

// What parse reads of each line; the lines it does not read are passed over.
template <class T>
std::vector<T> LinesRead(std::string_view text, std::optional<T> (*parse)(std::string_view)) {
  std::vector<T> out;
  for (std::string_view line : Lines(text))
    if (std::optional<T> v = parse(Bare(line))) out.push_back(std::move(*v));
  return out;
}

// The size field krdropped and krkeep share: "-" for none, or up to 15 digits.
std::string SizeField(int64_t size) { return size >= 0 ? std::to_string(size) : std::string("-"); }
std::optional<int64_t> ReadSizeField(std::string_view field) {
  // "-" reads as -1, the value DroppedId and KeptId use for no size.
  if (field == "-") return -1;
  if (field.size() > kLongestSize || !AllDigits(field)) return std::nullopt;
  return LeadingNumber(field);
}

}  // namespace

std::string DroppedIdFilePath(int64_t n) { return AccountFile("krdropped", n); }
std::string DroppedUidlFilePath(int64_t n) { return AccountFile("krdrop", n); }
std::string GoneUidlFilePath(int64_t n) { return AccountFile("krgone", n); }
std::string KeptUidlFilePath(int64_t n) { return AccountFile("krkeep", n); }

bool ReadIdLines(const std::string& path, std::vector<std::string>& out) {
  std::string text;
  if (!ReadWholeFile(path, text)) return false;
  for (std::string_view line : Lines(text)) {
    // Blanks first: a CR is taken off only when it ends what they leave.
    std::string u = TrimBlanks(WithoutLf(line));
    if (!u.empty() && u.back() == '\r') u.pop_back();
    // Lines holding only blanks, or only a CR, are dropped here.
    if (!u.empty()) out.push_back(std::move(u));
  }
  return true;
}

std::string IdLines(const std::unordered_map<std::string, int64_t>& counts) {
  std::string text;
  for (const auto& [id, n] : counts)
    for (int64_t i = 0; i < n; ++i) (text += id) += kEol;
  return text;
}

bool WriteGoneIds(int64_t n, const std::unordered_map<std::string, int64_t>& counts) {
  return WriteFileAtomic(GoneUidlFilePath(n), IdLines(counts));
}

std::string HeaderProof(std::string_view header) {
  const std::string compared = HeaderForComparison(header);
  unsigned char md[EVP_MAX_MD_SIZE];
  unsigned int len = 0;
  // A failed digest gives the empty string, which matches no parsed line, because a parsed proof
  // is always 64 hex digits.
  if (EVP_Digest(compared.data(), compared.size(), md, &len, EVP_sha256(), nullptr) != 1) return {};
  return HexText(std::string_view(reinterpret_cast<const char*>(md), len));
}

std::string DroppedIdLine(const DroppedId& d) {
  return SizeField(d.size) + " " + d.proof + " " + d.id + std::string(kEol);
}

std::optional<DroppedId> ParseDroppedIdLine(std::string_view line) {
  const size_t blank = line.find(' ');
  if (blank == std::string_view::npos) return std::nullopt;
  const std::optional<int64_t> size = ReadSizeField(line.substr(0, blank));
  if (!size) return std::nullopt;
  const std::string_view rest = line.substr(blank + 1);
  // rest must hold the 64 hex digits, a blank and at least one id byte, so its size is at least
  // 66.
  if (rest.size() < kProofLength + 2 || rest[kProofLength] != ' ' || !IsLowerHex(rest.substr(0, kProofLength)))
    return std::nullopt;
  DroppedId d;
  d.size = *size;
  d.proof.assign(rest.substr(0, kProofLength));
  d.id.assign(rest.substr(kProofLength + 1));
  // A CR inside the id is refused, because Bare removes only the one CR just before the LF.
  if (d.id.find('\r') != std::string::npos) return std::nullopt;
  return d;
}

std::vector<DroppedId> DroppedIdLines(std::string_view text) { return LinesRead(text, ParseDroppedIdLine); }

std::string ResizedDroppedLines(std::string_view text, const std::vector<std::pair<DroppedId, int64_t>>& changes) {
  // done marks the changes already applied, so each change rewrites at most one line: the first
  // whose id, proof and size all match.
  std::vector<bool> done(changes.size());
  std::string out;
  out.reserve(text.size() + 16 * changes.size());
  for (std::string_view line : Lines(text)) {
    bool changed = false;
    if (auto d = ParseDroppedIdLine(Bare(line))) {
      for (size_t i = 0; i < changes.size() && !changed; ++i) {
        const DroppedId& c = changes[i].first;
        if (done[i] || c.id != d->id || c.proof != d->proof || c.size != d->size) continue;
        done[i] = changed = true;
        DroppedId now = *d;
        now.size = changes[i].second;
        // The changed line is written anew in the standard form with CR LF; unchanged lines keep
        // their own bytes and line end.
        out += DroppedIdLine(now);
      }
    }
    if (!changed) out += line;
  }
  return out;
}

std::vector<DroppedId> ReadDroppedIds(int64_t n) {
  std::string text;
  if (!ReadWholeFile(DroppedIdFilePath(n), text)) return {};
  return DroppedIdLines(text);
}

bool ResizeDroppedIds(int64_t n, const std::vector<std::pair<DroppedId, int64_t>>& changes) {
  const std::string path = DroppedIdFilePath(n);
  std::string text;
  ReadWholeFile(path, text);
  return WriteFileAtomic(path, ResizedDroppedLines(text, changes));
}

std::string KeptIdLine(int64_t size, std::string_view id) {
  return SizeField(size) + " " + std::string(id) + std::string(kEol);
}

std::optional<KeptId> ParseKeptIdLine(std::string_view line) {
  const size_t blank = line.find(' ');
  // A line with no blank, or with a blank as its last byte, has no id and is skipped.
  if (blank == std::string_view::npos || blank + 1 >= line.size()) return std::nullopt;
  KeptId k;
  // A size field that does not read as a number becomes -1, and the id is still taken.
  k.size = ReadSizeField(line.substr(0, blank)).value_or(-1);
  k.id.assign(line.substr(blank + 1));
  // line keeps the parsed text without its line end, so ReadKeptIds can write it back as it was
  // read.
  k.line.assign(line);
  return k;
}

std::vector<KeptId> KeptIdLines(std::string_view text) { return LinesRead(text, ParseKeptIdLine); }

bool ReadKeptIds(int64_t n, const std::function<bool(const std::string& id)>& stored, std::vector<KeptId>& out) {
  out.clear();
  std::string text;
  const std::string path = KeptUidlFilePath(n);
  // A missing or unreadable file counts as success with no ids.
  if (!ReadWholeFile(path, text)) return true;
  std::string kept;
  bool pruned = false;
  for (KeptId& k : KeptIdLines(text)) {
    if (!stored(k.id)) {
      pruned = true;
      continue;
    }
    (kept += k.line) += kEol;
    out.push_back(std::move(k));
  }
  // The file is rewritten only when stored rejected an id; kept then holds the remaining lines,
  // each ending CR LF.
  return !pruned || WriteFileAtomic(path, kept);
}

bool AppendKeptId(int64_t n, int64_t size, std::string_view id) {
  return AppendToFile(KeptUidlFilePath(n), KeptIdLine(size, id));
}

bool AppendKeptIds(int64_t n, const std::vector<std::pair<std::string, int64_t>>& ids) {
  std::string lines;
  for (const auto& [id, size] : ids) lines += KeptIdLine(size, id);
  return lines.empty() || AppendToFile(KeptUidlFilePath(n), lines);
}

}  // namespace kesrow
