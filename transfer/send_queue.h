// The send queue's entries: each job with the Outbox copy it belongs to.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "store/send_job.h"

namespace kesrow {

// The Outbox copy a queued job stands for; msgId is empty for a job without one.
struct OutboxTag {
  std::string msgId;         // the MsgID of the copy's index section
  std::string flagWhenSent;  // its Flag once the server accepted the message
  int64_t hint = -1;         // where the copy stood when it was queued
  int64_t mailbox = 0;
};

// Sets the Flag of a queued job's Outbox copy (tag), wherever the copy stands now; false
// when it is gone.
bool SetOutboxCopyFlag(const OutboxTag& tag, const std::string& flag);

// Writes the Message-Id a job first goes out with beside its Outbox copy (tag), where Send
// Queued Messages finds it again; nothing for a job without a copy. A copy that cannot be
// written to keeps none: a second delivery of it gets a new one.
void KeepOutboxMessageId(const OutboxTag& tag, const std::string& messageId);

// A Message-Id as the session makes them and a second delivery may keep: "<", no blank,
// control or 8-bit byte, ">", short enough for its header line. Anything else kept beside
// a copy (edited by hand, damaged) is not sent; the message gets a new one.
inline constexpr size_t kMaxKeptMessageId = 250;
bool IsKeptMessageId(std::string_view id);

// One entry of SendQueue. The job's fields are kept apart, so no text inside them (a
// quoted or forwarded message included) can pass for the start or end of another job.
struct QueuedSendJob {
  SendJob job;
  OutboxTag outbox;
  uint64_t serial = 0;  // set when the session takes it, to find it again at the head
};

}  // namespace kesrow
