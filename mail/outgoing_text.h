// Outside text (a shown message, a typed or dropped address) made safe before it goes into
// an outgoing message: the send queue refuses CR, LF and NUL in a job's one-line fields,
// and the header block must not carry other controls either. Every sender uses these.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace kesrow {

// Text for a one-line header field (a Subject): every control character (0-31, 127)
// becomes a blank.
std::string HeaderFieldText(std::string_view text);

// The text of a message: C0 controls other than TAB and the line breaks go; a lone CR or
// LF becomes CR LF.
std::string MessageText(std::string_view text);

// The first recipient of a list (its entries as AddressListEntries splits them) that cannot
// go into a header: one that holds a control character, or an 8-bit byte in its address (as
// ParseAddressList reads it; the name may hold any). Trimmed; nullopt when all are fine.
std::optional<std::string> UnsafeRecipient(std::string_view recipients);

// An outgoing server text ("host" or "host:port") the session can connect to: set, with a
// host, and a port, when one is given, of digits only from 1 to 65535.
bool UsableServerText(const std::string& server);

}  // namespace kesrow
