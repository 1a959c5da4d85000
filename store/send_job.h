// One outgoing message as the senders hand it to the SMTP session. It lives here, below
// the subsystems, because the composer, the viewer's Forward and the transfer all build
// or read it.
#pragma once

#include <cstdint>
#include <string>

namespace kesrow {

struct SendJob {
  std::string recipients;  // addresses separated by ","
  int64_t account = 0;     // AccountIndex of the sending account
  std::string subject;     // goes out as the header line "Subject: " and this
  std::string body;        // further header lines, an empty line, the text
  // The Message-Id ("<...>") of an earlier delivery of this message, which a second one
  // keeps; empty: the session makes one.
  std::string messageId = {};
};

}  // namespace kesrow
