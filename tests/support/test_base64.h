// A base64 encoder from OpenSSL for tests: an independent reference for the decoder and
// a way to build enciphered messages as a sender would.
#pragma once

#include <openssl/evp.h>

#include <string>
#include <string_view>

namespace kesrow::test {

// Standard base64 with "=" padding, broken into lines of `lineLength` with CR LF (0: none).
inline std::string EncodeBase64ForTest(std::string_view data, size_t lineLength = 76) {
  std::string encoded(4 * ((data.size() + 2) / 3) + 1, '\0');
  int n = EVP_EncodeBlock(reinterpret_cast<unsigned char*>(encoded.data()),
                          reinterpret_cast<const unsigned char*>(data.data()),
                          static_cast<int>(data.size()));
  encoded.resize(static_cast<size_t>(n));
  if (lineLength == 0) return encoded;
  std::string wrapped;
  for (size_t i = 0; i < encoded.size(); i += lineLength)
    wrapped += encoded.substr(i, lineLength) + "\r\n";
  return wrapped;
}

}  // namespace kesrow::test
