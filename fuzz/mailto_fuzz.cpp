// A mailto: argument is what the desktop hands over from any web page or document: whatever
// it holds, a request that comes out has an address and a subject without control bytes and
// a body whose only line breaks are CR LF pairs.
#include <cstdint>
#include <string>

#include "fuzz/check.h"
#include "mainwin/mailto.h"
#include "platform/core/ascii.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string line(reinterpret_cast<const char*>(data), size);
  auto request = kesrow::ParseMailto(line);
  if (!request) return 0;
  FUZZ_CHECK(kesrow::IsMailtoCommandLine(line));
  FUZZ_CHECK(!kesrow::HasControl(request->to));
  FUZZ_CHECK(!kesrow::HasControl(request->subject));
  const std::string& body = request->body;
  for (size_t i = 0; i < body.size(); ++i) {
    const char c = body[i];
    if (c == '\r') {
      FUZZ_CHECK(i + 1 < body.size() && body[i + 1] == '\n');
      ++i;
    } else {
      FUZZ_CHECK(c == '\t' || !kesrow::IsControl(c));
    }
  }
  return 0;
}
