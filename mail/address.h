// Address fields (From, Reply-To, To) read as RFC 5322 writes them, for whoever needs the
// bare addresses of a field a peer wrote: the viewer's Reply and Add sender, the composer.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace kesrow {

struct MailAddress {
  std::string address;  // the addr-spec, a quoted local part as written ("a b"@x)
  std::string name;     // the display name, unquoted, its encoded-words decoded; "" for none
};

// The mailboxes of an address list, in their order. Understood: display names of atoms and
// quoted strings (escapes and commas inside), angle addresses, comments (nested; a comment
// after a bare address is its name), groups ("Team: a@x, b@y;" gives their members), the
// obsolete route (<@relay:a@x>), folded lines. Tolerated, as mail in the wild writes them:
// an unquoted name holding a comma ("Doe, John <j@x>" is one mailbox named "Doe, John"),
// brackets left open, "address <Name>" and "Name (address)". A field with no "@" anywhere
// gives its text as one address (a local name or a nickname). Linear in the field's length;
// no address or name holds a CR or LF.
std::vector<MailAddress> ParseAddressList(std::string_view field);

// The entries of an address list as typed: the text split at the commas that stand outside
// quotes, comments and angle brackets (those belong to the address), each trimmed of
// blanks; empty ones go.
std::vector<std::string> AddressListEntries(std::string_view text);

// The addresses joined by ", ", as the composer's recipient boxes separate them.
std::string JoinAddresses(const std::vector<MailAddress>& list);

}  // namespace kesrow
