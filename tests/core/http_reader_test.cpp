// The HTTP response reader: whole responses at every cut, the end of input at every byte,
// refusals and the size limits.
#include "platform/core/http_reader.h"

#include <gtest/gtest.h>

#include <string>

namespace kesrow {
namespace {

using namespace std::string_literals;
using R = HttpReader::Result;

struct Read {
  R result;
  std::string statusLine, body;
  size_t used;  // bytes of the input the response took
};

// Fed in two pieces cut at `cut`, then ended when `close`.
Read ReadCut(std::string_view bytes, bool close, size_t cut) {
  HttpReader r;
  // Clamping lets cut run up to the full size, so either piece may be empty.
  cut = std::min(cut, bytes.size());
  size_t used = r.Feed(bytes.substr(0, cut));
  // The second piece is fed only while the reader still waits, and used adds up what each Feed
  // reports taking.
  if (r.result() == R::Pending) used += r.Feed(bytes.substr(cut));
  if (close) r.EndOfInput();
  return {r.result(), r.StatusLine(), r.Body(), used};
}

TEST(HttpReaderTest, WholeResponsesDoNotDependOnTheCutAndEndBeforeTheirEndIsCut) {
  // needsClose marks bodies with neither a length nor chunking, which end only at EndOfInput.
  struct Whole {
    const char* name;
    std::string bytes;
    bool needsClose;
    std::string statusLine, body;
    size_t after = 0;  // bytes that follow the response
  } cases[] = {
      {"length", "HTTP/1.1 200 OK\r\nContent-Length: 5\r\n\r\nhello", false, "HTTP/1.1 200 OK", "hello"},
      {"names without case, folds, equal duplicates",
       "HTTP/1.0 404 Not\r\nCONTENT-length: 3\r\nX-A: one\r\n two\r\ncontent-length: 003\r\n\r\nabcEXTRA",
       false, "HTTP/1.0 404 Not", "abc", 5},
      {"chunked with extensions and trailers",
       "HTTP/1.1 200 OK\r\nTransfer-Encoding: Chunked\r\nContent-Length: 99\r\n\r\n"
       "4;a=b\r\nWiki\r\n0000000A \r\npedia in\r\n\r\n0;x\r\nX-T: y\r\n\r\n",
       false, "HTTP/1.1 200 OK", "Wikipedia in\r\n"},
      {"to the close", "HTTP/1.1 200 OK\nServer: x\n\nbody\r\nto the end", true, "HTTP/1.1 200 OK",
       "body\r\nto the end"},
      {"interim responses skipped",
       "HTTP/1.1 100 Continue\r\n\r\nHTTP/1.1 102 Processing\r\nA: b\r\n\r\n"
       "HTTP/1.1 200 OK\r\nContent-Length: 2\r\n\r\nok",
       false, "HTTP/1.1 200 OK", "ok"},
      {"no content", "HTTP/1.1 204 No Content\r\nContent-Length: 7\r\n\r\n", false, "HTTP/1.1 204 No Content", ""},
      {"identity coding and 8-bit bytes", "HTTP/1.1 200 OK\r\nContent-Encoding: identity\r\n\r\n\xe9\x00\xff"s, true,
       "HTTP/1.1 200 OK", "\xe9\x00\xff"s},
  };
  for (const Whole& c : cases) {
    SCOPED_TRACE(c.name);
    // Every cut from 0 to the full length must give the same result, so no state may depend on
    // where a piece ends.
    for (size_t cut = 0; cut <= c.bytes.size(); ++cut) {
      Read r = ReadCut(c.bytes, c.needsClose, cut);
      ASSERT_EQ(r.result, R::Whole) << "cut at " << cut;
      EXPECT_EQ(r.statusLine, c.statusLine) << "cut at " << cut;
      EXPECT_EQ(r.body, c.body) << "cut at " << cut;
      // used stops at the response's end; for example, it is 5 bytes short of the input when EXTRA
      // follows, leaving those bytes to the caller.
      EXPECT_EQ(r.used, c.bytes.size() - c.after) << "cut at " << cut;
    }
    // Ended early, at every byte before it is complete: cut, never whole.
    if (c.needsClose) continue;
    // n grows while the prefix alone is still pending. Each such prefix ended by EndOfInput must
    // be Cut with an empty body, even when part of the body had arrived.
    for (size_t n = 0; ReadCut(c.bytes.substr(0, n), false, n).result == R::Pending; ++n) {
      Read r = ReadCut(c.bytes.substr(0, n), true, n);
      ASSERT_EQ(r.result, R::Cut) << "ended at " << n;
      EXPECT_EQ(r.body, "") << "ended at " << n;
    }
  }
}

TEST(HttpReaderTest, RefusalsAndLimits) {
  // One more than kMaxBody as a decimal length, which must be refused from the head alone.
  const std::string big = std::to_string(HttpReader::kMaxBody + 1);
  // Each case is fed whole and only its result is checked. A first chunk of 0x800000 bytes is not
  // yet over the limit and stays Pending, while a chunk size too long for 64 bits is TooLarge.
  struct Case {
    const char* name;
    std::string bytes;
    R result;
  } cases[] = {
      {"not HTTP/1.x", "HTTP/2 200 OK\r\n\r\n", R::Refused},
      {"no status code", "HTTP/1.1 2x0 OK\r\n\r\n", R::Refused},
      {"a POP3 reply", "+OK ready\r\n", R::Refused},
      {"gzip", "HTTP/1.1 200 OK\r\nContent-Encoding: gzip\r\nContent-Length: 1\r\n\r\nx", R::Refused},
      {"deflate among codings", "HTTP/1.1 200 OK\r\nContent-Encoding: identity, deflate\r\n\r\n", R::Refused},
      {"transfer coding", "HTTP/1.1 200 OK\r\nTransfer-Encoding: gzip, chunked\r\n\r\n", R::Refused},
      {"differing lengths", "HTTP/1.1 200 OK\r\nContent-Length: 5\r\nContent-Length: 6\r\n\r\nhello!", R::Refused},
      {"length list", "HTTP/1.1 200 OK\r\nContent-Length: 5, 5\r\n\r\nhello", R::Refused},
      {"signed length", "HTTP/1.1 200 OK\r\nContent-Length: +5\r\n\r\nhello", R::Refused},
      {"fold without a header", "HTTP/1.1 200 OK\r\n folded\r\n\r\n", R::Refused},
      {"header without colon", "HTTP/1.1 200 OK\r\nnonsense\r\n\r\n", R::Refused},
      {"bad chunk size", "HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\nzz\r\n", R::Refused},
      {"chunk without its line end", "HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\n1\r\nab\r\n", R::Refused},
      {"chunk size overflow", "HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\nFFFFFFFFFFFFFFFFFFFFFFFF1\r\n", R::TooLarge},
      {"chunks over the limit", "HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\n800000\r\n", R::Pending},
      {"length over the limit", "HTTP/1.1 200 OK\r\nContent-Length: " + big + "\r\n\r\n", R::TooLarge},
      {"length of 30 digits", "HTTP/1.1 200 OK\r\nContent-Length: " + std::string(30, '9') + "\r\n\r\n", R::TooLarge},
      {"head over 64 KB", "HTTP/1.1 200 OK\r\nX: " + std::string(70000, 'a'), R::Refused},
  };
  for (const Case& c : cases) {
    HttpReader r;
    r.Feed(c.bytes);
    EXPECT_EQ(r.result(), c.result) << c.name;
  }
  // Refused in the body: the head was whole, and the body stands as far as it was good.
  HttpReader badChunk;
  // The 2-byte chunk "de" is followed by 0 instead of its CR LF, so the refusal comes after five
  // good body bytes, which are kept.
  badChunk.Feed("HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\n3\r\nabc\r\n2\r\nde0\r\n\r\n");
  EXPECT_EQ(badChunk.result(), R::Refused);
  EXPECT_TRUE(badChunk.BodyStarted());
  EXPECT_EQ(badChunk.Body(), "abcde");
  HttpReader badHead;
  // A bad header refuses before the body starts, so the bytes after the head are not kept.
  badHead.Feed("HTTP/1.1 200 OK\r\nnonsense\r\n\r\nbody");
  EXPECT_FALSE(badHead.BodyStarted());
  EXPECT_EQ(badHead.Body(), "");
  // The limit itself is whole; a byte more to the close is too large, told at once.
  HttpReader atLimit;
  atLimit.Feed("HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\n800000\r\n");
  // Two chunks of 0x800000 bytes fill the body exactly, so kMaxBody is 0x1000000 and the response
  // is still whole.
  atLimit.Feed(std::string(0x800000, 'x') + "\r\n800000\r\n" + std::string(0x800000, 'y') + "\r\n0\r\n\r\n");
  EXPECT_EQ(atLimit.result(), R::Whole);
  EXPECT_EQ(atLimit.Body().size(), HttpReader::kMaxBody);
  HttpReader overClose;
  overClose.Feed("HTTP/1.1 200 OK\r\n\r\n");
  // Without a length the body runs to the close. Reaching exactly kMaxBody is still pending, and
  // one more byte is TooLarge before any close.
  overClose.Feed(std::string(HttpReader::kMaxBody, 'x'));
  EXPECT_EQ(overClose.result(), R::Pending);
  overClose.Feed("x");
  EXPECT_EQ(overClose.result(), R::TooLarge);
  HttpReader overChunks;
  // After one full chunk, a size of 0x800001 would exceed the limit by one byte, so the size line
  // alone is TooLarge before its data arrives.
  overChunks.Feed("HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\n800000\r\n" + std::string(0x800000, 'x') +
                  "\r\n800001\r\n");
  EXPECT_EQ(overChunks.result(), R::TooLarge);
}

}  // namespace
}  // namespace kesrow
