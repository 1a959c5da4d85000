// SMTP sending: connecting to each job's own account's server in turn, taking the jobs off
// the send queue server by server, the replies' gate, the header block, the body in slices
// and the refusals. One run takes the jobs server by server, each server's in queue order;
// a server that fails before it took its jobs is held for the rest of the run, and its
// jobs stay queued.
//
// A 5xx to one message fails that message only. Another 4xx to a message (MAIL, RCPT, DATA
// or the data's end: greylisting, a full mailbox) puts it off: it stays queued in its place
// and its Outbox copy "Q", RSET clears the transaction, and the next job goes on; one box
// at the end of the run names the messages refused and those put off. A 421, whenever it
// comes, is the server closing: nothing more goes on that connection, not even QUIT. That
// server, like one not reached, not greeted, lost or silent before a message's 250, or one
// that answers while the data goes out, keeps its own jobs queued in their order, its box
// naming it by host:port, and the run goes on with the next server's; a run that left mail
// queued starts no send asked for meanwhile: that waits for the next one. A message sent
// again from the queue keeps the Message-Id of its first delivery, stored beside its Outbox
// copy before the data (send_queue.h).
#pragma once

#include <cstdint>
#include <deque>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "transfer/send_queue.h"
#include "transfer/transfer_session.h"

namespace kesrow {

// SendResult values: how the last send ended.
enum SendResultValue : uint8_t { SendNone = 0, SendOk = 1, SendFailed = 2, SendCancelled = 3 };

// What a send uses of the transfer besides what every session does.
class SendServices : public TransferServices {
 public:
  // A new connection to host:port (one for each server of the run), under the transfer's
  // Cancel and timeouts; the wait cursor shows.
  virtual void ConnectTo(const std::string& host, int32_t port) = 0;
  // The send queue, oldest job first.
  virtual std::deque<QueuedSendJob>& Queue() = 0;
  // The mailbox shown in the main window's list, -1 for none.
  virtual int64_t SelectedAccount() = 0;

 protected:
  ~SendServices() = default;
};

class SmtpSession final : public TransferSession {
 public:
  explicit SmtpSession(SendServices& t) : t_(t) {}

  // A new run for `account`'s send: the oldest queued job's server first. quiet: the
  // status line does not say "Connecting" (Send Queued Messages).
  void Start(int64_t account, bool quiet);
  // Whether the run now ending held back mail (a server held, a message put off); what it
  // held is forgotten from now on.
  bool TakeHeld();
  // The one box of the messages refused or put off in the session now ending; false when
  // none was.
  bool TellRefusedMessages();

  // How the last send ended (SendResultValue); a cancel sets it too.
  uint8_t SendResult() const { return result_; }
  void SetSendResult(uint8_t result) { result_ = result; }

  // TransferSession.
  void OnConnect() override {}
  ReplyKind NextReplyKind() const override { return ReplyKind::Smtp; }
  void OnReply(std::string& reply) override;
  // The body's next slice once the socket has sent the last one.
  void OnSendComplete() override;
  bool OnClose() override;
  bool OnError(const std::string& boxText, const std::string& statusText) override;
  void OnFailed() override { result_ = SendFailed; }
  // The connection is gone: the job in work goes back to where it stood in the queue, and
  // nothing more of it is sent.
  void OnSessionEnd() override;
  uint8_t State() const override { return smtp_.state; }

 private:
  // A new connection: nothing of a job is in work on it yet.
  void NewConnection();
  // An outgoing server as the socket is given it: the host and the port (25 unless given).
  struct SmtpServer {
    std::string host;
    int32_t port = 25;
    bool operator==(const SmtpServer& other) const;  // hosts without regard to case
    std::string Address() const { return host + ":" + std::to_string(port); }
  };
  struct CurrentJob {
    bool present = false;
    uint64_t serial = 0;  // of its entry at the head of the send queue
    size_t takenFrom = 0;  // where it stood in the queue before it was moved to the head
    std::vector<std::string> recipients;
    std::string sender, senderName;
  };
  struct RefusedMessage {
    std::string subject, reply;
    bool inOutbox = false;  // its Outbox copy stays queued
    bool putOff = false;    // a 4xx: its job stays queued too
  };
  struct SmtpState {
    uint8_t state = 0;  // SmtpStateValue, 0 idle: what the next reply answers
    size_t rcptIndex = 0;
    bool awaitingEnd = false;  // the end marker of the current job awaits its reply
    bool inData = false;       // DATA was answered 354: the message's data is going out
    // The replies' gate: true when `reply` answers the command sent in `state` so that the
    // run goes on.
    bool Accepts(uint8_t state, std::string_view reply) const;
    // A refusal in `state` is the current message's own (its MAIL, RCPT, DATA or end).
    bool MessageReply(uint8_t state) const;
  };

  void StepSmtp();  // the step of the state whose reply the gate accepted
  bool TakeNextJob();  // false when the transfer ended or no job is left (QUIT sent)
  void StartNextJob();  // takes the next job and sends RSET, or QUIT when none is left
  std::optional<OutboxTag> RemoveCurrentJob();
  void CompleteCurrentJob();
  void DropCurrentJob();
  // The job in work was not sent: it goes back to where it stood in the queue.
  void PutBackCurrentJob();
  // A reply the gate refused: a 421 (or any reply while the data goes out) leaves the
  // server, a 5xx to the message itself fails it alone and another 4xx puts it off (the
  // next goes on); anything else ends the run with a box.
  void RefuseSmtp(const std::string& reply);
  // The server refused the current message, for good or (putOff) for now: its copy stays
  // queued, a job put off stays in the queue, and the next goes on.
  void RefuseCurrentMessage(const std::string& reply, bool putOff);
  void RefuseUnsafe(const std::string& what);
  void SendHeaderBlock();
  void SendNextSlice();  // the next slice of the body, or its end
  void SendBodyEnd();
  // A job other than the one in work waits for a server not held in this run.
  bool JobsRemain();
  // The job goes out in this run: not put off in it, its server not held.
  bool WaitsInThisRun(const QueuedSendJob& q);
  void SetOutboxFlag(const OutboxTag& tag, const std::string& flag);
  // Where an account's mail leaves (read once per run).
  SmtpServer ServerOf(int64_t account);
  void ConnectSmtp(SmtpServer server, bool quiet);
  // The jobs of the server just left are done: on to the server of the oldest job left.
  void ConnectNextServer();
  // The server of the oldest queued job whose server has not failed in this run.
  std::optional<SmtpServer> NextServer();
  bool FailedInThisRun(const SmtpServer& server) const;
  // The server connected to failed before it took the job in work (it could not be
  // reached, refused the greeting or HELO, said 421, closed or fell silent): its jobs stay
  // queued, the error's box (statusText then on the status line, unless empty) names the
  // server whose mail stays, and the run goes on with the next server's jobs.
  void LeaveFailedServer(const std::string& boxText, const std::string& statusText);

  SendServices& t_;
  SmtpState smtp_;
  uint8_t result_ = SendNone;
  SmtpServer server_;   // connected to now
  std::unordered_map<int64_t, SmtpServer> accountServers_;  // this run's, by account
  int64_t sendAccount_ = -1;
  std::string jobRecipients_, jobSubject_, bodyText_;
  size_t bodySent_ = 0;  // bytes of bodyText_ already sent
  int slicePending_ = 0;
  CurrentJob job_;
  uint64_t jobSerial_ = 0;
  std::vector<RefusedMessage> refused_;  // in this session, told at its end
  // Serials of this run's jobs put off: not taken again in it.
  std::unordered_set<uint64_t> putOff_;
  // This run's servers that failed before taking their jobs: passed over from then on,
  // their jobs left queued.
  std::vector<SmtpServer> held_;
  uint64_t messageIdCounter_ = 0;
};

}  // namespace kesrow
