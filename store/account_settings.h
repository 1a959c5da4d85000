// An account's sending identity as every sender reads it: its own settings A<n>, R<n> and
// N<n>, with the program-wide smtp, email and Name standing in where the account has none.
// Only the reading lives here; each sender keeps its own check of what it gets (a usable
// server, a return address at all) and its own box or refusal.
//
// Beside them, the one-at-a-time mark of an account's POP3 server (setting OneStep<n>).
#pragma once

#include <cstdint>
#include <optional>
#include <string>

namespace kesrow {

// The text after the first ", " in A<n> (the incoming and the outgoing server), else smtp,
// both as stored: "False" when smtp was never written.
std::string OutgoingServer(int64_t account);
// R<n> when it is set, else email when that is; "" when neither is.
std::string ReturnAddress(int64_t account);
// N<n> when it is set, else Name when that is; "" when neither is.
std::string SenderName(int64_t account);

// A POP3 server that answered out of step while commands went out together is asked one
// command at a time, each id alone, until the capability names of its CAPA answer change;
// the mark outlives the run. Stored as the server (host:port), a blank and the names.
struct OneStepMark {
  std::string server;        // host in lower case, ":", port
  std::string capabilities;  // the names in lower case, sorted, one blank between
};
// The setting's name, which moves with its account when accounts are renumbered.
std::string OneStepSetting(int64_t account);
std::optional<OneStepMark> ReadOneStepMark(int64_t account);
void WriteOneStepMark(int64_t account, const OneStepMark& mark);
void ClearOneStepMark(int64_t account);

}  // namespace kesrow
