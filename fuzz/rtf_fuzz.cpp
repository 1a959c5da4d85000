// The RTF reader on arbitrary bytes. Whatever it reads must also survive the writer:
// writing the document it produced and reading that back gives the same document.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "platform/core/rtf_reader.h"
#include "platform/core/rtf_writer.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::string_view in(reinterpret_cast<const char*>(data), size);
  kesrow::RichDoc doc = kesrow::ReadRtf(in);
  if (doc.paragraphs.empty()) abort();
  std::string rtf = kesrow::WriteRtf(doc);
  if (!(kesrow::ReadRtf(rtf) == doc)) abort();
  kesrow::ReadRichText(in);
  return 0;
}
