// MIME structure as every reader of a message takes it: content types, the boundary
// parameter, the multipart walk that cuts a body into its parts, part headers, attachment
// names. mail/message_reader.h reads a whole message with these.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/core/ascii.h"

namespace kesrow {

inline constexpr size_t kMaxMultipartDepth = 32;  // nested multipart levels walked
// Parts the part list shows; the walk goes on past them, as the text is read from all.
inline constexpr size_t kMaxListedParts = 1000;

// The value of the first Content-Type field (mail/header.h), parameters included; "" when
// there is none.
std::string ContentTypeValue(std::string_view header);
// True when that value's media type is multipart/<anything>, in any letter case.
bool IsMultipartType(std::string_view contentType);
// The boundary parameter of that Content-Type field: quoted up to its closing quote,
// unquoted up to ";" or a blank; the parameter name in any letter case; without one, its
// RFC 2231 form (boundary*=).
// Empty when there is none.
std::string BoundaryOf(std::string_view header);

// One part cut from a multipart body: its text is body[begin, end).
struct MimePart {
  size_t begin = 0, end = 0;
  // For the first kMaxListedParts parts (empty after them):
  std::string header;  // the part text up to and including the CR LF before its blank line
  std::string entry;   // its content-type value, or "MIME Part <n>"
  size_t container = 0;  // the multipart that holds it: an index into MimeTree::containers
};

// A multipart level of the walk: [0] is the body's own.
struct MimeContainer {
  std::string contentType;  // its content-type value
  size_t parent = 0;        // [0] is its own parent
  // Its children in order: a part index, or kContainerChild + a container index.
  std::vector<size_t> children;
};
inline constexpr size_t kContainerChild = size_t{1} << 40;

struct MimeTree {
  std::vector<MimePart> parts;
  std::vector<MimeContainer> containers;
};

// Cuts the body at "--boundary" delimiters (found anywhere, followed by a blank, a tab, a
// line end, "--" or the end of the text). Parts that are multipart themselves are walked
// with their own boundary instead of being listed, down to kMaxMultipartDepth levels; one
// whose boundary never occurs inside it (or that names none) is one part, as is a
// multipart part below the deepest level. A level whose closing delimiter never comes ends
// with the text after its last delimiter as one more part (a cut-off message keeps its
// last part), unless that text is empty or only line breaks. Empty when the body is no
// usable multipart body: its boundary never occurs, or no part could be cut. Linear in
// the body's length for each level.
std::vector<MimePart> WalkMultipart(std::string_view body, std::string_view boundary);
// The same walk with its levels: `contentType` is the body's own content-type value.
MimeTree WalkMultipartTree(std::string_view body, std::string_view boundary,
                           std::string contentType = {});

// A part as read back from its part file (the part text and a final CR LF).
struct PartText {
  std::string_view header;   // before the first CR LF CR LF
  std::string_view content;  // after it, without the final CR LF
  bool hasBlankLine = false; // false: no header; the content is the whole text
};
PartText SplitPartFile(std::string_view fileText);
// The same for a part text as the walk cut it, as its file (text and CR LF) would read.
PartText SplitPartText(std::string_view partText);

// The attachment name of a part header, as UTF-8 where it was encoded, read from its
// Content-Disposition and Content-Type fields: an RFC 2231 filename*= or name*=
// (continuations included) first; else the filename, then the name parameter, quoted or an
// unquoted token; else after the first name=" in one of those fields (any letter case;
// also the tail of filename=") up to the next double quote. Encoded-words in a plain
// value are decoded. nullopt when there is none.
std::optional<std::string> AttachmentName(std::string_view partHeader);
// The list entry of a part whose content-type value is `contentType` (not empty): that
// value, except that a part which names a file shows its media type and the name as Extract
// proposes it, so that RFC 2231 and encoded-word parameters read as the name they encode.
std::string PartListEntry(const std::string& contentType, std::string_view partHeader);
// A name from a message reduced to a leaf that is safe to propose as a file name: the text
// after the last "/" or "\", control bytes dropped, at most 255 bytes; "" for "", "." and "..".
std::string SafeLeafName(std::string_view name);

// A stored web-mail message whose text has not been fetched: the body, trimmed, is "HM".
bool IsWebMailPlaceholder(std::string_view body);

}  // namespace kesrow
