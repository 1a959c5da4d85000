// ParseHeaders on any bytes: never crashes, leaves a header with no CR LF at either end
// and only CR LF line breaks, and every field it fills is that field of the header it keeps,
// read by the one field reader (a text cut into the header can make a fold of its own).
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>
#include <utility>

#include "mail/header.h"
#include "mail/message_record.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::string_view text(reinterpret_cast<const char*>(data), size);
  kesrow::MsgRecord r = kesrow::ParseHeaders(text);
  std::string_view h(r.Header);
  if (h.starts_with("\r\n") || h.ends_with("\r\n")) std::abort();
  for (size_t i = 0; i < h.size(); ++i) {
    if (h[i] == '\t') std::abort();
    if (h[i] == '\n' && (i == 0 || h[i - 1] != '\r')) std::abort();
  }
  const std::pair<const char*, const std::string*> fields[] = {
      {"To", &r.To},     {"From", &r.From},           {"Reply-To", &r.ReplyTo},
      {"Subject", &r.Subject}, {"Date", &r.Date}, {"Message-ID", &r.MessageID}};
  for (const auto& [name, value] : fields)
    if (*value != kesrow::HeaderField(h, name).value_or("")) std::abort();
  if (r.ContentType != kesrow::FirstHeaderField(h, "Content-Type").value_or("")) std::abort();
  if (!r.Body.empty() || !r.UIDL.empty() || !r.ServerNumber.empty()) std::abort();
  return 0;
}
