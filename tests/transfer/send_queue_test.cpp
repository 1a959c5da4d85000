#include "transfer/send_queue.h"

#include <gtest/gtest.h>

#include <tuple>

namespace kesrow {
namespace {

auto Fields(const SendJob& j) { return std::tie(j.recipients, j.account, j.headerLine, j.body); }

TEST(SendQueueTest, ARecordReadsBackAsWrittenWithTheNextBehindIt) {
  const SendJob jobs[] = {
      {"Ann <a@x.test>, b@y.test", "1", "Subject: hi", "X-A: 1\r\n\r\nline\r\n\r\nlast\r\n"},
      {"", "", "", ""},
      {" c@z.test ", " 2 ", "Subject: \x05 odd", "\r\n.\r\n"},  // kept untrimmed
  };
  const std::string next = FormatSendJob({"n@x.test", "0", "Subject: next", "\r\nnext"});
  for (const SendJob& j : jobs) {
    const std::string record = FormatSendJob(j);
    QueuedJob head = ReadSendJob(record + next);
    ASSERT_TRUE(head.whole) << j.recipients;
    EXPECT_EQ(head.length, record.size());
    EXPECT_EQ(Fields(head.job), Fields(j));
  }
}

// Only the tail of a queue can be damaged this way: a record short of its line ends reads
// on into the next one.
TEST(SendQueueTest, AHeadThatCannotBeFramedGivesTheBytesToDrop) {
  const std::pair<std::string, std::string> cases[] = {  // queue, what is dropped
      {"\x05" "a@x.test\r\n1\x06\x05" "b@y.test", "\x05" "a@x.test\r\n1\x06"},
      {"\x05" "a@x.test\r\n1\r\nSubject: s\x06\x05", "\x05" "a@x.test\r\n1\r\nSubject: s\x06"},
      {"\x05" "a@x.test\r\n1\r\nSubject: s\r\nbody, no end", "\x05" "a@x.test\r\n1\r\nSubject: s\r\nbody, no end"},
      {"garbage", "garbage"},
  };
  for (const auto& [queue, dropped] : cases) {
    QueuedJob head = ReadSendJob(queue);
    EXPECT_FALSE(head.whole) << queue;
    EXPECT_EQ(queue.substr(0, head.length), dropped);
  }
}

}  // namespace
}  // namespace kesrow
