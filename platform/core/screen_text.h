// Program text (8-bit bytes) as it shows on the screen, and typed text back as bytes.
// Bytes that form valid UTF-8 show as UTF-8; every other byte shows as its Windows-1252
// character. Typed text always comes back as UTF-8. Positions in program text are counted
// in bytes (a CR LF pair is two); positions on the screen in UTF-16 code units.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

#include "platform/core/text_charset.h"  // IsValidUtf8

namespace kesrow {

enum class LineBreaks {
  Keep,  // single-line boxes, labels, captions: every byte is shown as it is
  Join,  // multi-line boxes: CR LF, a lone CR and a lone LF show as one line break ('\n'),
         // and a typed line break comes back as CR LF
};

std::u16string ScreenFromBytes(std::string_view bytes, LineBreaks mode = LineBreaks::Keep);
std::string BytesFromScreen(std::u16string_view text, LineBreaks mode = LineBreaks::Keep);

// The screen position of byte position `bytePos` of `bytes` as ScreenFromBytes shows them.
// A position inside a character (inside a UTF-8 sequence, between CR and LF) counts as
// the start of that character; one past the end gives the screen text's length.
size_t ScreenPosFromBytePos(std::string_view bytes, size_t bytePos,
                            LineBreaks mode = LineBreaks::Keep);
// The byte position of screen position `screenPos` (the reverse of the above).
size_t BytePosFromScreenPos(std::string_view bytes, size_t screenPos,
                            LineBreaks mode = LineBreaks::Keep);

}  // namespace kesrow
