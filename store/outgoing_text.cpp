/*
 * Prepares text for outgoing mail. Header field text has its control bytes turned into blanks,
 * message text gets CR LF line ends, recipient lists are checked one comma-separated piece at a
 * time, and a server setting of host or host:port is checked before use.
 */
#include "store/outgoing_text.h"

#include <algorithm>

#include "platform/core/ascii.h"
#include "store/address_parser.h"
#include "store/value_text.h"

namespace kesrow {
namespace {

// An address as ParseAddressList reads the recipient holds an 8-bit byte (its name may).
bool EightBitAddress(std::string_view recipient) {
  for (const MailAddress& m : ParseAddressList(recipient))
    if (std::any_of(m.address.begin(), m.address.end(),
                    [](char c) { return static_cast<unsigned char>(c) >= 128; }))
      return true;
  return false;
}

}  // namespace

std::string HeaderFieldText(std::string_view text) {
  std::string out(text);
  for (char& c : out)
    if (IsControl(c)) c = ' ';
  return out;
}

std::string MessageText(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  for (size_t i = 0; i < text.size(); ++i) {
    unsigned char c = static_cast<unsigned char>(text[i]);
    // A lone CR, a lone LF and a CR LF pair each give one CR LF, so "a\rb\nc" becomes
    // "a\r\nb\r\nc".
    if (c == '\r' || c == '\n') {
      out += "\r\n";
      if (c == '\r' && i + 1 < text.size() && text[i + 1] == '\n') ++i;
    } else if (c >= 32 || c == '\t') {
      out += static_cast<char>(c);
    }
  }
  return out;
}

std::optional<std::string> UnsafeRecipient(std::string_view recipients) {
  for (size_t from = 0;;) {
    // This splits on every comma. The first trimmed piece that holds a control byte, or an address
    // byte of 128 or more, is returned.
    size_t comma = recipients.find(',', from);
    std::string r = TrimBlanks(recipients.substr(from, comma == std::string_view::npos
                                                           ? std::string_view::npos
                                                           : comma - from));
    bool control = std::any_of(r.begin(), r.end(), [](char c) { return IsControl(c); });
    if (control || EightBitAddress(r)) return r;
    if (comma == std::string_view::npos) return std::nullopt;
    from = comma + 1;
  }
}

bool UsableServerText(const std::string& server) {
  if (!IsSet(server)) return false;
  size_t colon = server.find(':');
  // A blank or empty host before the colon fails, as in ":25"; with no colon the whole text is the
  // host.
  if (TrimBlanks(std::string_view(server).substr(0, colon)).empty()) return false;
  if (colon == std::string::npos) return true;
  std::string port = TrimBlanks(std::string_view(server).substr(colon + 1));
  // The port must lie in 1..65535, so "host:0" and "host:70000" fail.
  std::optional<uint64_t> n = DigitsValue(port, 5);
  return n && *n >= 1 && *n <= 65535;
}

}  // namespace kesrow
