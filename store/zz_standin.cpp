// TEMPORARY stand-ins; see zz_standin.h.
#include "store/zz_standin.h"

#include <vector>

#include "platform/core/file_io.h"
#include "store/app_error.h"

namespace kesrow {

// Folds only ASCII A to Z, by adding 32; every other byte passes unchanged, so each
// case-insensitive comparison in this file is ASCII-only.
std::string LowerText(std::string s) {
  for (char& c : s)
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c + 32);
  return s;
}

// Splits the header at each CRLF and matches the lowercased name of each line holding a colon
// against seven fields. A name repeated later overwrites the earlier value, and lines without a
// colon or with unknown names are ignored. Header keeps the whole text as given.
MsgRecord ParseHeaders(const std::string& header) {
  MsgRecord r;
  r.Header = header;
  size_t pos = 0;
  // The <= lets an empty header, or one ending in CRLF, run once more on the final empty piece,
  // which the break below ends.
  while (pos <= header.size()) {
    size_t e = header.find("\r\n", pos);
    std::string line = header.substr(pos, e == std::string::npos ? std::string::npos : e - pos);
    size_t c = line.find(':');
    if (c != std::string::npos) {
      std::string name = LowerText(line.substr(0, c));
      size_t v = c + 1;
      while (v < line.size() && line[v] == ' ') ++v;
      std::string value = line.substr(v);
      if (name == "to") r.To = value;
      if (name == "from") r.From = value;
      if (name == "subject") r.Subject = value;
      if (name == "date") r.Date = value;
      if (name == "reply-to") r.ReplyTo = value;
      if (name == "message-id") r.MessageID = value;
      if (name == "content-type") r.ContentType = value;
    }
    if (e == std::string::npos) break;
    pos = e + 2;
  }
  return r;
}

// Matches case-insensitively by searching a lowercased copy of the current text on each pass, then
// replaces find.size() bytes at that index in the real text. Resuming after the inserted text
// keeps a replacement that contains find from matching again. Example: ("A-a", "a", "bb") gives
// "bb-a", then "bb-bb".
std::string ReplaceText(const std::string& text, const std::string& find, const std::string& repl) {
  if (find.empty()) return text;
  std::string out = text;
  std::string lf = LowerText(find);
  size_t p = 0;
  while ((p = LowerText(out).find(lf, p)) != std::string::npos) {
    out.replace(p, find.size(), repl);
    p += repl.size();
  }
  return out;
}

// Drops CR, LF and spaces, then shifts each character's 6-bit index into an accumulator and emits
// a byte whenever 8 or more bits are pending. Decoding stops at the first '=', leftover bits under
// 8 are discarded, and any other character outside the alphabet throws AppError 5.
std::string Base64Decode(const std::string& in) {
  static const std::string a = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
  std::string s, out;
  for (char c : in)
    if (c != '\r' && c != '\n' && c != ' ') s += c;
  uint32_t acc = 0;
  int bits = 0;
  for (char c : s) {
    if (c == '=') break;
    size_t v = a.find(c);
    if (v == std::string::npos) throw AppError(5, "Invalid procedure call or argument");
    acc = (acc << 6) | static_cast<uint32_t>(v);
    bits += 6;
    if (bits >= 8) {
      bits -= 8;
      out += static_cast<char>((acc >> bits) & 0xFF);
    }
  }
  return out;
}

// Folds the whole key into one byte kb, combining each key byte with its 1-based position and a
// fixed constant, and XORs every byte with it. An empty text or key gives an empty result in both
// modes.
std::string CryptMessage(const std::string& text, const std::string& key, uint8_t mask, uint8_t mode) {
  if (text.empty() || key.empty()) return {};
  uint8_t kb = 0;
  for (size_t i = 0; i < key.size(); ++i)
    kb ^= static_cast<uint8_t>(static_cast<uint8_t>(key[i]) ^ (i + 1) ^ 0x5A);
  // Mode 1 prefixes the text length as four big-endian bytes, then XORs and masks everything. It
  // then repeats the first output byte until the length is a multiple of 25. The do-while always
  // adds at least one, so a 3-byte text grows from 7 bytes to 25, and a 21-byte text grows from 25
  // on to 50.
  if (mode == 1) {
    std::string p(4, '\0');
    uint32_t L = static_cast<uint32_t>(text.size());
    for (int i = 0; i < 4; ++i) p[i] = static_cast<char>((L >> (24 - 8 * i)) & 0xFF);
    std::string out;
    for (char c : p + text) out += static_cast<char>((static_cast<uint8_t>(c) ^ kb) & mask);
    do out += out[0];
    while (out.size() % 25);
    return out;
  }
  // Any other mode XORs the input, reads the four-byte length n and keeps at most n following
  // bytes, dropping the padding; input shorter than the prefix gives an empty result.
  std::string d;
  for (char c : text) d += static_cast<char>(static_cast<uint8_t>(c) ^ kb);
  if (d.size() < 4) return {};
  uint32_t n = 0;
  for (int i = 0; i < 4; ++i) n = (n << 8) | static_cast<uint8_t>(d[i]);
  std::string out;
  for (size_t i = 4; i < d.size() && out.size() < n; ++i)
    out += static_cast<char>(static_cast<uint8_t>(d[i]) & mask);
  return out;
}

namespace {
// Strips spaces and tabs at both ends but a CR only at the end, which also removes the CR left
// when CRLF text is split at LF.
std::string Trim(std::string s) {
  while (!s.empty() && (s.front() == ' ' || s.front() == '\t')) s.erase(0, 1);
  while (!s.empty() && (s.back() == ' ' || s.back() == '\t' || s.back() == '\r')) s.pop_back();
  return s;
}
}  // namespace

// Scans lines split at LF and tracks whether the latest section header matches section
// case-insensitively. Returns the first matching key's trimmed value with one pair of matching
// outer quotes removed, cut to 999 characters. An unreadable file, an absent section and an absent
// key all give an empty string, the same as an empty value.
std::string ReadIni(const std::string& section, const std::string& key, const std::string& file) {
  std::string t;
  if (!ReadWholeFile(file, t)) return {};
  bool in = false;
  size_t pos = 0;
  while (pos < t.size()) {
    size_t e = t.find('\n', pos);
    std::string line = Trim(t.substr(pos, e == std::string::npos ? std::string::npos : e - pos));
    pos = e == std::string::npos ? t.size() : e + 1;
    if (!line.empty() && line[0] == '[') {
      size_t c = line.find(']');
      in = c != std::string::npos && LowerText(Trim(line.substr(1, c - 1))) == LowerText(section);
      continue;
    }
    if (!in) continue;
    size_t eq = line.find('=');
    if (eq == std::string::npos) continue;
    if (LowerText(Trim(line.substr(0, eq))) != LowerText(key)) continue;
    std::string v = Trim(line.substr(eq + 1));
    if (v.size() >= 2 && (v.front() == '"' || v.front() == '\'') && v.back() == v.front())
      v = v.substr(1, v.size() - 2);
    return v.substr(0, 999);
  }
  return {};
}

// Replaces CR, LF and NUL in the value with spaces so it stays on one line, and treats an
// unreadable file as empty. The first such key in the first matching section is replaced;
// otherwise the key is inserted at the section's end, or the section and key are appended.
// Example: with lines [a], x=1 and [b], writing y=2 into a inserts it before [b].
void WriteIni(const std::string& section, const std::string& key, const std::string& value0,
              const std::string& file) {
  std::string value = value0;
  for (char& c : value)
    if (c == '\r' || c == '\n' || c == '\0') c = ' ';
  std::string t;
  ReadWholeFile(file, t);
  std::vector<std::string> lines;
  size_t pos = 0;
  while (pos < t.size()) {
    // Splits at CRLF only, so a file with bare LF endings stays a single line and no header after
    // its first is seen.
    size_t e = t.find("\r\n", pos);
    lines.push_back(t.substr(pos, e == std::string::npos ? std::string::npos : e - pos));
    pos = e == std::string::npos ? t.size() : e + 2;
  }
  int secStart = -1, secEnd = -1;
  for (size_t i = 0; i < lines.size(); ++i) {
    std::string l = Trim(lines[i]);
    if (!l.empty() && l[0] == '[') {
      // The first header after the matched one ends the section, and later headers with the same
      // name are never matched.
      if (secStart >= 0 && secEnd < 0) secEnd = static_cast<int>(i);
      size_t c = l.find(']');
      if (secStart < 0 && c != std::string::npos &&
          LowerText(Trim(l.substr(1, c - 1))) == LowerText(section))
        secStart = static_cast<int>(i);
    }
  }
  // A matched section with no later header runs to the end of the file.
  if (secStart >= 0 && secEnd < 0) secEnd = static_cast<int>(lines.size());
  if (secStart < 0) {
    lines.push_back("[" + section + "]");
    lines.push_back(key + "=" + value);
  } else {
    bool done = false;
    for (int i = secStart + 1; i < secEnd; ++i) {
      size_t eq = lines[i].find('=');
      if (eq != std::string::npos && LowerText(Trim(lines[i].substr(0, eq))) == LowerText(key)) {
        // Rewrites the whole line with key as passed, so the stored key takes the caller's case.
        lines[i] = key + "=" + value;
        done = true;
        break;
      }
    }
    if (!done) lines.insert(lines.begin() + secEnd, key + "=" + value);
  }
  std::string out;
  for (auto& l : lines) out += l + "\r\n";
  WriteFileAtomic(file, out);
}

}  // namespace kesrow
