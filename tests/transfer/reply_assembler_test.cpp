#include "transfer/reply_assembler.h"

#include <gtest/gtest.h>

#include <vector>

namespace kesrow {
namespace {

struct Framing {
  const char* name;
  std::vector<ReplyKind> kinds;  // the kind asked for each reply in turn
  std::string stream;
  std::vector<std::string> replies;
};

std::vector<Framing> Cases() {
  using K = ReplyKind;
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
      for (size_t b = a; b <= s.size(); b += (s.size() > 40 ? 3 : 1)) {
        ReplyAssembler r;
        std::vector<std::string> got;
        size_t next = 0;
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
        EXPECT_EQ(r.Buffered(), 0u) << c.name;
      }
    }
  }
}

TEST(ReplyAssemblerTest, OneByteAtATimeAndIncompleteReplies) {
  ReplyAssembler r;
  std::string s = "+OK 5\r\nab\r\n.\r\n";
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
  EXPECT_EQ(*r.FirstLine(), "+OK\r\n");
  EXPECT_EQ(*r.Take(ReplyKind::Line), "+OK\r\n");
  EXPECT_EQ(*r.Take(ReplyKind::Raw), "rest");
}

TEST(ReplyAssemblerTest, LargeMessageInManyPiecesIsFoundOnce) {
  std::string body;
  for (int i = 0; i < 20000; ++i) body += "line " + std::to_string(i) + "\r\n";
  std::string s = "+OK big\r\n" + body + ".\r\n";
  ReplyAssembler r;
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

}  // namespace
}  // namespace kesrow
