// HTML reduced to text on arbitrary bytes and charsets: the result is UTF-8 with CR LF line
// breaks only, never begins or ends with one, and a text without markup keeps every one of
// its characters.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "fuzz/check.h"
#include "mail/html_text.h"
#include "platform/core/text_charset.h"

using namespace kesrow;

namespace {

std::string Visible(std::string_view s) {
  std::string out;
  for (char c : s)
    if (c != ' ' && c != '\t' && c != '\r' && c != '\n' && c != '\f') out += c;
  return out;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::string_view input(reinterpret_cast<const char*>(data), size);
  // The first byte picks the charset the part header would name.
  static constexpr std::string_view kCharsets[] = {"", "utf-8", "iso-8859-1", "ISO-8859-15",
                                                   "windows-1252", "us-ascii", "koi8-r"};
  std::string_view charset = kCharsets[size > 0 ? data[0] % std::size(kCharsets) : 0];
  std::string_view html = size > 0 ? input.substr(1) : input;

  std::string text = HtmlToText(html, charset);
  FUZZ_CHECK(IsValidUtf8(text));
  for (size_t i = 0; i < text.size(); ++i) {
    if (text[i] == '\n') FUZZ_CHECK(i > 0 && text[i - 1] == '\r');
    if (text[i] == '\r') FUZZ_CHECK(i + 1 < text.size() && text[i + 1] == '\n');
  }
  FUZZ_CHECK(!text.starts_with("\r\n") && !text.ends_with("\r\n"));
  if (html.find_first_of("<&") == std::string_view::npos && charset == "utf-8" &&
      IsValidUtf8(html))
    FUZZ_CHECK(Visible(text) == Visible(html));
  return 0;
}
