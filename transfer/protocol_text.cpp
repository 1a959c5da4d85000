/*
 * Builds and reads the texts that go on the wire. It checks that arguments carry no line break or
 * NUL, takes addresses out of header fields through ParseAddressList, turns line ends into CR LF,
 * and adds or removes dot-stuffing for message data. It also splits "host:port", composes the
 * Message-Id, X-Mailer and Date header lines, and reads the size a RETR status line announces.
 * Each function stands alone; they share only the version constants.
 */
#include "transfer/protocol_text.h"

#include <algorithm>
#include <cstdio>

#include "mail/address.h"
#include "store/globals.h"

namespace kesrow {

bool HasLineBreakOrNul(std::string_view text) {
  // The explicit length 3 keeps the NUL in the set; a plain literal would stop at it.
  return text.find_first_of(std::string_view("\r\n\0", 3)) != std::string_view::npos;
}

std::string BareAddress(std::string_view text) {
  std::vector<MailAddress> list = ParseAddressList(text);
  return list.empty() ? std::string() : list.front().address;
}

std::vector<std::string> SplitRecipients(std::string_view field) {
  std::vector<MailAddress> list = ParseAddressList(field);
  std::vector<std::string> out;
  // A field without any "@" comes back as one text of local names joined by ", ": each of
  // them is still its own recipient.
  if (list.size() == 1 && list[0].address.find('@') == std::string::npos) {
    std::string_view names = list[0].address;
    // With `from <= size` the name after the last comma is taken too. For "a, b": "a" at 0, then
    // from is 3, no comma remains, so comma is 4 and "b" is taken. Empty pieces are skipped by
    // `comma > from`.
    for (size_t from = 0; from <= names.size();) {
      size_t comma = std::min(names.find(", ", from), names.size());
      if (comma > from) out.emplace_back(names.substr(from, comma - from));
      from = comma + 2;
    }
    return out;
  }
  for (MailAddress& m : list) out.push_back(std::move(m.address));
  return out;
}

std::string NormaliseLineEnds(std::string_view text) {
  std::string out;
  out.reserve(text.size() + text.size() / 32);
  for (size_t i = 0; i < text.size(); ++i) {
    char c = text[i];
    if (c == '\r') {
      out += "\r\n";
      // A CR LF pair gives one CR LF: its LF is stepped over so it is not doubled.
      if (i + 1 < text.size() && text[i + 1] == '\n') ++i;
    } else if (c == '\n') {
      out += "\r\n";
    } else {
      out += c;
    }
  }
  return out;
}

std::string DotStuff(std::string_view text) {
  std::string out;
  out.reserve(text.size() + 16);
  bool lineStart = true;
  for (char c : text) {
    if (lineStart && c == '.') out += '.';
    out += c;
    // Only an LF starts a line, so a dot after a bare CR is not doubled; the text's first
    // character counts as a line start.
    lineStart = c == '\n';
  }
  return out;
}

void UndoDotStuffingInPlace(std::string& text) {
  size_t in = 0, out = 0;
  while (in < text.size()) {
    // `in` always stands at a line start here, and lines end only at CR LF, so a dot after a bare
    // LF stays.
    if (text[in] == '.') ++in;  // the first character of a line
    size_t lf = text.find("\r\n", in);
    size_t end = lf == std::string::npos ? text.size() : lf + 2;
    // `out` never passes `in`: bytes move toward the front and never overwrite bytes not yet read.
    if (out != in) std::copy(text.begin() + static_cast<std::ptrdiff_t>(in), text.begin() + static_cast<std::ptrdiff_t>(end),
                             text.begin() + static_cast<std::ptrdiff_t>(out));
    out += end - in;
    in = end;
  }
  text.resize(out);
}

std::string UndoDotStuffing(std::string_view text) {
  std::string out(text);
  UndoDotStuffingInPlace(out);
  return out;
}

HostPort SplitHostPort(std::string_view server) {
  size_t colon = server.find(':');
  if (colon == std::string_view::npos) return {std::string(server), std::nullopt};
  // Only the first colon splits: "h:25:x" gives the port "25:x".
  return {std::string(server.substr(0, colon)), std::string(server.substr(colon + 1))};
}

std::string HostWithoutPort(std::string_view server) { return SplitHostPort(TrimBlanks(server)).host; }

namespace {

std::string Two(int v) {
  char b[8];
  std::snprintf(b, sizeof b, "%02d", v);
  return b;
}

}  // namespace

std::string MessageId(const LocalTime& t, std::string_view host, uint64_t counter,
                      uint32_t randomPart) {
  char rnd[16];
  std::snprintf(rnd, sizeof rnd, "%08x", static_cast<unsigned>(randomPart));
  // Date fields follow without separators, month and day before the year.
  return "<" + std::to_string(kVersionMajor) + "." + std::to_string(kVersionMinor) +
         "." + std::to_string(kVersionRevision) + ".32." + Two(t.month) + Two(t.day) +
         std::to_string(t.year) + Two(t.hour) + Two(t.minute) + Two(t.second) + "." +
         std::to_string(counter) + "." + rnd + "@" + std::string(host) + ">";
}

std::string MessageIdLine(const LocalTime& t, std::string_view host, uint64_t counter,
                          uint32_t randomPart) {
  return "Message-Id: " + MessageId(t, host, counter, randomPart);
}

std::string XMailerLine() {
  return "X-Mailer: Kesrow Mail v" + std::to_string(kVersionMajor) + "." +
         std::to_string(kVersionMinor) + std::to_string(kVersionRevision) + "b" +
         std::to_string(kBuildNumber) + " [en]";
}

std::string DateLine(const LocalTime& t) { return "Date: " + MailDateText(t); }

std::optional<double> AnnouncedSize(std::string_view statusLine) {
  size_t p = statusLine.find("+OK ");
  if (p == std::string_view::npos) return std::nullopt;
  // The size must be followed by a blank. "+OK 1234 octets" gives 1234, "+OK 1234" with nothing
  // after gives none, and "+OK 12a b" gives 0.
  size_t q = statusLine.find(' ', p + 4);
  if (q == std::string_view::npos || q == p + 4) return std::nullopt;
  std::string_view size = statusLine.substr(p + 4, q - p - 4);
  return AllDigits(size) ? std::stod(std::string(size)) : 0;
}

}  // namespace kesrow
