#include "store/ini_access.h"

#include "platform/core/profile.h"

namespace kesrow {

std::string ReadIni(const std::string& section, const std::string& key, const std::string& file) {
  std::string buffer(1000, ' ');
  size_t n = GetPrivateProfileString(section, key, "", buffer.data(), buffer.size(), file);
  buffer.resize(n);
  return buffer;
}

void WriteIni(const std::string& section, const std::string& key, const AnyValue& value,
              const std::string& file) {
  // The result is not looked at: a refused write is not reported.
  WritePrivateProfileString(section, key, value.text(), file);
}

}  // namespace kesrow
