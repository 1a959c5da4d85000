// One HTTP/1.x response read from the bytes of a connection as they come: the status line,
// the header block and the body by its framing (chunked coding, Content-Length, or to the
// close). Every byte is looked at once, whatever the pieces.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace kesrow {

class HttpReader {
 public:
  enum class Result {
    Pending,   // more bytes are needed
    Whole,     // the response is complete
    Cut,       // the connection ended before the response did
    TooLarge,  // the body is over kMaxBody (told as soon as it is known)
    Refused,   // not a response this reader takes: no "HTTP/1.x ddd", bad framing, a coding
  };
  static constexpr size_t kMaxHead = 64 * 1024;          // status line, headers, trailers
  static constexpr size_t kMaxBody = 16 * 1024 * 1024;

  // Takes bytes of the connection; returns how many of them belong to the response (the
  // rest come after it). Informational (1xx) responses are passed over.
  size_t Feed(std::string_view bytes);
  // The connection ended: a body read to the close is whole, anything unfinished is cut.
  void EndOfInput();
  void Reset() { *this = HttpReader(); }

  Result result() const { return result_; }
  int Status() const { return status_; }
  // The status line without its line end, the body without its framing (as far as it came;
  // after a refusal inside the body, what came before it; after any other failure, nothing).
  const std::string& StatusLine() const { return statusLine_; }
  std::string& Body() { return body_; }
  const std::string& Body() const { return body_; }
  // The head of the final response was read whole: what follows is its body.
  bool BodyStarted() const { return bodyStarted_; }
  // A header's value (name without case; folded lines joined); "" when absent.
  std::string Header(std::string_view lowerName) const;

 private:
  enum class Phase { Head, LengthBody, CloseBody, ChunkSize, ChunkData, ChunkDataEnd, Trailer, Done };

  // A line of the head, chunk size or trailer, without its line end; false ends the read.
  bool HeadLine(std::string_view line);
  bool EndOfHead();
  bool ChunkSizeLine(std::string_view line);
  void Finish(Result r);

  Result result_ = Result::Pending;
  Phase phase_ = Phase::Head;
  std::string line_;       // the line being collected
  size_t headBytes_ = 0;   // of every head and trailer so far
  bool sawStatus_ = false;
  bool bodyStarted_ = false;
  int status_ = 0;
  std::string statusLine_;
  std::vector<std::pair<std::string, std::string>> headers_;  // lower-case name, value
  uint64_t remaining_ = 0;  // of the Content-Length body or the current chunk
  std::string body_;
};

}  // namespace kesrow
