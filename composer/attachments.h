// A composer window's attached files.
//
// Each file is read and encoded once, when it is attached, and kept as a finished MIME part
// (its head lines and its base64 text); the multipart text is rendered from the list when
// it is needed, with the window's own boundary.
#pragma once

#include <cstddef>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace kesrow {

// A fresh multipart boundary: 21 "=", 20 digits from the system's CSPRNG (random()), "==_0".
// Drawn once per window, so no text can hold it by chance, and none the sender did not
// write can hold it at all.
std::string DrawBoundary();

// One attached file.
struct AttachmentPart {
  std::string listedName;  // the leaf the list shows (controls as "_")
  std::string head;        // Content-Type, Content-Transfer-Encoding, Content-Disposition,
                           // each ending CR LF (the empty line is not part of it)
  std::string base64;      // the file's bytes in base64 lines (Base64Lines::Mail)
};

// The head lines of a part for a file listed as `name` (see AttachmentLeafName): name="N" and
// filename="N" for printable ASCII without '"' or '\', the RFC 2231 forms otherwise.
std::string AttachmentHead(std::string_view name);
// The name a path is attached under: the text after its last "/" or "\", each control byte
// (below 32, and 127) as "_".
std::string AttachmentLeafName(std::string_view path);

// What Add gives back: the listed name, or the text of the box to show.
struct AttachOutcome {
  bool attached = false;
  std::string text;
};

class AttachmentList {
 public:
  // The window's boundary; every part is delimited with it.
  explicit AttachmentList(std::string boundary = DrawBoundary());

  // Reads the file whole, encodes it (`percent` as Base64Writer calls it) and appends
  // it as the newest part. A folder or a path that cannot be read attaches nothing: the
  // outcome carries the box text. An empty file is attached, with an empty base64 text.
  AttachOutcome Add(const std::string& path, const std::function<void(int)>& percent = {});
  // Removes the part at `index` of the list (0 = the oldest, as the list box shows them).
  // False, and nothing changes, when there is no such part.
  bool RemoveAt(size_t index);
  void Clear();

  bool Empty() const { return parts_.empty(); }
  size_t Count() const { return parts_.size(); }
  const std::vector<AttachmentPart>& Parts() const { return parts_; }  // oldest first
  const std::string& Boundary() const { return boundary_; }

  // The parts oldest first (as the list shows them), each as its delimiter line, head, empty line, base64 text and
  // CR LF, then the closing delimiter line (no line end after it); the closing line alone
  // when nothing is attached.
  std::string AttachmentText() const { return RenderParts(boundary_); }
  // The same with another boundary, appended to `out`; RenderedLength tells its size.
  void AppendParts(std::string& out, std::string_view boundary) const;
  std::string RenderParts(std::string_view boundary) const;
  size_t RenderedLength(std::string_view boundary) const;

 private:
  std::string boundary_;
  std::vector<AttachmentPart> parts_;
};

// What the list's double-click shows: the attachment text, cut after its first
// kAttachmentBoxLimit bytes with a note that says so.
inline constexpr size_t kAttachmentBoxLimit = 64 * 1024;
std::string AttachmentBoxText(const AttachmentList& list);

}  // namespace kesrow
