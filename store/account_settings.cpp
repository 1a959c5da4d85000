/*
 * Resolves an account's outgoing server, return address and sender name from its own numbered
 * settings with program-wide fallbacks, and reads, writes and deletes its OneStep<n> mark as one
 * setting of server and capabilities joined by a blank.
 */
#include "store/account_settings.h"

#include "platform/core/value_text.h"
#include "store/settings.h"

namespace kesrow {
namespace {

// The account's own value when it is set, else the program-wide one; never written reads "".
std::string OwnOrProgramWide(char letter, int64_t account, const char* programWide) {
  // 'R' and account 3 read the setting R3.
  std::string v = ReadSetting(letter + std::to_string(account));
  if (IsSet(v)) return v;
  v = ReadSetting(programWide);
  return IsSet(v) ? v : std::string();
}

}  // namespace

std::string OutgoingServer(int64_t account) {
  const std::string servers = ReadSetting("A" + std::to_string(account));
  size_t comma = servers.find(", ");
  return comma != std::string::npos ? servers.substr(comma + 2) : ReadSetting("smtp");
}

std::string ReturnAddress(int64_t account) { return OwnOrProgramWide('R', account, "email"); }

std::string SenderName(int64_t account) { return OwnOrProgramWide('N', account, "Name"); }

std::string OneStepSetting(int64_t account) { return "OneStep" + std::to_string(account); }

std::optional<OneStepMark> ReadOneStepMark(int64_t account) {
  const std::string v = ReadSetting(OneStepSetting(account));
  if (!IsSet(v)) return std::nullopt;
  const size_t blank = v.find(' ');
  // With no blank the whole text is the server. A mark written with empty capabilities is stored
  // as "host:port " and reads back with empty capabilities through the branch below.
  if (blank == std::string::npos) return OneStepMark{v, {}};
  return OneStepMark{v.substr(0, blank), v.substr(blank + 1)};
}

void WriteOneStepMark(int64_t account, const OneStepMark& mark) {
  WriteSetting(OneStepSetting(account), mark.server + " " + mark.capabilities);
}

void ClearOneStepMark(int64_t account) { DeleteSetting(OneStepSetting(account)); }

}  // namespace kesrow
