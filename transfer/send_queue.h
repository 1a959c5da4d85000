// The send queue's job records: writing one and reading the one at the head of the queue.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

#include "store/send_job.h"

namespace kesrow {

// A job as the send queue holds it:
// Chr(5) Recipients CR LF Account CR LF HeaderLine CR LF Body Chr(6).
std::string FormatSendJob(const SendJob& job);

// The record at the head of a queue's text.
struct QueuedJob {
  bool whole = false;  // false: no whole record can be framed at the head
  // The bytes the record takes at the head. For a head that is not whole: the bytes up to
  // and with its first Chr(6), or all of them when there is none.
  size_t length = 0;
  SendJob job;  // its fields as they stand, untrimmed; only when whole
};
// Reads the record that begins the (non-empty) queue; the leading Chr(5) is taken as
// written.
QueuedJob ReadSendJob(std::string_view queue);

}  // namespace kesrow
