// TEMPORARY: stand-ins for shared primitives that are being written on other branches.
// Removed as soon as the real ones are merged; nothing here is the real behaviour.
#pragma once

#include <cstdint>
#include <string>

namespace kesrow {

struct MsgRecord {
  std::string To, From, ReplyTo, Subject, Body, Date, UIDL, MessageID, ServerNumber, Header,
      ContentType;
};
MsgRecord ParseHeaders(const std::string& header);
std::string ReplaceText(const std::string& text, const std::string& find, const std::string& repl);
std::string Base64Decode(const std::string& text);
std::string CryptMessage(const std::string& text, const std::string& key, uint8_t mask, uint8_t mode);
inline constexpr uint8_t kCipherReaderMask = 255;
std::string LowerText(std::string s);
std::string ReadIni(const std::string& section, const std::string& key, const std::string& file);
void WriteIni(const std::string& section, const std::string& key, const std::string& value,
              const std::string& file);

}  // namespace kesrow
