// The viewer's MIME reading on arbitrary bytes: a header and a body as a message file holds
// them, cut into parts, each part split, displayed and decoded.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "fuzz/check.h"
#include "mail/base64.h"
#include "mail/flowed_text.h"
#include "mail/html_text.h"
#include "mail/mime.h"
#include "mail/outgoing_text.h"
#include "mail/quoted_printable.h"
#include "viewer/message_display.h"

using namespace kesrow;

namespace {

// The text as flowed text reads back: the blanks before each line break and at its end
// removed ("-- " stays), a line that begins with ">" as "> " per mark of its leading run of
// marks and blanks, then the rest.
std::string AsReadBack(std::string_view text) {
  std::string out;
  for (size_t at = 0;;) {
    size_t e = text.find("\r\n", at);
    std::string_view line = text.substr(at, e == std::string_view::npos ? e : e - at);
    if (line.starts_with(">")) {
      size_t run = std::min(line.find_first_not_of("> "), line.size());
      for (char c : line.substr(0, run))
        if (c == '>') out.append("> ");
      line.remove_prefix(run);
    }
    if (line != "-- ")
      while (!line.empty() && line.back() == ' ') line.remove_suffix(1);
    out.append(line);
    if (e == std::string_view::npos) return out;
    out.append("\r\n");
    at = e + 2;
  }
}

void Decode(std::string_view text) {
  FUZZ_CHECK(DecodeBase64Lenient(text).size() == LenientBase64DecodedSize(text));
  // Flowed text as the composer writes it reads back as typed.
  const std::string typed = MessageText(text);
  FUZZ_CHECK(UnflowText(FlowText(typed), false) == AsReadBack(typed));
  FUZZ_CHECK(DecodeQuotedPrintable(text).size() <= text.size());
  HtmlToText(text);  // its own properties: html_text_fuzz
}

void CheckLeaf(std::string_view name) {
  std::string leaf = SafeLeafName(name);
  FUZZ_CHECK(leaf.size() <= 255 && leaf != "." && leaf != "..");
  for (char c : leaf) FUZZ_CHECK(c != '/' && c != '\\' && static_cast<unsigned char>(c) >= 0x20 && c != 0x7F);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::string_view input(reinterpret_cast<const char*>(data), size);
  size_t blank = input.find("\r\n\r\n");
  std::string_view header = input.substr(0, blank);
  std::string_view body = blank == std::string_view::npos ? input : input.substr(blank + 4);

  IsMultipartType(ContentTypeValue(header));
  std::string boundary = BoundaryOf(header);
  FUZZ_CHECK(boundary.find_first_of("\r\n") == std::string::npos);
  auto parts = WalkMultipart(body, boundary.empty() ? std::string("b") : boundary);
  for (size_t i = kMaxListedParts; i < parts.size(); ++i)
    FUZZ_CHECK(parts[i].entry.empty() && parts[i].header.empty());
  for (const MimePart& p : parts) {
    FUZZ_CHECK(p.begin <= p.end && p.end <= body.size());
    std::string_view text = body.substr(p.begin, p.end - p.begin);
    PartText part = SplitPartText(text);
    std::string file = std::string(text) + "\r\n";
    PartText again = SplitPartFile(file);
    FUZZ_CHECK(part.header == again.header && part.content == again.content);
    MessageLeaf leaf = LeafOfPartText(text);
    FUZZ_CHECK(leaf.contentBegin <= leaf.end && leaf.end <= text.size());
    std::string_view content = text.substr(leaf.contentBegin, leaf.end - leaf.contentBegin);
    DisplayPart(leaf, content, p.entry, false, true);
    DisplayPart(leaf, content, p.entry, true, true);
    if (auto name = AttachmentName(part.header)) CheckLeaf(*name);
  }
  Decode(body);
  CheckLeaf(input);
  return 0;
}
