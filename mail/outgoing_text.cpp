#include "mail/outgoing_text.h"

#include <algorithm>

#include "mail/address.h"
#include "platform/core/ascii.h"
#include "platform/core/value_text.h"

namespace kesrow {
namespace {

bool EightBit(std::string_view text) {
  return std::any_of(text.begin(), text.end(), [](char c) { return static_cast<unsigned char>(c) >= 128; });
}

// An address as ParseAddressList reads the entry holds an 8-bit byte (its name may). Words
// without "@" in a list that has one elsewhere are part of the next name ("M\xfcller, J\xf6rg
// <j@x>"), no address.
bool EightBitAddress(std::string_view entry, bool listHasAt) {
  for (const MailAddress& m : ParseAddressList(entry))
    if (EightBit(m.address) && (!listHasAt || m.address.find('@') != std::string::npos)) return true;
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
  // The entries as the address reader takes them: a comma in a quoted name splits nothing.
  const bool listHasAt = recipients.find('@') != std::string_view::npos;
  for (std::string& r : AddressListEntries(recipients))
    if (std::any_of(r.begin(), r.end(), [](char c) { return IsControl(c); }) ||
        EightBitAddress(r, listHasAt))
      return std::move(r);
  return std::nullopt;
}

bool UsableServerText(const std::string& server) {
  if (!IsSet(server)) return false;
  size_t colon = server.find(':');
  if (TrimBlanks(std::string_view(server).substr(0, colon)).empty()) return false;
  if (colon == std::string::npos) return true;
  std::string port = TrimBlanks(std::string_view(server).substr(colon + 1));
  std::optional<uint64_t> n = DigitsValue(port, 5);
  return n && *n >= 1 && *n <= 65535;
}

}  // namespace kesrow
