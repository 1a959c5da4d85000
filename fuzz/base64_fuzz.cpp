// Base64Decode on any bytes: never crashes or reads out of bounds; a text of only
// alphabet characters, CR, LF and blanks always decodes, and to no more than 3 bytes per
// group; anything else is refused.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "mail/base64.h"
#include "platform/core/app_error.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::string_view text(reinterpret_cast<const char*>(data), size);
  size_t kept = 0;
  bool valid = true;
  for (char c : text) {
    if (c == '\r' || c == '\n' || c == ' ') continue;
    ++kept;
    bool alpha = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') ||
                 c == '+' || c == '/' || c == '=';
    if (!alpha) valid = false;
  }
  try {
    std::string out = kesrow::Base64Decode(text);
    if (!valid) std::abort();
    if (out.size() > (kept + 3) / 4 * 3) std::abort();
  } catch (const kesrow::AppError&) {
    if (valid) std::abort();
  }
  return 0;
}
