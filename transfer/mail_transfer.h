// The mail transfer of the main window's socket: starting and cancelling a check, the
// reply gate, POP3 retrieval, the mail intake through the filters, the send queue and Send
// Queued Messages, the end of a transfer, the socket's close and error events, the
// timeouts and the automatic check timer. SMTP sending is SmtpSession's (smtp_session.h)
// and a web-mail check WebMailCheck's (webmail.h): the transfer hands them the socket's
// events (transfer_session.h) and lends them its services.
// mail_transfer.cpp holds the session, the gate and the events; pop3_retrieval.cpp and
// send_queue.cpp the rest.
//
// One transfer runs at a time; each socket event runs one step and returns. While one runs
// the transfer is busy and the Check Mail button offers to cancel it.
#pragma once

#include <cstdint>
#include <deque>
#include <optional>
#include <string>
#include <string_view>
#include <tuple>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "platform/core/clock.h"
#include "platform/core/prompter.h"
#include "platform/core/socket.h"
#include "store/server_ids.h"
#include "transfer/feedback.h"
#include "transfer/filter_engine.h"
#include "transfer/hold_policy.h"
#include "transfer/known_ids.h"
#include "transfer/reply_assembler.h"
#include "transfer/send_queue.h"
#include "transfer/smtp_session.h"
#include "transfer/transfer_session.h"

namespace kesrow {

struct MsgRecord;

// TransferState values: what the next reply from the server means.
enum TransferStateValue : uint8_t {
  Idle = 0,
  PopGreeting = 1,
  PopUser = 2,
  PopPass = 3,
  PopStat = 4,
  PopCapa = 5,
  PopList = 6,
  PopNoop = 7,  // NOOP after the last message fetched: its reply proves the stream in step
  PopRetr = 13,
  PopTop = 25,  // TOP n 0: the header of a message judged by it
  PopUidl = 24,
  PopUidlList = 26,  // UIDL without an argument: every message's id in one listing
  PopDele = 112,
  SmtpGreeting = 30,
  SmtpHelo = 31,
  SmtpRset = 32,
  SmtpRcpt = 33,
  SmtpLastRcpt = 34,
  SmtpData = 35,
  SmtpDataEnd = 36,
  SmtpQuitToNext = 37,  // QUIT sent; the jobs of another server follow on a new connection
  WebMail = 40,
};

// Transfer globals. The composer's and the viewer's windows reach the transfer only through
// QueueSendJob and StartSendSession (at the end of this file). SendQueue is process-wide:
// the main window's menus read it, and a job queued while no transfer is installed waits
// in it. TransferState is the POP3 check's and the web-mail check's state (a send's is
// its session's); MailTransfer::State() reads the running one.
extern uint8_t TransferState;
extern std::deque<QueuedSendJob> SendQueue;  // oldest first; never stored

inline constexpr const char* kWebMailHost = "www.hotmail.com";

// What the transfer reads and changes on the main window.
class TransferView : public StatusView {
 public:
  // The account boxes and lists as they stand (a check uses unsaved edits).
  virtual std::string ServerText() = 0;           // frmMain.Text2
  virtual std::string UserText() = 0;             // frmMain.txtUser
  virtual std::string PasswordText() = 0;         // frmMain.txtPass
  virtual int64_t SelectedAccount() = 0;          // frmMain.List1.ListIndex, -1 for none
  virtual std::string SelectedAccountText() = 0;  // the selected row's text, "" for none
  virtual int64_t MessageRowCount() = 0;          // rows of frmMain.lstEmails
  // What a transfer changes.
  virtual void SetCheckMailCaption(const std::string& caption) = 0;
  virtual void SetCheckMailEnabled(bool enabled) = 0;
  virtual void SetWaitCursor(bool wait) = 0;
  virtual void SetMainCaption(const std::string& caption) = 0;
  virtual void EnableAccountList() = 0;
  virtual void FillMsgList() = 0;
  // A check stored messages first .. first + count - 1 of mailbox N (its list grows by
  // them, batch by batch, instead of being rebuilt after every message).
  virtual void MessagesStored(int64_t mailbox, int64_t first, int64_t count) = 0;
  // A new composer window filled with a filter's reply draft (shown, caret placed, Tag).
  virtual void ShowReplyDraft(const ReplyDraft& draft) = 0;
  // The automatic check timer's controls.
  virtual int IntervalValue() = 0;  // frmMain.HScroll1.Value, minutes
  virtual void SetClockPanels(const std::string& clock, const std::string& date) = 0;
};

class MailTransfer final : public SocketEvents, private FilterActions, private TransferServices {
 public:
  MailTransfer(TransferView& view, Socket& socket);
  ~MailTransfer() override;
  MailTransfer(const MailTransfer&) = delete;
  MailTransfer& operator=(const MailTransfer&) = delete;

  // Check Mail (button, menu, toolbar, double click, timer): starts a check of the
  // selected account, or cancels the running transfer.
  void cmdCheckMail_Click();
  // Send Queued Messages: every queued Outbox copy goes into the send queue.
  void mnuQueue_Click();
  // Starts a send of the queued jobs (the caller has queued its own), each through its own
  // account's outgoing server: the oldest job's server first, then server by server.
  // While a transfer runs nothing is cut: a running send takes the jobs along, and after a
  // check or a send that ended with QUIT a session starts for them; after a failure or
  // Cancel they wait for Send Queued Messages.
  void StartSendSession(int64_t account);
  // Ends the running transfer and resets the feedback.
  void EndMailSession() override;
  // The one-second tick: clock, minute count, automatic check, timeouts.
  void Timer1_Timer();
  // Ends a transfer whose server does not connect or stopped answering. Run by the tick.
  void CheckTimeouts();

  // Queues a job; outboxMsgId names its Outbox copy (the MsgID of its index section),
  // whose Flag becomes "Q" now and flagWhenSent once the server accepted the message.
  // Taken by value: a caller done with its job moves it in rather than copying the body.
  void QueueSendJob(SendJob job, const std::string& outboxMsgId = {},
                    const std::string& flagWhenSent = "R");

  // The web-mail check's steps (a WebMailCheck made over Services()); without them a
  // web-mail check ends as soon as it connects.
  void SetWebMailCheck(TransferSession* check) { webMail_ = check; }
  // What a session may use of this transfer.
  TransferServices& Services() { return *this; }
  // Changes whenever a transfer starts or ends: a step that opened a box checks it after.
  uint64_t Session() const override { return session_; }
  // The TransferState number of the running transfer; 0 when none runs.
  uint8_t State() const { return active_ ? StateNow() : static_cast<uint8_t>(Idle); }
  // How the last send ended (SendResultValue).
  uint8_t SendResult() const { return smtpSession_.SendResult(); }
  // The socket carries a web-mail check (HTTP).
  bool InWebMailSession() const { return WebMailSession; }

  // SocketEvents.
  void Winsock1_Connect() override;
  void Winsock1_DataArrival(int64_t bytesTotal) override;
  void Winsock1_SendComplete() override;
  void Winsock1_Close() override;
  void Winsock1_Error(int32_t number, const std::string& description) override;

  // A check or send is under way (from its start to EndMailSession).
  bool Busy() const { return busy_; }

  // The main window's transfer variables (read by tests and the web-mail steps).
  int64_t CheckAccount() const override { return checkAccount_; }
  int64_t ServerCount() const { return pop_.serverCount; }
  int64_t MessageIndex() const { return pop_.messageIndex; }
  // How much of a check may wait for the disk together: at most `messages` messages, the
  // oldest of them stored at most `ms` milliseconds ago (256 and 250 unless set).
  void SetBatchLimits(size_t messages, int64_t ms);
  Socket& Winsock1() override { return socket_; }
  // Sends one protocol line (the sessions use it too).
  void Send(const std::string& text) override;
  // A modal box of the transfer; the inactivity timeout does not count while it is open.
  MsgResult Box(const std::string& text, MsgButtons buttons = MsgButtons::Ok,
                MsgIcon icon = MsgIcon::None) override;

 private:
  // Held: stored, waiting for the commit that puts it on disk. Kept: the same message as a
  // stored copy by its header, whose data was not compared whole: it stays on the server.
  enum class Fate : uint8_t { Unknown, Known, Stored, Dropped, Failed, Held, Kept };
  // What the header rule found for a message: another one, or the same as a copy, its whole
  // data compared (the stored record holds it all) or not.
  enum class Sameness { Another, Same, SameWhole };
  enum class DispResult { Held, Dropped, Failed };
  class HandlerScope;

  // FilterActions.
  void PlayFilterSound(const std::string& path) override;
  void ShowFilterAlert(const std::string& text) override;
  void ShowReplyDraft(const ReplyDraft& draft) override;
  int64_t SelectedAccount() override;  // and TransferServices'
  int64_t AccountCount() override;

  // TransferServices (the rest are public above).
  void ConnectTo(const std::string& host, int32_t port) override;
  void Reconnect() override;
  std::deque<QueuedSendJob>& Queue() override { return SendQueue; }
  void SetWebMailSession(bool on) override { WebMailSession = on; }
  void SetCheckDoneNotice() override { CheckDoneNotice = true; }

  // The state of the running transfer, whether it runs or not.
  uint8_t StateNow() const { return smtp_ ? smtpSession_.State() : TransferState; }

  void BeginConnection(bool pop);
  void ProcessReplies(uint64_t session);
  ReplyKind KindForState() const;
  void Gate(std::string& reply);
  void Dispatch(std::string& reply);
  void EndWithBox(const std::string& text);
  void EndOverrun();  // a reply ran past its bound
  void EndOutOfStep(const std::string& reply);  // a reply that does not answer the command
  void RefuseUnsafe(const std::string& what);

  // POP3.
  struct FetchedMessage;
  void StepPopCapa(const std::string& reply);
  void StepPopStat(const std::string& reply);
  void StepPopList(const std::string& reply);
  void StepPopUidl(const std::string& reply);
  void StepPopUidlList(const std::string& reply);
  // What the listing's id of message `number` decides, with its bookkeeping.
  enum class IdAction { Fetch, Known, Header };
  struct Judged {
    IdAction action = IdAction::Fetch;
    bool noSizeQuestion = false;  // fetched only to be compared with sections that lost their ids
  };
  Judged TakeId(int64_t number, const std::string& id);
  // With the ids listed first: the next messages judged and their RETRs sent while the
  // window has room; false when a message judged by its header was started alone.
  bool FillWindow();
  void InWork(int64_t number);  // the message whose reply comes next
  // The message in work is done, with the ids listed first.
  void NextInWindow();
  // Every message of the listing is done: those passed over too early, or the end.
  void EndOfListing();
  void StepPopTop(const std::string& reply);
  // The message in work is judged by its header (TOP where the server has it, else RETR).
  void AskHeader();
  // The message `number` listed with `id` and `size`, whose header (and, from RETR, body)
  // is given: matched to a copy not matched yet, whose size (and id) it then gets back.
  Sameness MatchByHeader(const std::string& id, int64_t size, std::string_view header, const std::string* body);
  std::string ProofOfRecord(const KnownCopy& copy);
  // The copies' new sizes and ids reach the index and the dropped-id file (with a commit).
  void WriteMatchedCopies();
  // The listing gave the id of message `number` more often than copies prove: the ones
  // passed over before are fetched after all.
  void UnproveEarlier(int64_t number);
  bool RetrFirstPiece(std::string_view statusLine);
  void StepPopRetr(std::string& reply);
  // The size LIST gave message `number`, -1 when none.
  int64_t ListedSize(int64_t number) const;
  // The status line announces the size LIST gave the message in work.
  bool AnnouncesListed(std::string_view statusLine) const;
  // Hands a fetched message to the intake; false when that ended the session.
  bool StoreFetched(FetchedMessage message);
  // The message held back until a reply after it proved the replies in step goes to the
  // intake now; false when that ended the session.
  bool ConfirmHeldBack();
  // The check's last reply is handled: bytes beyond it are out of step (the check ends,
  // false); otherwise the message held back is proven in step.
  bool EndsInStep();
  // The message in work sent more than it announced: one box names it.
  void TellSentMore();
  // Without PIPELINING one command is answered at a time.
  bool SingleSteps() const;
  // The witness answered in step: the message held back is committed, the check goes on.
  void StepPopNoop();
  // The message committed on the witness is no proof for a DELE at any later check: the
  // replies after the witness were out of step.
  void KeepWitnessed();
  // A stored copy of this id and LIST size proves nothing for a DELE: it stays on the server.
  void KeepOnServer(const std::string& uidl, int64_t listedSize);
  bool IsKept(int64_t number) const;
  void ReadKeptUidls();
  void StepPopDele(const std::string& reply);
  int64_t NextDeletable(int64_t after) const;
  void SetFate(int64_t number, Fate f);
  void NextUidl();
  void SendRetr();  // the message in work's RETR (and those fetched ahead)
  void AfterKnownMessage();  // the message in work is stored already
  // The message in work is done: the next UIDL, a message passed over too early, or the end.
  void AfterMessage();
  void FetchPassedOver();  // the next of them (revisit_ is not empty)
  void FinishDownloads(bool deleteMessages);
  bool IsDeletable(int64_t number) const;
  void TellNotStored();
  void ReadKnownUidls();
  void RecordConfirmedDeletions();  // after the server confirmed QUIT
  DispResult Disp(std::string text, const FetchedMessage& from);
  void Hold(int64_t ticket, int64_t number);  // message `number` waits for that ticket's commit
  bool LeaveOnServer() const;
  // Commits the held-back messages when the batch is full or old enough.
  void CommitIfDue();
  // Commits every held-back message now (before a DELE, a QUIT, the end of a session).
  void CommitHeld();
  // Takes in what commits stored or failed to store, whoever caused them.
  void TakeCommits();

  // Sending.
  void QueueTagged(SendJob job, const std::string& outboxMsgId,
                   const std::string& flagWhenSent, int64_t hint, int64_t mailbox);
  void StartSmtp(int64_t account, bool quiet);
  // A send asked for while a transfer ran starts now, when that transfer completed.
  void StartWaitingSend(bool completed);

  void Touch();
  // The busy flag with the Check Mail caption that shows it: "&Cancel" while busy.
  void SetBusy(bool busy);

  TransferView& view_;
  Socket& socket_;
  TransferSession* webMail_ = nullptr;
  ReplyAssembler assembler_;

  uint64_t session_ = 1;  // changes whenever a transfer starts or ends
  bool busy_ = false;
  bool active_ = false;
  bool smtp_ = false;  // the running (or last) transfer is a send
  // The socket carries a web-mail check: the close ends no transfer, and the connect sends
  // the check's request.
  bool WebMailSession = false;
  // The web-mail check ended without new mail: EndMailSession says "Done checking mail".
  bool CheckDoneNotice = false;
  bool connecting_ = false;
  bool cancelling_ = false;
  int handlerDepth_ = 0;
  int64_t connectStartMs_ = 0;
  int64_t lastActivityMs_ = 0;

  // Who and what a check (POP3 or web mail) fetches for.
  std::string checkUser_, checkPassword_;
  int64_t checkAccount_ = 0;

  // A message whose reply has been read whole.
  struct FetchedMessage {
    int64_t number = 0;        // on the server
    std::string uidl;          // as compared and stored ("" for none)
    int64_t listedSize = -1;   // as LIST gave it
    std::string text;
    bool compare = false;      // judged by its header before it is stored
    bool shortOfListing = false;  // under half of LIST's size: no proof for a DELE
  };
  // A POP3 check.
  struct Pop3State {
    int64_t knownCount = 0;
    int64_t serverCount = 0;
    int64_t messageIndex = 0;
    int64_t currentMsgNumber = 0;
    std::string currentUidl;
    int retrStarted = 0;
    double messageSize = 0;
    int newMailFlag = 0;
    // How often earlier checks stored each id (index sections and dropped-id lines): a
    // listing that gives an id more often than that has messages none of which is proven stored.
    std::unordered_map<std::string, KnownId> knownUidls;
    // How many stored copies of each id the server confirmed deleted since (krgone file);
    // knownUidls counts them out already.
    std::unordered_map<std::string, int64_t> goneUidls;
    std::vector<std::string> deleConfirmed;  // ids of this check's DELEs answered "+OK"
    // The copies with a size by id (sections and dropped lines), for the header rule.
    std::unordered_map<std::string, std::vector<KnownCopy>> copies;
    std::vector<KnownCopy> idless;  // sections without an id (an index rebuilt)
    std::unordered_multimap<std::string, size_t> idlessByProof;  // built when first needed
    bool idlessProofs = false;
    int64_t idlessLeft = 0;  // not matched yet
    std::vector<DroppedId> droppedIds;  // of the dropped-id file, as read at the start
    std::vector<std::pair<DroppedId, int64_t>> droppedResized;  // line, its new size
    std::unordered_map<std::string, int64_t> sectionOf;  // MsgID -> message number at the start
    std::vector<std::tuple<std::string, std::string, std::string>> tocEdits;  // section, key, value
    bool top = false;             // the server's CAPA answer names TOP
    bool compare = false;         // the message in work is judged by its header before storing
    bool noSizeQuestion = false;  // fetched only to be compared with sections that lost their ids
    std::unordered_map<std::string, int64_t> listed;  // how often this listing gave each id so far
    std::vector<std::string> uidlOf;  // by message number: its id in this listing ("" for none)
    std::vector<int64_t> revisit;     // passed over, then their id came again: fetched at the end
    bool revisiting = false;          // the message in work is one of them
    bool lastPassedOver = false;      // the listing's last message was stored already: no DELE
    std::vector<Fate> fate;  // by message number, 1 .. ServerCount
    int64_t uidlAhead = 0;   // the last message number whose UIDL went out
    int64_t retrAhead = 0;   // the last message number whose RETR went out
    bool fetchAhead = false;  // RETRs may go out before their UIDL replies are read
    // The ids came in one listing: RETRs go out only for messages not stored, several at a
    // time once a reply proved that the server's status lines carry LIST's sizes.
    bool idList = false;
    bool windowOpen = false;
    std::vector<std::string> listingIds;  // by message number ("" for none given)
    int64_t judged = 0;                   // the last message number judged
    std::deque<int64_t> inFlight;         // RETRs out, in order
    int64_t inFlightBytes = 0;            // their LIST sizes
    int64_t headerNext = 0;               // judged by its header, started once nothing is out
    bool headerNoSizeQuestion = false;
    int64_t comparing = 0;                // out alone, to be compared with a copy
    // Committed while several RETRs were out (id, LIST size): a check that then ends out
    // of step cannot tell where the replies left their commands, so none of them is proof
    // for a DELE.
    std::vector<std::pair<std::string, int64_t>> windowCommitted;
    bool pipelining = false;  // the server's CAPA answer names PIPELINING
    std::string capaAnswer;   // as the server gave it this check
    // Ids whose stored copy is no proof for a DELE, by the LIST size then (-1: none given).
    std::unordered_map<std::string, std::vector<int64_t>> keptUidls;
    std::unordered_set<int64_t> noProof;  // messages stored this check that stay on the server
    int64_t shortKept = 0;                // of them, those far shorter than listed (told once)
    // The message committed on the witness (NOOP) of this check: its id and LIST size.
    std::optional<std::pair<std::string, int64_t>> witnessed;
    std::unordered_map<int64_t, int64_t> listedSize;  // message number -> LIST's size
    // A fetched message waits here until the reply after it is known to be in step (or the
    // check ends in step): a reply cut short takes in the replies behind it.
    std::optional<FetchedMessage> heldBack;
    bool discardRetr = false;  // the RETR reply awaited is of a message stored already
    bool skipRetr = false;     // the message arriving is too large to store: it is dropped
    bool sentMoreTold = false;  // the message in work's excess was told
    int64_t notStored = 0;
    std::unordered_map<int64_t, int64_t> heldNumbers;  // commit ticket -> message number
    std::unordered_map<int64_t, int64_t> heldTickets;  // message number -> its tickets not committed yet
    HoldPolicy hold{256, SIZE_MAX, 250};  // the held-back messages' commit
  };
  Pop3State pop_;
  // Accounts whose check ended out of step in this run, with the server's CAPA answer of
  // that check: they go one command at a time until the answer changes.
  std::unordered_map<int64_t, std::string> outOfStepCapa_;

  SmtpSession smtpSession_{*this};
  int64_t waitingSendAccount_ = -1;  // a send asked for while a transfer ran

  int64_t pageRequestMs_ = -1;  // when the web-mail page in work was asked for
};

// The transfer of the running program (set by the main window), for the free procedures
// below; null when none is installed.
MailTransfer* CurrentTransfer();
void InstallTransfer(MailTransfer* transfer);

// Procedures for other windows (the composer's Send and the viewer's Forward queue a job and
// start a send); each does nothing when no transfer is installed.
void StartSendSession(int64_t account);
void EndMailSession();
void QueueSendJob(SendJob job, const std::string& outboxMsgId = {},
                  const std::string& flagWhenSent = "R");

}  // namespace kesrow
