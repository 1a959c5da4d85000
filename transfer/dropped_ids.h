// The ids of messages a filter dropped while mail stays on the server, each with what proves
// it: the size LIST gave the message and the digest of its header as the comparison sees
// it (HeaderForComparison). One line each in DroppedIdFilePath(N):
//
//   <size, or "-" for none> SP <64 lower-case hex digits> SP <the id exactly> CR LF
//
// An older program wrote the id alone to DroppedUidlFilePath(N) (krdrop<N>.txt); those lines
// are read as they always were, as proof for any size, and never written again.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace kesrow {

struct DroppedId {
  int64_t size = -1;  // LIST's size then; -1 when the server gave none
  std::string proof;  // HeaderProof of its header
  std::string id;     // as compared (UidlKey)
};

// The digest of HeaderForComparison(header), as lower-case hex.
std::string HeaderProof(std::string_view header);

std::string DroppedIdLine(const DroppedId& d);  // with its CR LF
// A line without its line end (a CR before the LF is taken off by DroppedIdLines); nullopt
// for anything not in the form above.
std::optional<DroppedId> ParseDroppedIdLine(std::string_view line);
// Every line of a file's text in the form; the others are passed over.
std::vector<DroppedId> DroppedIdLines(std::string_view text);

// The file's text with the line of each change's id given its new size (the first line
// equal to it not changed yet); every other byte as it was.
std::string ResizedDroppedLines(std::string_view text, const std::vector<std::pair<DroppedId, int64_t>>& changes);

}  // namespace kesrow
