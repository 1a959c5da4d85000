/*
 * Tests ReplyAssembler, which gathers server bytes through Append and hands out one whole reply
 * per Take. The caller names the kind it expects: a single line, a retrieval ending with a lone
 * dot line, an SMTP reply that may span lines, or the raw remainder. The tests check that replies
 * do not depend on how the bytes are cut into arrivals and that incomplete replies give nothing.
 * They also check that a reply past its bound sets Overrun until Clear, and that retrieval data
 * past the bound taken from its status line is dropped while the status line is kept.
 */
#include "transfer/reply_assembler.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

namespace kesrow {
namespace {

// One framing case: the kinds to request in order, the whole byte stream, and the exact replies
// expected back.
struct Framing {
  const char* name;
  std::vector<ReplyKind> kinds;  // the kind asked for each reply in turn
  std::string stream;
  std::vector<std::string> replies;
};

std::vector<Framing> Cases() {
  using K = ReplyKind;
  // In a retrieval only a line that is exactly a dot ends the data, so "..", ". ", ".x" and "-ERR
  // inside" stay part of it, while an -ERR status ends the retrieval at once. An SMTP reply runs
  // until a line whose code is followed by a space, and a line with no code is a whole reply on
  // its own.
  return {
      {"pop lines", {K::Line, K::Line, K::Line}, "+OK hi\r\n-ERR no\r\n+OK 2 30\r\n",
       {"+OK hi\r\n", "-ERR no\r\n", "+OK 2 30\r\n"}},
      {"retrieval then line", {K::Retrieval, K::Line},
       "+OK 12 octets\r\nSubject: a\r\n\r\nbody\r\n.\r\n+OK 2 uid2\r\n",
       {"+OK 12 octets\r\nSubject: a\r\n\r\nbody\r\n.\r\n", "+OK 2 uid2\r\n"}},
      {"empty message", {K::Retrieval, K::Line}, "+OK 0 octets\r\n.\r\n+OK bye\r\n",
       {"+OK 0 octets\r\n.\r\n", "+OK bye\r\n"}},
      {"error reply to retrieval has no data", {K::Retrieval, K::Line}, "-ERR gone\r\n+OK\r\n",
       {"-ERR gone\r\n", "+OK\r\n"}},
      {"data lines that look like replies or ends", {K::Retrieval},
       "+OK\r\n-ERR inside\r\n..\r\n. \r\n.x\r\nend\r\n.\r\n",
       {"+OK\r\n-ERR inside\r\n..\r\n. \r\n.x\r\nend\r\n.\r\n"}},
      {"smtp multi-line", {K::Smtp, K::Smtp}, "250-hello\r\n250-SIZE 10\r\n250 HELP\r\n354 go\r\n",
       {"250-hello\r\n250-SIZE 10\r\n250 HELP\r\n", "354 go\r\n"}},
      {"smtp line without a code", {K::Smtp, K::Smtp}, "hello\r\n221 bye\r\n", {"hello\r\n", "221 bye\r\n"}},
  };
}

// Cuts the stream into arrivals at every single position and at every pair of positions:
// the replies handed out never depend on the cut.
TEST(ReplyAssemblerTest, RepliesDoNotDependOnHowTheBytesArrive) {
  for (const Framing& c : Cases()) {
    const std::string& s = c.stream;
    for (size_t a = 0; a <= s.size(); ++a) {
      // For streams over 40 bytes the second cut moves in steps of 3 to keep the number of pairs
      // down. When a equals b the middle arrival is empty.
      for (size_t b = a; b <= s.size(); b += (s.size() > 40 ? 3 : 1)) {
        ReplyAssembler r;
        std::vector<std::string> got;
        size_t next = 0;
        // drain stops at the first incomplete reply, so each later kind stays paired with the
        // reply it belongs to.
        auto drain = [&] {
          while (next < c.kinds.size()) {
            auto reply = r.Take(c.kinds[next]);
            if (!reply) break;
            got.push_back(*reply);
            ++next;
          }
        };
        r.Append(s.substr(0, a));
        drain();
        r.Append(s.substr(a, b - a));
        drain();
        r.Append(s.substr(b));
        drain();
        ASSERT_EQ(got, c.replies) << c.name << " cut at " << a << " and " << b;
        // Once every reply is taken nothing may stay buffered, so no byte was both returned and
        // kept.
        EXPECT_EQ(r.Buffered(), 0u) << c.name;
      }
    }
  }
}

TEST(ReplyAssemblerTest, OneByteAtATimeAndIncompleteReplies) {
  ReplyAssembler r;
  std::string s = "+OK 5\r\nab\r\n.\r\n";
  // Every prefix short of the last byte lacks the final LF of the dot line, so Take gives nothing
  // until that byte arrives.
  for (size_t i = 0; i + 1 < s.size(); ++i) {
    r.Append(s.substr(i, 1));
    EXPECT_FALSE(r.Take(ReplyKind::Retrieval)) << i;
  }
  r.Append(s.substr(s.size() - 1));
  EXPECT_EQ(*r.Take(ReplyKind::Retrieval), s);
  EXPECT_FALSE(r.Take(ReplyKind::Line));
  r.Append("+O");
  EXPECT_FALSE(r.Take(ReplyKind::Line));
  EXPECT_FALSE(r.FirstLine());
  r.Append("K\r\nrest");
  // FirstLine shows the first complete line without taking it, as the following Take returns the
  // same line. Raw then hands back whatever is left, here "rest", with no line end needed.
  EXPECT_EQ(*r.FirstLine(), "+OK\r\n");
  EXPECT_EQ(*r.Take(ReplyKind::Line), "+OK\r\n");
  EXPECT_EQ(*r.Take(ReplyKind::Raw), "rest");
}

TEST(ReplyAssemblerTest, LargeMessageInManyPiecesIsFoundOnce) {
  std::string body;
  for (int i = 0; i < 20000; ++i) body += "line " + std::to_string(i) + "\r\n";
  std::string s = "+OK big\r\n" + body + ".\r\n";
  ReplyAssembler r;
  // The stream is fed in 997-byte pieces. The reply must appear only with the last piece and must
  // equal the whole stream.
  for (size_t i = 0; i < s.size(); i += 997) {
    r.Append(s.substr(i, 997));
    auto got = r.Take(ReplyKind::Retrieval);
    if (i + 997 < s.size()) {
      ASSERT_FALSE(got);
    } else {
      ASSERT_TRUE(got);
      EXPECT_EQ(*got, s);
    }
  }
}

// A reply past its bound stops the assembler, however the bytes arrive; one at the bound
// is handed out. Whether a cut reply is already too long never depends on the cut.
TEST(ReplyAssemblerTest, RepliesPastTheirBoundAreRefused) {
  using K = ReplyKind;
  const std::string atLine(kMaxReplyLine, 'x');
  // "+OK 100 octets": its data, end line included, may be 2 * 100 + kRetrSlack bytes.
  const std::string status = "+OK 100 octets\r\n";
  // Worked bound: 2 * 100 + kRetrSlack - 5 filler bytes plus the 5 bytes of "\r\n.\r\n" gives
  // exactly 200 + kRetrSlack bytes of data, end line included.
  const std::string dataAtBound = std::string(2 * 100 + kRetrSlack - 5, 'd') + "\r\n.\r\n";
  std::string smtpLines;
  while (smtpLines.size() < kMaxReplyLine) smtpLines += "250-" + std::string(60, 's') + "\r\n";
  struct Case {
    const char* name;
    ReplyKind kind;
    std::string stream;
    bool taken;  // else: Overrun
  };
  // The error cases use "-ERR " of 5 bytes: followed by atLine.substr(5) the line is exactly
  // kMaxReplyLine bytes, and with substr(4) it is one byte longer.
  const Case cases[] = {
      {"line at the bound", K::Line, atLine + "\r\n", true},
      {"line at the bound, bare LF", K::Line, atLine + "\n", true},
      {"line one past", K::Line, atLine + "x\r\n", false},
      {"line that never ends", K::Line, atLine + "xx", false},
      {"retrieval status line one past", K::Retrieval, "+OK " + atLine + "\r\n.\r\n", false},
      {"retrieval status line that never ends", K::Retrieval, "+OK " + atLine, false},
      {"retrieval data at the bound", K::Retrieval, status + dataAtBound, true},
      {"error reply to a retrieval at the bound", K::Retrieval, "-ERR " + atLine.substr(5) + "\r\n", true},
      {"error reply to a retrieval one past", K::Retrieval, "-ERR " + atLine.substr(4) + "\r\n", false},
      {"smtp reply of many lines", K::Smtp, smtpLines + "250 end\r\n", false},
      {"smtp reply at the bound", K::Smtp, std::string(kMaxReplyLine - 4, '2') + "250 \r\n", true},
  };
  for (const Case& c : cases) {
    // Each case runs as one arrival, byte by byte and in 4093-byte pieces, so the Overrun decision
    // must not depend on the cut.
    for (size_t piece : {c.stream.size(), size_t{1}, size_t{4093}}) {
      ReplyAssembler r;
      std::optional<std::string> got;
      // The loop stops at the first reply or the first Overrun, and the checks below require
      // exactly one of the two.
      for (size_t i = 0; i < c.stream.size() && !got && !r.Overrun(); i += piece) {
        r.Append(std::string_view(c.stream).substr(i, piece));
        got = r.Take(c.kind);
      }
      EXPECT_EQ(got.has_value(), c.taken) << c.name << " in pieces of " << piece;
      EXPECT_EQ(r.Overrun(), !c.taken) << c.name << " in pieces of " << piece;
      if (got) {
        EXPECT_EQ(*got, c.stream) << c.name;
      }
    }
  }
  // Once refused, nothing more comes out until Clear.
  ReplyAssembler r;
  // A valid line follows the overlong one, yet Overrun keeps it back; only after Clear is a new
  // reply taken.
  r.Append(atLine + "x\r\n+OK\r\n");
  EXPECT_FALSE(r.Take(K::Line));
  EXPECT_FALSE(r.Take(K::Line));
  EXPECT_TRUE(r.Overrun());
  r.Clear();
  r.Append("+OK\r\n");
  EXPECT_EQ(*r.Take(K::Line), "+OK\r\n");
}

// Data past a retrieval's bound is read and dropped as it comes, not held: the status
// line comes out alone once the data ends, and the next reply is whole.
TEST(ReplyAssemblerTest, RetrievalDataPastItsBoundIsDropped) {
  using K = ReplyKind;
  const std::string status = "+OK 100 octets\r\n";
  const std::string past = std::string(2 * 100 + kRetrSlack + 1, 'd');
  // A piece of 0 stands for the whole stream in one arrival and is mapped to the full size below.
  for (size_t piece : {size_t{0}, size_t{1}, size_t{4093}}) {
    const std::string stream = status + past + "\r\n.\r\n+OK 2 id2\r\n";
    const size_t step = piece == 0 ? stream.size() : piece;
    ReplyAssembler r;
    std::optional<std::string> got;
    size_t most = 0;
    size_t i = 0;
    for (; i < stream.size() && !got; i += step) {
      r.Append(std::string_view(stream).substr(i, step));
      got = r.Take(K::Retrieval);
      // most records the largest buffered size seen. It must stay within the bound plus the status
      // line plus one piece, which shows the dropped data is not held.
      most = std::max(most, r.Buffered());
    }
    ASSERT_TRUE(got) << piece;
    // Only the status line comes out. TookOversized marks that its data was dropped, and Overrun
    // stays clear because this is not a refusal.
    EXPECT_EQ(*got, status) << piece;
    EXPECT_TRUE(r.TookOversized());
    EXPECT_FALSE(r.Overrun());
    if (piece != 0) {
      EXPECT_LE(most, 2 * 100 + kRetrSlack + status.size() + step);  // never the whole data
    }
    // Any bytes not yet given are appended, and the next Take returns the following reply and
    // clears TookOversized.
    if (i < stream.size()) r.Append(std::string_view(stream).substr(i));
    EXPECT_EQ(r.Take(K::Line).value_or(""), "+OK 2 id2\r\n") << piece;
    EXPECT_FALSE(r.TookOversized());
  }
}

TEST(ReplyAssemblerTest, RetrievalBoundFollowsTheAnnouncedSize) {
  // The bound is twice the announced size plus kRetrSlack, so 100 octets gives 200 + kRetrSlack. A
  // size of zero, a missing "octets" word, a non-number or a count too long to parse falls back to
  // kRetrUnannounced, while a very large size that still parses gives SIZE_MAX.
  EXPECT_EQ(RetrDataBound("+OK 100 octets\r\n"), 200 + kRetrSlack);
  EXPECT_EQ(RetrDataBound("+OK 0 octets\r\n"), kRetrUnannounced);
  for (const char* none : {"+OK\r\n", "+OK 100\r\n", "+OK many octets\r\n", "+OK 99999999999999999999 x\r\n"})
    EXPECT_EQ(RetrDataBound(none), kRetrUnannounced) << none;
  EXPECT_EQ(RetrDataBound("+OK 999999999999999999 octets\r\n"), SIZE_MAX);
}

}  // namespace
}  // namespace kesrow
