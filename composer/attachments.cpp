/*
 * Turns files into finished base64 MIME parts when they are attached, and renders the multipart
 * text from them when asked. ForEachPiece is the only place that lays out that text.
 * RenderedLength, AppendParts and AttachmentBoxText all walk it, so the counted size, the appended
 * text and the shown text always agree. Every part is encoded through EncodeFile, which sizes its
 * output from the file's stat.
 */
#include "composer/attachments.h"

#include <cerrno>
#include <utility>

#include "mail/base64.h"
#include "mail/mime_parameters.h"
#include "platform/core/app_error.h"
#include "platform/core/ascii.h"
#include "platform/core/file_io.h"
#include "platform/core/random.h"

namespace kesrow {
namespace {

constexpr std::string_view kEol = "\r\n";

// Calls `piece` with each piece of the rendered parts in order, until it returns false. The
// parts go in the order the list shows them, so the receiver gets them as attached.
template <typename F>
void ForEachPiece(const std::vector<AttachmentPart>& parts, std::string_view boundary, F&& piece) {
  // Each part adds 2 + |boundary| + 2 + |head| + 2 + |base64| + 2 bytes; the closing line adds 2 +
  // |boundary| + 2.
  for (const AttachmentPart& part : parts) {
    for (std::string_view s : {std::string_view("--"), boundary, kEol, std::string_view(part.head),
                               kEol, std::string_view(part.base64), kEol})
      if (!piece(s)) return;
  }
  for (std::string_view s : {std::string_view("--"), boundary, std::string_view("--")})
    if (!piece(s)) return;
}

// Reads and encodes a regular file a piece at a time into a buffer of its final size, so
// the file's bytes are never held whole. A file that changes its size while it is read is
// read again (twice at most). False, with *err, when it cannot be read.
bool EncodeFile(const std::string& path, std::string& out, const std::function<void(int)>& percent,
                int* err) {
  constexpr size_t kPiece = 3 * 65536;
  for (int attempt = 0; attempt < 3; ++attempt) {
    FileStamp st = StatFile(path);
    if (st.size < 0) {
      *err = ENOENT;
      return false;
    }
    const size_t size = static_cast<size_t>(st.size);
    // The whole encoded size is allocated up front, so the writer fills it in place.
    out.assign(Base64Length(size, Base64Lines::Mail), '\0');
    Base64Writer w(out.data(), size, Base64Lines::Mail, percent);
    bool fits = true;
    if (!ReadFileInPieces(path, 0, kPiece,
                          [&](int64_t, std::string_view bytes) { return fits = w.Feed(bytes); },
                          err))
      return false;
    // A file whose bytes did not match the stat size makes Feed or Complete fail, and the loop
    // stats and reads it again. After three tries it gives EAGAIN.
    if (fits && w.Complete()) return true;
  }
  *err = EAGAIN;
  return false;
}

}  // namespace

std::string DrawBoundary() {
  constexpr size_t kDigits = 20;
  // 21 "=", then 20 digits and "==_0", giving 45 characters.
  std::string b(21, '=');
  for (size_t i = 0; i < kDigits; ++i) b += static_cast<char>('0' + random().Below(10));
  b += "==_0";
  return b;
}

std::string AttachmentLeafName(std::string_view path) {
  size_t cut = path.find_last_of("/\\");
  std::string leaf(cut == std::string_view::npos ? path : path.substr(cut + 1));
  for (char& c : leaf)
    if (IsControl(c)) c = '_';
  return leaf;
}

std::string AttachmentHead(std::string_view name) {
  std::string head = "Content-Type: application/octet-stream; ";
  head += MimeParameter("name", name);
  head += kEol;
  head += "Content-Transfer-Encoding: base64";
  head += kEol;
  head += "Content-Disposition: attachment; ";
  head += MimeParameter("filename", name);
  head += kEol;
  return head;
}

AttachmentList::AttachmentList(std::string boundary) : boundary_(std::move(boundary)) {}

AttachOutcome AttachmentList::Add(const std::string& path, const std::function<void(int)>& percent) {
  if (IsDirectory(path))
    return {false, "\"" + path + "\" is a folder, not a file: nothing was attached."};
  // A missing path passes both checks, and EncodeFile then reports ENOENT.
  if (FileExists(path) && !IsRegularFile(path))
    return {false, "\"" + path + "\" is not a regular file: nothing was attached."};
  AttachmentPart part;
  int e = 0;
  if (!EncodeFile(path, part.base64, percent, &e))
    return {false, "\"" + path + "\" cannot be read (" + ErrorFromErrno(e).description +
                       "): nothing was attached."};
  part.listedName = AttachmentLeafName(path);
  part.head = AttachmentHead(part.listedName);
  parts_.push_back(std::move(part));
  return {true, parts_.back().listedName};
}

bool AttachmentList::RemoveAt(size_t index) {
  if (index >= parts_.size()) return false;
  parts_.erase(parts_.begin() + static_cast<std::ptrdiff_t>(index));
  return true;
}

void AttachmentList::Clear() { parts_.clear(); }

size_t AttachmentList::RenderedLength(std::string_view boundary) const {
  size_t n = 0;
  ForEachPiece(parts_, boundary, [&](std::string_view s) {
    n += s.size();
    return true;
  });
  return n;
}

void AttachmentList::AppendParts(std::string& out, std::string_view boundary) const {
  // Reserving the exact rendered size means the appends never reallocate.
  out.reserve(out.size() + RenderedLength(boundary));
  ForEachPiece(parts_, boundary, [&](std::string_view s) {
    out += s;
    return true;
  });
}

std::string AttachmentList::RenderParts(std::string_view boundary) const {
  std::string out;
  AppendParts(out, boundary);
  return out;
}

std::string AttachmentBoxText(const AttachmentList& list) {
  const size_t total = list.RenderedLength(list.Boundary());
  std::string out;
  out.reserve(total < kAttachmentBoxLimit ? total : kAttachmentBoxLimit);
  ForEachPiece(list.Parts(), list.Boundary(), [&](std::string_view s) {
    // Takes only what still fits under the limit and stops once it is reached. A total of 70000
    // bytes shows the first 65536 bytes, then the note.
    out += s.substr(0, kAttachmentBoxLimit - out.size());
    return out.size() < kAttachmentBoxLimit;
  });
  if (total > kAttachmentBoxLimit)
    out += "\r\n\r\n(Only the first 64 KB of the " + std::to_string(total) +
           " bytes are shown.)";
  return out;
}

}  // namespace kesrow
