// The RTF reader on arbitrary bytes. Whatever it reads must also survive the writer:
// writing the document it produced and reading that back gives the same document. Read as a
// stream, in pieces of a size the first byte picks, it gives the same paragraphs. The same
// bytes as a sticky-note file: its body goes to the reader as the note loads it, and saving
// what was opened gives a record that opens to the same note.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <optional>
#include <string>
#include <string_view>

#include "accessories/sticky_note.h"
#include "platform/core/rich_doc.h"
#include "platform/core/rtf_reader.h"
#include "platform/core/rtf_writer.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::string_view in(reinterpret_cast<const char*>(data), size);
  kesrow::RichDoc doc = kesrow::ReadRtf(in);
  if (doc.paragraphs.empty()) abort();
  std::string rtf = kesrow::WriteRtf(doc);
  if (!(kesrow::ReadRtf(rtf) == doc)) abort();
  kesrow::RichDoc rich = kesrow::ReadRichText(in);
  if (kesrow::IsRtfDocument(in)) {
    kesrow::RtfStream stream{std::string(in)};
    const size_t piece = 1 + (size > 0 ? data[0] % 97 : 0);
    kesrow::RichDoc read;
    for (size_t reads = 0; !stream.Done(); ++reads) {
      if (reads > size + 1) abort();  // every read moves on
      for (kesrow::Paragraph& p : stream.Read(piece)) read.paragraphs.push_back(std::move(p));
    }
    if (!stream.Read(piece).empty() || !(read == rich)) abort();
  }
  if (std::optional<kesrow::StickyFile> note = kesrow::ParseStickyFile(in)) {
    kesrow::ReadRichText(note->body);
    std::string saved = kesrow::FormatStickyFile(note->title, note->body);
    std::optional<kesrow::StickyFile> again = kesrow::ParseStickyFile(saved);
    if (!again || again->body != note->body ||
        kesrow::FormatStickyFile(again->title, again->body) != saved)
      abort();
  }
  return 0;
}
