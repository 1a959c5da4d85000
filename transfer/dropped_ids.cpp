/*
 * Formats and reads the lines of the dropped-id file. HeaderProof hashes the comparison form of a
 * header with SHA-256 and hex-encodes it, and DroppedIdLine writes one record. ParseDroppedIdLine
 * accepts one line strictly, and DroppedIdLines collects every valid line of a file's text.
 * ResizedDroppedLines rewrites the size of lines matching a change and copies every other line
 * byte for byte, line ends included.
 */
#include "transfer/dropped_ids.h"

#include <openssl/evp.h>

#include "mail/stored_header.h"
#include "platform/core/ascii.h"
#include "platform/core/value_text.h"

namespace kesrow {
namespace {

// A SHA-256 digest is 32 bytes, two hex digits each.
constexpr size_t kProofLength = 64;

// Upper-case digits are refused, so a parsed proof compares byte for byte with HeaderProof's
// output.
bool LowerHex(std::string_view s) {
  for (char c : s)
    if (!((c >= '0' && c <= '9') || (c >= 'a' && c <= 'f'))) return false;
  return true;
}

}  // namespace

std::string HeaderProof(std::string_view header) {
  const std::string compared = HeaderForComparison(header);
  unsigned char md[EVP_MAX_MD_SIZE];
  unsigned int len = 0;
  // On digest failure an empty proof is returned, which ParseDroppedIdLine would never accept
  // back.
  if (EVP_Digest(compared.data(), compared.size(), md, &len, EVP_sha256(), nullptr) != 1) return {};
  return HexText(std::string_view(reinterpret_cast<const char*>(md), len));
}

std::string DroppedIdLine(const DroppedId& d) {
  // A negative size is written as "-".
  return (d.size >= 0 ? std::to_string(d.size) : std::string("-")) + " " + d.proof + " " + d.id + "\r\n";
}

std::optional<DroppedId> ParseDroppedIdLine(std::string_view line) {
  const size_t blank = line.find(' ');
  // The size field takes 1 to 15 characters; 15 digits stay below the 19 that could overflow
  // int64.
  if (blank == std::string_view::npos || blank == 0 || blank > 15) return std::nullopt;
  DroppedId d;
  const std::string_view size = line.substr(0, blank);
  if (size != "-") {
    if (!AllDigits(size)) return std::nullopt;
    d.size = LeadingNumber(size);
  }
  const std::string_view rest = line.substr(blank + 1);
  // At least 64 hex digits, a blank and one id character: 66 characters.
  if (rest.size() < kProofLength + 2 || rest[kProofLength] != ' ' || !LowerHex(rest.substr(0, kProofLength)))
    return std::nullopt;
  d.proof.assign(rest.substr(0, kProofLength));
  d.id.assign(rest.substr(kProofLength + 1));
  // A CR left in the id refuses the line.
  if (d.id.find('\r') != std::string::npos) return std::nullopt;
  return d;
}

std::vector<DroppedId> DroppedIdLines(std::string_view text) {
  std::vector<DroppedId> out;
  size_t pos = 0;
  while (pos < text.size()) {
    size_t e = text.find('\n', pos);
    std::string_view line = text.substr(pos, (e == std::string_view::npos ? text.size() : e) - pos);
    // Takes both LF and CR LF line ends; a last line without LF is parsed too.
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    if (auto d = ParseDroppedIdLine(line)) out.push_back(std::move(*d));
    if (e == std::string_view::npos) break;
    pos = e + 1;
  }
  return out;
}

std::string ResizedDroppedLines(std::string_view text, const std::vector<std::pair<DroppedId, int64_t>>& changes) {
  // Marks each change once used, so two equal changes resize two equal lines in turn.
  std::vector<bool> done(changes.size());
  std::string out;
  out.reserve(text.size() + 16 * changes.size());
  size_t pos = 0;
  while (pos < text.size()) {
    size_t e = text.find('\n', pos);
    // The end includes the LF, so an untouched line is copied with its own ending.
    const size_t end = e == std::string_view::npos ? text.size() : e + 1;
    std::string_view line = text.substr(pos, end - pos);
    std::string_view bare = line;
    if (!bare.empty() && bare.back() == '\n') bare.remove_suffix(1);
    if (!bare.empty() && bare.back() == '\r') bare.remove_suffix(1);
    bool changed = false;
    if (auto d = ParseDroppedIdLine(bare)) {
      for (size_t i = 0; i < changes.size() && !changed; ++i) {
        const DroppedId& c = changes[i].first;
        // Id, proof and old size must all match.
        if (done[i] || c.id != d->id || c.proof != d->proof || c.size != d->size) continue;
        done[i] = changed = true;
        DroppedId now = *d;
        now.size = changes[i].second;
        // The resized line is written with CR LF whatever its old ending was.
        out += DroppedIdLine(now);
      }
    }
    if (!changed) out += line;
    pos = end;
  }
  return out;
}

}  // namespace kesrow
