#include "accessories/update_check.h"

#include <algorithm>
#include <string_view>

#include "platform/core/app_error.h"
#include "platform/core/ascii.h"
#include "platform/core/clock.h"
#include "platform/core/prompter.h"
#include "platform/core/text_helpers.h"
#include "platform/core/value_text.h"
#include "store/globals.h"

namespace kesrow {
namespace {

// The text of "WORD{...}": from the first "{" after the word to the next "}".
std::optional<std::string> ItemText(const std::string& body, size_t word, size_t wordLength) {
  size_t open = body.find('{', word + wordLength);
  if (open == std::string::npos) return std::nullopt;
  size_t close = body.find('}', open + 1);
  if (close == std::string::npos) return std::nullopt;
  return body.substr(open + 1, close - open - 1);
}

// A build of 1 to 18 digits is a number; anything else is never newer.
bool NewerBuild(const std::string& build) {
  std::optional<uint64_t> n = DigitsValue(build, 18);
  return n && *n > static_cast<uint64_t>(kBuildNumber);
}

}  // namespace

std::string UpdateRequest(const std::string& host, int32_t port, const std::string& name,
                          const std::string& email) {
  constexpr char kSafe = '~';  // "~" stays, "*" is escaped: the bytes this request has always sent
  std::string hostHeader = host;
  if (port != kUpdatePort) hostHeader += ":" + std::to_string(port);
  return "GET /krupd.asp?build=" + std::to_string(kBuildNumber) +
         "&version=" + FormUrlEncode(kVersionText, kSafe) + "&name=" + FormUrlEncode(name, kSafe) +
         "&ie4=False&email=" + FormUrlEncode(email, kSafe) + " HTTP/1.1\r\nHost: " + hostHeader +
         "\r\n\r\n";
}

void UpdateReply::Add(std::string_view bytes) {
  raw_.append(bytes);
  http_.Feed(bytes);
}

const std::string& UpdateReply::Text() const {
  static const std::string kNone;
  if (http_.Status() != 200) return kNone;
  switch (http_.result()) {
    case HttpReader::Result::Pending:
    case HttpReader::Result::Whole: return http_.Body();
    // Bad framing inside the body ends the body there.
    case HttpReader::Result::Refused: return http_.BodyStarted() ? http_.Body() : kNone;
    default: return kNone;
  }
}

bool UpdateReply::NotHttp() const {
  if (http_.result() == HttpReader::Result::Refused && !http_.BodyStarted()) return true;
  // Told before the first line ends: a server that never sends one is still no HTTP server.
  constexpr std::string_view kStart = "HTTP/1.";
  return raw_.compare(0, std::min(raw_.size(), kStart.size()), kStart, 0,
                      std::min(raw_.size(), kStart.size())) != 0;
}

std::string UpdateReply::StatusText() const {
  constexpr size_t kShown = 120;  // the reason is the server's own text: a line, no more
  std::string_view line = http_.StatusLine();
  line.remove_prefix(std::min<size_t>(line.size(), 9));  // "HTTP/1.x "
  std::string out(line.substr(0, kShown));
  for (char& c : out)
    if (static_cast<unsigned char>(c) < 0x20 || static_cast<unsigned char>(c) >= 0x7F) c = '?';
  return out;
}

std::optional<UpdateFindings> EvaluateUpdateReply(const std::string& reply) {
  UpdateReply r;
  r.Add(reply);
  return EvaluateUpdateText(r.Text());
}

std::optional<UpdateFindings> EvaluateUpdateText(const std::string& text) {
  if (text.find("\r\nEND") == std::string::npos) return std::nullopt;
  return FindUpdateItems(text);
}

UpdateFindings FindUpdateItems(const std::string& text) {
  UpdateFindings f;
  size_t word = FindNoCase(text, "build{");
  if (word == std::string::npos) return f;
  std::optional<std::string> build = ItemText(text, word, 5);
  if (!build) return f;
  f.build = build;
  f.verdict = NewerBuild(*build) ? "UPDATE AVAILABLE" : "NO UPDATE AVAILABLE";

  word = FindNoCase(text, "version{");
  if (word == std::string::npos) return f;
  std::optional<std::string> version = ItemText(text, word, 7);
  if (!version) return f;
  f.version = version;
  if (*version > std::string(kVersionText)) f.verdict = "UPDATE AVAILABLE";

  std::string own = "info" + std::to_string(kBuildNumber);
  size_t length = own.size();
  word = FindNoCase(text, own);
  if (word == std::string::npos) {
    word = FindNoCase(text, "info");
    length = 4;
  }
  if (word == std::string::npos) return f;
  std::optional<std::string> note = ItemText(text, word, length);
  if (!note) return f;
  if (note->size() > kUpdateNoteLimit) note->resize(kUpdateNoteLimit);
  f.note = note;
  f.complete = true;
  return f;
}

UpdateCheck::UpdateCheck(Socket& socket, UpdateCheckView& view) : socket_(socket), view_(view) {
  socket_.SetHandler(this);
}

UpdateCheck::~UpdateCheck() {
  socket_.Close();
  socket_.SetHandler(nullptr);
}

void UpdateCheck::Check(const std::string& host, int32_t port, const std::string& name,
                        const std::string& email) {
  socket_.Close();
  reply_ = UpdateReply();
  request_ = UpdateRequest(host, port, name, email);
  running_ = true;
  startMs_ = lastArrivalMs_ = clock().MonotonicMs();
  socket_.SetLocalPort(0);
  socket_.SetRemoteHost(host);
  socket_.SetRemotePort(port);
  socket_.Connect();
}

void UpdateCheck::Tick() {
  if (!running_) return;
  const int64_t now = clock().MonotonicMs();
  if (now - startMs_ >= kUpdateDeadlineMs) {
    if (!ShowWhatStands()) Fail("no complete answer within 60 seconds");
  } else if (now - lastArrivalMs_ >= kUpdateSilenceMs)
    Finish("no answer within 15 seconds");
}

void UpdateCheck::Winsock1_Connect() {
  if (!running_) return;
  try {
    socket_.SendData(request_);
  } catch (const AppError& e) {
    // The server can close before its connect event is handled (events wait while a box is
    // open): the request cannot go, and the check fails here rather than in the event loop.
    Fail(e.number == sck::kBadState ? "the server closed the connection" : e.description);
  }
}

void UpdateCheck::Winsock1_DataArrival(int64_t) {
  if (!running_) return;
  lastArrivalMs_ = clock().MonotonicMs();
  reply_.Add(socket_.GetData());
  if (reply_.Size() > kUpdateReplyLimit || reply_.TooLarge())
    return Fail("the reply is larger than 64 KiB");
  if (!Refused()) Evaluate();
}

void UpdateCheck::Winsock1_Close() {
  if (running_) Finish("the server closed the connection without answering");
}

// A reply with its end line and the build stands as far as its items go: an item that is
// missing ends the evaluation, and what was found before it stays on show.
bool UpdateCheck::ShowWhatStands() {
  std::optional<UpdateFindings> f = EvaluateUpdateText(reply_.Text());
  if (!f || !f->build) return false;
  view_.ShowFindings(*f);
  End();
  return true;
}

// Anything else that arrived is told for what it is; only a server that sent nothing gets
// `noReply`.
void UpdateCheck::Finish(const char* noReply) {
  if (ShowWhatStands()) return;
  if (reply_.Size() == 0) return Fail(noReply);
  if (Refused()) return;
  // The whole text received, as a response still open may not have shown its body yet.
  if (!FindUpdateItems(reply_.Raw()).build) return Fail(kUnreadable);
  Fail("the reply was incomplete");
}

void UpdateCheck::Winsock1_Error(int32_t number, const std::string& description) {
  if (running_) Fail(description.empty() ? "error " + std::to_string(number) : description);
}

bool UpdateCheck::Evaluate() {
  std::optional<UpdateFindings> f = EvaluateUpdateText(reply_.Text());
  if (!f || !f->build) return false;  // nothing to show yet
  view_.ShowFindings(*f);
  if (!f->complete) return false;
  End();
  return true;
}

void UpdateCheck::End() {
  running_ = false;
  socket_.Close();
  view_.CheckEnded();
}

// Bytes that are no HTTP response, and a response with a status other than 200, are no
// answer whatever their text holds: a 404 page or a redirect never shows as a verdict.
bool UpdateCheck::Refused() {
  if (reply_.NotHttp()) return Fail(kUnreadable), true;
  int status = reply_.Status();
  if (status == 0 || status == 200) return false;
  FailWith(kStatusFailure + reply_.StatusText() + ".");
  return true;
}

void UpdateCheck::Fail(const std::string& reason) { FailWith(kFailure + reason); }

void UpdateCheck::FailWith(const std::string& text) {
  End();
  view_.ClearResult();
  prompter().MsgBox(text, MsgButtons::Ok, MsgIcon::Exclamation);
}

}  // namespace kesrow
