#include "transfer/reply_assembler.h"

#include <algorithm>
#include <new>

#include "platform/core/ascii.h"
#include "transfer/protocol_text.h"

namespace kesrow {
namespace {

bool IsContinuationLine(std::string_view line) {
  return line.size() >= 4 && IsDigit(line[0]) && IsDigit(line[1]) && IsDigit(line[2]) &&
         line[3] == '-';
}

// The length of a line (LF included) or of the start of one without its line end.
size_t WithoutLineEnd(std::string_view line) {
  size_t n = line.size();
  if (n > 0 && line[n - 1] == '\n') --n;
  if (n > 0 && line[n - 1] == '\r') --n;
  return n;
}

}  // namespace

size_t RetrDataBound(std::string_view statusLine) {
  std::optional<double> size = AnnouncedSize(statusLine);
  if (!size || *size <= 0) return kRetrUnannounced;
  // Sizes beyond what memory can hold are kept from overflowing.
  if (*size > 1e15) return SIZE_MAX;
  return 2 * static_cast<size_t>(*size) + kRetrSlack;
}

void ReplyAssembler::Append(std::string_view bytes) {
  if (start_ == buf_.size()) {
    buf_.clear();
    scanned_ = start_ = 0;
  } else if (start_ > (1u << 16) && start_ > buf_.size() / 2) {
    buf_.erase(0, start_);
    scanned_ -= std::min(scanned_, start_);
    start_ = 0;
  }
  buf_.append(bytes);
}

void ReplyAssembler::Clear() {
  buf_.clear();
  start_ = scanned_ = 0;
  http_.Reset();
  httpTaken_ = ended_ = overrun_ = overrunLine_ = skipping_ = oversized_ = tookOversized_ = false;
  skippedStatus_.clear();
}

void ReplyAssembler::Release() {
  Clear();
  std::string().swap(buf_);
  std::string().swap(http_.Body());
}

void ReplyAssembler::SkipRetrieval() {
  std::optional<std::string_view> line = FirstLine();
  if (!line) return;
  skippedStatus_ = std::string(*line);
  // The status line's LF stays: the data may end at once.
  start_ += line->size() - 1;
  scanned_ = start_;
  skipping_ = true;
}

std::optional<std::string> ReplyAssembler::TakeSkipped() {
  size_t dot = buf_.find("\n.\r\n", scanned_);
  if (dot == std::string::npos) {
    // Only the bytes that may begin the end line are kept.
    const size_t keep = std::min<size_t>(3, buf_.size() - start_);
    buf_.erase(0, buf_.size() - keep);
    start_ = scanned_ = 0;
    return std::nullopt;
  }
  start_ = scanned_ = dot + 4;
  skipping_ = false;
  tookOversized_ = oversized_;
  oversized_ = false;
  return std::move(skippedStatus_);
}

void ReplyAssembler::EndOfInput() { ended_ = true; }

int HttpStatusOf(std::string_view reply) {
  if (reply.size() < 12 || reply.substr(0, 7) != "HTTP/1.") return 0;
  int code = 0;
  for (size_t i = 9; i < 12; ++i) {
    if (reply[i] < '0' || reply[i] > '9') return 0;
    code = code * 10 + (reply[i] - '0');
  }
  return code;
}

std::string_view HttpBodyOf(std::string_view reply) {
  size_t e = reply.find("\r\n");
  return e == std::string_view::npos ? std::string_view() : reply.substr(e + 2);
}

std::string HttpFailure(HttpReader::Result why) {
  switch (why) {
    case HttpReader::Result::Cut: return "HTTP/1.1 000 Cut off\r\n";
    case HttpReader::Result::TooLarge: return "HTTP/1.1 000 Too large\r\n";
    default: return "HTTP/1.1 000 Unreadable\r\n";
  }
}

std::optional<std::string> ReplyAssembler::TakeHttp() {
  if (httpTaken_) return std::nullopt;
  if (http_.result() == HttpReader::Result::Pending && start_ < buf_.size()) {
    start_ += http_.Feed(std::string_view(buf_).substr(start_));
    scanned_ = start_;
    // The reader keeps what it needs: a large arrival is not held twice.
    if (start_ == buf_.size() && buf_.capacity() > (1u << 20)) {
      std::string().swap(buf_);
      start_ = scanned_ = 0;
    }
  }
  if (ended_) http_.EndOfInput();
  HttpReader::Result r = http_.result();
  if (r == HttpReader::Result::Pending) return std::nullopt;
  httpTaken_ = true;
  if (r != HttpReader::Result::Whole) {
    std::string().swap(http_.Body());  // what came of a refused page is not kept
    return HttpFailure(r);
  }
  // The body is moved, not copied: a page may be 16 MiB.
  std::string reply = std::move(http_.Body());
  reply.insert(0, http_.StatusLine() + "\r\n");
  http_.Reset();
  return reply;
}

std::optional<std::string_view> ReplyAssembler::FirstLine() const {
  size_t e = buf_.find('\n', start_);
  if (e == std::string::npos) return std::nullopt;
  return std::string_view(buf_).substr(start_, e + 1 - start_);
}

std::optional<std::string> ReplyAssembler::Take(ReplyKind kind) {
  tookOversized_ = false;
  if (kind == ReplyKind::Http) return TakeHttp();
  if (skipping_ && kind == ReplyKind::Retrieval) return TakeSkipped();
  if ((overrun_ && kind != ReplyKind::Raw) || start_ == buf_.size()) return std::nullopt;
  overrunLine_ = kind != ReplyKind::Retrieval && kind != ReplyKind::Listing;
  if (kind != scanKind_ || scanned_ < start_) {
    scanKind_ = kind;
    scanned_ = start_;
  }
  size_t end = std::string::npos;  // one past the last byte of the reply
  const std::string_view pending = std::string_view(buf_).substr(start_);
  switch (kind) {
    case ReplyKind::Raw:
    case ReplyKind::Http:
      end = buf_.size();
      break;
    case ReplyKind::Line: {
      size_t lf = buf_.find('\n', scanned_);
      if (lf == std::string::npos) {
        scanned_ = buf_.size();
        overrun_ = WithoutLineEnd(pending) > kMaxReplyLine;
        return std::nullopt;
      }
      end = lf + 1;
      if (WithoutLineEnd(std::string_view(buf_).substr(start_, end - start_)) > kMaxReplyLine) {
        overrun_ = true;
        return std::nullopt;
      }
      break;
    }
    case ReplyKind::Retrieval:
    case ReplyKind::Listing: {
      // The status line is looked for again each time: it is short, or too long.
      const std::string_view head = pending.substr(0, kMaxReplyLine + 2);
      const size_t nl = head.find('\n');
      if (nl == std::string_view::npos || WithoutLineEnd(head.substr(0, nl + 1)) > kMaxReplyLine) {
        overrun_ = WithoutLineEnd(head.substr(0, nl == std::string_view::npos ? head.size() : nl + 1)) > kMaxReplyLine;
        overrunLine_ = true;
        return std::nullopt;
      }
      const size_t lf = start_ + nl;
      if (buf_[start_] == '-') {  // an error reply carries no data
        end = lf + 1;
        break;
      }
      const std::string_view status = std::string_view(buf_).substr(start_, lf + 1 - start_);
      const bool listing = kind == ReplyKind::Listing;
      const size_t bound = listing ? kRetrUnannounced : RetrDataBound(status);
      // One buffer holds the whole message: room for the size it announces (and a little
      // more for dot-doubling and line ends) is made once, instead of growing by doubling.
      if (std::optional<double> size = AnnouncedSize(status);
          !listing && size && *size > 0 && *size <= kRetrReserveMax) {
        const size_t want = lf + 1 + static_cast<size_t>(*size * 1.03) + 64 * 1024;
        try {
          if (buf_.capacity() < want) buf_.reserve(want);
        } catch (const std::bad_alloc&) {
          // A size that does not fit at once may still arrive: the buffer grows as it comes.
        }
      }
      // The data ends at the first line that holds a single dot; the search starts at
      // the status line's own LF, so an empty message ends at once.
      size_t from = std::max(scanned_, lf);
      size_t dot = buf_.find("\n.\r\n", from);
      if (dot == std::string::npos) {
        scanned_ = std::max(lf, buf_.size() >= 3 ? buf_.size() - 3 : 0);
        if (buf_.size() - (lf + 1) <= bound) return std::nullopt;
        if (listing) {
          overrun_ = true;
          return std::nullopt;
        }
        // More than the message announced: the rest is read and dropped, and the
        // message's status line comes out once its data has ended.
        skippedStatus_ = std::string(status);
        start_ = scanned_;
        skipping_ = oversized_ = true;
        return TakeSkipped();
      }
      end = dot + 4;
      if (end - (lf + 1) > bound) {
        if (listing) {
          overrun_ = true;
          return std::nullopt;
        }
        std::string line(status);
        start_ = scanned_ = end;
        tookOversized_ = true;
        return line;
      }
      break;
    }
    case ReplyKind::Smtp: {
      size_t ls = scanned_;
      for (;;) {
        size_t lf = buf_.find('\n', ls);
        if (lf == std::string::npos) {
          scanned_ = ls;
          overrun_ = WithoutLineEnd(pending) > kMaxReplyLine;
          return std::nullopt;
        }
        if (WithoutLineEnd(std::string_view(buf_).substr(start_, lf + 1 - start_)) > kMaxReplyLine) {
          overrun_ = true;  // the whole reply, all its lines, is bounded
          return std::nullopt;
        }
        if (!IsContinuationLine(std::string_view(buf_).substr(ls, lf + 1 - ls))) {
          end = lf + 1;
          break;
        }
        ls = lf + 1;
      }
      break;
    }
  }
  if (end - start_ >= (1u << 20)) {
    // A large reply (a message) leaves in the buffer that holds it; what follows it moves.
    buf_.erase(0, start_);
    end -= start_;
    std::string rest = buf_.substr(end);
    buf_.resize(end);
    std::string reply = std::move(buf_);
    buf_ = std::move(rest);
    start_ = scanned_ = 0;
    return reply;
  }
  std::string reply = buf_.substr(start_, end - start_);
  start_ = scanned_ = end;
  return reply;
}

}  // namespace kesrow
