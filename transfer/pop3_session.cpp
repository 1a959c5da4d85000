// The POP3 check: the reply gate, the login, the steps after it, the duplicate test by
// unique id, the intake through the filters and the deletion of what is safely stored.
#include "transfer/pop3_session.h"

#include <openssl/evp.h>

#include <algorithm>
#include <cctype>
#include <cmath>
#include <new>
#include <set>

#include "platform/core/ascii.h"
#include "platform/core/clock.h"
#include "platform/core/file_io.h"
#include "platform/core/app_error.h"
#include "platform/core/error_log.h"
#include "store/account_settings.h"
#include "store/globals.h"
#include "store/mailbox_batch.h"
#include "store/mailbox_store.h"
#include "mail/message_record.h"
#include "store/options.h"
#include "store/server_ids.h"
#include "platform/core/text_helpers.h"
#include "platform/core/value_text.h"
#include "transfer/reply_assembler.h"
#include "transfer/transfer_view.h"
#include "transfer/protocol_text.h"
#include "transfer/transfer_internal.h"
#include "transfer/transfer_texts.h"

namespace kesrow {

using namespace transfer_detail;

bool Pop3Session::LeaveOnServer() const { return StoredOption(Option::LeaveOnServer); }

namespace {

// Ids up to the length RFC 1939 allows are compared and stored as they are; a longer one
// by its digest, so that the index reader's cut never makes it differ from itself or two
// long ids alike. The digest's form is longer than any id kept as it is.
constexpr size_t kLongestPlainUidl = 70;
std::string UidlKey(std::string id) {
  if (id.size() <= kLongestPlainUidl) return id;
  unsigned char md[EVP_MAX_MD_SIZE];
  unsigned int len = 0;
  if (EVP_Digest(id.data(), id.size(), md, &len, EVP_sha256(), nullptr) != 1) return id;
  return "~sha256:" + HexText(std::string_view(reinterpret_cast<const char*>(md), len));
}

}  // namespace

// ---------------------------------------------------------------------------------------
// The session's events

void Pop3Session::OnOpened() {
  pop_.newMailFlag = 0;
  // The mailbox being checked, not the visible list, tells what is stored already.
  pop_.knownCount = GetTocLength(t_.CheckAccount()) - 1;
  SetDeferredCommitLast(t_.CheckAccount() == -1 ? view_.SelectedAccount() : t_.CheckAccount());
  pop_.currentUidl.clear();
  pop_.currentMsgNumber = 0;
  pop_.pipelining = false;  // until the server's CAPA answer says so
  pop_.oneByOne = false;
  pop_.capaNames.clear();
  pop_.witnessed.reset();
  pop_.heldBack.reset();
  ReadKnownUidls();
}

bool Pop3Session::OnClose() {
  pop_.newMailFlag = 0;
  return false;
}

void Pop3Session::OnTick() {
  // A batch also reaches the disk and the list while a long message is still arriving.
  CommitIfDue();
}

void Pop3Session::OnSessionEnd() {
  // A message still held back is not proven in step and stays on the server.
  pop_.heldBack.reset();
  CommitHeld();
}

void Pop3Session::Start(std::string user, std::string password) {
  checkUser_ = std::move(user);
  checkPassword_ = std::move(password);
  state_ = PopState::Greeting;
}

ReplyKind Pop3Session::NextReplyKind() const {
  if (state_ == PopState::Capa || state_ == PopState::List || state_ == PopState::Top || state_ == PopState::UidlList)
    return ReplyKind::Listing;
  return state_ == PopState::Retr ? ReplyKind::Retrieval : ReplyKind::Line;
}

bool Pop3Session::OnPartialReply() {
  if (NextReplyKind() != ReplyKind::Retrieval) return false;
  if (assembler_.Skipping()) {
    // Told as soon as it is known, not only once the data ends.
    if (assembler_.SkippingOversized()) TellSentMore();
    return false;
  }
  // A message still arriving: its status line is handled as soon as it is there (the
  // size question), and the progress follows the data.
  std::optional<std::string_view> first = assembler_.FirstLine();
  if (!first) return false;
  const uint64_t session = t_.Session();
  const std::string line(*first);  // a box may let more data in, which moves the buffer
  if (!StartsWith(line, "+OK")) {
    if (!StartsWith(line, "-ER")) EndOutOfStep(line);
    return false;
  }
  if (pop_.discardRetr || pop_.retrStarted == 0) {
    // A message passed over, or one too large to store, is dropped as it arrives.
    if (!pop_.discardRetr && (!RetrFirstPiece(line) || t_.Session() != session)) return false;
    if (pop_.discardRetr || pop_.skipRetr) {
      assembler_.SkipRetrieval();
      return true;
    }
  }
  if (pop_.messageSize != 0)
    SetProgress(ArrivedPercent(static_cast<double>(assembler_.Buffered() - line.size()), pop_.messageSize));
  return false;
}

// Every reply passes here first; it looks at the first three characters.
void Pop3Session::OnReply(std::string& reply) {
  // DELEs in a window: the replies of those still out may wait behind this one.
  const bool moreOut = state_ == PopState::Dele && pop_.deleOut.size() > 1;
  if ((SingleSteps() || AwaitsStatusOnly()) && !moreOut && assembler_.Buffered() > 0) {
    // One command was out, and more than its reply came before the next was sent.
    return EndOutOfStep(assembler_.Take(ReplyKind::Raw).value_or(std::string()));
  }
  if (!StartsWith(reply, "+OK")) {
    if (StartsWith(reply, "-ER")) {
      if (state_ == PopState::Retr && pop_.discardRetr) {  // nothing was to be fetched
        StepPopRetr(reply);
        return;
      }
      if (state_ == PopState::Retr) return StepPopRetrRefused(reply);
      if (state_ == PopState::Dele) {  // that message stays on the server
        SetStatus(reply);
        return StepPopDele(reply);
      }
      if (state_ == PopState::Capa) return StepPopCapa(reply);  // no capabilities told
      if (state_ == PopState::Noop) return StepPopNoop();       // a status line: in step
      if (state_ == PopState::List) return StepPopList(reply);  // no sizes given
      if (state_ == PopState::Top) return StepPopTop(reply);    // no header alone: fetched
      if (state_ == PopState::UidlList) {
        // No listing of ids: each message's id is asked for on its own.
        Send(std::string("UIDL 1") + kEol);
        pop_.uidlAhead = 1;
        state_ = PopState::Uidl;
        return;
      }
      if (state_ == PopState::Uidl) {
        // The server does not give this message's id: fetch it without a duplicate test.
        pop_.currentUidl.clear();
        pop_.currentMsgNumber = pop_.messageIndex + 1;
        SendRetr();
        state_ = PopState::Retr;
        pop_.retrStarted = 0;
        return;
      }
      std::string text = std::string(txt::S(kStrServerSaid)) + " " + std::to_string(State()) + " " + reply;
      SetStatus(text);
      EndWithBox(text);
      return;
    }
    // A RETR reply begins with its status line like any other.
    // A DELE, NOOP or QUIT reply that is no status line answers something else.
    const bool popStatusOnly = AwaitsStatusOnly();
    bool accepted = !popStatusOnly && (state_ == PopState::Idle || State() >= SmtpGreeting);
    if (!accepted) {
      if (state_ == PopState::Retr || state_ == PopState::Uidl || state_ == PopState::Top ||
          state_ == PopState::UidlList || popStatusOnly)
        return EndOutOfStep(reply);
      EndWithBox(txt::S(kStrServerSaid) + reply);
      return;
    }
  }
  if (state_ != PopState::Retr && state_ != PopState::Uidl && state_ != PopState::Capa && state_ != PopState::List &&
      state_ != PopState::Top && state_ != PopState::Noop && state_ != PopState::UidlList) {
    SetStatus(reply);
  }
  Dispatch(reply);
}

void Pop3Session::Dispatch(std::string& reply) {
  switch (state_) {
    case PopState::Idle:
      // Only now are the messages whose DELE the server confirmed gone from it.
      if (StartsWith(reply, "+OK")) RecordConfirmedDeletions();
      SetStatus(txt::S(kStrTaskCompleted));
      if (pop_.newMailFlag == -1) PlaySound(NewMailSound);
      pop_.newMailFlag = 0;
      EndMailSession();
      // After the end, so that a box left open keeps no connection waiting.
      TellRefused();
      return;
    case PopState::Greeting:
      if (HasLineBreakOrNul(checkUser_)) return RefuseUnsafe("the user name");
      Send("USER " + checkUser_ + kEol);
      state_ = PopState::User;
      SetProgress(40);
      return;
    case PopState::User:
      if (HasLineBreakOrNul(checkPassword_)) return RefuseUnsafe("the password");
      Send("PASS " + checkPassword_ + kEol);
      state_ = PopState::Pass;
      SetProgress(60);
      return;
    case PopState::Pass:
      Send(std::string("CAPA") + kEol);
      state_ = PopState::Capa;
      SetProgress(80);
      return;
    case PopState::Capa: return StepPopCapa(reply);
    case PopState::Stat: return StepPopStat(reply);
    case PopState::List: return StepPopList(reply);
    case PopState::Uidl: return StepPopUidl(reply);
    case PopState::UidlList: return StepPopUidlList(reply);
    case PopState::Top: return StepPopTop(reply);
    case PopState::Retr: return StepPopRetr(reply);
    case PopState::Dele: return StepPopDele(reply);
    case PopState::Noop: return StepPopNoop();
    default:
      return;
  }
}

void Pop3Session::EndOutOfStep(const std::string& reply) {
  // A reply that answers another command: what follows is out of step too, so nothing more
  // is read and no DELE or QUIT goes out. The box shows its first line.
  t_.Winsock1().Close();
  assembler_.Clear();
  // A copy committed on a witness that the stream then belied proves nothing, and the
  // server is not pipelined again until its capabilities change.
  KeepWitnessed();
  if (t_.CheckAccount() >= 0) WriteOneStepMark(t_.CheckAccount(), {ServerAddress(), pop_.capaNames});
  const size_t lf = reply.find('\n');
  EndWithBox(txt::S(kStrServerSaid) + reply.substr(0, lf == std::string::npos ? lf : lf + 1));
}

void Pop3Session::RefuseUnsafe(const std::string& what) {
  uint64_t s = t_.Session();
  Box(txt::kUnsafeCharacter + what + ".", MsgButtons::Ok, MsgIcon::Exclamation);
  if (s != t_.Session()) return;
  IdleMinutes = 0;
  EndMailSession();
}

// ---------------------------------------------------------------------------------------
// The ids known before the check

void Pop3Session::ReadKnownUidls() {
  pop_.knownUidls.clear();
  pop_.goneUidls.clear();
  pop_.deleConfirmed.clear();
  pop_.copies.clear();
  pop_.idless.clear();
  pop_.idlessByProof.clear();
  pop_.idlessProofs = false;
  pop_.droppedIds.clear();
  pop_.droppedResized.clear();
  pop_.sectionOf.clear();
  pop_.tocEdits.clear();
  // Ids as they were written: one in quote marks keeps them.
  int64_t m = 0;
  const int64_t account = t_.CheckAccount();
  for (const std::vector<std::string>& keys : ReadTocListAsWritten(account, {"UIDL", kServerSizeKey, "MsgID"})) {
    const int64_t at = m++;
    if (!keys[2].empty()) pop_.sectionOf.emplace(keys[2], at);
    std::string u = TrimBlanks(keys[0]);
    if (u.empty()) {
      // Listed again from the message file after the index was lost: a message on the server
      // may be this one, told by its header.
      if (keys[2].size() == kMsgIdLength) pop_.idless.push_back({-1, keys[2], -1, {}, false});
      continue;
    }
    KnownId& known = pop_.knownUidls[u];
    std::optional<int64_t> size = DecimalFromText(TrimBlanks(keys[1]));
    if (size && *size >= 0) {
      ++known.sized[*size];
      pop_.copies[u].push_back({*size, keys[2], -1, {}, false});
    } else {
      ++known.unsized;  // stored before sizes were kept
    }
  }
  pop_.idlessLeft = static_cast<int64_t>(pop_.idless.size());
  std::vector<std::string> ids;
  // An older program's dropped ids prove their message at any size.
  ReadIdLines(DroppedUidlFilePath(t_.CheckAccount()), ids);
  for (const std::string& u : ids) ++pop_.knownUidls[u].unsized;
  pop_.droppedIds = ReadDroppedIds(t_.CheckAccount());
  for (size_t i = 0; i < pop_.droppedIds.size(); ++i) {
    const DroppedId& d = pop_.droppedIds[i];
    KnownId& known = pop_.knownUidls[d.id];
    if (d.size < 0) {
      ++known.unsized;
      continue;
    }
    ++known.sized[d.size];
    pop_.copies[d.id].push_back({d.size, {}, static_cast<int64_t>(i), d.proof, false});
  }
  ReadKeptUidls();
  // A stored copy whose message the server confirmed deleted proves nothing of a later
  // message with its id. A confirmation outlives no stored copy: one for a copy the user
  // deleted since is dropped, so that it never cancels a newer copy's proof.
  ids.clear();
  const std::string gonePath = GoneUidlFilePath(t_.CheckAccount());
  if (!ReadIdLines(gonePath, ids)) {
    // Copies stored with the server's size are still judged by it.
    if (FileExists(gonePath)) LogError("frmMain", "Winsock1_Connect", err::kDeviceIo, "Cannot read " + gonePath);
    return;
  }
  bool pruned = false;
  for (const std::string& u : ids) {
    auto known = pop_.knownUidls.find(u);
    if (known == pop_.knownUidls.end() || known->second.Total() == 0) {
      pruned = true;
      continue;
    }
    KnownId& k = known->second;
    if (k.unsized > 0) {
      --k.unsized;
    } else {
      for (auto it = k.sized.begin(); it != k.sized.end(); ++it) {
        if (it->second == 0) continue;
        // Its copy is no proof, and no copy for the header rule either.
        if (auto c = pop_.copies.find(u); c != pop_.copies.end()) {
          const int64_t size = it->first;
          auto copy = std::find_if(c->second.begin(), c->second.end(), [&](const KnownCopy& x) { return x.size == size; });
          if (copy != c->second.end()) c->second.erase(copy);
        }
        if (--it->second == 0) k.sized.erase(it);
        break;
      }
    }
    ++pop_.goneUidls[u];
  }
  std::erase_if(pop_.knownUidls, [](const auto& entry) { return entry.second.Total() == 0; });
  if (pruned && !WriteGoneIds(t_.CheckAccount(), pop_.goneUidls))
    LogError("frmMain", "Winsock1_Connect", err::kDeviceIo, "Cannot write " + gonePath);
}

void Pop3Session::ReadKeptUidls() {
  pop_.keptUidls.clear();
  // A line whose id no stored copy carries any more is dropped: a later copy under that id
  // is judged anew.
  std::vector<KeptId> kept;
  const bool written =
      ReadKeptIds(t_.CheckAccount(), [this](const std::string& id) { return pop_.knownUidls.contains(id); }, kept);
  for (const KeptId& k : kept) pop_.keptUidls[k.id].push_back(k.size);
  if (!written)
    LogError("frmMain", "Winsock1_Connect", err::kDeviceIo, "Cannot write " + KeptUidlFilePath(t_.CheckAccount()));
}

void Pop3Session::KeepOnServer(const std::string& uidl, int64_t listedSize) {
  if (uidl.empty()) return;
  pop_.keptUidls[uidl].push_back(listedSize);
  if (!AppendKeptId(t_.CheckAccount(), listedSize, uidl))
    LogError("frmMain", "Winsock1_DataArrival", err::kDeviceIo, "Cannot write " + KeptUidlFilePath(t_.CheckAccount()));
}

bool Pop3Session::IsKept(int64_t number) const {
  if (number < 1 || static_cast<size_t>(number) >= pop_.uidlOf.size()) return false;
  auto it = pop_.keptUidls.find(pop_.uidlOf[static_cast<size_t>(number)]);
  if (it == pop_.keptUidls.end()) return false;
  const int64_t listed = ListedSize(number);
  for (int64_t size : it->second)
    if (size < 0 || listed < 0 || size == listed) return true;
  return false;
}

void Pop3Session::KeepWitnessed() {
  std::vector<std::pair<std::string, int64_t>> kept;
  for (const auto& [uidl, size] : pop_.windowCommitted) {
    if (uidl.empty()) continue;
    pop_.keptUidls[uidl].push_back(size);
    kept.emplace_back(uidl, size);
  }
  pop_.windowCommitted.clear();
  if (!AppendKeptIds(t_.CheckAccount(), kept))
    LogError("frmMain", "Winsock1_DataArrival", err::kDeviceIo, "Cannot write " + KeptUidlFilePath(t_.CheckAccount()));
  if (!pop_.witnessed) return;
  KeepOnServer(pop_.witnessed->first, pop_.witnessed->second);
  pop_.witnessed.reset();
}

void Pop3Session::RecordConfirmedDeletions() {
  if (pop_.deleConfirmed.empty()) return;
  for (const std::string& u : pop_.deleConfirmed) ++pop_.goneUidls[u];
  pop_.deleConfirmed.clear();
  if (!WriteGoneIds(t_.CheckAccount(), pop_.goneUidls))
    LogError("frmMain", "Winsock1_DataArrival", err::kDeviceIo, "Cannot write " + GoneUidlFilePath(t_.CheckAccount()));
}

void Pop3Session::SetFate(int64_t number, Fate f) {
  if (number < 1) return;
  if (static_cast<size_t>(number) >= pop_.fate.size()) pop_.fate.resize(static_cast<size_t>(number) + 1, Fate::Unknown);
  pop_.fate[static_cast<size_t>(number)] = f;
}

bool Pop3Session::IsDeletable(int64_t number) const {
  if (number < 1 || static_cast<size_t>(number) >= pop_.fate.size()) return false;
  Fate f = pop_.fate[static_cast<size_t>(number)];
  if (f == Fate::Known) {
    // Passed over as stored: it may leave only when no other message carries its id, and
    // its stored copy proves the server's.
    if (IsKept(number)) return false;
    auto it = pop_.listed.find(pop_.uidlOf[static_cast<size_t>(number)]);
    return it != pop_.listed.end() && it->second == 1;
  }
  if (f == Fate::Stored) return !pop_.noProof.contains(number);
  return f == Fate::Dropped;
}

int64_t Pop3Session::NextDeletable(int64_t after) const {
  // Only a message this check judged has a fate: the count STAT claims may be far larger.
  const int64_t last = std::min<int64_t>(pop_.serverCount, static_cast<int64_t>(pop_.fate.size()) - 1);
  for (int64_t k = after + 1; k <= last; ++k)
    if (IsDeletable(k)) return k;
  return 0;
}

void Pop3Session::StepPopStat(const std::string& reply) {
  if (reply.size() < 5 || !IsDigit(reply[4])) {
    EndMailSession();
    return;
  }
  size_t e = reply.find_first_not_of("0123456789", 4);
  std::string count = reply.substr(4, e == std::string::npos ? std::string::npos : e - 4);
  pop_.serverCount = LeadingNumber(count);
  SetProgress(100);
  pop_.fate.clear();
  pop_.heldNumbers.clear();  // numbers of an earlier listing
  pop_.heldTickets.clear();
  pop_.listed.clear();
  pop_.uidlOf.clear();
  pop_.revisit.clear();
  pop_.revisiting = pop_.lastPassedOver = false;
  pop_.notStored = 0;
  pop_.noProof.clear();
  pop_.shortKept = 0;
  pop_.witnessed.reset();
  pop_.uidlAhead = pop_.retrAhead = 0;
  pop_.listedSize.clear();
  pop_.heldBack.reset();
  // A check cut off while it dropped a message's data leaves no drop for the next one.
  pop_.discardRetr = pop_.skipRetr = pop_.sentMoreTold = false;
  pop_.retrRefused.clear();
  pop_.retrRefusal.clear();
  pop_.deleOut.clear();
  pop_.deleNext = 0;
  pop_.deleRefused.clear();
  // With no id known at the start, no message is passed over: the next messages' RETRs
  // may then go out before their UIDL replies are read. Otherwise a known message is never
  // fetched.
  pop_.fetchAhead = pop_.pipelining && pop_.knownUidls.empty() && pop_.idless.empty();
  pop_.compare = pop_.noSizeQuestion = false;
  pop_.idList = pop_.windowOpen = false;
  pop_.listingIds.clear();
  pop_.judged = pop_.inFlightBytes = pop_.headerNext = pop_.comparing = 0;
  pop_.inFlight.clear();
  pop_.windowCommitted.clear();
  if (pop_.serverCount > 0) {
    pop_.messageIndex = 0;
    // The sizes first: a stored copy's id proves it only with the size it had then.
    Send(std::string("LIST") + kEol);
    state_ = PopState::List;
    SetStatus(count + txt::kMessagesOnServer);
  } else {
    SetStatus(txt::S(kStrDoneCheckingMail));
    state_ = PopState::Idle;
    Send(std::string("QUIT") + kEol);
  }
}

std::string Pop3Session::ServerAddress() const {
  return LowerCase(t_.Winsock1().RemoteHost()) + ":" + std::to_string(t_.Winsock1().RemotePort());
}

void Pop3Session::StepPopCapa(const std::string& reply) {
  // Commands go out together only when the server says it reads them so (RFC 2449).
  std::set<std::string> names;
  if (StartsWith(reply, "+OK")) {
    size_t pos = reply.find('\n');
    while (pos != std::string::npos && pos + 1 < reply.size()) {
      const size_t e = reply.find('\n', pos + 1);
      std::string line(std::string_view(reply).substr(pos + 1, (e == std::string::npos ? reply.size() : e) - pos - 1));
      if (!line.empty() && line.back() == '\r') line.pop_back();
      const std::string name = LowerCase(TrimBlanks(line.substr(0, line.find(' '))));
      if (!name.empty() && name != ".") names.insert(name);
      pos = e;
    }
  }
  pop_.pipelining = names.contains("pipelining");
  pop_.top = names.contains("top");  // a message's header alone can be asked for
  pop_.capaNames.clear();
  for (const std::string& name : names) pop_.capaNames += (pop_.capaNames.empty() ? "" : " ") + name;
  // A server that answered out of step at a check of this account goes one command at a
  // time until it tells of other capabilities.
  pop_.oneByOne = false;
  if (const int64_t account = t_.CheckAccount(); account >= 0) {
    if (std::optional<OneStepMark> mark = ReadOneStepMark(account); mark && mark->server == ServerAddress()) {
      if (mark->capabilities == pop_.capaNames) pop_.oneByOne = true;
      else ClearOneStepMark(account);
    }
  }
  if (pop_.oneByOne) pop_.pipelining = false;
  Send(std::string("STAT") + kEol);
  state_ = PopState::Stat;
}

void Pop3Session::StepPopList(const std::string& reply) {
  // "n size" a line; a server that gives no listing gives no sizes, and then no stored copy
  // with a size is taken as proof.
  pop_.listedSize.clear();
  if (StartsWith(reply, "+OK")) {
    size_t pos = reply.find('\n');
    while (pos != std::string::npos && pos + 1 < reply.size()) {
      const size_t e = reply.find('\n', pos + 1);
      const std::string_view line =
          std::string_view(reply).substr(pos + 1, (e == std::string::npos ? reply.size() : e) - pos - 1);
      pos = e;
      const size_t blank = line.find(' ');
      if (blank == std::string_view::npos) continue;
      const std::string_view number = line.substr(0, blank);
      std::string_view size = line.substr(blank + 1);
      size = size.substr(0, size.find_first_not_of("0123456789"));
      if (number.empty() || size.empty() || number.size() > 15 || size.size() > 15 || !AllDigits(number)) continue;
      const int64_t n = LeadingNumber(number);
      if (n >= 1 && n <= pop_.serverCount) pop_.listedSize.emplace(n, LeadingNumber(size));
    }
  }
  pop_.messageIndex = 0;
  if (!pop_.oneByOne) {
    // Every id in one command, so that only the messages not stored are asked for (and,
    // pipelining, their RETRs go out together).
    Send(std::string("UIDL") + kEol);
    state_ = PopState::UidlList;
    return;
  }
  Send(std::string("UIDL 1") + kEol);
  pop_.uidlAhead = 1;
  state_ = PopState::Uidl;
}

void Pop3Session::StepPopUidlList(const std::string& reply) {
  // "n id" a line, each number LIST gave at most once, with the id held to the rules of a
  // reply to "UIDL n". Any other line answers some other command.
  const size_t lf = reply.find('\n');
  const bool framed = lf != std::string::npos && reply.size() >= lf + 4 &&
                      reply.compare(reply.size() - 3, 3, ".\r\n") == 0 && reply[reply.size() - 4] == '\n';
  if (!framed) return EndOutOfStep(reply);
  // Held by number as given: the count STAT claims may be far more than the listing holds.
  std::unordered_map<int64_t, std::string> ids;
  const std::string_view data = std::string_view(reply).substr(lf + 1, reply.size() - 3 - (lf + 1));
  size_t pos = 0;
  while (pos < data.size()) {
    const size_t e = data.find('\n', pos);
    std::string_view line = data.substr(pos, (e == std::string_view::npos ? data.size() : e) - pos);
    pos = e == std::string_view::npos ? data.size() : e + 1;
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    const size_t blank = line.find(' ');
    const std::string_view number = line.substr(0, blank);
    if (blank == std::string_view::npos || number.empty() || number.size() > 15 || !AllDigits(number))
      return EndOutOfStep(std::string(line) + kEol);
    const int64_t n = LeadingNumber(number);
    const bool listed = pop_.listedSize.empty() || pop_.listedSize.contains(n);
    if (n < 1 || n > pop_.serverCount || !listed || ids.contains(n))
      return EndOutOfStep(std::string(line) + kEol);
    std::string id = UidlKey(TrimBlanks(line.substr(blank + 1)));
    if (id.empty()) return EndOutOfStep(std::string(line) + kEol);
    ids.emplace(n, std::move(id));
  }
  // A message the listing gives no id is fetched without a duplicate test, as one whose
  // "UIDL n" is refused.
  pop_.idList = true;
  pop_.listingIds = std::move(ids);
  pop_.messageIndex = 0;
  NextInWindow();
}

bool Pop3Session::AnnouncesListed(std::string_view statusLine) const {
  const int64_t listed = ListedSize(pop_.messageIndex + 1);
  const std::optional<double> announced = AnnouncedSize(statusLine);
  return listed >= 0 && announced && *announced == static_cast<double>(listed);
}

int64_t Pop3Session::ListedSize(int64_t number) const {
  auto it = pop_.listedSize.find(number);
  return it == pop_.listedSize.end() ? -1 : it->second;
}

bool Pop3Session::SingleSteps() const { return !pop_.pipelining; }

bool Pop3Session::AwaitsStatusOnly() const {
  return state_ == PopState::Noop || state_ == PopState::Dele || (state_ == PopState::Idle && pop_.witnessed);
}

void Pop3Session::NextUidl() {
  ++pop_.messageIndex;
  const int64_t k = pop_.messageIndex + 1;
  if (pop_.uidlAhead < k) {
    Send("UIDL " + std::to_string(k) + kEol);
    pop_.uidlAhead = k;
  }
}

namespace {
// Messages whose RETR may be out at once while fetching ahead: the server sends the next
// ones while one is stored, and at most this many wait in memory.
constexpr int64_t kRetrWindow = 4;
}  // namespace

void Pop3Session::SendRetr() {
  // The next message's UIDL goes with each RETR: its reply waits behind the message, so a
  // new message costs one round trip to the server instead of two. Fetching ahead keeps
  // the RETRs of the next messages out as well. The commands and their order stay as
  // they are; only a command already sent is not sent again.
  const int64_t k = pop_.messageIndex + 1;
  const int64_t last = std::min(pop_.serverCount, pop_.fetchAhead ? k + kRetrWindow - 1 : k);
  std::string out;
  for (int64_t j = std::max(k, pop_.retrAhead + 1); j <= last; ++j) {
    out += "RETR " + std::to_string(j) + kEol;
    pop_.retrAhead = j;
    if (pop_.pipelining && j < pop_.serverCount && pop_.uidlAhead <= j) {
      out += "UIDL " + std::to_string(j + 1) + kEol;
      pop_.uidlAhead = j + 1;
    }
  }
  if (!out.empty()) Send(out);
}

void Pop3Session::StepPopUidl(const std::string& reply) {
  // "+OK", a blank, the number asked, a blank, the unique id. Anything else answers some
  // other command: the replies are out of step, and nothing after it can be trusted.
  const int64_t k = pop_.messageIndex + 1;
  std::string_view line(reply);
  while (!line.empty() && (line.back() == '\n' || line.back() == '\r')) line.remove_suffix(1);
  if (line.size() < 5 || line[3] != ' ') return EndOutOfStep(reply);
  const size_t blank = line.find(' ', 4);
  const std::string_view number = line.substr(4, blank == std::string_view::npos ? std::string_view::npos : blank - 4);
  const std::string id = blank == std::string_view::npos ? std::string() : UidlKey(TrimBlanks(line.substr(blank + 1)));
  if (!AllDigits(number) || LeadingNumber(number) != k || id.empty()) return EndOutOfStep(reply);
  // In step: the message before it is what it seems.
  if (!ConfirmHeldBack()) return;
  pop_.currentMsgNumber = k;
  pop_.currentUidl = id;
  const Judged j = TakeId(k, id);
  pop_.compare = j.action == IdAction::Header;
  pop_.noSizeQuestion = j.noSizeQuestion;
  if (j.action == IdAction::Header) {
    if (pop_.top && pop_.retrAhead <= pop_.messageIndex) return AskHeader();
    // Fetched: those passed over before are no longer proven (a fetch too many is a copy
    // too many, never a message lost).
    UnproveEarlier(k);
  }
  if (j.action != IdAction::Known) {
    SendRetr();
    state_ = PopState::Retr;
    pop_.retrStarted = 0;
    return;
  }
  SetFate(pop_.messageIndex + 1, Fate::Known);
  if (pop_.retrAhead > pop_.messageIndex) {
    // Its RETR went out ahead: the reply is read and passed over.
    pop_.discardRetr = true;
    pop_.retrStarted = 1;
    pop_.messageSize = 0;
    state_ = PopState::Retr;
    return;
  }
  AfterKnownMessage();
}

Pop3Session::Judged Pop3Session::TakeId(int64_t k, const std::string& id) {
  if (static_cast<size_t>(k) >= pop_.uidlOf.size()) pop_.uidlOf.resize(static_cast<size_t>(k) + 1);
  pop_.uidlOf[static_cast<size_t>(k)] = id;
  // An empty id is never taken for a stored message. Servers do give one id to two
  // messages (after a crash or a restore): the n-th message with an id is taken as stored
  // only while earlier checks stored that id at least n times. Once the listing gives it
  // more often, none of its messages is proven stored, so those passed over are fetched
  // after the listing.
  pop_.newMailFlag = -1;
  Judged out;
  if (id.empty()) return out;
  ++pop_.listed[id];
  // A copy stored with the server's size proves only a message of that size: a reused id
  // names another message, most likely of another size. Whether it is one, or the same
  // message grown by a status field, its header tells.
  auto known = pop_.knownUidls.find(id);
  auto copies = pop_.copies.find(id);
  const IdVerdict v = JudgeListedId(known == pop_.knownUidls.end() ? nullptr : &known->second,
                                    copies == pop_.copies.end() ? nullptr : &copies->second, ListedSize(k),
                                    pop_.idlessLeft > 0);
  if (v == IdVerdict::Stored) {
    pop_.newMailFlag = 0;
    out.action = IdAction::Known;
  } else if (v == IdVerdict::ByHeader) {
    out.action = IdAction::Header;
    // Only sections that lost their ids: the message is fetched to be compared, not asked for.
    out.noSizeQuestion = copies == pop_.copies.end() ||
                         std::none_of(copies->second.begin(), copies->second.end(), [&](const KnownCopy& c) {
                           return MatchableCopy(known == pop_.knownUidls.end() ? nullptr : &known->second, c,
                                                ListedSize(k));
                         });
  } else {
    UnproveEarlier(k);
  }
  return out;
}

namespace {
// RETRs out at once with the ids listed first, and their LIST sizes: the server sends the
// next messages while one is stored, and what waits for the reader stays bounded (one
// larger message goes out alone).
constexpr size_t kWindowMessages = 64;
constexpr int64_t kWindowBytes = 4 * 1024 * 1024;
}  // namespace

bool Pop3Session::FillWindow() {
  std::string out;
  auto flush = [&] {
    if (!out.empty()) Send(out);
    out.clear();
  };
  auto listedBytes = [this](int64_t number) { return std::max<int64_t>(0, ListedSize(number)); };
  // While a message to be compared is out, its outcome may decide the messages after it.
  while (pop_.comparing == 0) {
    if (pop_.headerNext != 0) {
      // Judged by its header: alone, once the replies before it are read.
      if (!pop_.inFlight.empty()) break;
      flush();
      const int64_t k = pop_.headerNext;
      pop_.headerNext = 0;
      InWork(k);
      pop_.compare = true;
      pop_.noSizeQuestion = pop_.headerNoSizeQuestion;
      if (pop_.top) {
        AskHeader();
        return false;
      }
      UnproveEarlier(k);
      pop_.comparing = k;
      pop_.inFlight.push_back(k);
      pop_.inFlightBytes += listedBytes(k);
      Send("RETR " + std::to_string(k) + kEol);
      state_ = PopState::Retr;
      return false;
    }
    if (pop_.judged >= pop_.serverCount) break;
    const size_t room = pop_.windowOpen && pop_.pipelining ? kWindowMessages : 1;
    if (pop_.inFlight.size() >= room ||
        (!pop_.inFlight.empty() && pop_.inFlightBytes + listedBytes(pop_.judged + 1) > kWindowBytes))
      break;
    const int64_t k = ++pop_.judged;
    const auto given = pop_.listingIds.find(k);
    const Judged j = TakeId(k, given == pop_.listingIds.end() ? std::string() : given->second);
    if (j.action == IdAction::Known) {
      // A stored message is never fetched.
      SetFate(k, Fate::Known);
      if (k == pop_.serverCount) pop_.lastPassedOver = true;
      continue;
    }
    if (j.action == IdAction::Header) {
      pop_.headerNext = k;
      pop_.headerNoSizeQuestion = j.noSizeQuestion;
      continue;
    }
    pop_.inFlight.push_back(k);
    pop_.inFlightBytes += listedBytes(k);
    out += "RETR " + std::to_string(k) + kEol;
  }
  flush();
  return true;
}

void Pop3Session::InWork(int64_t k) {
  pop_.messageIndex = k - 1;
  pop_.currentMsgNumber = k;
  pop_.currentUidl = pop_.uidlOf[static_cast<size_t>(k)];
  pop_.retrStarted = 0;
  if (pop_.comparing != k) pop_.compare = pop_.noSizeQuestion = false;
}

void Pop3Session::NextInWindow() {
  const int64_t k = pop_.messageIndex + 1;
  if (!pop_.inFlight.empty() && pop_.inFlight.front() == k) {
    pop_.inFlight.pop_front();
    pop_.inFlightBytes -= std::max<int64_t>(0, ListedSize(k));
  }
  if (pop_.comparing == k) pop_.comparing = 0;
  if (!FillWindow()) return;
  if (!pop_.inFlight.empty()) {
    InWork(pop_.inFlight.front());
    state_ = PopState::Retr;
    return;
  }
  EndOfListing();
}

void Pop3Session::UnproveEarlier(int64_t k) {
  const std::string& id = pop_.uidlOf[static_cast<size_t>(k)];
  auto known = pop_.knownUidls.find(id);
  // Copies of its size were there, and all taken: which message they are is not known.
  if (known == pop_.knownUidls.end() || known->second.overCounted || known->second.AtSize(ListedSize(k)) == 0) return;
  known->second.overCounted = true;
  for (int64_t j = 1; j < k; ++j) {
    const size_t i = static_cast<size_t>(j);
    if (pop_.uidlOf[i] != id || i >= pop_.fate.size() || pop_.fate[i] != Fate::Known) continue;
    SetFate(j, Fate::Unknown);
    pop_.revisit.push_back(j);
  }
}

void Pop3Session::AskHeader() {
  Send("TOP " + std::to_string(pop_.messageIndex + 1) + " 0" + kEol);
  state_ = PopState::Top;
}

void Pop3Session::StepPopTop(const std::string& reply) {
  const int64_t k = pop_.messageIndex + 1;
  auto fetch = [&] {
    state_ = PopState::Retr;
    pop_.retrStarted = 0;
    if (!pop_.idList) return SendRetr();
    // Alone: a message to be compared may decide the ones after it.
    if (pop_.compare) pop_.comparing = k;
    pop_.inFlight.push_back(k);
    pop_.inFlightBytes += std::max<int64_t>(0, ListedSize(k));
    Send("RETR " + std::to_string(k) + kEol);
  };
  // Refused: the message itself is fetched and judged.
  if (StartsWith(reply, "-ER")) return fetch();
  const size_t lf = reply.find('\n');
  const bool framed = lf != std::string::npos && reply.size() >= lf + 4 &&
                      reply.compare(reply.size() - 3, 3, ".\r\n") == 0 && reply[reply.size() - 4] == '\n';
  if (!framed) return EndOutOfStep(reply);
  std::string data = reply.substr(lf + 1, reply.size() - 3 - (lf + 1));
  // As a RETR reply: data that opens with a status line is no message, and a header longer
  // than the whole message LIST gave answers some other command.
  if (StartsWith(data, "+OK") || StartsWith(data, "-ERR")) return EndOutOfStep(reply);
  const int64_t listed = ListedSize(k);
  if (listed >= 0 && static_cast<double>(data.size()) > static_cast<double>(listed) * 1.1 + 1024)
    return EndOutOfStep(reply);
  UndoDotStuffingInPlace(data);
  const HeaderEnd end = FindHeaderEnd(data);
  if (end.body != std::string::npos) data.resize(end.header);
  if (MatchByHeader(pop_.currentUidl, listed, data, nullptr) == Sameness::Another) {
    pop_.compare = false;
    UnproveEarlier(k);
    return fetch();
  }
  // Only its header was seen: it stays on the server this time.
  pop_.compare = false;
  SetFate(k, Fate::Kept);
  AfterKnownMessage();
}

std::string Pop3Session::ProofOfRecord(const KnownCopy& copy) {
  auto at = pop_.sectionOf.find(copy.msgId);
  // A record that cannot be read proves nothing.
  if (at == pop_.sectionOf.end()) return "-";
  const std::string section = SectionName(at->second);
  if (ReadToc(section, "MsgID", t_.CheckAccount()) != copy.msgId) return "-";
  MsgRecord stored;
  if (ReadStoredMsg(t_.CheckAccount(), at->second, stored) != ReadOutcome::Read) return "-";
  return HeaderProof(stored.Header);
}

Pop3Session::Sameness Pop3Session::MatchByHeader(const std::string& id, int64_t size, std::string_view header,
                                                   const std::string* body) {
  const std::string proof = HeaderProof(header);
  auto proofOf = [this](const KnownCopy& c) { return ProofOfRecord(c); };
  KnownCopy* same = nullptr;
  KnownId* known = nullptr;
  if (auto k = pop_.knownUidls.find(id); k != pop_.knownUidls.end()) known = &k->second;
  if (auto it = pop_.copies.find(id); it != pop_.copies.end()) same = SameCopy(known, it->second, proof, size, proofOf);
  const bool idless = same == nullptr && pop_.idlessLeft > 0;
  if (idless) {
    if (!pop_.idlessProofs) {
      pop_.idlessProofs = true;
      for (size_t i = 0; i < pop_.idless.size(); ++i) {
        KnownCopy& c = pop_.idless[i];
        if (c.proof.empty()) c.proof = ProofOfRecord(c);
        pop_.idlessByProof.emplace(c.proof, i);
      }
    }
    auto [from, to] = pop_.idlessByProof.equal_range(proof);
    for (auto it = from; it != to && !same; ++it)
      if (!pop_.idless[it->second].claimed) same = &pop_.idless[it->second];
  }
  if (!same) return Sameness::Another;
  same->claimed = true;
  if (idless) --pop_.idlessLeft;
  // Its copy is now of this size, and taken for it.
  pop_.knownUidls[id].Resize(same->size, size);
  same->size = size;
  if (same->dropped >= 0) {
    pop_.droppedResized.emplace_back(pop_.droppedIds[static_cast<size_t>(same->dropped)], size);
    pop_.droppedIds[static_cast<size_t>(same->dropped)].size = size;
    return Sameness::Same;  // nothing of it was stored to compare its data with
  }
  const std::string section = SectionName(pop_.sectionOf[same->msgId]);
  if (idless) pop_.tocEdits.emplace_back(section, "UIDL", id);
  if (size >= 0) pop_.tocEdits.emplace_back(section, kServerSizeKey, std::to_string(size));
  if (!body) return Sameness::Same;
  MsgRecord stored;
  if (ReadStoredMsg(t_.CheckAccount(), pop_.sectionOf[same->msgId], stored) != ReadOutcome::Read) return Sameness::Same;
  return stored.Body == *body ? Sameness::SameWhole : Sameness::Same;
}

void Pop3Session::WriteMatchedCopies() {
  if (!pop_.tocEdits.empty()) {
    std::vector<TocEdit> edits;
    for (auto& [section, key, value] : pop_.tocEdits) edits.push_back({section, key, value});
    pop_.tocEdits.clear();
    if (!WriteTocKeys(edits, t_.CheckAccount()))
      LogError("frmMain", "Winsock1_DataArrival", err::kDeviceIo, "Cannot write " + IndexFilePath(t_.CheckAccount()));
  }
  if (!pop_.droppedResized.empty()) {
    const bool written = ResizeDroppedIds(t_.CheckAccount(), pop_.droppedResized);
    pop_.droppedResized.clear();
    if (!written)
      LogError("frmMain", "Winsock1_DataArrival", err::kDeviceIo,
               "Cannot write " + DroppedIdFilePath(t_.CheckAccount()));
  }
}

void Pop3Session::AfterKnownMessage() {
  if (pop_.serverCount == pop_.messageIndex + 1) pop_.lastPassedOver = true;
  AfterMessage();
}

void Pop3Session::AfterMessage() {
  if (pop_.idList && !pop_.revisiting) return NextInWindow();
  if (!pop_.revisiting && pop_.messageIndex != pop_.serverCount - 1) {
    pop_.retrStarted = 0;
    NextUidl();
    state_ = PopState::Uidl;
    return;
  }
  EndOfListing();
}

void Pop3Session::EndOfListing() {
  if (!pop_.revisit.empty()) {
    FetchPassedOver();
    return;
  }
  if (!pop_.lastPassedOver) {
    FinishDownloads(!LeaveOnServer());
    return;
  }
  // The last message is stored already: no DELE.
  if (!EndsInStep()) return;
  uint64_t s = t_.Session();
  CommitHeld();
  TellNotStored();
  if (s != t_.Session()) return;
  Send(std::string("QUIT") + kEol);
  SetProgress(100);
  SetStatus(txt::S(kStrMessagesTransferred));
  state_ = PopState::Idle;
}

bool Pop3Session::RetrFirstPiece(std::string_view statusLine) {
  if (pop_.idList && pop_.windowOpen && !pop_.revisiting) {
    // Several RETRs are out: each status line must announce its message's LIST size, and
    // one that does shows the message before it ended where it seemed to (its rest, or
    // another message's reply, would stand here), so that one is committed now.
    const std::string status(statusLine);  // a box may let more data in, which moves the buffer
    if (!AnnouncesListed(status)) {
      EndOutOfStep(status);
      return false;
    }
    if (!ConfirmHeldBack()) return false;
  }
  SetStatus(txt::S(kStrGettingMessage) + std::to_string(pop_.messageIndex + 1) + " of " +
            std::to_string(pop_.serverCount));
  pop_.retrStarted = 1;
  pop_.messageSize = 0;
  std::optional<double> announced = AnnouncedSize(statusLine);
  if (announced) pop_.messageSize = *announced;
  // A message fetched only to be compared with the sections that lost their ids is not asked for.
  if (announced && !(pop_.compare && pop_.noSizeQuestion)) {
    std::string maxText = ReadSetting("MaxSize");
    if (!IsSet(maxText)) maxText = "50000";
    if (pop_.messageSize > static_cast<double>(LeadingNumber(maxText))) {
      uint64_t s = t_.Session();
      MsgResult r = Box(txt::S(kStrMessageLargerThan) + maxText + txt::S(kStrContinueLoading), MsgButtons::OkCancel);
      if (s != t_.Session()) return false;
      if (r != MsgResult::Ok) {
        EndMailSession();
        return false;
      }
    }
  }
  if (pop_.messageSize > kMaxStoredMessage) {
    // More than one record of the mailbox can hold: taken as a bound, such a size would let
    // the server fill memory. The message stays on the server; its data is read and dropped.
    uint64_t s = t_.Session();
    Box(txt::kTooLargeToStore + std::to_string(pop_.messageIndex + 1) + txt::kTooLargeToStoreTail, MsgButtons::Ok,
        MsgIcon::Exclamation);
    if (s != t_.Session()) return false;
    pop_.skipRetr = true;
  }
  SetProgress(0);
  return true;
}

void Pop3Session::StepPopRetr(std::string& reply) {
  if (pop_.discardRetr) {
    pop_.discardRetr = false;
    pop_.retrStarted = 0;
    AfterKnownMessage();
    return;
  }
  const int64_t k = pop_.messageIndex + 1;
  if (assembler_.TookOversized()) {
    // More data than announced: read and dropped, left on the server, and the check goes
    // on with the next message.
    pop_.skipRetr = false;
    pop_.retrStarted = 0;
    SetFate(k, Fate::Failed);
    uint64_t s = t_.Session();
    TellSentMore();
    if (s != t_.Session()) return;
    pop_.sentMoreTold = false;
    AfterMessage();
    return;
  }
  size_t lf = reply.find('\n');
  std::string_view status = std::string_view(reply).substr(0, lf == std::string::npos ? reply.size() : lf + 1);
  if (pop_.retrStarted == 0 && !RetrFirstPiece(status)) return;
  if (pop_.skipRetr) {
    // Too large to store: read to its end, not kept, and left on the server.
    pop_.skipRetr = false;
    pop_.retrStarted = 0;
    SetFate(pop_.messageIndex + 1, Fate::Failed);
    AfterMessage();
    return;
  }
  // The data runs from after the status line to the line that holds a single dot.
  bool framed = lf != std::string::npos && reply.size() >= lf + 4 &&
                reply.compare(reply.size() - 3, 3, ".\r\n") == 0 && reply[reply.size() - 4] == '\n';
  if (!framed) {
    EndWithBox(txt::S(kStrServerSaid) + reply);
    return;
  }
  // While pipelining, data far from the size LIST gave is another reply's: a reply that
  // lacks its data takes in the replies after it, and the server may have answered the
  // RETRs out of order. One command at a time, the reply follows its own command: in step
  // whatever its size, but one far short of its listing may be cut short, so its copy
  // proves nothing for a DELE.
  const int64_t listed = ListedSize(k);
  // The only command out: the reply follows it, as one command at a time.
  const bool alone = SingleSteps() || (pop_.idList && !pop_.revisiting && pop_.inFlight.size() == 1);
  if (pop_.idList && !pop_.revisiting) {
    // With the ids listed first, no UIDL reply between two messages shows where one ends.
    // Several RETRs go out together only once a reply announced its LIST size: from then
    // on each must, so a cut message's rest or another message's reply is out of step.
    if (AnnouncesListed(status)) {
      pop_.windowOpen = true;
    } else {
      // A server whose status lines do not tell: one message at a time, each followed by
      // the next one's UIDL, as without the listing.
      pop_.idList = false;
      pop_.uidlAhead = k;
      pop_.retrAhead = k;
    }
  }
  const double dataSize = static_cast<double>(reply.size() - (lf + 1) - 3);
  bool shortOfListing = false;
  if (listed > 0) {
    const double off = dataSize - static_cast<double>(listed);
    if (!alone && std::abs(off) > 0.1 * static_cast<double>(listed) && std::abs(off) > 1024)
      return EndOutOfStep(reply);
    shortOfListing = 2 * dataSize < static_cast<double>(listed);
  }
  // Data that opens with a status line is no message (a header line has a colon before any
  // blank): a reply given twice took the place of this one's status line.
  if (const std::string_view data = std::string_view(reply).substr(lf + 1);
      StartsWith(data, "+OK") || StartsWith(data, "-ERR"))
    return EndOutOfStep(reply);
  if (pop_.messageSize != 0)
    SetProgress(ArrivedPercent(static_cast<double>(reply.size() - status.size()), pop_.messageSize));
  // The message is cut out of the reply in place: a large one is never copied.
  reply.resize(reply.size() - 3);
  reply.erase(0, lf + 1);
  while (reply.size() >= 2 && reply.compare(reply.size() - 2, 2, kEol) == 0) reply.resize(reply.size() - 2);
  UndoDotStuffingInPlace(reply);

  FetchedMessage fetched{k, pop_.currentUidl, listed, std::move(reply), pop_.compare, shortOfListing};
  pop_.compare = pop_.noSizeQuestion = false;
  if (!ConfirmHeldBack()) return;
  // One command at a time too: the rest of a message cut short by a dot line the server did
  // not double may come only after the next command went out.
  pop_.heldBack = std::move(fetched);
  AfterMessage();
}

void Pop3Session::StepPopRetrRefused(const std::string& reply) {
  // Servers refuse a message they cannot read: it stays there, the next check asks for it
  // again, and the messages after it are fetched. The refusal proves nothing of a message
  // held back before it, which waits for the next status line or the witness.
  const int64_t k = pop_.messageIndex + 1;
  pop_.retrStarted = 0;
  pop_.compare = pop_.noSizeQuestion = false;
  SetFate(k, Fate::Refused);
  if (pop_.retrRefused.empty()) pop_.retrRefusal = TrimBlanks(reply.substr(0, reply.find_first_of("\r\n")));
  pop_.retrRefused.push_back(k);
  AfterMessage();
}

void Pop3Session::TellSentMore() {
  if (pop_.sentMoreTold) return;
  pop_.sentMoreTold = true;
  Box(txt::kTooLargeToStore + std::to_string(pop_.messageIndex + 1) + txt::kSentMoreTail, MsgButtons::Ok,
      MsgIcon::Exclamation);
}

bool Pop3Session::StoreFetched(FetchedMessage message) {
  uint64_t s = t_.Session();
  const int64_t number = message.number;
  std::string text = std::move(message.text);
  if (message.compare) {
    // Judged by its header: the same message as a copy is not stored (nor filtered) again.
    const HeaderEnd end = FindHeaderEnd(text);
    const std::string_view header = std::string_view(text).substr(0, end.body == std::string::npos ? text.size() : end.header);
    const std::string body = end.body == std::string::npos ? std::string() : text.substr(end.body);
    const Sameness same = MatchByHeader(message.uidl, message.listedSize, header, &body);
    if (same != Sameness::Another) {
      SetFate(number, same == Sameness::SameWhole ? Fate::Stored : Fate::Kept);
      CommitIfDue();
      return s == t_.Session();
    }
  }
  if (message.shortOfListing) {
    // Recorded before the index names the copy: no later check takes it for proof.
    pop_.noProof.insert(number);
    KeepOnServer(message.uidl, message.listedSize);
    ++pop_.shortKept;
  }
  DispResult r = Disp(std::move(text), message);
  if (s != t_.Session()) return false;
  if (r != DispResult::Held) SetFate(number, r == DispResult::Dropped ? Fate::Dropped : Fate::Failed);
  if (r == DispResult::Failed) ++pop_.notStored;
  CommitIfDue();
  return s == t_.Session();
}

bool Pop3Session::ConfirmHeldBack() {
  if (!pop_.heldBack) return true;
  FetchedMessage message = std::move(*pop_.heldBack);
  pop_.heldBack.reset();
  if (pop_.windowOpen) pop_.windowCommitted.emplace_back(message.uidl, message.listedSize);
  return StoreFetched(std::move(message));
}

bool Pop3Session::EndsInStep() {
  if (assembler_.Buffered() > 0) {
    EndOutOfStep(assembler_.Take(ReplyKind::Raw).value_or(std::string()));
    return false;
  }
  if (!pop_.heldBack) return true;
  // The last message fetched is proven whole only by a later reply in step: the rest of a
  // message cut short by a dot line the server did not double may still be on its way.
  Send(std::string("NOOP") + kEol);
  state_ = PopState::Noop;
  return false;
}

void Pop3Session::StepPopNoop() {
  // One status line with nothing behind it (the gate saw to that): the stream is in step.
  if (pop_.heldBack) pop_.witnessed.emplace(pop_.heldBack->uidl, pop_.heldBack->listedSize);
  if (!ConfirmHeldBack()) return;
  AfterMessage();
}

void Pop3Session::FetchPassedOver() {
  const int64_t j = pop_.revisit.front();
  pop_.revisit.erase(pop_.revisit.begin());
  pop_.revisiting = true;
  pop_.compare = pop_.noSizeQuestion = false;
  pop_.lastPassedOver = false;  // what this check fetches and commits leaves the server as usual
  pop_.messageIndex = j - 1;
  pop_.currentMsgNumber = j;
  pop_.currentUidl = pop_.uidlOf[static_cast<size_t>(j)];
  pop_.retrStarted = 0;
  Send("RETR " + std::to_string(j) + kEol);
  state_ = PopState::Retr;
}

void Pop3Session::TellNotStored() {
  if (pop_.shortKept > 0) {
    const std::string text = std::to_string(pop_.shortKept) + txt::kShortKeptSuffix;
    pop_.shortKept = 0;
    uint64_t s = t_.Session();
    Box(text, MsgButtons::Ok, MsgIcon::Exclamation);
    if (s != t_.Session()) return;
  }
  if (pop_.notStored == 0) return;
  std::string text = std::to_string(pop_.notStored) + txt::kNotStoredSuffix;
  pop_.notStored = 0;
  Box(text, MsgButtons::Ok, MsgIcon::Exclamation);
}

namespace {
// "5", "5 and 9", "5, 9 and 12", at most a few numbers and then how many more.
std::string NumberList(const std::vector<int64_t>& numbers) {
  constexpr size_t kShown = 20;
  std::string out;
  const size_t shown = std::min(numbers.size(), kShown);
  for (size_t i = 0; i < shown; ++i) {
    if (i > 0) out += i + 1 == shown && numbers.size() <= kShown ? " and " : ", ";
    out += std::to_string(numbers[i]);
  }
  if (numbers.size() > kShown) out += " and " + std::to_string(numbers.size() - kShown) + " more";
  return out;
}
}  // namespace

void Pop3Session::TellRefused() {
  std::string text;
  if (!pop_.retrRefused.empty()) {
    const bool one = pop_.retrRefused.size() == 1;
    text += txt::kRetrRefusedHead + std::string(one ? " " : "s ") + NumberList(pop_.retrRefused) + " (" +
            pop_.retrRefusal + ")" + (one ? txt::kRetrRefusedOne : txt::kRetrRefusedMany);
  }
  if (!pop_.deleRefused.empty()) {
    const bool one = pop_.deleRefused.size() == 1;
    if (!text.empty()) text += "\r\n\r\n";
    text += txt::kDeleRefusedHead + std::string(one ? " " : "s ") + NumberList(pop_.deleRefused) +
            (one ? txt::kDeleRefusedOne : txt::kDeleRefusedMany);
  }
  pop_.retrRefused.clear();
  pop_.deleRefused.clear();
  if (!text.empty()) Box(text, MsgButtons::Ok, MsgIcon::Exclamation);
}

void Pop3Session::FinishDownloads(bool deleteMessages) {
  if (!EndsInStep()) return;
  uint64_t s = t_.Session();
  // Nothing leaves the server before it is on disk.
  CommitHeld();
  TellNotStored();
  if (s != t_.Session()) return;
  // Only messages that are safely stored, known already or dropped by a filter leave the
  // server.
  if (deleteMessages) {
    pop_.deleOut.clear();
    pop_.deleNext = 0;
    SendDeles();
    if (!pop_.deleOut.empty()) {
      state_ = PopState::Dele;
      return;
    }
  }
  SetStatus(txt::S(kStrMessagesTransferred));
  SetProgress(100);
  state_ = PopState::Idle;
  Send(std::string("QUIT") + kEol);
}

namespace {
// DELEs out at once while the server pipelines: a server removes nothing before QUIT, so
// their number bounds only what waits for an answer.
constexpr size_t kDeleWindow = 256;
}  // namespace

void Pop3Session::SendDeles() {
  // Topped up once half the window is answered, so that the commands go out in few writes.
  const size_t room = pop_.pipelining ? kDeleWindow : 1;
  if (pop_.deleOut.size() > room / 2) return;
  std::string out;
  while (pop_.deleOut.size() < room && pop_.deleNext < pop_.serverCount) {
    const int64_t n = NextDeletable(pop_.deleNext);
    if (n == 0) {
      pop_.deleNext = pop_.serverCount;
      break;
    }
    pop_.deleNext = n;
    pop_.deleOut.push_back(n);
    out += "DELE " + std::to_string(n) + kEol;
  }
  if (out.empty()) return;
  pop_.messageIndex = pop_.deleNext;  // the last DELE sent
  Send(out);
}

void Pop3Session::StepPopDele(const std::string& reply) {
  // Each reply answers the oldest DELE out (the gate saw that it is one status line).
  if (pop_.deleOut.empty()) return EndOutOfStep(reply);
  const int64_t number = pop_.deleOut.front();
  pop_.deleOut.pop_front();
  const size_t done = static_cast<size_t>(number);
  if (!StartsWith(reply, "+OK")) {
    // Refused: that message stays on the server, unconfirmed; the others go on.
    pop_.deleRefused.push_back(number);
  } else if (done < pop_.uidlOf.size() && !pop_.uidlOf[done].empty() && done < pop_.fate.size() &&
             (pop_.fate[done] == Fate::Stored || pop_.fate[done] == Fate::Known)) {
    // The id of a stored message whose deletion the server confirmed (it takes effect at QUIT).
    pop_.deleConfirmed.push_back(pop_.uidlOf[done]);
  }
  SendDeles();
  if (!pop_.deleOut.empty()) return;
  SetStatus(txt::S(kStrMessagesTransferred));
  SetProgress(100);
  state_ = PopState::Idle;
  Send(std::string("QUIT") + kEol);
}

Pop3Session::DispResult Pop3Session::Disp(std::string text, const FetchedMessage& from) {
  try {
    // The body keeps the text's buffer; only the header is copied out.
    std::string header;
    if (HeaderEnd end = FindHeaderEnd(text); end.body != std::string::npos) {
      header = text.substr(0, end.header);
      text.erase(0, end.body);
    } else {
      header = std::move(text) + kEol;
      text.clear();
    }
    MsgRecord msg = ParseHeaders(header);
    msg.Body = std::move(text);
    msg.UIDL = from.uidl;
    msg.ServerNumber = std::to_string(from.number);
    if (!msg.UIDL.empty() && from.listedSize >= 0) msg.ServerSize = std::to_string(from.listedSize);
    std::vector<int64_t> copies;
    if (RunFilters(msg, *this, &copies)) {
      // Moved by a filter, the message lives on in its copies alone: it stays on the
      // server unless every one of them reaches the disk.
      if (std::find(copies.begin(), copies.end(), 0) != copies.end()) return DispResult::Failed;
      // Left on the server, a dropped message would be fetched and filtered again at
      // every check.
      // Kept with its size and header, it proves only itself.
      if (!msg.UIDL.empty() && LeaveOnServer())
        DeferDroppedUidl(t_.CheckAccount(), DroppedIdLine({from.listedSize, HeaderProof(msg.Header), msg.UIDL}));
      if (copies.empty()) return DispResult::Dropped;
      for (int64_t t : copies) Hold(t, from.number);
      return DispResult::Held;
    }
    // Appended at the end of the mailbox; its number is given when the batch is committed.
    int64_t target = t_.CheckAccount() == -1 ? view_.SelectedAccount() : t_.CheckAccount();
    if (DeferredSaveCount() == 0) pop_.hold.Started(clock().MonotonicMs());
    int64_t ticket = SaveMsgDeferred(target, msg);
    if (ticket == 0) return DispResult::Failed;
    Hold(ticket, from.number);
    return DispResult::Held;
  } catch (const AppError& e) {
    LogError("frmMain", "Disp", e);
  } catch (const std::bad_alloc&) {
    throw;  // the check cannot go on: the arrival's handler ends it, with one box
  } catch (const std::exception& e) {
    LogError("frmMain", "Disp", 5, e.what());
  }
  return DispResult::Failed;
}

void Pop3Session::SetBatchLimits(size_t messages, int64_t ms) { pop_.hold.SetLimits(messages, ms); }

void Pop3Session::CommitIfDue() {
  if (pop_.hold.Due(DeferredSaveCount(), 0, clock().MonotonicMs())) CommitDeferredSaves();
  TakeCommits();
}

void Pop3Session::CommitHeld() {
  CommitDeferredSaves();
  WriteMatchedCopies();
  TakeCommits();
}

void Pop3Session::Hold(int64_t ticket, int64_t number) {
  pop_.heldNumbers[ticket] = number;
  ++pop_.heldTickets[number];
  SetFate(number, Fate::Held);
}

void Pop3Session::TakeCommits() {
  CommitReport r = TakeCommitReport();
  // A message held under several tickets (its filter copies) is stored once all of them
  // are, and fails once any of them does.
  for (int64_t t : r.storedTickets) {
    auto it = pop_.heldNumbers.find(t);
    if (it == pop_.heldNumbers.end()) continue;
    const int64_t number = it->second;
    pop_.heldNumbers.erase(it);
    if (--pop_.heldTickets[number] > 0) continue;
    pop_.heldTickets.erase(number);
    if (pop_.fate.at(static_cast<size_t>(number)) == Fate::Held) SetFate(number, Fate::Stored);
  }
  for (int64_t t : r.failed) {
    auto it = pop_.heldNumbers.find(t);
    if (it == pop_.heldNumbers.end()) continue;
    const int64_t number = it->second;
    pop_.heldNumbers.erase(it);
    if (--pop_.heldTickets[number] <= 0) pop_.heldTickets.erase(number);
    if (pop_.fate.at(static_cast<size_t>(number)) == Fate::Failed) continue;
    SetFate(number, Fate::Failed);
    ++pop_.notStored;
  }
  for (const StoredRange& range : r.stored) view_.MessagesStored(range.mailbox, range.first, range.count);
}

void Pop3Session::PlayFilterSound(const std::string& path) { PlaySound(path); }
void Pop3Session::ShowFilterAlert(const std::string& text) {
  Box(text, MsgButtons::Ok, MsgIcon::Exclamation);
}
void Pop3Session::ShowReplyDraft(const ReplyDraft& draft) { view_.ShowReplyDraft(draft); }
int64_t Pop3Session::SelectedAccount() { return view_.SelectedAccount(); }
int64_t Pop3Session::AccountCount() { return ::kesrow::AccountCount(); }

}  // namespace kesrow
