// An account's sending identity as every sender reads it: its own settings A<n>, R<n> and
// N<n>, with the program-wide smtp, email and Name standing in where the account has none.
// Only the reading lives here; each sender keeps its own check of what it gets (a usable
// server, a return address at all) and its own box or refusal.
#pragma once

#include <cstdint>
#include <string>

namespace kesrow {

// The text after the first ", " in A<n> (the incoming and the outgoing server), else smtp,
// both as stored: "False" when smtp was never written.
std::string OutgoingServer(int64_t account);
// R<n> when it is set, else email when that is; "" when neither is.
std::string ReturnAddress(int64_t account);
// N<n> when it is set, else Name when that is; "" when neither is.
std::string SenderName(int64_t account);

}  // namespace kesrow
