#include "mail/mime.h"

#include "mail/encoded_words.h"
#include "mail/header.h"
#include "mail/mime_parameters.h"
#include "platform/core/text_helpers.h"
#include "platform/core/value_text.h"

namespace kesrow {
namespace {

bool IsBlank(char c) { return c == ' ' || c == '\t'; }
bool IsLineEnd(char c) { return c == '\r' || c == '\n'; }

bool IsValidUtf8(std::string_view s) {
  size_t i = 0;
  while (i < s.size()) {
    auto c = static_cast<unsigned char>(s[i]);
    size_t n = c < 0x80 ? 0 : (c >> 5) == 6 ? 1 : (c >> 4) == 14 ? 2 : (c >> 3) == 30 ? 3 : 9;
    if (n == 9 || i + n >= s.size() + (n == 0)) return false;
    for (size_t k = 1; k <= n; ++k)
      if ((static_cast<unsigned char>(s[i + k]) & 0xC0) != 0x80) return false;
    i += n + 1;
  }
  return true;
}

// A delimiter ends with a blank, a line end, "--" or the end of the searched range, so that
// one boundary that begins another is not taken for it.
bool EndsDelimiter(std::string_view text, size_t at, size_t limit) {
  if (at >= limit) return true;
  char c = text[at];
  if (IsBlank(c) || IsLineEnd(c)) return true;
  return c == '-' && at + 1 < limit && text[at + 1] == '-';
}

size_t FindDelimiter(std::string_view text, std::string_view delim, size_t from, size_t limit) {
  while (from < limit) {
    size_t p = text.find(delim, from);
    if (p == std::string_view::npos || p + delim.size() > limit) return std::string_view::npos;
    if (EndsDelimiter(text, p + delim.size(), limit)) return p;
    from = p + 1;
  }
  return std::string_view::npos;
}

// The part header as the walk takes it: up to and including the first CR LF of the first
// blank line; without a blank line only the first character.
std::string_view WalkHeader(std::string_view part) {
  size_t blank = part.find("\r\n\r\n");
  if (blank == std::string_view::npos) return part.substr(0, 1);
  return part.substr(0, blank + 2);
}

// Whether the text holds nothing but CR and LF.
bool OnlyLineBreaks(std::string_view text) {
  for (char c : text)
    if (!IsLineEnd(c)) return false;
  return true;
}

struct Walker {
  std::string_view body;
  MimeTree tree;

  // Walks the delimiters of `boundary` inside body[lo, hi) at nesting level `depth` (1 = top)
  // for the container `level`. False when the boundary never occurs there.
  bool Walk(size_t lo, size_t hi, const std::string& boundary, size_t depth, size_t level) {
    std::vector<MimePart>& parts = tree.parts;
    std::string delim = "--" + boundary;
    size_t p = FindDelimiter(body, delim, lo, hi);
    if (p == std::string_view::npos) return false;
    for (;;) {
      // A closing delimiter ends the level; what follows it is the epilogue.
      bool closing = p + delim.size() + 1 < hi && body[p + delim.size()] == '-' &&
                     body[p + delim.size() + 1] == '-';
      size_t q = closing ? std::string_view::npos : FindDelimiter(body, delim, p + delim.size(), hi);
      size_t begin, end;
      if (q != std::string_view::npos) {
        // The delimiter line is taken as "--", the boundary and CR LF; the CR LF before the
        // next delimiter belongs to it. Short parts clamp to empty, never negative.
        begin = std::min(p + delim.size() + 2, q);
        end = q >= begin + 2 ? q - 2 : begin;
      } else {
        // No closing delimiter: the rest of the level is its last part.
        if (closing) return true;
        begin = std::min(p + delim.size() + 2, hi);
        end = hi;
        while (end > begin && IsLineEnd(body[end - 1])) --end;
        if (OnlyLineBreaks(body.substr(p + delim.size(), hi - p - delim.size()))) return true;
      }
      std::string_view text = body.substr(begin, end - begin);
      std::string_view header = WalkHeader(text);
      std::string type = ContentTypeValue(header);
      bool walked = false;
      if (depth < kMaxMultipartDepth && IsMultipartType(type)) {
        std::string inner = BoundaryOf(header);
        if (!inner.empty()) {
          size_t child = tree.containers.size();
          tree.containers.push_back(MimeContainer{type, level, {}});
          tree.containers[level].children.push_back(kContainerChild + child);
          walked = Walk(begin, end, inner, depth + 1, child);
          // A boundary that never occurs inside it voids only this part: it is one part.
          if (!walked) {
            tree.containers.pop_back();
            tree.containers[level].children.pop_back();
          }
        }
      }
      if (!walked) {
        MimePart part;
        part.begin = begin;
        part.end = end;
        part.container = level;
        tree.containers[level].children.push_back(parts.size());
        // Past the listed parts only where a part stands is kept: the text is read from there.
        if (parts.size() < kMaxListedParts) {
          if (!FirstHeaderField(header, "Content-Type"))
            part.entry = "MIME Part " + std::to_string(parts.size() + 1);
          else if (!type.empty())
            part.entry = PartListEntry(type, header);
          part.header = std::string(header);
        }
        parts.push_back(std::move(part));
      }
      if (q == std::string_view::npos) return true;
      p = q;
    }
  }
};

}  // namespace

std::string ContentTypeValue(std::string_view header) {
  return FirstHeaderField(header, "Content-Type").value_or(std::string());
}

bool IsMultipartType(std::string_view contentType) {
  size_t i = 0;
  while (i < contentType.size() && IsBlank(contentType[i])) ++i;
  std::string_view rest = contentType.substr(i);
  return rest.size() >= 10 && EqualNoCase(rest.substr(0, 10), "multipart/");
}

std::string BoundaryOf(std::string_view header) {
  const std::string field = ContentTypeValue(header);
  std::string_view f = field;
  size_t i = 0;
  bool inQuotes = false;
  for (;;) {
    // To the next ";" outside a quoted value.
    while (i < f.size() && (inQuotes || f[i] != ';')) {
      if (f[i] == '"') inQuotes = !inQuotes;
      if (IsLineEnd(f[i])) inQuotes = false;
      ++i;
    }
    if (i >= f.size()) {
      // A few senders write the boundary in the RFC 2231 form (boundary*=us-ascii''...).
      std::optional<std::string> extended =
          ReadExtendedMimeParameter("Content-Type: " + std::string(f), "boundary");
      return extended.value_or(std::string());
    }
    ++i;
    while (i < f.size() && (IsBlank(f[i]) || IsLineEnd(f[i]))) ++i;
    size_t nameBegin = i;
    while (i < f.size() && f[i] != '=' && f[i] != ';' && !IsBlank(f[i]) && !IsLineEnd(f[i])) ++i;
    std::string_view name = f.substr(nameBegin, i - nameBegin);
    while (i < f.size() && IsBlank(f[i])) ++i;
    if (i >= f.size() || f[i] != '=') continue;
    ++i;
    while (i < f.size() && IsBlank(f[i])) ++i;
    size_t valueBegin, valueEnd;
    if (i < f.size() && f[i] == '"') {
      valueBegin = ++i;
      while (i < f.size() && f[i] != '"' && !IsLineEnd(f[i])) ++i;
      valueEnd = i;
      if (i < f.size() && f[i] == '"') ++i;
    } else {
      valueBegin = i;
      while (i < f.size() && f[i] != ';' && !IsBlank(f[i]) && !IsLineEnd(f[i])) ++i;
      valueEnd = i;
    }
    if (EqualNoCase(name, "boundary")) return std::string(f.substr(valueBegin, valueEnd - valueBegin));
  }
}

std::vector<MimePart> WalkMultipart(std::string_view body, std::string_view boundary) {
  return WalkMultipartTree(body, boundary).parts;
}

MimeTree WalkMultipartTree(std::string_view body, std::string_view boundary,
                           std::string contentType) {
  if (boundary.empty()) return {};
  Walker w{body, {}};
  w.tree.containers.push_back(MimeContainer{std::move(contentType), 0, {}});
  if (!w.Walk(0, body.size(), std::string(boundary), 1, 0) || w.tree.parts.empty()) return {};
  return std::move(w.tree);
}

PartText SplitPartFile(std::string_view fileText) {
  if (fileText.size() >= 2 && fileText.compare(fileText.size() - 2, 2, "\r\n") == 0)
    fileText.remove_suffix(2);
  return SplitPartText(fileText);
}

PartText SplitPartText(std::string_view partText) {
  PartText t;
  size_t blank = partText.find("\r\n\r\n");
  // The file's final CR LF completes a blank line when the text ends with one.
  if (blank == std::string_view::npos && partText.size() >= 2 &&
      partText.compare(partText.size() - 2, 2, "\r\n") == 0)
    blank = partText.size() - 2;
  if (blank == std::string_view::npos) {
    t.content = partText;
    return t;
  }
  t.hasBlankLine = true;
  t.header = partText.substr(0, blank);
  if (blank + 4 < partText.size()) t.content = partText.substr(blank + 4);
  return t;
}

std::optional<std::string> AttachmentName(std::string_view partHeader) {
  // The file name is a parameter of Content-Disposition, the type's name one of
  // Content-Type; a sender that writes one in the other's field is read as well.
  static constexpr std::string_view kFields[] = {"Content-Disposition", "Content-Type"};
  // The RFC 2231 forms first: a sender that writes them writes a plain name only as the
  // fallback for readers without them.
  for (std::string_view attribute : {"filename", "name"})
    for (std::string_view field : kFields)
      if (std::optional<std::string> name = FieldExtendedParameter(partHeader, field, attribute))
        return name;
  // Then the plain parameter, quoted or a bare token (filename=report.pdf), the file name
  // before the type's name; a quoted one may hold encoded-words.
  for (std::string_view attribute : {"filename", "name"})
    for (std::string_view field : kFields)
      if (std::optional<std::string> name = FieldParameter(partHeader, field, attribute);
          name && !name->empty())
        return DecodeHeaderText(*name);
  // Last a name=" that no parameter holds (a ";" left out before it).
  for (std::string_view field : kFields) {
    const std::string value = FirstHeaderField(partHeader, field).value_or(std::string());
    size_t pos = FindNoCase(value, "name=\"");
    if (pos == std::string::npos) continue;
    size_t begin = pos + 6;
    size_t close = value.find('"', begin);
    if (close == std::string::npos) continue;
    return DecodeHeaderText(std::string_view(value).substr(begin, close - begin));
  }
  return std::nullopt;
}

std::string PartListEntry(const std::string& contentType, std::string_view partHeader) {
  std::optional<std::string> name = AttachmentName(partHeader);
  std::string leaf = name ? SafeLeafName(*name) : std::string();
  if (leaf.empty()) return contentType;
  return TrimBlanks(std::string_view(contentType).substr(0, contentType.find(';'))) + "; name=\"" +
         leaf + "\"";
}

std::string SafeLeafName(std::string_view name) {
  size_t slash = name.find_last_of("/\\");
  if (slash != std::string_view::npos) name = name.substr(slash + 1);
  std::string leaf;
  for (char c : name) {
    auto u = static_cast<unsigned char>(c);
    if (u >= 0x20 && u != 0x7F) leaf.push_back(c);
  }
  if (leaf == "." || leaf == "..") return {};
  if (leaf.size() > 255) {
    // A UTF-8 name is cut at a character boundary; other bytes are one character each.
    size_t cut = 255;
    if (IsValidUtf8(leaf))
      while (cut > 0 && (static_cast<unsigned char>(leaf[cut]) & 0xC0) == 0x80) --cut;
    leaf.resize(cut);
  }
  return leaf;
}

bool IsWebMailPlaceholder(std::string_view body) {
  size_t b = 0, e = body.size();
  auto space = [](char c) { return IsBlank(c) || IsLineEnd(c); };
  while (b < e && space(body[b])) ++b;
  while (e > b && space(body[e - 1])) --e;
  return body.substr(b, e - b) == "HM";
}

}  // namespace kesrow
