// The viewer's Forward and Resend worked out without a window: the checks and the job of a
// Forward. They take what View left in the viewer (the header fields of its labels,
// lblReply, the body's text). Reply is built in mail/reply_text.h.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "mail/reply_text.h"  // Reply itself: one builder for the viewer and the filters
#include "store/send_job.h"

namespace kesrow {

inline constexpr const char* kForwardPrompt = "Email Address to forward to?";
inline constexpr const char* kForwardNoServerText =
    "You have not specified an outgoing mail server. Under the File menu choose Options";
inline constexpr const char* kForwardNoEmailText =
    "You have not specified an email address. Under the File menu choose Options";

// The settings a Forward from account n needs: the box that stops it before anything is
// asked, or nullopt. The outgoing server is the part of A<n> after its first ", ", else
// the setting smtp; it must be one the session can connect to (UsableServerText). The
// return address is R<n>, else email.
std::optional<std::string> ForwardSettingsProblem(int64_t account);

// What a Forward to the typed recipients makes: the box that refuses a recipient ("Invalid
// address: " and the recipient, its controls shown as blanks), or the job (the subject as
// one safe header line, the text as a text entity).
struct ForwardPlan {
  std::optional<std::string> box;
  SendJob job;
};
ForwardPlan BuildForward(std::string_view recipients, int64_t account, std::string_view subject,
                         std::string_view text);

}  // namespace kesrow
