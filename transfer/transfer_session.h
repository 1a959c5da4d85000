// A protocol session on the main window's socket, and what the transfer lends it.
//
// MailTransfer owns the socket, the cancel, the timeouts, the busy caption and the send
// queue; it holds the session of the running transfer and hands it every socket event, one
// step at a time. The reply assembler stays with the transfer (a reply that runs past its
// bound ends the transfer before any session sees it); a session says how its next reply is
// framed (NextReplyKind), which for POP3 depends on the state. The POP3 session alone is
// also given the assembler: one command at a time nothing may wait behind a reply, and a
// message's status line is handled before its data is whole.
//
// Each session is lent only what it uses: every session the services below, a check
// (POP3, web mail) CheckServices, a send SendServices (smtp_session.h), web mail
// WebMailServices (webmail.h).
#pragma once

#include <cstdint>
#include <string>

#include "platform/core/prompter.h"
#include "platform/core/socket.h"
#include "transfer/reply_assembler.h"

namespace kesrow {

// The transfer's state numbers: what the next reply from the server means. The boxes show
// them ("Server said  4 ..."), so they are fixed: 0 idle, a POP3 check's 1 .. 112
// (Pop3Session::PopState), a send's 30 .. 37 and a web-mail check's 40.
enum TransferStateValue : uint8_t {
  Idle = 0,
  WebMail = 40,
};
// The states of a send: what the next reply answers.
enum SmtpStateValue : uint8_t {
  SmtpGreeting = 30,
  SmtpHelo = 31,
  SmtpRset = 32,
  SmtpRcpt = 33,
  SmtpLastRcpt = 34,
  SmtpData = 35,
  SmtpDataEnd = 36,
  SmtpQuitToNext = 37,  // QUIT sent; the jobs of another server follow on a new connection
};

// The socket events a session implements. Each runs one step and returns.
class TransferSession {
 public:
  virtual ~TransferSession() = default;
  // The connection opened, before the transfer says so: what the session reads before
  // any reply.
  virtual void OnOpened() {}
  // The connection opened (after the transfer's own status and progress).
  virtual void OnConnect() = 0;
  // How the assembler is to cut the next reply.
  virtual ReplyKind NextReplyKind() const = 0;
  // One whole reply of that kind; the session's own gate judges it first.
  virtual void OnReply(std::string& reply) = 0;
  // No whole reply has come yet: the session may look at the start of one still arriving.
  // True when it took some of it, so that the assembler is asked again.
  virtual bool OnPartialReply() { return false; }
  // The socket has sent what it was given.
  virtual void OnSendComplete() {}
  // The server closed the connection (a reply framed by the close was handled first);
  // false leaves the end to the transfer (the status line names the close unless the
  // session is idle, and the transfer ends).
  virtual bool OnClose() = 0;
  // The socket failed or a timeout ran out (boxText and statusText as the transfer would
  // show them); false leaves the box and the end to the transfer.
  virtual bool OnError(const std::string& boxText, const std::string& statusText) = 0;
  // The transfer fails under the session for a cause of its own (a reply past its bound,
  // memory run out), before it says so and ends.
  virtual void OnFailed() {}
  // Now and then between events while the session runs, before the timeouts are checked.
  virtual void OnTick() {}
  // The session ends, however it ends (the socket is closed already).
  virtual void OnSessionEnd() {}
  // The state number of the session: what its next reply means; 0 when idle.
  virtual uint8_t State() const = 0;
};

// What every session uses of the transfer.
class TransferServices {
 public:
  // Sends one protocol line (or any bytes) on the socket.
  virtual void Send(const std::string& text) = 0;
  // A modal box of the transfer; the inactivity timeout does not count while it is open.
  virtual MsgResult Box(const std::string& text, MsgButtons buttons = MsgButtons::Ok,
                        MsgIcon icon = MsgIcon::None) = 0;
  // Changes whenever a transfer starts or ends: a step that opened a box checks it after.
  virtual uint64_t Session() const = 0;
  // Ends the running transfer and resets the feedback.
  virtual void EndMailSession() = 0;
  virtual Socket& Winsock1() = 0;

 protected:
  ~TransferServices() = default;
};

// What a check (POP3 or web mail) uses besides.
class CheckServices : public TransferServices {
 public:
  // The box, then the end of the running transfer (unless it ended while the box was open).
  virtual void EndWithBox(const std::string& text) = 0;
  // The mailbox a check stores into, as chosen when it started (-1: the one shown then).
  virtual int64_t CheckAccount() const = 0;

 protected:
  ~CheckServices() = default;
};

}  // namespace kesrow
