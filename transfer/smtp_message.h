// The bytes of an outgoing message as the SMTP session puts them into DATA (before
// dot-stuffing): its header block, the job's subject line and its body. One pure function,
// so that the session and the programs that show or check a composed message agree.
#pragma once

#include <cstdint>
#include <string>

#include "platform/core/clock.h"
#include "store/send_job.h"

namespace kesrow {

// What the session takes from its clock, settings and random source for one message.
struct SmtpMessageContext {
  LocalTime now;            // Message-Id and Date (with the zone's offset)
  std::string host;         // the Message-Id's host part
  uint64_t counter = 1;     // the message's number in this run
  uint32_t randomPart = 0;  // makes Message-Ids of the same second differ
  std::string sender;       // bare return address: Reply-to and From
  std::string senderName;   // the account's sender name; empty for none
};

// Message-Id (the job's own when it has one, else made from the context), X-Mailer, Date,
// Reply-to, Mime-Version, To (display names that are not ASCII as encoded-words), From (the
// name as EncodeDisplayName gives it), Subject (the job's subject as EncodeHeaderText gives
// it), each line with CR LF.
std::string SmtpHeaderBlock(const SendJob& job, const SmtpMessageContext& context);
// The header block, then the body with every bare CR and LF made CR LF.
std::string SmtpMessageData(const SendJob& job, const SmtpMessageContext& context);

}  // namespace kesrow
