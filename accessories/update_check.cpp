#include "accessories/update_check.h"

#include <string_view>

#include "platform/core/ascii.h"
#include "platform/core/clock.h"
#include "platform/core/prompter.h"
#include "store/globals.h"

namespace kesrow {
namespace {

// Whether a header block names the chunked transfer coding.
bool IsChunked(std::string_view headers) {
  size_t at = 0;
  while ((at = FindNoCase(headers, "\r\ntransfer-encoding:", at)) != std::string_view::npos) {
    at += 2;
    size_t end = headers.find("\r\n", at);
    if (FindNoCase(headers.substr(at, end - at), "chunked") != std::string_view::npos) return true;
  }
  return false;
}

// The data of the chunks that have arrived whole, joined.
std::string JoinChunks(std::string_view body) {
  std::string joined;
  size_t at = 0;
  for (;;) {
    size_t lineEnd = body.find("\r\n", at);
    if (lineEnd == std::string_view::npos) break;
    uint64_t size = 0;
    size_t digits = 0;
    for (size_t i = at; i < lineEnd && HexDigitValue(body[i]) >= 0 && digits < 15; ++i, ++digits)
      size = size * 16 + static_cast<uint64_t>(HexDigitValue(body[i]));
    if (digits == 0 || size == 0) break;
    size_t data = lineEnd + 2;
    if (body.size() - data < size) break;
    joined.append(body.substr(data, size));
    at = data + size;
    if (body.substr(at, 2) != "\r\n") break;
    at += 2;
  }
  return joined;
}

// The body of a reply as far as it has arrived: behind a status line and its headers when
// the reply has them, and with its chunks joined; nullopt while the headers are incomplete.
std::optional<std::string> ReplyBody(const std::string& reply) {
  constexpr std::string_view kStatus = "HTTP/";
  if (reply.size() < kStatus.size()) {
    if (kStatus.substr(0, reply.size()) == reply) return std::nullopt;
    return reply;
  }
  if (reply.compare(0, kStatus.size(), kStatus) != 0) return reply;
  size_t end = reply.find("\r\n\r\n");
  if (end == std::string::npos) return std::nullopt;
  std::string_view all(reply);
  std::string_view body = all.substr(end + 4);
  if (IsChunked(all.substr(0, end + 2))) return JoinChunks(body);
  return std::string(body);
}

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
  if (build.empty() || build.size() > 18) return false;
  int64_t n = 0;
  for (char c : build) {
    if (c < '0' || c > '9') return false;
    n = n * 10 + (c - '0');
  }
  return n > kBuildNumber;
}

}  // namespace

std::string FormUrlEncode(const std::string& value) {
  static constexpr char kHex[] = "0123456789ABCDEF";
  std::string out;
  for (char c : value) {
    auto b = static_cast<unsigned char>(c);
    if ((b >= 'A' && b <= 'Z') || (b >= 'a' && b <= 'z') || (b >= '0' && b <= '9') || b == '-' ||
        b == '.' || b == '_' || b == '~') {
      out += c;
    } else if (b == ' ') {
      out += '+';
    } else {
      out += '%';
      out += kHex[b >> 4];
      out += kHex[b & 15];
    }
  }
  return out;
}

std::string UpdateRequest(const std::string& host, int32_t port, const std::string& name,
                          const std::string& email) {
  std::string hostHeader = host;
  if (port != kUpdatePort) hostHeader += ":" + std::to_string(port);
  return "GET /krupd.asp?build=" + std::to_string(kBuildNumber) +
         "&version=" + FormUrlEncode(kVersionText) + "&name=" + FormUrlEncode(name) +
         "&ie4=False&email=" + FormUrlEncode(email) + " HTTP/1.1\r\nHost: " + hostHeader +
         "\r\n\r\n";
}

std::optional<UpdateFindings> EvaluateUpdateReply(const std::string& reply) {
  std::optional<std::string> body = ReplyBody(reply);
  if (!body || body->find("\r\nEND") == std::string::npos) return std::nullopt;
  UpdateFindings f;
  size_t word = FindNoCase(*body, "build{");
  if (word == std::string::npos) return f;
  std::optional<std::string> build = ItemText(*body, word, 5);
  if (!build) return f;
  f.build = build;
  f.verdict = NewerBuild(*build) ? "UPDATE AVAILABLE" : "NO UPDATE AVAILABLE";

  word = FindNoCase(*body, "version{");
  if (word == std::string::npos) return f;
  std::optional<std::string> version = ItemText(*body, word, 7);
  if (!version) return f;
  f.version = version;
  if (*version > std::string(kVersionText)) f.verdict = "UPDATE AVAILABLE";

  std::string own = "info" + std::to_string(kBuildNumber);
  size_t length = own.size();
  word = FindNoCase(*body, own);
  if (word == std::string::npos) {
    word = FindNoCase(*body, "info");
    length = 4;
  }
  if (word == std::string::npos) return f;
  std::optional<std::string> note = ItemText(*body, word, length);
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
  reply_.clear();
  request_ = UpdateRequest(host, port, name, email);
  running_ = true;
  lastArrivalMs_ = clock().MonotonicMs();
  socket_.SetLocalPort(0);
  socket_.SetRemoteHost(host);
  socket_.SetRemotePort(port);
  socket_.Connect();
}

void UpdateCheck::Tick() {
  if (running_ && clock().MonotonicMs() - lastArrivalMs_ >= kUpdateSilenceMs)
    Fail("no answer within 15 seconds");
}

void UpdateCheck::Winsock1_Connect() {
  if (running_) socket_.SendData(request_);
}

void UpdateCheck::Winsock1_DataArrival(int64_t) {
  if (!running_) return;
  lastArrivalMs_ = clock().MonotonicMs();
  reply_ += socket_.GetData();
  if (reply_.size() > kUpdateReplyLimit) return Fail("the reply is larger than 64 KiB");
  Evaluate();
}

void UpdateCheck::Winsock1_Close() {
  if (!running_) return;
  std::optional<UpdateFindings> f = EvaluateUpdateReply(reply_);
  if (!f) return Fail("the reply was incomplete");
  // An item that is missing ends the evaluation: what was found before it stays on show.
  view_.ShowFindings(*f);
  End();
}

void UpdateCheck::Winsock1_Error(int32_t number, const std::string& description) {
  if (running_) Fail(description.empty() ? "error " + std::to_string(number) : description);
}

bool UpdateCheck::Evaluate() {
  std::optional<UpdateFindings> f = EvaluateUpdateReply(reply_);
  if (!f) return false;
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

void UpdateCheck::Fail(const std::string& reason) {
  End();
  view_.ClearVerdict();
  prompter().MsgBox(kFailure + reason, MsgButtons::Ok, MsgIcon::Exclamation);
}

}  // namespace kesrow
