// The readers of encoded-words and RFC 2231 parameters on any bytes: never crash, give at
// most three bytes of UTF-8 for every byte read, leave a text without a decodable word as
// it came, and read back what the writers wrote.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "fuzz/check.h"
#include "mail/encoded_words.h"
#include "mail/mime_parameters.h"
#include "platform/core/text_charset.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::string_view in(reinterpret_cast<const char*>(data), size);

  std::string decoded = kesrow::DecodeHeaderText(in);
  FUZZ_CHECK(decoded.size() <= 3 * in.size());
  if (in.find("=?") == std::string_view::npos) FUZZ_CHECK(decoded == in);

  for (std::string_view attribute : {"name", "filename", ""}) {
    std::optional<std::string> value = kesrow::ReadMimeParameter(in, attribute);
    if (value) FUZZ_CHECK(value->size() <= 3 * in.size());
    std::optional<std::string> extended = kesrow::ReadExtendedMimeParameter(in, attribute);
    if (extended) FUZZ_CHECK(value && extended->size() <= 3 * in.size());
  }

  // The writers' output reads back: a subject or name of valid UTF-8 without controls,
  // and any UTF-8 file name.
  if (kesrow::IsValidUtf8(in)) {
    bool controls = false;
    for (char c : in) controls |= static_cast<unsigned char>(c) < 0x20 || c == 0x7F;
    std::string subject = kesrow::EncodeHeaderText(in, 9);
    if (!controls && subject != in) FUZZ_CHECK(kesrow::DecodeHeaderText(subject) == in);
    std::string header = "Content-Disposition: attachment; " + kesrow::MimeParameter("filename", in);
    FUZZ_CHECK(kesrow::ReadMimeParameter(header, "filename") == std::string(in));
  }
  return 0;
}
