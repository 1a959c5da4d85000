// Frames server replies by the protocol, not by the way TCP happens to cut them: the bytes
// of the socket go in, and exactly one complete reply at a time comes out.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

#include "platform/core/http_reader.h"

namespace kesrow {

enum class ReplyKind {
  Line,       // one line up to its LF (POP3 replies, the answer to QUIT)
  Retrieval,  // a RETR reply: its status line and, unless it is an error, the data up to
              // the line holding a single "." (an empty message included)
  Smtp,       // an SMTP reply: "ddd-" lines up to the final "ddd " line
  Listing,    // a multi-line POP3 reply (CAPA, LIST): as Retrieval, but its data is bound
              // by kRetrUnannounced whatever its status line says
  Raw,        // whatever has arrived, as it is
  Http,       // one HTTP response (web pages): its status line with CR LF, then its body
              // without the framing; one per connection (until Clear). A response that
              // cannot be read whole comes as a status line with the code 000 (HttpFailure).
};

// The status code of an Http reply (0 for a failure), and its body.
int HttpStatusOf(std::string_view reply);
std::string_view HttpBodyOf(std::string_view reply);
// The status line of the Http reply for a response that could not be read whole.
std::string HttpFailure(HttpReader::Result why);

// Bounds on what one reply may hold, so that a server cannot fill memory: a reply line (a
// whole SMTP reply, a RETR status line) holds at most kMaxReplyLine bytes before its line
// end; a RETR's data, its end line included, at most twice the size its status line
// announces plus kRetrSlack (servers count line ends differently), or kRetrUnannounced
// when it announces none.
inline constexpr size_t kMaxReplyLine = 64 * 1024;
inline constexpr size_t kRetrSlack = 1024 * 1024;
inline constexpr size_t kRetrUnannounced = 32 * 1024 * 1024;
size_t RetrDataBound(std::string_view statusLine);
// Room for a message is made at once up to this announced size; beyond, it grows as it comes.
inline constexpr double kRetrReserveMax = 1024.0 * 1024 * 1024;
// The largest message the store holds in one record: a larger announced one is skipped.
inline constexpr double kMaxStoredMessage = 2147483647.0;

class ReplyAssembler {
 public:
  void Append(std::string_view bytes);
  // The next complete reply of that kind with its line ends, or nullopt while it is
  // incomplete or once Overrun. The kind may differ from call to call: the reader decides
  // what the next reply means after handling the one before.
  std::optional<std::string> Take(ReplyKind kind);
  // The pending reply ran past its bound (whole or not): nothing more is handed out
  // until Clear, but for Raw. OverrunLine: the bound was that of a line (a reply line, a
  // whole SMTP reply, a RETR status line), not that of a RETR's data.
  bool Overrun() const { return overrun_; }
  bool OverrunLine() const { return overrun_ && overrunLine_; }
  // The data of the pending retrieval, whose status line is complete, is read to its end
  // and dropped as it comes instead of being held: Take(Retrieval) then gives only the
  // status line, once the data has ended. No bound applies to it.
  void SkipRetrieval();
  bool Skipping() const { return skipping_; }
  // A retrieval whose data runs past its bound is skipped so by itself: the reply last
  // taken is the status line of such a one (until the next Take).
  bool TookOversized() const { return tookOversized_; }
  bool SkippingOversized() const { return skipping_ && oversized_; }
  void Clear();
  void Release();  // Clear, and give the memory back
  // The connection ended: an Http reply read to the close, or a cut one, can be taken.
  void EndOfInput();

  size_t Buffered() const { return buf_.size() - start_; }
  // The first line of what is buffered, when it is complete (the status line of a
  // retrieval that is still arriving).
  std::optional<std::string_view> FirstLine() const;

 private:
  std::optional<std::string> TakeHttp();
  std::optional<std::string> TakeSkipped();

  std::string buf_;
  size_t start_ = 0;     // bytes before this were handed out already
  size_t scanned_ = 0;   // where the search for the end of the pending reply resumes
  ReplyKind scanKind_ = ReplyKind::Raw;
  HttpReader http_;
  bool httpTaken_ = false;  // the connection's one response was handed out
  bool ended_ = false;
  bool overrun_ = false;
  bool overrunLine_ = false;
  bool skipping_ = false;
  bool oversized_ = false;      // the skip under way is of data past its bound
  bool tookOversized_ = false;
  std::string skippedStatus_;  // of the retrieval being skipped
};

}  // namespace kesrow
