// The message cipher: a single-byte exclusive-or with a length prefix and random filler,
// used for mail enciphered with a key the sender types (content type
// "application/kr-encrypt"). Stored and exchanged messages depend on every detail here.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "mail/base64.h"
#include "mail/message_record.h"

namespace kesrow {

// Mixed into every derived key character; writer and reader of every build share it.
inline constexpr uint8_t kCipherConstant = 0xA7;

inline constexpr std::string_view kEncryptedMarker = "Content-Type: application/kr-encrypt;";

// Two upper-case hexadecimal digits per character, high half first.
std::string StringToHex(std::string_view text);
// The value of upper-case hexadecimal digits; a character outside "0123456789ABCDEF"
// counts as the digit -1.
double HexToNumber(std::string_view hex);
// Up to eight hexadecimal digits, left-padded with "0", as four characters, most
// significant first; more than eight digits give "". A pair that is not hexadecimal throws.
std::string HexToChars(std::string_view hex);

// The XOR of (key character i) XOR i XOR kCipherConstant over the key, i from 1.
// A key of more than 255 characters throws AppError.
uint8_t KeyByte(std::string_view key);

// Mode 1 enciphers: 4-byte length, the text, then 1 to 25 filler characters copied from
// random places among the first L of the output, so that the length is a multiple of 25;
// each character (code XOR key byte) AND mask. Mode 2 deciphers: the length read at full
// eight bits, then as many characters as it says and the input holds, each AND mask.
// Other modes: the masked XOR of the text alone. An empty text or key gives "".
// Throws AppError for a key of more than 255 characters or a text of 4 GB or more (mode 1).
std::string CryptMessage(std::string_view text, std::string_view key, uint8_t mask, uint8_t mode);

// Whether the header carries the enciphered-body marker: the reader of the message then
// asks its user for the key.
bool IsEnciphered(const MsgRecord& msg);

// The reader's step for an enciphered message with the key its user typed: replaces Header
// and Body by the deciphered entity's header lines and body. An unmarked record, an empty
// key, a body that is not base64 or a key the cipher refuses leave the record as it was.
// Nothing tells a wrong key: the deciphered text then becomes the body. `percent` follows
// the decoding of the body. True when the record was deciphered.
bool DecipherMessage(MsgRecord& msg, std::string_view key, const PercentDone& percent = {});

}  // namespace kesrow
