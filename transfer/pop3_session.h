// The POP3 check as a session of the transfer: the login, the capabilities, the sizes and
// the ids (one listing, or one UIDL a message), the duplicate test by unique id (and by
// header where an id proves nothing), the retrieval one command at a time, pipelined or in
// a window of RETRs, the held-back messages and the witness that proves them in step, the
// intake through the filters and the deletion of what is safely stored.
//
// The reply gate (OnReply): bytes behind a reply while one command was out (no PIPELINING;
// the witness, the last DELE out, the QUIT) are out of step. A reply that begins "+OK" goes
// to the step of the state. One that begins "-ER" is a refusal the step takes in CAPA, LIST,
// UIDL, the id listing, TOP, NOOP, RETR (the server will not give that message: it is passed
// over for this check and named at its end) and DELE (that message stays on the server); in
// any other state it ends the check with a box that names the state's number. Anything else
// is out of step while a RETR, a UIDL, the id listing, TOP, DELE, the witness or the QUIT
// after it is awaited, ends the check with a box in the login, STAT, CAPA and LIST states,
// and is taken only by a QUIT.
//
// The dialogue. CAPA follows the login; the ids come in one UIDL listing after LIST
// (refused: "UIDL n" a message). Once a RETR reply announced its LIST size, every status
// line must announce its own, and proves the message before it (a first one that does not
// leaves the proofs to "UIDL n" replies). Only when the CAPA answer names PIPELINING do
// commands go out together: RETRs of the messages not stored in a window (64 messages, 4 MB
// of LIST sizes), and once the witness is in, the DELEs (256 at a time). A reply out of step
// ends the check before any DELE and marks the account's server (account_settings.h):
// while the mark stands, one command goes at a time and each id is asked alone, until the
// capability names of its CAPA answer change. A fetched message is held back until the
// reply after it is in step (a refusal is no proof); after the last one a NOOP is the
// witness, whose reply must be one status line with nothing behind it. The witness and QUIT
// go out alone; each DELE is answered by one status line, in order, QUIT follows only the
// last DELE reply in step, and no DELE goes before the commit of what it deletes. A RETR
// whose data opens with a status line is out of step, and so, while pipelining, is one more
// than 10% and 1 KiB off LIST's size; one command at a time, one under half of it is stored
// but kept on the server. Such copies, one committed on a witness that a later reply
// belied, and those committed on status lines as proof in a check that ended out of step,
// are listed in krkeep<N>.txt and never let a check delete their message.
//
// The id proofs. Each stored id is kept with its copies (index sections, dropped-id lines)
// by the size LIST gave then (index key ServerSize beside UIDL, read with any quote marks
// kept; a copy without it counts for any size), less those whose server message was
// confirmed deleted (known_ids.h); a listed message takes a copy of its size, else one
// without a size, and is passed over. An id known only at another size, or any message
// while index sections without an id are unmatched (an index rebuilt), is judged by its
// header (SameStoredHeader, mail/stored_header.h), read with "TOP n 0" where CAPA names TOP,
// else from the message fetched: the same message gives its copy the new size (and a
// section its id back) and is neither stored nor filtered again; it leaves the server only
// when its whole data was compared. Ids longer than 70 characters are compared and stored
// as their SHA-256 digest. Running out of memory ends the check with one box.
#pragma once

#include <cstdint>
#include <deque>
#include <optional>
#include <string>
#include <string_view>
#include <tuple>
#include <unordered_map>
#include <unordered_set>
#include <utility>
#include <vector>

#include "store/server_ids.h"
#include "transfer/filter_engine.h"
#include "transfer/hold_policy.h"
#include "transfer/known_ids.h"
#include "transfer/reply_assembler.h"
#include "transfer/transfer_session.h"

namespace kesrow {

struct MsgRecord;
class TransferView;

class Pop3Session final : public TransferSession, private FilterActions {
 public:
  // What the next reply from the server answers, by the numbers the transfer's boxes show
  // ("Server said  4 ..."). The gate takes a reply that is no status line only in the
  // states from SmtpGreeting on, which holds DELE's number, and in Idle (the QUIT).
  enum class PopState : uint8_t {
    Idle = 0,
    Greeting = 1,
    User = 2,
    Pass = 3,
    Stat = 4,
    Capa = 5,
    List = 6,
    Noop = 7,  // NOOP after the last message fetched: its reply proves the stream in step
    Retr = 13,
    Uidl = 24,
    Top = 25,  // TOP n 0: the header of a message judged by it
    UidlList = 26,  // UIDL without an argument: every message's id in one listing
    Dele = 112,
  };
  static constexpr uint8_t Number(PopState s) { return static_cast<uint8_t>(s); }

  // The assembler is the transfer's: the session reads what waits behind a reply (one
  // command at a time, nothing may) and the start of a message still arriving.
  Pop3Session(CheckServices& t, TransferView& view, ReplyAssembler& assembler)
      : t_(t), view_(view), assembler_(assembler) {}

  // A check of the account CheckAccount() for this user: the greeting is awaited.
  void Start(std::string user, std::string password);

  // TransferSession.
  void OnOpened() override;  // reads what the mailbox holds before any reply
  void OnConnect() override {}
  ReplyKind NextReplyKind() const override;
  void OnReply(std::string& reply) override;  // the reply gate
  bool OnPartialReply() override;
  bool OnClose() override;
  bool OnError(const std::string&, const std::string&) override { return false; }
  void OnTick() override;
  void OnSessionEnd() override;
  uint8_t State() const override { return Number(state_); }

  int64_t ServerCount() const { return pop_.serverCount; }
  int64_t MessageIndex() const { return pop_.messageIndex; }
  // How much of a check may wait for the disk together: at most `messages` messages, the
  // oldest of them stored at most `ms` milliseconds ago (256 and 250 unless set).
  void SetBatchLimits(size_t messages, int64_t ms);

 private:
  // Held: stored, waiting for the commit that puts it on disk. Kept: the same message as a
  // stored copy by its header, whose data was not compared whole: it stays on the server.
  // Refused: the server would not give it; the next check asks again.
  enum class Fate : uint8_t { Unknown, Known, Stored, Dropped, Failed, Held, Kept, Refused };
  // What the header rule found for a message: another one, or the same as a copy, its whole
  // data compared (the stored record holds it all) or not.
  enum class Sameness { Another, Same, SameWhole };
  enum class DispResult { Held, Dropped, Failed };

  // FilterActions.
  void PlayFilterSound(const std::string& path) override;
  void ShowFilterAlert(const std::string& text) override;
  void ShowReplyDraft(const ReplyDraft& draft) override;
  int64_t SelectedAccount() override;
  int64_t AccountCount() override;

  // What the steps use of the transfer.
  void Send(const std::string& text) { t_.Send(text); }
  MsgResult Box(const std::string& text, MsgButtons buttons = MsgButtons::Ok, MsgIcon icon = MsgIcon::None) {
    return t_.Box(text, buttons, icon);
  }
  void EndMailSession() { t_.EndMailSession(); }
  void EndWithBox(const std::string& text) { t_.EndWithBox(text); }
  void EndOutOfStep(const std::string& reply);  // a reply that does not answer the command
  void RefuseUnsafe(const std::string& what);

  void Dispatch(std::string& reply);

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
  // The server will not give the message in work: passed over, and the check goes on.
  void StepPopRetrRefused(const std::string& reply);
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
  // The witness, a DELE and the QUIT after a witness go out alone even while pipelining,
  // and each is answered by one status line.
  bool AwaitsStatusOnly() const;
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
  // The next DELEs of what may leave the server, while the window has room.
  void SendDeles();
  int64_t NextDeletable(int64_t after) const;
  // The server as the mark names it: host in lower case, ":", port.
  std::string ServerAddress() const;
  // What the server would not give or delete in this check, once, when it has ended.
  void TellRefused();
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

  CheckServices& t_;
  TransferView& view_;
  ReplyAssembler& assembler_;
  PopState state_ = PopState::Idle;
  std::string checkUser_, checkPassword_;  // who the check fetches for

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
    // time (pipelining) once a reply proved that the server's status lines carry LIST's
    // sizes; from then on each must, as the proof of the message before it.
    bool idList = false;
    bool windowOpen = false;
    std::unordered_map<int64_t, std::string> listingIds;  // by message number, as given
    int64_t judged = 0;                   // the last message number judged
    std::deque<int64_t> inFlight;         // RETRs out, in order
    int64_t inFlightBytes = 0;            // their LIST sizes
    int64_t headerNext = 0;               // judged by its header, started once nothing is out
    bool headerNoSizeQuestion = false;
    int64_t comparing = 0;                // out alone, to be compared with a copy
    // Committed on status lines as proof (id, LIST size), several RETRs out or one: a
    // check that then ends out of step cannot tell where the replies left their commands,
    // so none of them is proof for a DELE.
    std::vector<std::pair<std::string, int64_t>> windowCommitted;
    bool pipelining = false;  // the server's CAPA answer names PIPELINING, and no mark stands
    std::string capaNames;    // of the server's CAPA answer this check, for the mark
    bool oneByOne = false;    // the mark stands: one command at a time, each id alone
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
    std::vector<int64_t> retrRefused;  // messages the server would not give, in order
    std::string retrRefusal;           // its first such reply, to show
    std::deque<int64_t> deleOut;       // DELEs out, in order
    int64_t deleNext = 0;              // the last message considered for a DELE
    std::vector<int64_t> deleRefused;  // DELEs the server refused: those stay there
    int64_t notStored = 0;
    std::unordered_map<int64_t, int64_t> heldNumbers;  // commit ticket -> message number
    std::unordered_map<int64_t, int64_t> heldTickets;  // message number -> its tickets not committed yet
    HoldPolicy hold{256, SIZE_MAX, 250};  // the held-back messages' commit
  };
  Pop3State pop_;
};

}  // namespace kesrow
