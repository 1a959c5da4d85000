#include "transfer/protocol_text.h"

#include <algorithm>
#include <cstdio>

#include "store/globals.h"

namespace kesrow {

bool HasLineBreakOrNul(std::string_view text) {
  return text.find_first_of(std::string_view("\r\n\0", 3)) != std::string_view::npos;
}

std::string BareAddress(std::string_view text) {
  std::string t = TrimBlanks(text);
  size_t lt = t.find('<');
  if (lt != std::string::npos) {
    size_t gt = t.find('>', lt + 1);
    return TrimBlanks(std::string_view(t).substr(lt + 1, gt == std::string::npos ? std::string::npos
                                                                                 : gt - lt - 1));
  }
  size_t paren = t.find('(');
  if (paren != std::string::npos && !t.empty() && t.back() == ')')
    return TrimBlanks(std::string_view(t).substr(0, paren));
  return t;
}

std::vector<std::string> SplitRecipients(std::string_view field) {
  std::vector<std::string> out;
  bool quoted = false;
  int angle = 0;
  size_t from = 0;
  auto take = [&](size_t to) {
    std::string a = BareAddress(field.substr(from, to - from));
    if (!a.empty()) out.push_back(std::move(a));
  };
  for (size_t i = 0; i < field.size(); ++i) {
    char c = field[i];
    if (c == '"') quoted = !quoted;
    else if (!quoted && c == '<') ++angle;
    else if (!quoted && c == '>' && angle > 0) --angle;
    else if (!quoted && angle == 0 && c == ',') {
      take(i);
      from = i + 1;
    }
  }
  take(field.size());
  return out;
}

std::string NormaliseLineEnds(std::string_view text) {
  std::string out;
  out.reserve(text.size() + text.size() / 32);
  for (size_t i = 0; i < text.size(); ++i) {
    char c = text[i];
    if (c == '\r') {
      out += "\r\n";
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
    lineStart = c == '\n';
  }
  return out;
}

void UndoDotStuffingInPlace(std::string& text) {
  size_t in = 0, out = 0;
  while (in < text.size()) {
    if (text[in] == '.') ++in;  // the first character of a line
    size_t lf = text.find("\r\n", in);
    size_t end = lf == std::string::npos ? text.size() : lf + 2;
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
  size_t q = statusLine.find(' ', p + 4);
  if (q == std::string_view::npos || q == p + 4) return std::nullopt;
  std::string_view size = statusLine.substr(p + 4, q - p - 4);
  return AllDigits(size) ? std::stod(std::string(size)) : 0;
}

}  // namespace kesrow
