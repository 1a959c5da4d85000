#include "composer/send_command.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <utility>
#include <vector>

#include "composer/attachments.h"
#include "mail/address.h"
#include "mail/base64.h"
#include "mail/charset.h"
#include "mail/cipher.h"
#include "mail/flowed_text.h"
#include "mail/outgoing_text.h"
#include "mail/quoted_printable.h"
#include "platform/core/app_error.h"
#include "platform/core/ascii.h"
#include "platform/core/error_log.h"
#include "platform/core/rich_doc.h"
#include "platform/core/rtf_reader.h"
#include "platform/core/rtf_writer.h"
#include "platform/core/text_helpers.h"
#include "platform/core/value_text.h"
#include "store/account_settings.h"
#include "store/globals.h"
#include "store/ini_access.h"
#include "store/mailbox_store.h"
#include "store/outbox_copy.h"

namespace kesrow {
namespace {

constexpr std::string_view kEol = "\r\n";
constexpr std::string_view kSeparator = ", ";

SendBox InvalidAddress(std::string_view recipient) {
  return {kInvalidAddressText + HeaderFieldText(recipient)};
}

// A recipient may carry a display name in any bytes, but no control and no 8-bit byte in
// its address: neither can be sent in RCPT TO. The box names the whole recipient.
std::optional<SendBox> CheckRecipient(std::string_view recipient) {
  if (UnsafeRecipient(recipient)) return InvalidAddress(recipient);
  return std::nullopt;
}

std::string UnknownNicknameText(std::string_view entry) {
  return std::string(kUnknownNicknameText, std::strlen(kUnknownNicknameText) - 1) + ": " +
         HeaderFieldText(entry);
}

// The address book entry of a nickname, compared without regard to letter case; nullopt
// when the book has no such nickname.
std::optional<Recipients> LookUpNickname(std::string_view nickname) {
  const std::string file = DataFolder + "kradd.ini";
  for (int64_t i = 0;; ++i) {
    std::string nick = ReadIni("Index", "Nick" + std::to_string(i), file);
    if (nick.empty()) return std::nullopt;
    if (!EqualNoCase(nick, nickname)) continue;
    std::string email = ReadIni("Nick" + std::to_string(i), "Email", file);
    if (email.empty())
      return Recipients{{},
              SendBox{kNoNicknameAddressBefore + HeaderFieldText(nickname) + kNoNicknameAddressAfter}};
    return Recipients{std::move(email), std::nullopt};
  }
}

// "Name <address>" with a name not in quotes: what a name cut at its comma goes before.
bool NamedAngleAddress(std::string_view entry) {
  size_t lt = entry.find('<');
  return lt != std::string_view::npos && lt > 0 && entry.front() != '"' &&
         entry.find('@', lt) != std::string_view::npos;
}

// A character of an atom in a display name: any but blanks, controls and the specials;
// 8-bit bytes too, which the message's header encodes.
bool AtomChar(char c) {
  return static_cast<unsigned char>(c) > ' ' && std::string_view("()<>[]:;@\\,.\"").find(c) ==
                                                    std::string_view::npos;
}

// A mailbox as a recipient entry: the bare address, or the name and "<address>", the name
// quoted unless it is words of atoms, so no comma or quote in it splits the list again.
std::string MailboxText(const MailAddress& m) {
  if (m.name.empty()) return m.address;
  std::string_view name = m.name;
  bool plain = name.front() != ' ' && name.back() != ' ';
  for (char c : name)
    if (c != ' ' && !AtomChar(c)) plain = false;
  std::string out;
  if (plain) {
    out = name;
  } else {
    out = "\"";
    for (char c : name) {
      if (c == '"' || c == '\\') out += '\\';
      out += c;
    }
    out += '"';
  }
  return out + " <" + m.address + ">";
}

// The count of a repeat suffix "x<digits>x" that ends the list, and where its first "x"
// stands; nullopt when the list does not end so.
struct RepeatSuffix {
  size_t at = 0;
  int64_t count = 0;
};
std::optional<RepeatSuffix> FindRepeatSuffix(std::string_view list) {
  if (list.size() < 3 || list.back() != 'x') return std::nullopt;
  size_t p = list.size() - 1;
  while (p > 0 && list[p - 1] >= '0' && list[p - 1] <= '9') --p;
  size_t digits = list.size() - 1 - p;
  if (digits == 0 || p == 0 || list[p - 1] != 'x') return std::nullopt;
  std::string_view text = list.substr(p, digits);
  while (text.size() > 1 && text.front() == '0') text.remove_prefix(1);
  int64_t count = text.size() > 3 ? kMaxRepeatCount + 1 : static_cast<int64_t>(*DigitsValue(text));
  return RepeatSuffix{p - 1, count};
}

// The list with its repeat suffix applied: 2 to kMaxRepeatCount copies of what stands before
// it, joined by ", "; 0 or 1 strips the suffix. A larger count is no suffix.
std::string ApplyRepeatSuffix(std::string list) {
  std::optional<RepeatSuffix> s = FindRepeatSuffix(list);
  if (!s || s->count > kMaxRepeatCount) return list;
  std::string_view base = std::string_view(list).substr(0, s->at);
  while (base.size() >= kSeparator.size() && base.substr(base.size() - 2) == kSeparator)
    base.remove_suffix(kSeparator.size());
  if (TrimBlanks(base).empty()) return list;
  std::string out(base);
  for (int64_t i = 1; i < s->count; ++i) out.append(kSeparator).append(base);
  return out;
}

int64_t AccountOf(const Draft& draft) {
  if (draft.tag.empty()) return draft.selectedAccount < 0 ? 0 : draft.selectedAccount;
  return static_cast<int64_t>(DigitsValue(draft.tag).value_or(0));
}

// A server text the session can connect to, and not the placeholder the options start with.
bool UsableServer(const std::string& server) {
  if (!UsableServerText(server)) return false;
  return TrimBlanks(std::string_view(server).substr(0, server.find(':'))) != PlaceholderServer;
}

// The body's rich text with the signature's paragraphs after its last paragraph.
std::string MergeRichSignature(std::string_view rich, std::string_view signature) {
  RichDoc doc = ReadRichText(rich);
  RichDoc sig = ReadRichText(signature);
  doc.paragraphs.insert(doc.paragraphs.end(), std::make_move_iterator(sig.paragraphs.begin()),
                        std::make_move_iterator(sig.paragraphs.end()));
  return WriteRtf(doc);
}

void AppendEntity(std::string& out, const TextEntity& e) {
  out += e.headLines;
  out += kEol;
  out += e.content;
}

// The text part: flowed, so no word is cut and readers rejoin the paragraphs. A line past
// 998 bytes (a long link) makes the entity quoted-printable and so arrives whole.
TextEntity FlowedEntity(const std::string& text) {
  return MakeTextEntity(FlowText(text), "plain", kFlowedParameters);
}

// The MIME entity of the message: its content lines, an empty line and its content.
std::string OutgoingEntity(const Draft& draft, const std::string& text,
                           const std::optional<std::string>& signature) {
  const bool attached = draft.attachments && !draft.attachments->Empty();
  const bool rich = draft.richTextMode;
  const bool withSignature = draft.signatureOn && signature.has_value();
  std::string signed_ = withSignature ? text + std::string(kEol) + *signature : std::string();
  const std::string& shownText = withSignature ? signed_ : text;

  std::string out;
  if (!rich && !attached) {  // plain, with or without the signature
    AppendEntity(out, FlowedEntity(shownText));
    return out;
  }
  // Multipart: the signature only with both of its files.
  const bool merge = draft.signatureOn && draft.plainSignature && draft.richSignature;
  const std::string& partText = merge ? signed_ : text;
  const std::string boundary = !draft.boundary.empty() ? draft.boundary
                               : draft.attachments    ? draft.attachments->Boundary()
                                                      : DrawBoundary();
  const std::string delimiter = "--" + boundary;
  TextEntity textPart = FlowedEntity(partText);
  std::string richPart;
  if (rich)
    richPart = EncodeQuotedPrintable(merge ? MergeRichSignature(draft.richText, *draft.richSignature)
                                           : draft.richText);
  size_t size = 200 + textPart.headLines.size() + textPart.content.size() + richPart.size() +
                (attached ? draft.attachments->RenderedLength(boundary) : 0);
  out.reserve(size);
  out += "Content-Type: multipart/";
  out += attached ? "mixed" : "alternative";
  out += ";boundary=\"" + boundary + "\"";
  out += kEol;
  out += kEol;
  out += delimiter;
  out += kEol;
  AppendEntity(out, textPart);
  out += kEol;
  if (!merge) out += kEol;
  if (rich) {
    out += delimiter;
    out += kEol;
    out += "Content-Transfer-Encoding: Quoted-Printable\r\n";
    out += "Content-Type: application/rtf\r\n";
    out += "Content-Disposition: attachment; filename=\"EMail.rtf\"\r\n";
    out += kEol;
    out += richPart;
    out += kEol;
  }
  if (attached)
    draft.attachments->AppendParts(out, boundary);
  else
    out += delimiter + "--";
  return out;
}

}  // namespace

Recipients ExpandRecipients(std::string_view to, std::string_view cc) {
  std::string text(to);
  if (!cc.empty()) text.append(kSeparator).append(cc);
  if (text.compare(0, kSeparator.size(), kSeparator) == 0) text.erase(0, kSeparator.size());
  // A control anywhere: the box names the entry that holds it, as the send queue would
  // refuse it.
  if (HasControl(text)) return {{}, InvalidAddress(UnsafeRecipient(text).value_or(text))};

  Recipients out;
  auto add = [&out](std::string_view entry) {
    if (!out.list.empty()) out.list.append(kSeparator);
    out.list += entry;
  };
  std::vector<std::string> entries = AddressListEntries(text);
  if (entries.empty()) return {{}, SendBox{kUnknownNicknameText}};
  // A repeat suffix ending an address is no part of it ("Ann <a@x.org>x2x" would be read as
  // Ann's address alone): the address is read without it, and it applies to the whole list.
  std::string suffix;
  if (std::string& last = entries.back(); last.find('@') != std::string::npos) {
    std::optional<RepeatSuffix> s = FindRepeatSuffix(last);
    if (s && s->count <= kMaxRepeatCount) {
      suffix = last.substr(s->at);
      last = TrimBlanks(std::string_view(last).substr(0, s->at));
    }
  }
  for (size_t i = 0; i < entries.size(); ++i) {
    const std::string& entry = entries[i];
    if (entry.find('@') != std::string::npos) {
      std::vector<MailAddress> mailboxes = ParseAddressList(entry);
      if (mailboxes.empty()) return {{}, InvalidAddress(entry)};
      for (const MailAddress& m : mailboxes) {
        std::string mailbox = MailboxText(m);
        if (std::optional<SendBox> bad = CheckRecipient(mailbox)) return {{}, std::move(bad)};
        add(mailbox);
      }
      continue;
    }
    std::optional<Recipients> found = LookUpNickname(entry);
    if (!found && i + 1 < entries.size() && NamedAngleAddress(entries[i + 1])) {
      // "Doe, John <john@example.org>", as address lists are copied: a name with a comma.
      entries[i + 1] = entry + std::string(kSeparator) + entries[i + 1];
      continue;
    }
    if (!found) return {{}, SendBox{UnknownNicknameText(entry)}};
    if (found->box) return std::move(*found);
    if (std::optional<SendBox> bad = CheckRecipient(found->list)) return {{}, std::move(bad)};
    add(found->list);
  }
  out.list = ApplyRepeatSuffix(std::move(out.list) + suffix);
  return out;
}

SendPlan BuildSend(const Draft& draft, const LocalTime& now) {
  SendPlan plan;
  plan.queueMode = draft.queueMode;
  const int64_t n = AccountOf(draft);
  plan.account = n;

  plan.server = OutgoingServer(n);
  if (!UsableServer(plan.server)) {
    plan.box = SendBox{kNoServerText};
    return plan;
  }
  const std::string returnAddress = ReturnAddress(n);
  if (returnAddress.empty()) {
    plan.box = SendBox{kNoReturnAddressText};
    return plan;
  }
  Recipients recipients = ExpandRecipients(draft.to, draft.cc);
  if (recipients.box) {
    plan.box = std::move(recipients.box);
    return plan;
  }

  const std::string subject = HeaderFieldText(draft.subject);
  const std::string text = MessageText(draft.plainText);
  std::optional<std::string> signature;
  if (draft.plainSignature) signature = MessageText(*draft.plainSignature);

  std::string entity = OutgoingEntity(draft, text, signature);
  if (!draft.encryptKey.empty()) {
    std::string sealed;
    try {
      sealed = EncodeBase64(CryptMessage(entity, draft.encryptKey, 255, 1), Base64Lines::Mail);
    } catch (const AppError& e) {
      plan.box = SendBox{"The message could not be encrypted: " + e.description};
      return plan;
    }
    entity.assign(kEncryptedMarker).append(kEol).append(kEol).append(sealed);
  }

  // The copy: the entity's content lines head its header, its content is the body.
  size_t blank = entity.find("\r\n\r\n");
  plan.outboxCopy = MakeOutboxCopy({std::string_view(entity).substr(0, blank), draft.to, subject,
                                     MailDateText(now), SenderName(n), returnAddress, n,
                                     draft.richTextMode});

  plan.job.recipients = std::move(recipients.list);
  plan.job.account = n;
  plan.job.subject = subject;
  plan.job.body = std::move(entity);
  plan.outboxBodyAt = blank + 4;
  return plan;
}

StoredCopy StoreOutboxCopy(const SendPlan& plan, int64_t selectedAccount) {
  StoredCopy out;
  const int64_t m = GetTocLength(0);
  // The expanded recipients go with it, for Send Queued Messages.
  if (!SaveMsg(0, m, plan.outboxCopy, plan.OutboxBody(),
               {{kOutboxRecipientsKey, plan.job.recipients}})) {
    out.errorText = kOutboxFailedText;
    return out;
  }
  out.msgId = ReadToc(SectionName(m), "MsgID", 0);
  // Without its "Q" the copy is never sent: the window must not close as if it were queued.
  if (plan.queueMode && !WriteToc(SectionName(m), "Flag", "Q", 0)) {
    LogError("frmSend", "StoreOutboxCopy", ErrorFromErrno(errno ? errno : EIO));
    out.errorText = kQueueFlagFailedText;
  } else {
    out.stored = true;
  }
  if (selectedAccount == 0) RaiseMailboxChanged();
  return out;
}

}  // namespace kesrow
