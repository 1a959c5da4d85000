// One outgoing message as the senders hand it to the SMTP session. It lives here, below
// the subsystems, because the composer, the viewer's Forward and the transfer all build
// or read it.
#pragma once

#include <string>

namespace kesrow {

struct SendJob {
  std::string recipients;  // addresses separated by ","
  std::string account;     // AccountIndex of the sending account, decimal
  std::string headerLine;  // one header line, e.g. "Subject: ..."
  std::string body;        // further header lines, an empty line, the text
};

// The index key of an Outbox copy that holds its job's recipients, as the composer expanded
// them (the copy's To keeps what was typed). Send Queued Messages sends to these.
inline constexpr const char* kOutboxRecipientsKey = "Rcpt";

}  // namespace kesrow
