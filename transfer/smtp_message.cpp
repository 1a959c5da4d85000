#include "transfer/smtp_message.h"

#include <string_view>

#include "mail/encoded_words.h"
#include "transfer/protocol_text.h"

namespace kesrow {
namespace {

constexpr std::string_view kEol = "\r\n";

bool IsAscii(std::string_view text) {
  for (char c : text)
    if (static_cast<unsigned char>(c) >= 0x80) return false;
  return true;
}

// One entry of the To field: "Name <addr>" whose name is not ASCII gets its name as
// encoded-words; every other entry keeps its bytes as the sender wrote them.
std::string ToEntry(std::string_view entry) {
  if (IsAscii(entry)) return std::string(entry);
  size_t lt = entry.rfind('<');
  if (lt == std::string_view::npos || entry.find('>', lt) == std::string_view::npos) return std::string(entry);
  std::string_view before = entry.substr(0, lt);
  size_t lead = before.find_first_not_of(" \t");
  if (lead == std::string_view::npos) return std::string(entry);
  size_t last = before.find_last_not_of(" \t");
  std::string_view name = before.substr(lead, last + 1 - lead);
  if (!IsAscii(entry.substr(lt))) return std::string(entry);  // the address itself: as it stands
  std::string plain;
  if (name.size() >= 2 && name.front() == '"' && name.back() == '"') {
    for (size_t i = 1; i + 1 < name.size(); ++i) {
      if (name[i] == '\\' && i + 2 < name.size()) ++i;
      plain.push_back(name[i]);
    }
  } else {
    plain = name;
  }
  return std::string(entry.substr(0, lead)) + EncodeDisplayName(plain, 1) + " " + std::string(entry.substr(lt));
}

// The To field's entries, split at commas outside quotes and angle brackets; the commas
// and the blanks around the entries stay.
std::string ToField(std::string_view field) {
  if (IsAscii(field)) return std::string(field);
  std::string out;
  bool quoted = false;
  int angle = 0;
  size_t from = 0;
  for (size_t i = 0; i <= field.size(); ++i) {
    char c = i < field.size() ? field[i] : ',';
    if (i < field.size() && c == '"') quoted = !quoted;
    else if (!quoted && c == '<') ++angle;
    else if (!quoted && c == '>' && angle > 0) --angle;
    else if (i == field.size() || (!quoted && angle == 0 && c == ',')) {
      out += ToEntry(field.substr(from, i - from));
      if (i < field.size()) out.push_back(',');
      from = i + 1;
    }
  }
  return out;
}

// "Subject: " and the subject as EncodeHeaderText gives it.
std::string SubjectLine(std::string_view subject) {
  constexpr std::string_view kName = "Subject: ";
  return std::string(kName) + EncodeHeaderText(subject, kName.size());
}

}  // namespace

std::string SmtpHeaderBlock(const SendJob& job, const SmtpMessageContext& c) {
  std::string out;
  out.reserve(512 + job.recipients.size() * 2 + job.subject.size() * 3);
  if (job.messageId.empty())
    out.append(MessageIdLine(c.now, c.host, c.counter, c.randomPart)).append(kEol);
  else
    out.append("Message-Id: ").append(job.messageId).append(kEol);
  out.append(XMailerLine()).append(kEol);
  out.append(DateLine(c.now)).append(kEol);
  out.append("Reply-to: ").append(c.sender).append(kEol);
  out.append("Mime-Version: 1.0").append(kEol);
  out.append("To:\t").append(ToField(job.recipients)).append(kEol);
  out.append("From:\t");
  if (!c.senderName.empty()) out.append(EncodeDisplayName(c.senderName, 6)).append(" ");
  out.append("<").append(c.sender).append(">").append(kEol);
  out.append(SubjectLine(job.subject)).append(kEol);
  return out;
}

std::string SmtpMessageData(const SendJob& job, const SmtpMessageContext& context) {
  return SmtpHeaderBlock(job, context) + NormaliseLineEnds(job.body);
}

}  // namespace kesrow
