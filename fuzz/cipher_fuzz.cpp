// The cipher's reader on any key and body: the first byte gives the key length, the key
// follows, the rest is the enciphered text. It never crashes, never returns more than the
// text holds after its length prefix, and what the writer makes the reader gives back.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "platform/core/random.h"
#include "mail/cipher.h"
#include "platform/core/app_error.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size == 0) return 0;
  size_t keyLen = data[0];
  if (keyLen == 255) keyLen = 300;  // now and then a key the cipher refuses
  std::string_view rest(reinterpret_cast<const char*>(data + 1), size - 1);
  std::string key(rest.substr(0, keyLen));
  std::string_view body = rest.substr(key.size());
  static kesrow::SequenceRandom rng(1);
  kesrow::SetRandom(&rng);
  try {
    std::string out = kesrow::CryptMessage(body, key, 255, 2);
    if (out.size() > (body.size() > 4 ? body.size() - 4 : 0)) std::abort();
    std::string sealed = kesrow::CryptMessage(body, key, 255, 1);
    if (!body.empty() && !key.empty() && (sealed.size() % 25 != 0 || kesrow::CryptMessage(sealed, key, 255, 2) != body))
      std::abort();
  } catch (const kesrow::AppError&) {
    if (key.size() <= 255) std::abort();
  }
  return 0;
}
