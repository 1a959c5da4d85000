// The one reader of a message on arbitrary bytes (a header block, a blank line, a body):
// it never fails; the shown text and all text are valid UTF-8; a second read gives the same
// parts; and each part's extract, written from its part file as the viewer writes it, is
// the same bytes on a second extract and the same as the reader's own decoding.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "fuzz/check.h"
#include "fuzz/fuzz_folder.h"
#include "mail/header.h"
#include "mail/message_reader.h"
#include "mail/message_record.h"
#include "platform/core/file_io.h"
#include "platform/core/text_charset.h"
#include "viewer/message_display.h"

using namespace kesrow;

namespace {

std::string ExtractOnce(const MessageView& view, int index, const std::string& path) {
  view.ExtractPart(index, path);
  std::string bytes;
  FUZZ_CHECK(ReadWholeFile(path, bytes));
  return bytes;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static fuzz::FuzzFolder folder("message_reader", true);
  std::string_view input(reinterpret_cast<const char*>(data), size);
  MsgRecord msg = ParseMessage(input);

  ReadMessage read = ReadMessageOf(msg);
  FUZZ_CHECK(IsValidUtf8(read.ShownText()));
  FUZZ_CHECK(IsValidUtf8(read.AllText()));
  FUZZ_CHECK(IsValidUtf8(DecodedField(msg.Subject)));
  ReadMessage again = ReadMessageOf(msg);
  FUZZ_CHECK(again.Leaves().size() == read.Leaves().size());
  FUZZ_CHECK(again.ShownLeaf() == read.ShownLeaf());
  FUZZ_CHECK(read.ShownLeaf() < static_cast<int>(read.PartCount()));
  FUZZ_CHECK(read.Leaves().size() <= kMaxListedParts);
  for (size_t i = 0; i < read.Leaves().size(); ++i) {
    const MessageLeaf& leaf = read.Leaves()[i];
    FUZZ_CHECK(leaf.contentBegin <= leaf.end && leaf.end <= msg.Body.size());
    FUZZ_CHECK(again.DecodedContent(i) == read.DecodedContent(i));
    if (std::optional<std::string> text = read.LeafText(i)) FUZZ_CHECK(IsValidUtf8(*text));
  }

  MessageView view;
  view.Open(msg, 1, 0, std::nullopt);
  const std::string path = folder.path() + "/extract.bin";
  for (size_t i = 0; i < view.partFiles().count(); ++i) {
    const int index = static_cast<int>(i);
    std::string first = ExtractOnce(view, index, path);
    FUZZ_CHECK(ExtractOnce(view, index, path) == first);
    FUZZ_CHECK(first == read.DecodedContent(i));
    FUZZ_CHECK(IsValidUtf8(view.ShowPart(index).text) || view.ShowPart(index).rtf);
  }
  view.Close();
  return 0;
}
