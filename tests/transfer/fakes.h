// Fakes for the transfer tests: a socket whose server side is a script, scripted POP3 and
// SMTP servers, and the main window's view.
#pragma once

#include <deque>
#include <functional>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "platform/core/random.h"
#include "platform/core/socket.h"
#include "platform/core/sound.h"
#include "store/app_error.h"
#include "store/progress.h"
#include "store/value_text.h"
#include "transfer/feedback.h"
#include "transfer/mail_transfer.h"
#include "transfer/protocol_text.h"

namespace kesrow::test {

// A socket control that delivers its events only when the test pumps them, in order, and
// cuts what the server sends into arrivals as the test asks.
class FakeSocket final : public Socket {
 public:
  // The scripted server side: Connected runs when the connect event is pumped, and Received runs
  // synchronously inside each SendData with exactly the bytes sent.
  struct Server {
    virtual ~Server() = default;
    virtual void Connected(FakeSocket&) {}
    virtual void Received(FakeSocket&, const std::string& bytes) = 0;
  };

  Server* server = nullptr;
  bool refuseConnect = false;        // the connection fails with "refused"
  bool neverConnect = false;         // the connection never opens
  // Offsets count from the first byte the server sent on this connection, since serverOffset is
  // reset by Connect.
  std::set<size_t> cuts;             // offsets of the server's byte stream to cut at
  bool byteByByte = false;
  // When set, a cut is also made before any byte for which Below(7) returns 0, so arrivals split
  // at points the sequence chooses.
  SequenceRandom* randomCuts = nullptr;

  std::string sent;                  // every byte sent on the current connection
  std::vector<std::string> sends;    // one entry per SendData
  int connects = 0;
  int sendCompletes = 0;
  // Running total of server bytes on this connection, so cut offsets stay absolute across several
  // ServerSends calls.
  size_t serverOffset = 0;

  void SetHandler(SocketEvents* h) override { handler_ = h; }
  void SetRemoteHost(const std::string& h) override { host_ = h; }
  std::string RemoteHost() const override { return host_; }
  void SetRemotePort(int32_t p) override { port_ = p; }
  int32_t RemotePort() const override { return port_; }
  void SetLocalPort(int32_t p) override { localPort_ = p; }
  int LocalPort() const { return localPort_; }
  int State() const override { return state_; }
  std::string LocalHostName() const override { return "client.test"; }

  // Clears the per-connection records and queues one event: an error for refuseConnect, a connect
  // otherwise, or nothing for neverConnect, which leaves the state at kConnecting for good.
  void Connect() override {
    ++connects;
    state_ = kConnecting;
    sent.clear();
    sends.clear();
    serverOffset = 0;
    if (refuseConnect) Queue({Ev::Error, {}, sck::kConnectionRefused});
    else if (!neverConnect) Queue({Ev::Connect, {}, 0});
  }
  // Drops every queued event and any unread data, so nothing from the old connection reaches the
  // handler after a close.
  void Close() override {
    state_ = kClosed;
    queue_.clear();
    inbox_.clear();
  }
  // The SendComplete is queued before the server's reply, so the handler always sees the send
  // completed before any answer to it arrives.
  void SendData(std::string_view b) override {
    if (state_ != kConnected) throw AppError(sck::kBadState, sck::ErrorText(sck::kBadState));
    sent.append(b);
    sends.emplace_back(b);
    Queue({Ev::SendComplete, {}, 0});
    if (server) server->Received(*this, std::string(b));
  }
  // Swapping hands over everything received so far and leaves the inbox empty for the next
  // arrivals.
  std::string GetData() override {
    std::string d;
    d.swap(inbox_);
    return d;
  }
  // Only what is waiting now: a reply to a command sent meanwhile has not arrived yet.
  void DeliverPendingEvents() override { Pump(queue_.size()); }

  // The server side.
  void ServerSends(const std::string& bytes) {
    // Splits the bytes into Data events. With serverOffset 0, bytes "+OK\r\n" and cuts {2}, i=2
    // queues "+O" and the tail queues "K\r\n". A cut at the first byte of a call (i == from) adds
    // no empty event.
    size_t from = 0;
    for (size_t i = 0; i < bytes.size(); ++i) {
      size_t at = serverOffset + i;
      bool cut = byteByByte || cuts.count(at) || (randomCuts && randomCuts->Below(7) == 0);
      if (cut && i > from) {
        Queue({Ev::Data, bytes.substr(from, i - from), 0});
        from = i;
      }
    }
    if (from < bytes.size()) Queue({Ev::Data, bytes.substr(from), 0});
    serverOffset += bytes.size();
  }
  void ServerCloses() { Queue({Ev::Close, {}, 0}); }

  // Delivers every waiting event (and those they cause), one at a time.
  void Pump(size_t limit = 10'000'000) {
    // A handler that pumps from inside an event gets nothing here; the outer loop still delivers
    // whatever that handler queued, in order.
    if (delivering_) return;  // never inside a handler
    delivering_ = true;
    while (!queue_.empty() && limit-- > 0) {
      Ev e = queue_.front();
      queue_.pop_front();
      // With no handler set, events are consumed and discarded; they still count against the
      // limit.
      if (!handler_) continue;
      switch (e.kind) {
        case Ev::Connect:
          // The state turns connected before the server and the handler are told, so either may
          // call SendData at once.
          state_ = kConnected;
          if (server) server->Connected(*this);
          handler_->Winsock1_Connect();
          break;
        case Ev::Data:
          // The handler is told only this arrival's size, while the inbox may still hold earlier
          // bytes it has not read.
          inbox_ += e.data;
          handler_->Winsock1_DataArrival(static_cast<int64_t>(e.data.size()));
          break;
        case Ev::SendComplete:
          ++sendCompletes;
          handler_->Winsock1_SendComplete();
          break;
        case Ev::Close:
          state_ = kClosed;
          handler_->Winsock1_Close();
          break;
        case Ev::Error:
          // The state is closed before the handler runs, so a SendData from the error handler
          // throws kBadState.
          state_ = kClosed;
          handler_->Winsock1_Error(e.number, sck::ErrorText(e.number));
          break;
      }
    }
    delivering_ = false;
  }
  bool Idle() const { return queue_.empty(); }

 private:
  struct Ev {
    enum Kind { Connect, Data, SendComplete, Close, Error } kind;
    std::string data;
    int32_t number;
  };
  void Queue(Ev e) { queue_.push_back(std::move(e)); }

  SocketEvents* handler_ = nullptr;
  std::string host_;
  int32_t port_ = 0;
  int32_t localPort_ = -1;
  int state_ = kClosed;
  std::string inbox_;
  std::deque<Ev> queue_;
  bool delivering_ = false;
};

// Takes whole command lines out of what the client sent.
class LineReader {
 public:
  // Returns each complete line without its CR LF and keeps a partial tail for the next call:
  // Feed("US") gives nothing, then Feed("ER a\r\nPA") gives {"USER a"} and leaves "PA" buffered.
  std::vector<std::string> Feed(const std::string& bytes) {
    buf_ += bytes;
    std::vector<std::string> out;
    size_t e;
    while ((e = buf_.find("\r\n")) != std::string::npos) {
      out.push_back(buf_.substr(0, e));
      buf_.erase(0, e + 2);
    }
    return out;
  }
  // Exposed so FakeSmtp can take the bytes after DATA out of the line buffer and treat them as
  // message data.
  std::string& buffer() { return buf_; }

 private:
  std::string buf_;
};

// A POP3 server holding messages (their text with CR LF line ends).
class FakePop3 final : public FakeSocket::Server {
 public:
  std::vector<std::string> messages;
  std::vector<std::string> uidls;       // empty: "uid<number>"
  std::string password = "secret";
  bool refuseUidl = false;
  // Matched as a prefix of each command line; the special value "greeting" closes instead of
  // greeting.
  std::string closeAt;                  // a command (prefix) answered by closing
  std::string silentAt;                 // a command (prefix) never answered
  std::string greeting = "+OK ready\r\n";
  std::string retrStatus = "+OK %d octets";  // %d: the size
  std::vector<std::string> commands;    // in order, as received
  // Every DELE number lands here at once; deletedAtQuit gets a copy only when QUIT is answered, so
  // a session cut before QUIT leaves it unchanged.
  std::set<size_t> deleted;             // message numbers, taken at QUIT
  std::set<size_t> deletedAtQuit;

  // Resetting the reader discards a partial line left from an earlier connection; commands and
  // deleted keep accumulating across connections.
  void Connected(FakeSocket& s) override {
    reader_ = {};
    if (closeAt == "greeting") s.ServerCloses();
    else if (silentAt != "greeting") s.ServerSends(greeting);
  }
  void Received(FakeSocket& s, const std::string& bytes) override {
    for (const std::string& c : reader_.Feed(bytes)) {
      commands.push_back(c);
      // The command is still recorded before the close, and later lines in the same send are
      // processed too.
      if (!closeAt.empty() && c.rfind(closeAt, 0) == 0) {
        s.ServerCloses();
        continue;
      }
      if (!silentAt.empty() && c.rfind(silentAt, 0) == 0) continue;
      s.ServerSends(Answer(c));
    }
  }
  // Numbers past the uidls list fall back to a generated id: with two uidls, message 3 gets
  // "uid3".
  std::string Uidl(size_t n) const {
    return n - 1 < uidls.size() ? uidls[n - 1] : "uid" + std::to_string(n);
  }
  // The status line reports the size of msg before dot-stuffing: a 3-byte message with the default
  // format gives "+OK 3 octets". A final CR LF is added only when the stuffed text lacks one.
  static std::string Retr(const std::string& msg, const std::string& statusFormat) {
    std::string data = DotStuff(msg);
    if (!data.empty() && data.compare(data.size() - 2, 2, "\r\n") != 0) data += "\r\n";
    std::string status = statusFormat;
    size_t p = status.find("%d");
    if (p != std::string::npos) status.replace(p, 2, std::to_string(msg.size()));
    return status + "\r\n" + data + ".\r\n";
  }

 private:
  std::string Answer(const std::string& c) {
    // With no space in the command, npos + 1 wraps to 0 and the whole command is handed to
    // LeadingNumber.
    auto arg = [&]() { return static_cast<size_t>(LeadingNumber(c.substr(c.find(' ') + 1))); };
    if (c.rfind("USER ", 0) == 0) return "+OK\r\n";
    if (c.rfind("PASS ", 0) == 0) return c.substr(5) == password ? "+OK logged in\r\n" : "-ERR wrong\r\n";
    // The octet total is always 999, whatever the messages' sizes.
    if (c == "STAT") return "+OK " + std::to_string(messages.size()) + " 999\r\n";
    if (c.rfind("UIDL ", 0) == 0) {
      size_t n = arg();
      if (refuseUidl || n < 1 || n > messages.size()) return "-ERR no\r\n";
      return "+OK " + std::to_string(n) + " " + Uidl(n) + "\r\n";
    }
    if (c.rfind("RETR ", 0) == 0) {
      size_t n = arg();
      if (n < 1 || n > messages.size()) return "-ERR no such message\r\n";
      return Retr(messages[n - 1], retrStatus);
    }
    if (c.rfind("DELE ", 0) == 0) {
      // DELE accepts any number, in range or not; a repeated number collapses in the set.
      deleted.insert(arg());
      return "+OK deleted\r\n";
    }
    if (c == "QUIT") {
      deletedAtQuit = deleted;
      return "+OK bye\r\n";
    }
    return "-ERR unknown\r\n";
  }
  LineReader reader_;
};

// An SMTP server that records each message with its envelope.
class FakeSmtp final : public FakeSocket::Server {
 public:
  struct Mail {
    std::string from;
    std::vector<std::string> to;
    std::string data;  // without dot-stuffing and without the end line
  };
  std::vector<Mail> received;
  std::vector<std::string> commands;
  std::string greeting = "220 fake ready\r\n";
  std::string heloReply = "250 fake\r\n";
  // Answer still runs first, so its envelope changes happen even when the reply is replaced; when
  // several prefixes match, the last in map order wins.
  std::map<std::string, std::string> replies;  // command prefix -> reply instead of the usual
  std::string closeAt;                         // a command prefix answered by closing
  std::string silentAt;                        // never answered
  std::string endReply = "250 OK queued\r\n";  // to the end of data
  // Consumed from the front, one per finished message; once empty, endReply answers.
  std::vector<std::string> endReplies;         // one per message, before endReply

  // Unlike FakePop3, silentAt cannot suppress the greeting here.
  void Connected(FakeSocket& s) override {
    reader_ = {};
    inData_ = false;
    if (closeAt == "greeting") s.ServerCloses();
    else s.ServerSends(greeting);
  }
  // In data mode the bytes bypass the line reader and are appended raw until the end marker is
  // found.
  void Received(FakeSocket& s, const std::string& bytes) override {
    if (inData_) {
      data_ += bytes;
      return EndOfData(s);
    }
    reader_.buffer() += bytes;
    for (;;) {
      size_t e = reader_.buffer().find("\r\n");
      if (e == std::string::npos) return;
      std::string c = reader_.buffer().substr(0, e);
      reader_.buffer().erase(0, e + 2);
      commands.push_back(c);
      // Returning leaves any later lines of this send unread in the buffer.
      if (!closeAt.empty() && c.rfind(closeAt, 0) == 0) return s.ServerCloses();
      if (!silentAt.empty() && c.rfind(silentAt, 0) == 0) continue;
      std::string reply = Answer(c);
      for (auto& [prefix, r] : replies)
        if (c.rfind(prefix, 0) == 0) reply = r;
      s.ServerSends(reply);
      // Data mode starts only if the reply actually sent begins with 354, so a replies override
      // such as "554" for DATA keeps command mode. Bytes already buffered after the DATA line
      // become the start of the message.
      if (c == "DATA" && reply.rfind("354", 0) == 0) {
        inData_ = true;
        data_ = reader_.buffer();
        reader_.buffer().clear();
        return EndOfData(s);
      }
    }
  }

 private:
  // Only HELO is known, so EHLO gets 500; MAIL FROM and RCPT TO keep the text after the colon
  // verbatim.
  std::string Answer(const std::string& c) {
    if (c.rfind("HELO ", 0) == 0) return heloReply;
    if (c == "RSET") {
      current_ = {};
      return "250 OK\r\n";
    }
    if (c.rfind("MAIL FROM:", 0) == 0) {
      current_.from = c.substr(10);
      return "250 OK\r\n";
    }
    if (c.rfind("RCPT TO:", 0) == 0) {
      current_.to.push_back(c.substr(8));
      return "250 OK\r\n";
    }
    if (c == "DATA") return "354 go ahead\r\n";
    if (c == "QUIT") return "221 bye\r\n";
    return "500 what\r\n";
  }
  // Waits until the data holds the end line. With data_ "Hi\r\n.\r\nQUIT\r\n", e=2 gives the body
  // "Hi\r\n", end 7, and "QUIT\r\n" is fed back through Received as commands. Data starting with
  // ".\r\n" is an empty body.
  void EndOfData(FakeSocket& s) {
    size_t bodyLen, end;
    if (data_.rfind(".\r\n", 0) == 0) {
      bodyLen = 0;
      end = 3;
    } else {
      size_t e = data_.find("\r\n.\r\n");
      if (e == std::string::npos) return;
      bodyLen = e + 2;
      end = e + 5;
    }
    current_.data = UndoDotStuffing(data_.substr(0, bodyLen));
    std::string rest = data_.substr(end);
    received.push_back(current_);
    inData_ = false;
    // Recorded as a command so closeAt and silentAt can name the end of data.
    commands.push_back("<end of data>");
    std::string reply = endReply;
    if (!endReplies.empty()) {
      reply = endReplies.front();
      endReplies.erase(endReplies.begin());
    }
    // The message is already recorded when the close is chosen, so closing here still counts it as
    // received.
    if (closeAt == "<end of data>") return s.ServerCloses();
    if (silentAt != "<end of data>") s.ServerSends(reply);
    if (!rest.empty()) Received(s, rest);
  }

  LineReader reader_;
  bool inData_ = false;
  std::string data_;
  Mail current_;
};

// Answers the transfer's reads from public fields and records each of its writes, so tests set the
// inputs and check the outputs directly.
class FakeView final : public TransferView {
 public:
  std::string serverText = "pop.test";
  std::string user = "ann";
  std::string password = "secret";
  int64_t selected = 1;
  std::string selectedText = " Mine";
  int64_t rows = 0;
  std::string caption = "&Check Mail";
  bool checkMailEnabled = true;
  bool wait = false;
  std::string mainCaption;
  bool accountListEnabled = false;
  int fills = 0;
  std::vector<ReplyDraft> drafts;
  int interval = 0;
  std::string clock, date;
  std::vector<std::string> statuses;
  std::vector<int> progress;  // the values of the main window's bar

  std::string ServerText() override { return serverText; }
  std::string UserText() override { return user; }
  std::string PasswordText() override { return password; }
  int64_t SelectedAccount() override { return selected; }
  std::string SelectedAccountText() override { return selectedText; }
  int64_t MessageRowCount() override { return rows; }
  std::string CheckMailCaption() override { return caption; }
  void SetCheckMailCaption(const std::string& c) override { caption = c; }
  void SetCheckMailEnabled(bool e) override { checkMailEnabled = e; }
  void SetWaitCursor(bool w) override { wait = w; }
  void SetMainCaption(const std::string& c) override { mainCaption = c; }
  void EnableAccountList() override { accountListEnabled = true; }
  void FillMsgList() override { ++fills; }
  void ShowReplyDraft(const ReplyDraft& d) override { drafts.push_back(d); }
  int IntervalValue() override { return interval; }
  void SetClockPanels(const std::string& c, const std::string& d) override {
    clock = c;
    date = d;
  }
  void SetStatusCaption(const std::string& t) override { statuses.push_back(t); }
  std::string Status() const { return statuses.empty() ? std::string() : statuses.back(); }
};

// The main window's progress bar, recording into the view.
class FakeBar final : public ProgressView {
 public:
  // Registers itself as the main bar for its lifetime and unregisters on destruction.
  explicit FakeBar(FakeView& v) : view_(v) { SetMainBar(this); }
  ~FakeBar() override { SetMainBar(nullptr); }
  void Set(int percent) override { view_.progress.push_back(percent); }

 private:
  FakeView& view_;
};

// Any touch marks the form as loaded, as reading or setting a property does; Unload counts only
// when the form was loaded.
class FakeProgressWindow final : public ProgressWindow {
 public:
  bool exists = false, visible = false;
  int shows = 0, unloads = 0, bar = -1;
  std::string caption;
  bool IsVisible() override {
    exists = true;
    return visible;
  }
  void Show() override {
    exists = visible = true;
    ++shows;
  }
  void SetCaption(const std::string& t) override {
    exists = true;
    caption = t;
  }
  void SetBar(int p) override {
    exists = true;
    bar = p;
  }
  void Unload() override {
    if (exists) ++unloads;
    exists = visible = false;
  }
};

// Installs itself as the sound output; setting devices to 0 drives the no-device path.
class FakeSound final : public SoundOutput {
 public:
  int devices = 1;
  std::vector<std::string> played;
  FakeSound() { SetSoundOutput(this); }
  ~FakeSound() override { SetSoundOutput(nullptr); }
  int WaveDeviceCount() override { return devices; }
  void PlayAsync(const std::string& path) override { played.push_back(path); }
};

}  // namespace kesrow::test
