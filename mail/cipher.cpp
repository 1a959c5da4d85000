/*
 * The message cipher: one key byte is derived from the typed key, and each character is XORed with
 * it and masked. Enciphering writes the text length as four bytes before the text and pads the
 * output to a multiple of 25 with filler. Deciphering reads that length back and takes at most
 * what follows it. DecipherMessage base64-decodes a marked body, deciphers it in mode 2, and
 * splits the result at its first blank line into header lines joined to the outer header and a
 * body.
 */
#include "mail/cipher.h"

#include "mail/base64.h"
#include "platform/core/app_error.h"
#include "platform/core/ascii.h"
#include "platform/core/random.h"
#include "platform/core/text_helpers.h"

namespace kesrow {
namespace {

// Worked example: a 10-character text gives a body of 4+10=14 and a total of (14/25+1)*25=25, so
// 11 filler bytes; a 21-character text gives a body of 25 and a total of 50.
constexpr size_t kBlock = 25;
constexpr size_t kPrefix = 4;

char UpperChar(char c) { return (c >= 'a' && c <= 'z') ? static_cast<char>(c - 32) : c; }

// Upper-case digits only, as the cipher writes them: a lower-case letter is no digit here.
int UpperHexDigitValue(char c) { return c >= 'a' && c <= 'f' ? -1 : HexDigitValue(c); }

// Digits come out most significant first, and zero gives "0" because the loop runs once; 300 gives
// "12C".
std::string UpperHex(uint64_t v) {
  std::string s;
  do {
    s.insert(s.begin(), UpperHexDigit(static_cast<unsigned>(v & 15)));
    v >>= 4;
  } while (v);
  return s;
}

}  // namespace

std::string StringToHex(std::string_view text) {
  std::string out;
  out.reserve(text.size() * 2);
  for (unsigned char c : text) {
    out += UpperHexDigit(c >> 4);
    out += UpperHexDigit(c);
  }
  return out;
}

// Digits are read from the right, each place sixteen times the one before: "12C" gives 12 + 2*16 +
// 1*256 = 300.
double HexToNumber(std::string_view hex) {
  double value = 0;
  double place = 1;
  for (size_t i = hex.size(); i-- > 0;) {
    value += UpperHexDigitValue(hex[i]) * place;
    place *= 16;
  }
  return value;
}

// Worked example: "12C" pads to "0000012C" and gives the bytes 00 00 01 2C, the big-endian prefix
// mode 1 writes for a length of 300.
std::string HexToChars(std::string_view hex) {
  if (hex.size() > 8) return {};
  std::string padded = std::string(8 - hex.size(), '0') + std::string(hex);
  std::string out;
  for (size_t i = 0; i < 8; i += 2) {
    int hi = UpperHexDigitValue(UpperChar(padded[i]));
    int lo = UpperHexDigitValue(UpperChar(padded[i + 1]));
    if (hi < 0 || lo < 0) throw AppError(err::kTypeMismatch, "Type mismatch");
    out += static_cast<char>(hi * 16 + lo);
  }
  return out;
}

// Each key character is mixed with its 1-based position and the constant; key "A" (0x41) gives
// 0x41^1^0xA7 = 0xE7.
uint8_t KeyByte(std::string_view key) {
  if (key.size() > 255) throw AppError(err::kInvalidProcedureCall, "Invalid procedure call or argument");
  uint8_t b = 0;
  for (size_t i = 0; i < key.size(); ++i)
    b ^= static_cast<uint8_t>(static_cast<unsigned char>(key[i]) ^ (i + 1) ^ kCipherConstant);
  return b;
}

std::string CryptMessage(std::string_view text, std::string_view key, uint8_t mask, uint8_t mode) {
  if (text.empty() || key.empty()) return {};
  const uint8_t kb = KeyByte(key);
  auto combine = [kb](char c) { return static_cast<uint8_t>(static_cast<unsigned char>(c) ^ kb); };

  if (mode == 2) {
    // The length is read at its full eight bits; a wrong key can make it say anything,
    // so never more than what follows is taken.
    std::string prefix;
    for (size_t i = 0; i < kPrefix && i < text.size(); ++i) prefix += static_cast<char>(combine(text[i]));
    // The four bytes become hex and then a number, so the prefix is read big-endian.
    double stated = HexToNumber(StringToHex(prefix));
    size_t available = text.size() > kPrefix ? text.size() - kPrefix : 0;
    // A stated length of 300 with 50 bytes after the prefix takes 50.
    size_t n = stated < static_cast<double>(available) ? static_cast<size_t>(stated) : available;
    std::string out(n, '\0');
    for (size_t i = 0; i < n; ++i) out[i] = static_cast<char>(combine(text[kPrefix + i]) & mask);
    return out;
  }

  if (mode != 1) {
    std::string out(text.size(), '\0');
    for (size_t i = 0; i < text.size(); ++i) out[i] = static_cast<char>(combine(text[i]) & mask);
    return out;
  }

  const size_t L = text.size();
  if (L > 0xFFFFFFFFull) throw AppError(err::kOverflow, "Overflow");
  // The length goes out as four big-endian bytes, XORed and masked like the text.
  const std::string prefix = HexToChars(UpperHex(L));
  const size_t body = kPrefix + L;
  const size_t total = (body / kBlock + 1) * kBlock;  // filler is never empty
  std::string out(total, '\0');
  for (size_t i = 0; i < kPrefix; ++i) out[i] = static_cast<char>(combine(prefix[i]) & mask);
  for (size_t i = 0; i < L; ++i) out[kPrefix + i] = static_cast<char>(combine(text[i]) & mask);
  Random& rng = random();
  // Filler repeats already enciphered bytes from below position L; L is at least 1 here because an
  // empty text returned earlier.
  for (size_t i = body; i < total; ++i) out[i] = out[rng.Below(static_cast<uint32_t>(L))];
  return out;
}

bool IsEnciphered(const MsgRecord& msg) {
  return msg.Header.find(kEncryptedMarker) != std::string::npos;
}

bool DecipherMessage(MsgRecord& msg, std::string_view key, const PercentDone& percent) {
  if (!IsEnciphered(msg) || key.empty()) return false;

  std::string plain;
  try {
    // Mask 255 keeps all eight bits of each deciphered byte.
    plain = CryptMessage(Base64Decode(msg.Body, percent), key, 255, 2);
  } catch (const AppError&) {
    // Not base64, or a key the cipher refuses: the message stays as it was read.
    return false;
  }

  // Trailing CR LF pairs go so that exactly one CR LF separates the header from the deciphered
  // header lines.
  std::string header = ReplaceText(msg.Header, kEncryptedMarker, "");
  while (std::string_view(header).ends_with(kCrLf)) header.resize(header.size() - 2);
  size_t split = plain.find("\r\n\r\n");
  if (split == std::string::npos) {
    // A wrong key: keep the header usable and show what came out as the body.
    msg.Header = std::move(header);
    msg.Body = std::move(plain);
    return true;
  }
  if (!header.empty()) header += kCrLf;
  header.append(plain, 0, split);
  msg.Header = std::move(header);
  // Adding 4 skips the CR LF CR LF of the blank line.
  msg.Body = plain.substr(split + 4);
  return true;
}

}  // namespace kesrow
