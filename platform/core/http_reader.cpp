/*
 * Parses one HTTP/1.x response as its bytes arrive. Feed works by phase_: it collects status,
 * header, chunk-size, chunk-end and trailer lines in line_, and copies body bytes straight into
 * body_, either by count or up to the close. HeadLine fills the status and header list, EndOfHead
 * picks the framing and sets the phase, and ChunkSizeLine sets each chunk's count in remaining_.
 * Every result is set through Finish, which stops Feed, and EndOfInput settles a read still
 * pending at the end of the connection. Size caps are checked as bytes arrive, so an oversized
 * head or body is told before it is stored.
 */
#include "platform/core/http_reader.h"

#include <algorithm>

#include "platform/core/ascii.h"

namespace kesrow {
namespace {

// A limit per chunk-size or chunk-end line, unlike kMaxHead, which counts all head and trailer
// bytes together.
constexpr size_t kMaxChunkLine = 4096;  // a size with its extensions


std::string_view TrimWhite(std::string_view s) {
  while (!s.empty() && (s.front() == ' ' || s.front() == '\t')) s.remove_prefix(1);
  while (!s.empty() && (s.back() == ' ' || s.back() == '\t')) s.remove_suffix(1);
  return s;
}

std::string Lower(std::string_view s) {
  std::string out(s);
  for (char& c : out) c = LowerChar(c);
  return out;
}

// The comma-separated tokens of a header value, trimmed and in lower case, empty ones left out.
std::vector<std::string> Tokens(std::string_view value) {
  std::vector<std::string> out;
  size_t from = 0;
  for (;;) {
    size_t comma = value.find(',', from);
    // Without another comma, the rest of the value is the last token.
    std::string_view t = TrimWhite(value.substr(from, comma == std::string_view::npos ? comma : comma - from));
    if (!t.empty()) out.push_back(Lower(t));
    if (comma == std::string_view::npos) return out;
    from = comma + 1;
  }
}

}  // namespace

// A linear scan; with repeated names, the first one wins.
std::string HttpReader::Header(std::string_view lowerName) const {
  for (const auto& [name, value] : headers_)
    if (name == lowerName) return value;
  return {};
}

void HttpReader::Finish(Result r) {
  result_ = r;
  phase_ = Phase::Done;
  line_.clear();
  // Refused keeps what was read before the refusal; every other failure clears the body.
  if (r != Result::Whole && r != Result::Refused) body_.clear();
}

size_t HttpReader::Feed(std::string_view bytes) {
  size_t i = 0;
  while (i < bytes.size() && result_ == Result::Pending) {
    switch (phase_) {
      case Phase::LengthBody:
      case Phase::ChunkData: {
        // The body takes at most what is still owed, so bytes after a chunk go to the next phase,
        // and bytes after the whole response are left out of the count returned.
        size_t take = static_cast<size_t>(std::min<uint64_t>(remaining_, bytes.size() - i));
        body_.append(bytes.substr(i, take));
        i += take;
        remaining_ -= take;
        if (remaining_ == 0) {
          if (phase_ == Phase::LengthBody) Finish(Result::Whole);
          else phase_ = Phase::ChunkDataEnd;
        }
        break;
      }
      case Phase::CloseBody: {
        size_t take = bytes.size() - i;
        // A body read to the close has no length to check up front, so the cap is tested on each
        // piece, and the whole piece counts as used.
        if (body_.size() + take > kMaxBody) return Finish(Result::TooLarge), bytes.size();
        body_.append(bytes.substr(i));
        i = bytes.size();
        break;
      }
      case Phase::Done: return i;
      default: {  // a line: head, chunk size, end of chunk data, trailer
        size_t lf = bytes.find('\n', i);
        size_t end = lf == std::string_view::npos ? bytes.size() : lf;
        // Head and trailer lines share one running total across every line and every interim
        // response; chunk lines are limited one by one by their own collected length.
        size_t limit = phase_ == Phase::ChunkSize || phase_ == Phase::ChunkDataEnd
                           ? kMaxChunkLine
                           : kMaxHead;
        size_t used = phase_ == Phase::ChunkSize || phase_ == Phase::ChunkDataEnd ? line_.size()
                                                                                  : headBytes_;
        if (used + (end - i) > limit) return Finish(Result::Refused), bytes.size();
        line_.append(bytes.substr(i, end - i));
        if (phase_ == Phase::Head || phase_ == Phase::Trailer) headBytes_ += end - i;
        // No line feed yet: the partial line waits in line_ for the next Feed.
        if (lf == std::string_view::npos) return bytes.size();
        i = lf + 1;
        // The line feed counts toward the head total too; a CR before it is in the line text and
        // was already counted.
        if (phase_ == Phase::Head || phase_ == Phase::Trailer) ++headBytes_;
        std::string line;
        line.swap(line_);
        // Both CRLF and a bare LF end a line.
        if (!line.empty() && line.back() == '\r') line.pop_back();
        bool go = true;
        switch (phase_) {
          case Phase::Head: go = HeadLine(line); break;
          case Phase::ChunkSize: go = ChunkSizeLine(line); break;
          case Phase::ChunkDataEnd:
            if (!line.empty()) go = false;
            else phase_ = Phase::ChunkSize;
            break;
          case Phase::Trailer:
            if (line.empty()) Finish(Result::Whole);  // trailer fields are passed over
            break;
          default: break;
        }
        // A step that already called Finish (TooLarge, or a whole response) keeps its result; a
        // plain false becomes Refused.
        if (!go && result_ == Result::Pending) Finish(Result::Refused);
        break;
      }
    }
  }
  return i;
}

bool HttpReader::HeadLine(std::string_view line) {
  if (!sawStatus_) {
    // "HTTP/1.x ddd", then the end of the line or a blank and the reason.
    if (line.size() < 12 || line.substr(0, 7) != "HTTP/1." || !IsDigit(line[7]) || line[8] != ' ' ||
        !IsDigit(line[9]) || !IsDigit(line[10]) || !IsDigit(line[11]) ||
        (line.size() > 12 && line[12] != ' '))
      return false;
    sawStatus_ = true;
    status_ = (line[9] - '0') * 100 + (line[10] - '0') * 10 + (line[11] - '0');
    statusLine_.assign(line);
    return true;
  }
  if (line.empty()) return EndOfHead();
  if (line.front() == ' ' || line.front() == '\t') {
    if (headers_.empty()) return false;
    std::string_view more = TrimWhite(line);
    std::string& v = headers_.back().second;
    if (!more.empty()) {
      if (!v.empty()) v += ' ';
      v.append(more);
    }
    return true;
  }
  size_t colon = line.find(':');
  if (colon == std::string_view::npos || colon == 0) return false;
  std::string_view name = line.substr(0, colon);
  if (name.find_first_of(" \t") != std::string_view::npos) return false;
  headers_.emplace_back(Lower(name), std::string(TrimWhite(line.substr(colon + 1))));
  return true;
}

bool HttpReader::EndOfHead() {
  if (status_ < 200) {  // an interim response: the real one follows
    sawStatus_ = false;
    status_ = 0;
    statusLine_.clear();
    headers_.clear();
    return true;
  }
  bool chunked = false;
  bool haveLength = false;
  std::string length;  // the digits without leading zeros
  for (const auto& [name, value] : headers_) {
    if (name == "content-encoding") {
      // Any coding but identity is refused, since this reader hands the body on undecoded.
      for (const std::string& t : Tokens(value))
        if (t != "identity") return false;
    } else if (name == "transfer-encoding") {
      std::vector<std::string> t = Tokens(value);
      for (size_t k = 0; k < t.size(); ++k) {
        // Only "chunked" may come last, after any number of "identity": "identity, chunked"
        // passes, while "chunked, identity" or a second Transfer-Encoding header is refused.
        bool last = k + 1 == t.size();
        if (last ? t[k] != "chunked" : t[k] != "identity") return false;
      }
      if (t.empty() || chunked) return false;
      chunked = true;
    } else if (name == "content-length") {
      std::string_view v = value;
      // Repeated Content-Length headers must agree by value: "007" and "7" agree, while "7" and
      // "8" are refused.
      if (v.empty() || !std::all_of(v.begin(), v.end(), IsDigit)) return false;
      while (v.size() > 1 && v.front() == '0') v.remove_prefix(1);
      if (haveLength && length != v) return false;
      haveLength = true;
      length.assign(v);
    }
  }
  bodyStarted_ = true;
  // A 204 or 304 response has no body, whatever its framing headers say.
  if (status_ == 204 || status_ == 304) {
    Finish(Result::Whole);
    return true;
  }
  // Chunked framing wins over Content-Length when both are given.
  if (chunked) {
    phase_ = Phase::ChunkSize;
    return true;
  }
  if (haveLength) {
    // More than nine digits is surely over kMaxBody (16777216 has eight), and this check also
    // keeps stoull from overflowing.
    if (length.size() > 9) return Finish(Result::TooLarge), true;
    uint64_t n = std::stoull(length);
    if (n > kMaxBody) return Finish(Result::TooLarge), true;
    if (n == 0) return Finish(Result::Whole), true;
    remaining_ = n;
    body_.reserve(static_cast<size_t>(n) + statusLine_.size() + 2);  // room for the status line
    phase_ = Phase::LengthBody;
    return true;
  }
  // With no framing header, the body runs until EndOfInput.
  phase_ = Phase::CloseBody;
  return true;
}

bool HttpReader::ChunkSizeLine(std::string_view line) {
  size_t k = 0;
  uint64_t size = 0;
  // The cap is checked after each hex digit, so a long digit run stops before it can overflow; for
  // example, "1a" gives 26.
  while (k < line.size() && HexDigitValue(line[k]) >= 0) {
    size = size * 16 + static_cast<uint64_t>(HexDigitValue(line[k]));
    if (size > kMaxBody) return Finish(Result::TooLarge), true;
    ++k;
  }
  if (k == 0) return false;
  std::string_view rest = TrimWhite(line.substr(k));
  if (!rest.empty() && rest.front() != ';') return false;  // extensions are passed over
  // The cap covers the whole body: the chunks already stored plus this one.
  if (body_.size() + size > kMaxBody) return Finish(Result::TooLarge), true;
  // A zero-size chunk ends the data; trailer lines follow, read like head lines up to a blank
  // line.
  if (size == 0) {
    phase_ = Phase::Trailer;
    return true;
  }
  remaining_ = size;
  phase_ = Phase::ChunkData;
  return true;
}

void HttpReader::EndOfInput() {
  if (result_ != Result::Pending) return;
  Finish(phase_ == Phase::CloseBody ? Result::Whole : Result::Cut);
}

}  // namespace kesrow
