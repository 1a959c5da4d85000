// The composer's Send command without its window: the checks, the recipients, the outgoing
// body and the Outbox copy as one function of the draft, and the step that stores the copy.
//
// The window reads its controls into a Draft, calls BuildSend, shows the box or stores the
// copy (StoreOutboxCopy) and hands the job to the transfer (QueueSendJob with the copy's
// MsgID and "U", then StartSendSession), or in queue mode only stores the copy flagged "Q".
// Nothing here touches the socket, the send queue or the transfer state.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "mail/message_record.h"
#include "platform/core/clock.h"
#include "store/send_job.h"

namespace kesrow {

class AttachmentList;

// The boxes of the checks.
inline constexpr const char* kNoServerText =
    "You have not specified an outgoing mail server. Under the File menu choose Options";
inline constexpr const char* kNoReturnAddressText =
    "You have not specified a return email address. Under the File menu choose Options";
// An empty recipient text; an entry that is no nickname is named after it instead of the
// full stop ("..., please re-enter ID: Doe").
inline constexpr const char* kUnknownNicknameText = "Invalid Address Book ID, please re-enter ID.";
inline constexpr const char* kInvalidAddressText = "Invalid address: ";  // and the recipient
// A nickname whose entry has no address: the text before and after the nickname.
inline constexpr const char* kNoNicknameAddressBefore = "The address book entry \"";
inline constexpr const char* kNoNicknameAddressAfter = "\" has no e-mail address.";
inline constexpr const char* kOutboxFailedText =
    "The message could not be stored in the Outbox, so it was neither sent nor queued.";
inline constexpr const char* kQueueFlagFailedText =
    "The message could not be marked as queued in the Outbox, so it was not queued; its copy "
    "stays there unmarked.";

// The most copies the repeat suffix x<count>x asks for.
inline constexpr int kMaxRepeatCount = 50;

// What the window holds at the moment of Send.
struct Draft {
  std::string to;                // the To box as typed: addresses and nicknames, "," between
  std::string cc;                // the Cc box
  std::string subject;
  std::string plainText;         // the body's plain text (T)
  std::string richText;          // the body's rich text, RTF (R)
  bool richTextMode = false;     // the RTF button is pressed
  bool signatureOn = false;      // the Signature button is pressed
  std::optional<std::string> plainSignature;  // S, the chosen signature's .sig value; nullopt:
                                              // no such file (or no signature chosen)
  std::optional<std::string> richSignature;   // G, its .rtf value; nullopt likewise
  const AttachmentList* attachments = nullptr;  // nullptr: none
  std::string encryptKey;        // "" = in clear
  std::string boundary;          // the window's multipart boundary (AttachmentList::Boundary);
                                 // "": the attachment list's, else a fresh one
  std::string tag;               // the window's Tag: its account, decimal; "" = selectedAccount
  int64_t selectedAccount = -1;  // the main window's selected account row (-1: none)
  bool queueMode = false;        // Send Queued: store the copy with "Q", send nothing
};

// A box to show instead of sending; nothing has been built or stored.
struct SendBox {
  std::string text;
  bool windowStays = true;  // the draft stays as it was
};

struct SendPlan {
  std::optional<SendBox> box;  // set: a check stopped the command; nothing below is filled
  int64_t account = 0;         // the sending account (0 when the window had none)
  std::string server;          // its outgoing server text, "host" or "host:port"
  bool queueMode = false;
  SendJob job;                 // recipients expanded, the subject, the outgoing body
  MsgRecord outboxCopy;        // To, ReplyTo, Subject, Date and Header set; Body stays empty:
                               // the copy's body is the tail of job.body (OutboxBody)
  size_t outboxBodyAt = 0;     // where in job.body the copy's body begins
  bool Stopped() const { return box.has_value(); }
  // The Outbox copy's body: the outgoing body after its content lines, shared, not copied.
  std::string_view OutboxBody() const { return std::string_view(job.body).substr(outboxBodyAt); }
};

// The command's checks and everything it sends and stores, for the draft at time `now`.
// Reads the account's settings (A<n>, smtp, R<n>, email, N<n>, Name) and the address book
// (DataFolder "kradd.ini"); writes nothing.
SendPlan BuildSend(const Draft& draft, const LocalTime& now);

// The outcome of storing the copy.
struct StoredCopy {
  bool stored = false;
  std::string msgId;      // the copy's MsgID in mailbox 0, for QueueSendJob
  std::string errorText;  // when not stored: the box to show; nothing may be queued
};
// Saves the plan's copy as the newest message of mailbox 0 (the Outbox), flagged "Q" in
// queue mode (else "U", which QueueSendJob turns to "Q" until the server has it), and
// raises MailboxChanged when the main window shows the Outbox (selectedAccount 0).
// In queue mode a "Q" that cannot be written is logged and the copy is not `stored`: it
// stays in the Outbox flagged "U" (msgId names it), and the window keeps the draft.
StoredCopy StoreOutboxCopy(const SendPlan& plan, int64_t selectedAccount);

// The parts of the command, for their tests and for the other senders.

// A recipient text expanded into the job's recipients: Cc joined; split at the commas
// outside quotes, comments and angle brackets; an entry with "@" read with
// ParseAddressList and written back as "address" or "Name <address>" (the name quoted when
// it needs it), any other entry a nickname looked up in DataFolder "kradd.ini" (one that is
// none, followed by "Name <address>", is the first part of that name: "Doe, John <j@x>");
// the repeat suffix applied, every address checked. Either the recipients or the box.
struct Recipients {
  std::string list;
  std::optional<SendBox> box;
};
Recipients ExpandRecipients(std::string_view to, std::string_view cc);

}  // namespace kesrow
