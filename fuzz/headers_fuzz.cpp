// ParseHeaders on any bytes: never crashes, leaves a header with no CR LF at either end
// and only CR LF line breaks, and every field it fills comes from the header.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "store/msg_record.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::string_view text(reinterpret_cast<const char*>(data), size);
  kesrow::MsgRecord r = kesrow::ParseHeaders(text);
  std::string_view h(r.Header);
  if (h.starts_with("\r\n") || h.ends_with("\r\n")) std::abort();
  for (size_t i = 0; i < h.size(); ++i) {
    if (h[i] == '\t') std::abort();
    if (h[i] == '\n' && (i == 0 || h[i - 1] != '\r')) std::abort();
  }
  for (const std::string* f : {&r.To, &r.From, &r.ReplyTo, &r.Subject, &r.Date, &r.MessageID, &r.ContentType})
    if (!f->empty() && h.find(*f) == std::string_view::npos) std::abort();
  if (!r.Body.empty() || !r.UIDL.empty() || !r.ServerNumber.empty()) std::abort();
  return 0;
}
