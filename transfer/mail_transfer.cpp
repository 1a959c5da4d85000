#include "transfer/mail_transfer.h"

#include <new>
#include <stdexcept>
#include <utility>

#include "platform/core/app_error.h"
#include "platform/core/error_log.h"
#include "platform/core/text_helpers.h"
#include "platform/core/value_text.h"
#include "store/globals.h"
#include "store/mailbox_batch.h"
#include "store/mailbox_store.h"
#include "transfer/protocol_text.h"
#include "transfer/transfer_internal.h"
#include "transfer/transfer_texts.h"

namespace kesrow {

using namespace transfer_detail;

std::deque<QueuedSendJob> SendQueue;

namespace {

constexpr int64_t kConnectTimeoutMs = 30'000;
constexpr int64_t kInactivityTimeoutMs = 120'000;

MailTransfer* installed = nullptr;

}  // namespace

MailTransfer::MailTransfer(TransferView& view, Socket& socket) : view_(view), socket_(socket) {
  socket_.SetHandler(this);
}

MailTransfer::~MailTransfer() {
  CommitDeferredSaves();
  socket_.SetHandler(nullptr);
  if (installed == this) installed = nullptr;
}

void MailTransfer::Touch() { lastActivityMs_ = clock().MonotonicMs(); }

void MailTransfer::SetBusy(bool busy) {
  busy_ = busy;
  view_.SetCheckMailCaption(txt::S(busy ? kStrCancel : kStrCheckMail));
}

void MailTransfer::Send(const std::string& text) {
  Touch();
  try {
    socket_.SendData(text);
  } catch (const AppError& e) {
    // A request on a socket that was just closed is passed over.
    if (e.number != sck::kBadState) throw;
  }
}

MsgResult MailTransfer::Box(const std::string& text, MsgButtons buttons, MsgIcon icon) {
  HandlerScope scope(*this);
  return prompter().MsgBox(text, buttons, icon, kAppTitle);
}

// ---------------------------------------------------------------------------------------
// Starting, cancelling and ending

void MailTransfer::BeginConnection(TransferSession& session) {
  socket_.Close();
  assembler_.Clear();
  ++session_;
  running_ = &session;
  connecting_ = true;
  cancelling_ = false;
  replyDeadlineMs_ = -1;
  connectStartMs_ = clock().MonotonicMs();
  Touch();
}

void MailTransfer::Reconnect() {
  if (cancelling_ || !running_) return;
  socket_.Close();
  assembler_.Clear();
  connecting_ = true;
  replyDeadlineMs_ = -1;
  connectStartMs_ = clock().MonotonicMs();
  Touch();
  socket_.SetLocalPort(0);
  view_.SetWaitCursor(true);
  SetStatus(txt::S(kStrConnecting));
  SetBusy(true);
  SetProgress(0);
  socket_.Connect();
}

void MailTransfer::cmdCheckMail_Click() {
  HandlerScope scope(*this);
  try {
    if (busy_) {
      smtpSession_.SetSendResult(SendFailed);
      // What has already arrived is still handled, so a message (or a web page) whose end
      // is waiting is stored; then the transfer ends for good.
      cancelling_ = true;
      socket_.DeliverPendingEvents();
      cancelling_ = false;
      SetStatus(txt::kCancelled);
      waitingSendAccount_ = -1;  // a cancelled transfer starts no waiting send
      EndMailSession();
      return;
    }
    std::string text = view_.ServerText();
    std::string half = text;
    if (text.find(',') != std::string::npos) {
      size_t p = text.find(", ");
      if (p == std::string::npos) throw AppError(5, "Invalid procedure call or argument");
      half = text.substr(0, p);
    }
    std::string password = view_.PasswordText();
    std::string user = view_.UserText();
    checkAccount_ = view_.SelectedAccount();

    std::string lower = LowerCase(half);
    const std::string webHost = WebMailHost();
    bool webMail = lower == LowerCase(webHost) || StartsWith(lower, "p@");
    HostPort address = SplitHostPort(half);
    std::string host = address.host;
    int32_t port = webMail ? 80 : 110;
    if (address.port) {
      if (!IsNumber(*address.port)) throw AppError(err::kTypeMismatch, "Type mismatch");
      const std::string digits = TrimBlanks(*address.port);
      long long value = -1;
      try {
        value = std::stoll(digits);
      } catch (const std::out_of_range&) {
      }
      if (value < 0 || value > 65535) throw AppError(err::kOverflow, txt::kBadPort + digits);
      port = static_cast<int32_t>(value);
    }
    if (webMail) host = lower == LowerCase(webHost) ? webHost : host.substr(2);
    if (webMail && !WebMailHostValid(webHost)) {
      Box(txt::kBadWebMailHost, MsgButtons::Ok, MsgIcon::Exclamation);
      return;
    }

    TransferSession& webMailSteps = webMail_ ? *webMail_ : noWebMail_;
    BeginConnection(webMail ? webMailSteps : pop3_);
    socket_.SetRemoteHost(host);
    socket_.SetRemotePort(port);
    socket_.SetLocalPort(0);
    if (!webMail) pop3_.Start(std::move(user), std::move(password));
    view_.SetWaitCursor(true);
    SetStatus(txt::S(kStrConnecting));
    SetBusy(true);
    view_.SetCheckMailEnabled(true);
    socket_.Connect();
  } catch (const AppError& e) {
    LogError("frmMain", "cmdCheckMail", e);
  } catch (const std::exception& e) {
    LogError("frmMain", "cmdCheckMail", 5, e.what());
  }
}

void MailTransfer::EndMailSession() {
  // Ended after its QUIT (a failure ends in another state).
  const bool completed = running_ && running_->State() == Idle;
  replyDeadlineMs_ = -1;
  socket_.Close();
  assembler_.Clear();
  // What a check stored so far stays stored, however it ends (its session commits what
  // waits), and a send's job in work goes back to the queue. Once only, and with nothing
  // more arriving: the socket is closed already.
  if (TransferSession* ended = std::exchange(running_, nullptr)) ended->OnSessionEnd();
  connecting_ = false;
  ++session_;
  SetBusy(false);
  // The account list keeps Check Mail disabled while the Outbox is shown.
  view_.SetCheckMailEnabled(view_.SelectedAccountText() != txt::S(kStrOutboxRow));
  view_.SetWaitCursor(false);
  SetProgress(0);
  UnloadProgressWindow();
  if (CheckDoneNotice) {
    SetStatus(txt::S(kStrDoneCheckingMail));
    CheckDoneNotice = false;
  }
  // However the send ended. A send started while the box was open takes the waiting jobs.
  if (smtpSession_.TellRefusedMessages() && busy_) return;
  StartWaitingSend(completed);
}

void MailTransfer::EndWithBox(const std::string& text) {
  uint64_t s = session_;
  Box(text);
  if (s != session_) return;
  socket_.Close();
  SetBusy(false);
  IdleMinutes = 0;
  EndMailSession();
}

void MailTransfer::EndOverrun() {
  // Nothing of the reply is handled, and no QUIT goes out, so the server deletes nothing.
  // The socket is closed before the box: a server that goes on sending while it is open
  // must not fill memory.
  const char* text = assembler_.OverrunLine() ? txt::kLineTooLong : txt::kServerSentMore;
  socket_.Close();
  assembler_.Release();
  running_->OnFailed();
  SetStatus(text);
  EndWithBox(text);
}

void MailTransfer::CheckTimeouts() {
  if (!running_ || handlerDepth_ > 0) return;
  // What the session holds also reaches the disk and the list while a long reply is still
  // arriving.
  running_->OnTick();
  int64_t now = clock().MonotonicMs();
  if (connecting_) {
    if (now - connectStartMs_ < kConnectTimeoutMs) return;
    socket_.Close();
    Winsock1_Error(sck::kTimedOut, sck::ErrorText(sck::kTimedOut));
  } else if (now - lastActivityMs_ >= kInactivityTimeoutMs) {
    socket_.Close();
    Winsock1_Error(sck::kTimedOut, txt::kServerSilent);
  } else if (replyDeadlineMs_ >= 0 && now >= replyDeadlineMs_) {
    socket_.Close();
    Winsock1_Error(sck::kTimedOut, replyDeadlineWhat_);
  }
}

void MailTransfer::SetReplyDeadline(int64_t ms, const std::string& what) {
  replyDeadlineMs_ = clock().MonotonicMs() + ms;
  replyDeadlineWhat_ = what;
}

// ---------------------------------------------------------------------------------------
// Socket events

void MailTransfer::Winsock1_Connect() {
  HandlerScope scope(*this);
  try {
    connecting_ = false;
    TransferSession* running = running_;
    if (!running) return;
    running->OnOpened();
    SetStatus(txt::S(kStrConnected));
    SetProgress(10);
    if (running_ == running) running->OnConnect();
  } catch (const AppError& e) {
    LogError("frmMain", "Winsock1_Connect", e);
  }
}

void MailTransfer::Winsock1_DataArrival(int64_t bytesTotal) {
  if (bytesTotal == 0) return;
  HandlerScope scope(*this);
  uint64_t s = session_;
  try {
    std::string data = socket_.GetData();
    if (!running_) return;
    assembler_.Append(data);
    ProcessReplies(s);
  } catch (const AppError& e) {
    if (e.number != sck::kBadState) LogError("frmMain", "Winsock1_DataArrival", e);
  } catch (const std::bad_alloc&) {
    // The reply cannot be held: the transfer ends here, once, and without QUIT, so the
    // server deletes nothing; what was stored stays. The memory goes back first.
    socket_.Close();
    assembler_.Release();
    if (session_ != s || !running_) return;
    running_->OnFailed();
    LogError("frmMain", "Winsock1_DataArrival", err::kOutOfMemory, "Out of memory");
    if (session_ != s) return;
    IdleMinutes = 0;
    EndMailSession();
  } catch (const std::exception& e) {
    LogError("frmMain", "Winsock1_DataArrival", 5, e.what());
  }
}

void MailTransfer::ProcessReplies(uint64_t session) {
  while (session_ == session && running_) {
    std::optional<std::string> reply = assembler_.Take(running_->NextReplyKind());
    if (!reply) {
      if (assembler_.Overrun()) return EndOverrun();
      // A reply still arriving: the session may take some of it (a message's start).
      if (!running_->OnPartialReply()) return;
      continue;
    }
    // Each session's gate is its own.
    running_->OnReply(*reply);
  }
}

void MailTransfer::Winsock1_Close() {
  HandlerScope scope(*this);
  IdleMinutes = 0;
  if (running_ && running_->NextReplyKind() == ReplyKind::Http) {
    // A page read to the close ends here; any other unfinished page is cut.
    const uint64_t s = session_;
    assembler_.EndOfInput();
    ProcessReplies(s);
    if (session_ != s) return;
  }
  if (running_ && running_->OnClose()) return;
  // A server that leaves before the work is done has failed the transfer.
  if (State() != Idle) SetStatus(txt::kServerClosed);
  EndMailSession();
}

void MailTransfer::Winsock1_Error(int32_t number, const std::string& description) {
  HandlerScope scope(*this);
  connecting_ = false;
  if (number == sck::kNotConnectedToInternet) {
    view_.SetMainCaption(txt::kNotConnectedCaption);
    SetStatus(txt::kNotConnectedStatus);
    view_.EnableAccountList();
    return;
  }
  const std::string box = "Error #0  frmMain Winsock1_Error #" + std::to_string(number) + " " + description;
  const std::string status = "Error #" + std::to_string(number) + " - " + description;
  if (running_ && running_->OnError(box, status)) return;
  uint64_t s = session_;
  Box(box);
  if (s != session_) return;
  IdleMinutes = 0;
  SetStatus(status);
  EndMailSession();
}

int64_t MailTransfer::SelectedAccount() { return view_.SelectedAccount(); }

void MailTransfer::Winsock1_SendComplete() {
  HandlerScope scope(*this);
  try {
    if (running_) running_->OnSendComplete();
  } catch (const AppError& e) {
    LogError("frmMain", "Winsock1_SendComplete", e);
  }
}

void MailTransfer::NoWebMailSteps::OnConnect() {
  SetStatus(txt::kWebMailUnavailable);
  t_.EndMailSession();
}

// ---------------------------------------------------------------------------------------
// The automatic check timer

void MailTransfer::Timer1_Timer() {
  try {
    LocalTime now = clock().Now();
    view_.SetClockPanels(ClockText(now, txt::S(kStrLanguageMarker)), DateText(now));
    CheckTimeouts();
    if (++SecondTick != 60) return;
    SecondTick = 1;
    // The count stops at its top instead of wrapping, and a check that fell due while it
    // could not start follows as soon as it can.
    if (IdleMinutes < 255) ++IdleMinutes;
    int interval = view_.IntervalValue();
    if (interval <= 0 || IdleMinutes < interval) return;
    if (busy_ || view_.SelectedAccountText() == txt::S(kStrOutboxRow))
      return;
    cmdCheckMail_Click();
    IdleMinutes = 0;
  } catch (const AppError& e) {
    LogError("frmMain", "Timer1", e);
  }
}

// ---------------------------------------------------------------------------------------

MailTransfer* CurrentTransfer() { return installed; }
void InstallTransfer(MailTransfer* transfer) { installed = transfer; }

void StartSendSession(int64_t account) {
  if (installed) installed->StartSendSession(account);
}
void EndMailSession() {
  if (installed) installed->EndMailSession();
}

}  // namespace kesrow
