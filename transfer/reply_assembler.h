// Frames server replies by the protocol, not by the way TCP happens to cut them: the bytes
// of the socket go in, and exactly one complete reply at a time comes out.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

namespace kesrow {

enum class ReplyKind {
  Line,       // one line up to its LF (POP3 replies, the answer to QUIT)
  Retrieval,  // a RETR reply: its status line and, unless it is an error, the data up to
              // the line holding a single "." (an empty message included)
  Smtp,       // an SMTP reply: "ddd-" lines up to the final "ddd " line
  Raw,        // whatever has arrived, as it is (web pages)
};

class ReplyAssembler {
 public:
  void Append(std::string_view bytes);
  // The next complete reply of that kind with its line ends, or nullopt while it is
  // incomplete. The kind may differ from call to call: the reader decides what the next
  // reply means after handling the one before.
  std::optional<std::string> Take(ReplyKind kind);
  void Clear();

  size_t Buffered() const { return buf_.size() - start_; }
  // The first line of what is buffered, when it is complete (the status line of a
  // retrieval that is still arriving).
  std::optional<std::string_view> FirstLine() const;

 private:
  std::string buf_;
  size_t start_ = 0;     // bytes before this were handed out already
  size_t scanned_ = 0;   // where the search for the end of the pending reply resumes
  ReplyKind scanKind_ = ReplyKind::Raw;
};

}  // namespace kesrow
