#include "transfer/mail_transfer.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <functional>
#include <new>

#include "platform/core/file_io.h"
#include "platform/core/random.h"
#include "store/app_error.h"
#include "store/error_log.h"
#include "store/globals.h"
#include "store/mailbox_store.h"
#include "store/msg_record.h"
#include "store/settings.h"
#include "store/startup.h"  // ClockPanelText
#include "store/text_helpers.h"
#include "store/value_text.h"
#include "transfer/protocol_text.h"
#include "transfer/transfer_texts.h"

namespace kesrow {

uint8_t TransferState = Idle;
bool WebMailSession = false;
std::string SendQueue;
uint8_t SendResult = SendNone;
bool CheckDoneNotice = false;

namespace {

constexpr const char* kEol = "\r\n";
constexpr int64_t kConnectTimeoutMs = 30'000;
constexpr int64_t kInactivityTimeoutMs = 120'000;
constexpr size_t kSliceSize = 500;

MailTransfer* installed = nullptr;

bool StartsWith(std::string_view text, std::string_view prefix) {
  return text.substr(0, prefix.size()) == prefix;
}

// A setting, with "False" (never written) read as empty.
std::string Setting(const std::string& name) {
  std::string v = ReadSetting(name);
  return IsSet(v) ? v : std::string();
}

bool AllDigits(std::string_view t) {
  return !t.empty() && t.size() < 19 && t.find_first_not_of("0123456789") == std::string_view::npos;
}

// The share of a message of `size` bytes that has arrived, in whole percent.
int ArrivedPercent(double have, double size) {
  return have >= size ? 100 : static_cast<int>(std::lround(have * 100 / size));
}

// The content lines of a stored header ("Content-Type: ...", "Content-Transfer-Encoding:
// ..."), each with its line end.
std::string ContentLines(const std::string& header) {
  std::string out;
  size_t pos = 0;
  while (pos < header.size()) {
    size_t e = header.find("\r\n", pos);
    std::string_view line = std::string_view(header).substr(pos, e == std::string::npos ? std::string::npos
                                                                                        : e - pos);
    if (LowerCase(line.substr(0, 8)) == "content-" && line.find(':') != std::string_view::npos)
      out.append(line).append(kEol);
    if (e == std::string::npos) break;
    pos = e + 2;
  }
  return out;
}

}  // namespace

std::string FormatSendJob(const SendJob& job) {
  return "\x05" + job.recipients + kEol + job.account + kEol + job.headerLine + kEol + job.body +
         "\x06";
}

// Marks the time inside a handler or a box of the transfer: the timeouts do not run then,
// and the server's time to answer starts again when it ends.
class MailTransfer::HandlerScope {
 public:
  explicit HandlerScope(MailTransfer& t) : t_(t) { ++t_.handlerDepth_; }
  ~HandlerScope() {
    --t_.handlerDepth_;
    t_.Touch();
  }
  HandlerScope(const HandlerScope&) = delete;
  HandlerScope& operator=(const HandlerScope&) = delete;

 private:
  MailTransfer& t_;
};

MailTransfer::MailTransfer(TransferView& view, Socket& socket) : view_(view), socket_(socket) {
  socket_.SetHandler(this);
}

MailTransfer::~MailTransfer() {
  socket_.SetHandler(nullptr);
  if (installed == this) installed = nullptr;
}

void MailTransfer::Touch() { lastActivityMs_ = clock().MonotonicMs(); }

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

void MailTransfer::BeginConnection(bool smtp) {
  socket_.Close();
  assembler_.Clear();
  ++session_;
  active_ = true;
  smtp_ = smtp;
  connecting_ = true;
  awaitingEnd_ = false;
  job_ = {};
  slicePending_ = 0;
  connectStartMs_ = clock().MonotonicMs();
  Touch();
}

void MailTransfer::cmdCheckMail_Click() {
  HandlerScope scope(*this);
  try {
    WebMailSession = false;
    if (view_.CheckMailCaption() != txt::S(txt::kCheckMail)) {
      SendResult = SendFailed;
      // What has already arrived is still handled, so a message whose end is waiting is
      // stored; then the transfer ends for good.
      socket_.DeliverPendingEvents();
      SetStatus(txt::kCancelled);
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
    checkPassword_ = view_.PasswordText();
    checkUser_ = view_.UserText();
    checkAccount_ = view_.SelectedAccount();

    std::string lower = LowerCase(half);
    bool webMail = lower == kWebMailHost || StartsWith(lower, "p@");
    std::string host = half;
    int32_t port = webMail ? 80 : 110;
    size_t colon = half.find(':');
    if (colon != std::string::npos) {
      std::string portText = half.substr(colon + 1);
      if (!IsNumber(portText)) throw AppError(err::kTypeMismatch, "Type mismatch");
      port = static_cast<int32_t>(std::stol(TrimBlanks(portText)));
      host = half.substr(0, colon);
    }
    if (webMail) host = lower == kWebMailHost ? std::string(kWebMailHost) : host.substr(2);

    BeginConnection(false);
    socket_.SetRemoteHost(host);
    socket_.SetRemotePort(port);
    socket_.SetLocalPort(0);
    TransferState = webMail ? WebMail : PopGreeting;
    WebMailSession = webMail;
    view_.SetWaitCursor(true);
    SetStatus(txt::S(txt::kConnecting));
    view_.SetCheckMailCaption(txt::S(txt::kCancel));
    view_.SetCheckMailEnabled(true);
    socket_.Connect();
    if (webMail) pageMode_ = 0;
  } catch (const AppError& e) {
    LogError("frmMain", "cmdCheckMail", e);
  } catch (const std::exception& e) {
    LogError("frmMain", "cmdCheckMail", 5, e.what());
  }
}

void MailTransfer::EndMailSession() {
  socket_.Close();
  assembler_.Clear();
  active_ = false;
  connecting_ = false;
  ++session_;
  awaitingEnd_ = false;
  job_ = {};
  slicePending_ = 0;
  view_.SetCheckMailCaption(txt::S(txt::kCheckMail));
  // The account list keeps Check Mail disabled while the Outbox is shown.
  view_.SetCheckMailEnabled(view_.SelectedAccountText() != txt::S(txt::kOutboxRow));
  view_.SetWaitCursor(false);
  SetProgress(0);
  UnloadProgressWindow();
  if (CheckDoneNotice) {
    SetStatus(txt::S(txt::kDoneChecking));
    CheckDoneNotice = false;
  }
}

void MailTransfer::EndWithBox(const std::string& text) {
  uint64_t s = session_;
  Box(text);
  if (s != session_) return;
  socket_.Close();
  view_.SetCheckMailCaption(txt::S(txt::kCheckMail));
  IdleMinutes = 0;
  EndMailSession();
}

void MailTransfer::RefuseUnsafe(const std::string& what) {
  if (smtp_) SendResult = SendFailed;
  uint64_t s = session_;
  Box(txt::kUnsafeCharacter + what + ".", MsgButtons::Ok, MsgIcon::Exclamation);
  if (s != session_) return;
  IdleMinutes = 0;
  EndMailSession();
}

void MailTransfer::CheckTimeouts() {
  if (!active_ || handlerDepth_ > 0) return;
  int64_t now = clock().MonotonicMs();
  if (connecting_) {
    if (now - connectStartMs_ < kConnectTimeoutMs) return;
    socket_.Close();
    Winsock1_Error(sck::kTimedOut, sck::ErrorText(sck::kTimedOut));
  } else if (now - lastActivityMs_ >= kInactivityTimeoutMs) {
    socket_.Close();
    Winsock1_Error(sck::kTimedOut, txt::kServerSilent);
  }
}

// ---------------------------------------------------------------------------------------
// Socket events

void MailTransfer::Winsock1_Connect() {
  HandlerScope scope(*this);
  try {
    connecting_ = false;
    newMailFlag_ = 0;
    if (!smtp_ && !WebMailSession) {
      // The mailbox being checked, not the visible list, tells what is stored already.
      knownCount_ = GetTocLength(checkAccount_) - 1;
      currentUidl_.clear();
      currentMsgNumber_ = 0;
      ReadKnownUidls();
    }
    SetStatus(txt::S(txt::kConnected));
    SetProgress(10);
    if (WebMailSession) {
      if (webMail_) {
        webMail_->OnConnect();
      } else {
        SetStatus(txt::kWebMailUnavailable);
        EndMailSession();
      }
    }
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
    if (!active_) return;
    assembler_.Append(data);
    ProcessReplies(s);
  } catch (const AppError& e) {
    if (e.number != sck::kBadState) LogError("frmMain", "Winsock1_DataArrival", e);
  } catch (const std::bad_alloc&) {
    LogError("frmMain", "Winsock1_DataArrival", err::kOutOfMemory, "Out of memory");
  } catch (const std::exception& e) {
    LogError("frmMain", "Winsock1_DataArrival", 5, e.what());
  }
}

ReplyKind MailTransfer::KindForState() const {
  if (WebMailSession) return ReplyKind::Raw;
  if (smtp_) return ReplyKind::Smtp;
  return TransferState == PopRetr ? ReplyKind::Retrieval : ReplyKind::Line;
}

void MailTransfer::ProcessReplies(uint64_t session) {
  while (session_ == session && active_) {
    ReplyKind kind = KindForState();
    std::optional<std::string> reply = assembler_.Take(kind);
    if (!reply) {
      if (kind != ReplyKind::Retrieval) return;
      // A message still arriving: its status line is handled as soon as it is there (the
      // size question), and the progress follows the data.
      std::optional<std::string_view> line = assembler_.FirstLine();
      if (!line) return;
      if (retrStarted_ == 0 && !StartsWith(*line, "-")) {
        if (!RetrFirstPiece(std::string(*line)) || session_ != session) return;
      }
      if (messageSize_ != 0)
        SetProgress(ArrivedPercent(static_cast<double>(assembler_.Buffered() - line->size()), messageSize_));
      return;
    }
    Gate(*reply);
  }
}

// Every reply passes here first; it looks at the first three characters.
void MailTransfer::Gate(const std::string& reply) {
  if (!StartsWith(reply, "+OK")) {
    if (StartsWith(reply, "-ER")) {
      if (TransferState == PopUidl) {
        // The server does not give this message's id: fetch it without a duplicate test.
        currentUidl_.clear();
        currentMsgNumber_ = messageIndex_ + 1;
        Send(pendingRetr_);
        TransferState = PopRetr;
        retrStarted_ = 0;
        return;
      }
      std::string text = std::string(txt::S(txt::kServerSaid)) + " " + std::to_string(TransferState) + " " + reply;
      SetStatus(text);
      if (smtp_) SendResult = SendFailed;
      EndWithBox(text);
      return;
    }
    bool accepted = WebMailSession || TransferState == Idle || TransferState == PopRetr ||
                    TransferState >= SmtpGreeting;
    if (!accepted) {
      EndWithBox(txt::S(txt::kServerSaid) + reply);
      return;
    }
  }
  if (WebMailSession) {
    if (pageMode_ == 0) SetStatus(txt::S(txt::kCheckingMail));
    else if (pageMode_ == 2) SetStatus(txt::S(txt::kDownloading));
  } else if (TransferState != PopRetr && TransferState != PopUidl) {
    SetStatus(reply);
  }
  Dispatch(reply);
}

void MailTransfer::Dispatch(const std::string& reply) {
  switch (TransferState) {
    case Idle:
      SetStatus(txt::S(txt::kTaskCompleted));
      if (newMailFlag_ == -1) PlaySound(NewMailSound);
      newMailFlag_ = 0;
      EndMailSession();
      return;
    case PopGreeting:
      if (HasLineBreakOrNul(checkUser_)) return RefuseUnsafe("the user name");
      Send("USER " + checkUser_ + kEol);
      TransferState = PopUser;
      SetProgress(40);
      return;
    case PopUser:
      if (HasLineBreakOrNul(checkPassword_)) return RefuseUnsafe("the password");
      Send("PASS " + checkPassword_ + kEol);
      TransferState = PopPass;
      SetProgress(60);
      return;
    case PopPass:
      Send(std::string("STAT") + kEol);
      TransferState = PopStat;
      SetProgress(80);
      return;
    case PopStat: return StepPopStat(reply);
    case PopUidl: return StepPopUidl(reply);
    case PopRetr: return StepPopRetr(reply);
    case PopDele: return StepPopDele();
    case WebMail:
      if (webMail_) webMail_->OnReply(reply);
      return;
    default:
      if (TransferState >= SmtpGreeting && TransferState <= SmtpDataEnd) StepSmtp(reply);
      return;
  }
}

void MailTransfer::Winsock1_Close() {
  HandlerScope scope(*this);
  newMailFlag_ = 0;
  IdleMinutes = 0;
  if (WebMailSession) {
    if (webMail_) webMail_->OnClose();
    return;
  }
  // A server that leaves before the work is done has failed the transfer.
  if (TransferState != Idle) {
    SetStatus(txt::kServerClosed);
    if (smtp_) SendResult = SendFailed;
  }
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
  uint64_t s = session_;
  Box("Error #0  frmMain Winsock1_Error #" + std::to_string(number) + " " + description);
  if (s != session_) return;
  IdleMinutes = 0;
  SetStatus("Error #" + std::to_string(number) + " - " + description);
  EndMailSession();
}

// ---------------------------------------------------------------------------------------
// POP3 retrieval

bool MailTransfer::LeaveOnServer() const {
  std::string opt = ReadSetting("Opt");
  return opt.size() >= 8 && opt[7] >= '1' && opt[7] <= '9';
}

void MailTransfer::ReadKnownUidls() {
  knownUidls_.clear();
  for (int64_t m = 0; m <= knownCount_; ++m) {
    std::string u = TrimBlanks(ReadToc(SectionName(m), "UIDL", checkAccount_));
    if (!u.empty()) knownUidls_.insert(std::move(u));
  }
  std::string dropped;
  if (ReadWholeFile(DroppedUidlFilePath(checkAccount_), dropped)) {
    size_t pos = 0;
    while (pos < dropped.size()) {
      size_t e = dropped.find('\n', pos);
      std::string u = TrimBlanks(std::string_view(dropped).substr(pos, (e == std::string::npos ? dropped.size() : e) - pos));
      if (!u.empty() && u.back() == '\r') u.pop_back();
      if (!u.empty()) knownUidls_.insert(std::move(u));
      if (e == std::string::npos) break;
      pos = e + 1;
    }
  }
}

void MailTransfer::SetFate(int64_t number, Fate f) {
  if (number < 1) return;
  if (static_cast<size_t>(number) >= fate_.size()) fate_.resize(static_cast<size_t>(number) + 1, Fate::Unknown);
  fate_[static_cast<size_t>(number)] = f;
}

bool MailTransfer::IsDeletable(int64_t number) const {
  if (number < 1 || static_cast<size_t>(number) >= fate_.size()) return false;
  Fate f = fate_[static_cast<size_t>(number)];
  return f == Fate::Known || f == Fate::Stored || f == Fate::Dropped;
}

int64_t MailTransfer::NextDeletable(int64_t after) const {
  for (int64_t k = after + 1; k <= serverCount_; ++k)
    if (IsDeletable(k)) return k;
  return 0;
}

void MailTransfer::StepPopStat(const std::string& reply) {
  if (reply.size() < 5 || !std::isdigit(static_cast<unsigned char>(reply[4]))) {
    EndMailSession();
    return;
  }
  size_t e = reply.find_first_not_of("0123456789", 4);
  std::string count = reply.substr(4, e == std::string::npos ? std::string::npos : e - 4);
  serverCount_ = LeadingNumber(count);
  SetProgress(100);
  fate_.clear();
  notStored_ = 0;
  if (serverCount_ > 0) {
    messageIndex_ = 0;
    pendingRetr_ = std::string("RETR 1") + kEol;
    Send(std::string("UIDL 1") + kEol);
    TransferState = PopUidl;
    SetStatus(count + txt::kMessagesOnServer);
  } else {
    SetStatus(txt::S(txt::kDoneChecking));
    TransferState = Idle;
    Send(std::string("QUIT") + kEol);
  }
}

void MailTransfer::NextUidl() {
  ++messageIndex_;
  std::string k = std::to_string(messageIndex_ + 1);
  Send("UIDL " + k + kEol);
  pendingRetr_ = "RETR " + k + kEol;
}

void MailTransfer::StepPopUidl(const std::string& reply) {
  // "+OK", a blank, the message number, a blank, the unique id.
  size_t blank = reply.find(' ', 4);
  currentMsgNumber_ = LeadingNumber(std::string_view(reply).substr(4, blank == std::string::npos ? std::string::npos : blank - 4));
  currentUidl_.clear();
  if (blank != std::string::npos) {
    std::string id = reply.substr(blank + 1);
    while (!id.empty() && (id.back() == '\n' || id.back() == '\r')) id.pop_back();
    currentUidl_ = TrimBlanks(id);
  }
  // An empty id is never taken for a stored message.
  newMailFlag_ = -1;
  if (!currentUidl_.empty() && knownUidls_.count(currentUidl_)) newMailFlag_ = 0;
  if (newMailFlag_ == -1) {
    Send(pendingRetr_);
    TransferState = PopRetr;
    retrStarted_ = 0;
    return;
  }
  SetFate(messageIndex_ + 1, Fate::Known);
  if (serverCount_ != messageIndex_ + 1) {
    NextUidl();
    return;
  }
  // The last message is stored already: no DELE.
  uint64_t s = session_;
  TellNotStored();
  if (s != session_) return;
  Send(std::string("QUIT") + kEol);
  SetProgress(100);
  SetStatus(txt::S(txt::kMessagesTransferred));
  TransferState = Idle;
}

bool MailTransfer::RetrFirstPiece(std::string_view statusLine) {
  SetStatus(txt::S(txt::kGettingMessage) + std::to_string(messageIndex_ + 1) + " of " +
            std::to_string(serverCount_));
  retrStarted_ = 1;
  messageSize_ = 0;
  size_t p = statusLine.find("+OK ");
  if (p != std::string_view::npos) {
    size_t q = statusLine.find(' ', p + 4);
    if (q != std::string_view::npos && q > p + 4) {
      std::string sizeText(statusLine.substr(p + 4, q - p - 4));
      std::string maxText = ReadSetting("MaxSize");
      if (!IsSet(maxText)) maxText = "50000";
      messageSize_ = AllDigits(sizeText) ? std::stod(sizeText) : 0;
      if (messageSize_ > static_cast<double>(LeadingNumber(maxText))) {
        uint64_t s = session_;
        MsgResult r = Box(txt::S(txt::kLargerThan) + maxText + txt::S(txt::kContinueLoading), MsgButtons::OkCancel);
        if (s != session_) return false;
        if (r != MsgResult::Ok) {
          EndMailSession();
          return false;
        }
      }
    }
  }
  SetProgress(0);
  return true;
}

void MailTransfer::StepPopRetr(const std::string& reply) {
  uint64_t s = session_;
  size_t lf = reply.find('\n');
  std::string_view status = std::string_view(reply).substr(0, lf == std::string::npos ? reply.size() : lf + 1);
  if (retrStarted_ == 0 && !RetrFirstPiece(status)) return;
  // The data runs from after the status line to the line that holds a single dot.
  bool framed = lf != std::string::npos && reply.size() >= lf + 4 &&
                reply.compare(reply.size() - 3, 3, ".\r\n") == 0 && reply[reply.size() - 4] == '\n';
  if (!framed) {
    EndWithBox(txt::S(txt::kServerSaid) + reply);
    return;
  }
  if (messageSize_ != 0)
    SetProgress(ArrivedPercent(static_cast<double>(reply.size() - status.size()), messageSize_));
  std::string text = reply.substr(lf + 1, reply.size() - 3 - (lf + 1));
  while (text.size() >= 2 && text.compare(text.size() - 2, 2, kEol) == 0) text.resize(text.size() - 2);
  text = UndoDotStuffing(text);

  DispResult r = Disp(GetTocLength(checkAccount_), text);
  if (s != session_) return;
  SetFate(messageIndex_ + 1, r == DispResult::Stored    ? Fate::Stored
                             : r == DispResult::Dropped ? Fate::Dropped
                                                        : Fate::Failed);
  if (r == DispResult::Failed) ++notStored_;
  view_.FillMsgList();
  if (s != session_) return;

  if (messageIndex_ != serverCount_ - 1) {
    retrStarted_ = 0;
    NextUidl();
    TransferState = PopUidl;
  } else {
    FinishDownloads(!LeaveOnServer());
  }
}

void MailTransfer::TellNotStored() {
  if (notStored_ == 0) return;
  std::string text = std::to_string(notStored_) + txt::kNotStoredSuffix;
  notStored_ = 0;
  Box(text, MsgButtons::Ok, MsgIcon::Exclamation);
}

void MailTransfer::FinishDownloads(bool deleteMessages) {
  uint64_t s = session_;
  TellNotStored();
  if (s != session_) return;
  // Only messages that are safely stored, known already or dropped by a filter leave the
  // server.
  if (deleteMessages) {
    int64_t n = NextDeletable(0);
    if (n > 0) {
      Send("DELE " + std::to_string(n) + kEol);
      TransferState = PopDele;
      messageIndex_ = n;
      return;
    }
  }
  SetStatus(txt::S(txt::kMessagesTransferred));
  SetProgress(100);
  TransferState = Idle;
  Send(std::string("QUIT") + kEol);
}

void MailTransfer::StepPopDele() {
  int64_t n = NextDeletable(messageIndex_);
  if (n > 0) {
    messageIndex_ = n;
    Send("DELE " + std::to_string(n) + kEol);
    return;
  }
  SetStatus(txt::S(txt::kMessagesTransferred));
  SetProgress(100);
  TransferState = Idle;
  Send(std::string("QUIT") + kEol);
}

MailTransfer::DispResult MailTransfer::Disp(int64_t m, const std::string& text) {
  try {
    std::string header, body;
    size_t p = text.find("\r\n\r\n");
    if (p != std::string::npos) {
      header = text.substr(0, p);
      body = text.substr(p + 4);
    } else if ((p = text.find("\n\n")) != std::string::npos) {
      header = text.substr(0, p);
      body = text.substr(p + 2);
    } else {
      header = text + kEol;
    }
    MsgRecord msg = ParseHeaders(header);
    msg.Body = std::move(body);
    msg.UIDL = currentUidl_;
    msg.ServerNumber = std::to_string(currentMsgNumber_);
    if (RunFilters(msg, *this)) {
      // Left on the server, a dropped message would be fetched and filtered again at
      // every check.
      if (!msg.UIDL.empty() && LeaveOnServer()) {
        AppendToFile(DroppedUidlFilePath(checkAccount_), msg.UIDL + kEol);
        knownUidls_.insert(msg.UIDL);
      }
      return DispResult::Dropped;
    }
    int64_t target = checkAccount_;
    if (target == -1) {
      target = view_.SelectedAccount();
      m = GetTocLength(target);
    }
    if (!SaveMsg(target, m, msg)) return DispResult::Failed;
    if (!msg.UIDL.empty()) knownUidls_.insert(msg.UIDL);
    return DispResult::Stored;
  } catch (const AppError& e) {
    LogError("frmMain", "Disp", e);
  } catch (const std::bad_alloc&) {
    LogError("frmMain", "Disp", err::kOutOfMemory, "Out of memory");
  } catch (const std::exception& e) {
    LogError("frmMain", "Disp", 5, e.what());
  }
  return DispResult::Failed;
}

void MailTransfer::PlayFilterSound(const std::string& path) { PlaySound(path); }
void MailTransfer::ShowFilterAlert(const std::string& text) {
  Box(text, MsgButtons::Ok, MsgIcon::Exclamation);
}
void MailTransfer::ShowReplyDraft(const ReplyDraft& draft) { view_.ShowReplyDraft(draft); }
int64_t MailTransfer::SelectedAccount() { return view_.SelectedAccount(); }
int64_t MailTransfer::AccountCount() { return ::kesrow::AccountCount(); }

// ---------------------------------------------------------------------------------------
// SMTP sending and the send queue

void MailTransfer::StartSendSession(int64_t account) {
  HandlerScope scope(*this);
  StartSmtp(account, false);
}

void MailTransfer::StartSmtp(int64_t account, bool fromQueueCommand) {
  WebMailSession = false;
  std::string a = ReadSetting("A" + std::to_string(account));
  size_t p = a.find(", ");
  std::string server = p != std::string::npos ? a.substr(p + 2) : ReadSetting("smtp");
  view_.SetWaitCursor(true);
  BeginConnection(true);
  size_t colon = server.find(':');
  socket_.SetRemoteHost(TrimBlanks(colon == std::string::npos ? server : server.substr(0, colon)));
  socket_.SetRemotePort(colon == std::string::npos
                            ? 25
                            : static_cast<int32_t>(std::min<int64_t>(LeadingNumber(server.substr(colon + 1)), 65535)));
  socket_.SetLocalPort(0);
  TransferState = SmtpGreeting;
  sendAccount_ = account;
  socket_.Connect();
  if (!fromQueueCommand) SetStatus(txt::S(txt::kConnecting));
  view_.SetCheckMailCaption(txt::S(txt::kCancel));
  // Whoever started the send can cancel it, also while the Outbox is shown.
  view_.SetCheckMailEnabled(true);
}

bool MailTransfer::JobsRemain() const {
  return job_.present ? SendQueue.size() > job_.length : !SendQueue.empty();
}

void MailTransfer::QueueTagged(const SendJob& job, const std::string& outboxMsgId,
                               const std::string& flagWhenSent, int64_t hint, int64_t mailbox) {
  std::string text = FormatSendJob(job);
  SendQueue += text;
  if (!outboxMsgId.empty())
    tags_.push_back({std::hash<std::string>{}(text), outboxMsgId, flagWhenSent, hint, mailbox});
}

void MailTransfer::QueueSendJob(const SendJob& job, const std::string& outboxMsgId,
                                const std::string& flagWhenSent) {
  int64_t hint = -1;
  if (!outboxMsgId.empty()) {
    // The composer's copy is the newest: look from the end.
    for (int64_t m = GetTocLength(0) - 1; m >= 0; --m) {
      if (ReadToc(SectionName(m), "MsgID", 0) == outboxMsgId) {
        hint = m;
        break;
      }
    }
    // Until the server has it, the copy stands queued, also across a restart.
    if (hint >= 0) WriteToc(SectionName(hint), "Flag", "Q", 0);
  }
  QueueTagged(job, outboxMsgId, flagWhenSent, hint, 0);
}

void MailTransfer::SetOutboxFlag(const JobTag& tag, const std::string& flag) {
  int64_t m = -1;
  if (tag.hint >= 0 && ReadToc(SectionName(tag.hint), "MsgID", tag.mailbox) == tag.outboxMsgId) {
    m = tag.hint;
  } else {
    // Messages may have been removed from the mailbox meanwhile: the copy moved down.
    int64_t last = GetTocLength(tag.mailbox) - 1;
    for (int64_t i = tag.hint >= 0 ? std::min(tag.hint, last) : last; i >= 0; --i)
      if (ReadToc(SectionName(i), "MsgID", tag.mailbox) == tag.outboxMsgId) {
        m = i;
        break;
      }
  }
  if (m < 0) return;
  WriteToc(SectionName(m), "Flag", flag, tag.mailbox);
  if (view_.SelectedAccount() == tag.mailbox) RaiseMailboxChanged();
}

// Takes the current job off the front of the queue and forgets its Outbox tag, which it
// returns (none when the job has no Outbox copy or there is no current job).
std::optional<MailTransfer::JobTag> MailTransfer::RemoveCurrentJob() {
  awaitingEnd_ = false;
  if (!job_.present) return std::nullopt;
  if (SendQueue.compare(0, job_.length, job_.text) == 0) SendQueue.erase(0, job_.length);
  size_t h = std::hash<std::string>{}(job_.text);
  job_ = {};
  auto it = std::find_if(tags_.begin(), tags_.end(), [h](const JobTag& t) { return t.hash == h; });
  if (it == tags_.end()) return std::nullopt;
  JobTag tag = *it;
  tags_.erase(it);
  return tag;
}

// The current job leaves the queue: the server has it.
void MailTransfer::CompleteCurrentJob() {
  if (std::optional<JobTag> tag = RemoveCurrentJob()) SetOutboxFlag(*tag, tag->flagWhenSent);
}

// The current job can never go out as it stands: it leaves the queue, and its Outbox copy
// stays queued for the user to send again.
void MailTransfer::DropCurrentJob() { RemoveCurrentJob(); }

bool MailTransfer::TakeNextJob() {
  for (;;) {
    job_ = {};
    if (SendQueue.empty()) {
      Send(std::string("QUIT") + kEol);
      SetProgress(100);
      TransferState = Idle;
      return false;
    }
    size_t c1 = SendQueue.find(kEol);
    size_t c2 = c1 == std::string::npos ? c1 : SendQueue.find(kEol, c1 + 2);
    size_t c3 = c2 == std::string::npos ? c2 : SendQueue.find(kEol, c2 + 2);
    size_t end = c3 == std::string::npos ? c3 : SendQueue.find('\x06', c3 + 2);
    if (end == std::string::npos) {
      // No whole record is left: nothing of it can be framed.
      size_t cut = SendQueue.find('\x06');
      SendQueue.erase(0, cut == std::string::npos ? std::string::npos : cut + 1);
      LogError("frmMain", "SmtpHelo", err::kTypeMismatch, "A damaged send job was removed");
      continue;
    }
    job_.present = true;
    job_.length = end + 1;
    job_.text = SendQueue.substr(0, job_.length);
    jobRecipients_ = SendQueue.substr(1, c1 - 1);
    std::string account = TrimBlanks(SendQueue.substr(c1 + 2, c2 - c1 - 2));
    if (IsNumber(account)) sendAccount_ = std::stoll(account);
    headerLine_ = SendQueue.substr(c2 + 2, c3 - c2 - 2);
    std::string body = SendQueue.substr(c3 + 2, end - c3 - 2);

    std::string n = std::to_string(sendAccount_);
    std::string sender = Setting("R" + n);
    if (sender.empty()) sender = Setting("email");
    std::string name = Setting("N" + n);
    if (name.empty()) name = Setting("Name");

    const std::pair<const std::string*, const char*> fields[] = {
        {&jobRecipients_, "the recipients"}, {&headerLine_, "the header line"},
        {&sender, "the return address"},     {&name, "the sender name"}};
    for (auto& [value, what] : fields) {
      if (HasLineBreakOrNul(*value)) {
        DropCurrentJob();
        RefuseUnsafe(what);
        return false;
      }
    }
    job_.recipients = SplitRecipients(jobRecipients_);
    job_.sender = BareAddress(sender);
    job_.senderName = TrimBlanks(name);
    const char* refusal = job_.recipients.empty() ? txt::kNoRecipient
                          : job_.sender.empty()   ? txt::kNoSender
                                                  : nullptr;
    if (refusal) {
      SendResult = SendFailed;
      DropCurrentJob();
      uint64_t s = session_;
      Box(refusal, MsgButtons::Ok, MsgIcon::Exclamation);
      if (s != session_) return false;
      continue;
    }
    bodyText_ = DotStuff(NormaliseLineEnds(body));
    bodySent_ = 0;
    return true;
  }
}

void MailTransfer::RefuseSmtp(const std::string& reply, bool blank, bool jobReply) {
  SendResult = SendFailed;
  // A permanent refusal of this message would refuse it again at every send.
  if (jobReply && !reply.empty() && reply[0] == '5') DropCurrentJob();
  uint64_t s = session_;
  Box(std::to_string(TransferState) + (blank ? " " : "") + txt::S(txt::kServerSaid) + reply);
  if (s != session_) return;
  EndMailSession();
}

void MailTransfer::SendHeaderBlock() {
  LocalTime t = clock().Now();
  std::string host = HostWithoutPort(Setting("smtp"));
  if (host.empty() || HasLineBreakOrNul(host)) host = HostWithoutPort(socket_.RemoteHost());
  if (host.empty()) host = "localhost";
  Send(MessageIdLine(t, host, ++messageIdCounter_, random().Next()) + kEol + XMailerLine() + kEol +
       DateLine(t) + kEol);
  Send("Reply-to: " + job_.sender + kEol + "Mime-Version: 1.0" + kEol);
  Send("To:\t" + jobRecipients_ + kEol);
  Send("From:\t" + (job_.senderName.empty() ? std::string() : job_.senderName + " ") + "<" +
       job_.sender + ">" + kEol + headerLine_ + kEol);
}

void MailTransfer::SendBodyEnd() {
  std::string last = bodyText_.substr(bodySent_) + kEol + "." + kEol;
  bodyText_.clear();
  bodySent_ = 0;
  awaitingEnd_ = true;
  if (JobsRemain()) {
    // The server's answer to this end is taken as the answer to HELO: the next job.
    TransferState = SmtpHelo;
    Send(last);
  } else {
    TransferState = SmtpDataEnd;
    Send(last);
    SetProgress(85);
    slicePending_ = 0;
  }
}

void MailTransfer::StepSmtp(const std::string& reply) {
  auto code = [&](const char* c) { return StartsWith(reply, c); };
  switch (TransferState) {
    case SmtpGreeting: {
      if (!code("220")) return RefuseSmtp(reply, false, false);
      std::string host = socket_.LocalHostName();
      if (host.empty()) host = "localhost";
      if (HasLineBreakOrNul(host)) return RefuseUnsafe("the local host name");
      Send("HELO " + host + kEol);
      TransferState = SmtpHelo;
      SetProgress(17);
      return;
    }
    case SmtpHelo:
      if (!code("250")) return RefuseSmtp(reply, true, awaitingEnd_);
      if (awaitingEnd_) CompleteCurrentJob();
      if (!TakeNextJob()) return;
      Send(std::string("RSET") + kEol);
      TransferState = SmtpRset;
      SetProgress(34);
      return;
    case SmtpRset:
      if (!code("250")) return RefuseSmtp(reply, false, false);
      Send("MAIL FROM:<" + job_.sender + ">" + kEol);
      TransferState = SmtpRcpt;
      rcptIndex_ = 0;
      SetProgress(51);
      return;
    case SmtpRcpt:
      if (!code("250") && !(rcptIndex_ > 0 && code("251"))) return RefuseSmtp(reply, false, true);
      Send("RCPT TO:<" + job_.recipients[rcptIndex_++] + ">" + kEol);
      if (rcptIndex_ >= job_.recipients.size()) TransferState = SmtpLastRcpt;
      SetProgress(68);
      return;
    case SmtpLastRcpt:
      if (!code("250") && !code("251")) return RefuseSmtp(reply, false, true);
      slicePending_ = 0;
      Send(std::string("DATA") + kEol);
      TransferState = SmtpData;
      SetProgress(78);
      return;
    case SmtpData:
      slicePending_ = 0;
      if (!code("354")) return RefuseSmtp(reply, false, true);
      SendHeaderBlock();
      if (bodyText_.size() - bodySent_ >= kSliceSize) {
        Send(bodyText_.substr(bodySent_, kSliceSize));
        bodySent_ += kSliceSize;
        slicePending_ = 1;
        return;
      }
      SendBodyEnd();
      return;
    case SmtpDataEnd:
      if (code("250")) {
        CompleteCurrentJob();
        SendResult = SendOk;
        SetStatus(txt::S(txt::kMessagesTransferred));
        Send(std::string("QUIT") + kEol);
        SetProgress(100);
        TransferState = Idle;
        return;
      }
      SendResult = SendFailed;
      if (!reply.empty() && reply[0] == '5') DropCurrentJob();
      {
        uint64_t s = session_;
        Box(txt::S(txt::kServerSaid) + reply);
        if (s != session_) return;
      }
      EndMailSession();
      return;
    default:
      return;
  }
}

void MailTransfer::Winsock1_SendComplete() {
  HandlerScope scope(*this);
  try {
    if (TransferState != SmtpData || slicePending_ == 0) return;
    if (bodyText_.size() - bodySent_ >= kSliceSize) {
      Send(bodyText_.substr(bodySent_, kSliceSize));
      bodySent_ += kSliceSize;
    } else {
      SendBodyEnd();
    }
  } catch (const AppError& e) {
    LogError("frmMain", "Winsock1_SendComplete", e);
  }
}

// ---------------------------------------------------------------------------------------
// Send Queued Messages

void MailTransfer::mnuQueue_Click() {
  HandlerScope scope(*this);
  try {
    sendAccount_ = -1;
    int64_t n = view_.SelectedAccount();
    int64_t rows = view_.MessageRowCount();
    int64_t accounts = ::kesrow::AccountCount();
    for (int64_t i = 0; i < rows; ++i) {
      std::string section = SectionName(i);
      if (ReadToc(section, "Flag", n) != "Q") continue;
      std::string id = ReadToc(section, "MsgID", n);
      bool waiting = std::any_of(tags_.begin(), tags_.end(),
                                 [&](const JobTag& t) { return t.outboxMsgId == id; });
      if (id.empty() || waiting) continue;  // already in the queue: never twice
      MsgRecord msg;
      if (ReadMsg(n, i, msg, /*markRead=*/false, /*decipher=*/false) != ReadOutcome::Read) continue;
      // Only the composer's copies, sent from an account that exists.
      if (!StartsWith(msg.ReplyTo, "OUTBOX199")) continue;
      size_t p = msg.From.find("> ");
      if (p == std::string::npos) continue;
      std::string a = TrimBlanks(msg.From.substr(p + 2));
      if (!AllDigits(a) || std::stoll(a) >= accounts) continue;
      // The copy goes out with its content lines in front of its text, as it was composed.
      std::string body = ContentLines(msg.Header) + kEol + msg.Body;
      if (body.find('\x06') != std::string::npos) continue;
      if (sendAccount_ == -1) sendAccount_ = std::stoll(a);
      QueueTagged({msg.To, a, "Subject: " + msg.Subject, body}, id, "R", i, n);
    }
    if (socket_.State() != Socket::kClosed || sendAccount_ == -1) return;
    StartSmtp(sendAccount_, true);
  } catch (const AppError& e) {
    LogError("frmMain", "mnuQueue", e);
  }
}

// ---------------------------------------------------------------------------------------
// The automatic check timer

std::string ClockText(const LocalTime& t, const std::string& marker) {
  return marker == "[ic]" ? TimeText(t) : ClockPanelText(t);
}

void MailTransfer::Timer1_Timer() {
  try {
    LocalTime now = clock().Now();
    view_.SetClockPanels(ClockText(now, txt::S(txt::kLanguageMarker)), DateText(now));
    CheckTimeouts();
    if (++SecondTick != 60) return;
    SecondTick = 1;
    // The count stops at its top instead of wrapping, and a check that fell due while it
    // could not start follows as soon as it can.
    if (IdleMinutes < 255) ++IdleMinutes;
    int interval = view_.IntervalValue();
    if (interval <= 0 || IdleMinutes < interval) return;
    if (view_.CheckMailCaption() != txt::S(txt::kCheckMail) || view_.SelectedAccountText() == txt::S(txt::kOutboxRow))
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
void QueueSendJob(const SendJob& job, const std::string& outboxMsgId,
                  const std::string& flagWhenSent) {
  if (installed)
    installed->QueueSendJob(job, outboxMsgId, flagWhenSent);
  else
    SendQueue += FormatSendJob(job);
}

}  // namespace kesrow
