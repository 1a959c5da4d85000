#include "store/account_settings.h"

#include "platform/core/value_text.h"
#include "store/settings.h"

namespace kesrow {
namespace {

// The account's own value when it is set, else the program-wide one; never written reads "".
std::string OwnOrProgramWide(char letter, int64_t account, const char* programWide) {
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

}  // namespace kesrow
