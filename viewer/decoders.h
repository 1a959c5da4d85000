// The viewer's decoders for message text and attachments: quoted-printable and base64.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "store/progress.h"

namespace kesrow {

// "=" and two hex digits give that byte; "=" followed by blanks or tabs and CR LF is a soft
// line break and goes; every other "=" stays as it is. Nothing else changes.
std::string DecodeQuotedPrintable(std::string_view text);

// Attachment base64 (RFC 2045): characters outside the alphabet are skipped, decoding stops
// at the first "=", and a short last group yields only its whole bytes. `progress`, when
// given, is shown while the decoding runs and follows the share of the text done.
std::string DecodeBase64(std::string_view text, ProgressView* progress = nullptr);
// The number of bytes DecodeBase64 yields for the text, without decoding it.
uint64_t Base64DecodedSize(std::string_view text);

}  // namespace kesrow
