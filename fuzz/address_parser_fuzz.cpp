// ParseAddressList on any bytes: never crashes or reads out of bounds; no address is empty
// and none, nor any name, holds a line break; addresses of plain characters come back the
// same when their joined list is read again.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "fuzz/check.h"
#include "mail/address.h"

namespace {

bool Plain(const std::string& a) {
  if (a.find('@') == std::string::npos) return false;
  for (char c : a) {
    bool ok = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') ||
              c == '.' || c == '-' || c == '_' || c == '+' || c == '@';
    if (!ok) return false;
  }
  return true;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::string_view field(reinterpret_cast<const char*>(data), size);
  std::vector<kesrow::MailAddress> list = kesrow::ParseAddressList(field);
  bool plain = !list.empty();
  for (const kesrow::MailAddress& m : list) {
    FUZZ_CHECK(!m.address.empty());
    FUZZ_CHECK(m.address.find_first_of("\r\n") == std::string::npos);
    FUZZ_CHECK(m.name.find_first_of("\r\n") == std::string::npos);
    plain = plain && Plain(m.address);
  }
  if (plain) {
    std::vector<kesrow::MailAddress> again =
        kesrow::ParseAddressList(kesrow::JoinAddresses(list));
    FUZZ_CHECK(again.size() == list.size());
    for (size_t i = 0; i < list.size(); ++i) FUZZ_CHECK(again[i].address == list[i].address);
  }
  return 0;
}
