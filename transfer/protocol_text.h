// The texts that go on the wire: addresses, command arguments, message framing and the
// header block of an outgoing message.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/core/clock.h"
#include "platform/core/value_text.h"  // TrimBlanks

namespace kesrow {

// True when the text holds CR, LF or NUL: such a text can never be a command argument or a
// header line.
bool HasLineBreakOrNul(std::string_view text);

// The first address of a field as ParseAddressList reads it ("Name <addr>", "addr (Name)",
// "addr"): what MAIL FROM names. Empty when the field has none.
std::string BareAddress(std::string_view text);

// The addresses of a recipient field as ParseAddressList reads them, one RCPT TO each; a
// field of local names without any "@" gives each name between its commas.
std::vector<std::string> SplitRecipients(std::string_view field);

// Every bare CR and bare LF becomes CR LF.
std::string NormaliseLineEnds(std::string_view text);
// Every line that begins with "." gets a second "." in front (outgoing data).
std::string DotStuff(std::string_view text);
// Every line that begins with "." loses it (incoming data).
std::string UndoDotStuffing(std::string_view text);
void UndoDotStuffingInPlace(std::string& text);  // the same without a copy
// The size a RETR status line announces: the text after "+OK " up to the next blank, as a
// number (0 when it is not all digits); none when there is no such text.
std::optional<double> AnnouncedSize(std::string_view statusLine);

// A server text "host" or "host:port", split at its first colon, nothing trimmed. Each
// caller reads the port by its own rule.
struct HostPort {
  std::string host;
  std::optional<std::string> port;  // the text after the colon; none without a colon
};
HostPort SplitHostPort(std::string_view server);

// host[:port] without its port, without blanks at the front and the end.
std::string HostWithoutPort(std::string_view server);

// Header lines of an outgoing message, each without its line end.
// "<0.8.0.32.MMDDYYYYhhmmss.<counter>.<random>@host>": the visible form with a per-run
// counter and a random part, so that two messages of the same second differ.
std::string MessageId(const LocalTime& t, std::string_view host, uint64_t counter,
                      uint32_t randomPart);
// "Message-Id: " and that.
std::string MessageIdLine(const LocalTime& t, std::string_view host, uint64_t counter,
                          uint32_t randomPart);
std::string XMailerLine();
// "Date: 05 Mar 2024 14:03:09 +0100", with the local zone's numeric offset.
std::string DateLine(const LocalTime& t);

}  // namespace kesrow
