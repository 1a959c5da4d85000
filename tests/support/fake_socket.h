// A socket control for the transfer tests whose server side is played by the test: its
// events wait until the test pumps them, and the server's bytes are cut into arrivals as
// the test asks.
#pragma once

#include <deque>
#include <map>
#include <new>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "platform/core/random.h"
#include "platform/core/socket.h"
#include "platform/core/app_error.h"

namespace kesrow::test {

// A socket control that delivers its events only when the test pumps them, in order, and
// cuts what the server sends into arrivals as the test asks.
class FakeSocket final : public Socket {
 public:
  struct Server {
    virtual ~Server() = default;
    virtual void Connected(FakeSocket&) {}
    virtual void Received(FakeSocket&, const std::string& bytes) = 0;
  };

  Server* server = nullptr;
  bool refuseConnect = false;        // the connection fails with "refused"
  bool neverConnect = false;         // the connection never opens
  // "host:port" -> the error a connection there fails with; 0: it never opens.
  std::map<std::string, int32_t> failConnect;
  std::set<size_t> cuts;             // offsets of the server's byte stream to cut at
  bool byteByByte = false;
  SequenceRandom* randomCuts = nullptr;
  int badAllocs = 0;                 // so many next GetData calls throw std::bad_alloc

  std::string sent;                  // every byte sent on the current connection
  std::vector<std::string> sends;    // one entry per SendData
  int connects = 0;
  int sendCompletes = 0;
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

  void Connect() override {
    ++connects;
    state_ = kConnecting;
    sent.clear();
    sends.clear();
    serverOffset = 0;
    auto fails = failConnect.find(host_ + ":" + std::to_string(port_));
    if (refuseConnect) Queue({Ev::Error, {}, sck::kConnectionRefused});
    else if (fails != failConnect.end()) {
      if (fails->second != 0) Queue({Ev::Error, {}, fails->second});
    } else if (!neverConnect) Queue({Ev::Connect, {}, 0});
  }
  void Close() override {
    state_ = kClosed;
    queue_.clear();
    inbox_.clear();
  }
  void SendData(std::string_view b) override {
    if (state_ != kConnected) throw AppError(sck::kBadState, sck::ErrorText(sck::kBadState));
    sent.append(b);
    sends.emplace_back(b);
    Queue({Ev::SendComplete, {}, 0});
    if (server) server->Received(*this, std::string(b));
  }
  std::string GetData() override {
    if (badAllocs > 0) {  // memory has run out
      --badAllocs;
      throw std::bad_alloc();
    }
    std::string d;
    d.swap(inbox_);
    return d;
  }
  // Only what is waiting now: a reply to a command sent meanwhile has not arrived yet.
  void DeliverPendingEvents() override { Pump(queue_.size()); }

  // The server side.
  void ServerSends(const std::string& bytes) {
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
    if (delivering_) return;  // never inside a handler
    delivering_ = true;
    while (!queue_.empty() && limit-- > 0) {
      Ev e = queue_.front();
      queue_.pop_front();
      if (!handler_) continue;
      switch (e.kind) {
        case Ev::Connect:
          state_ = kConnected;
          if (server) server->Connected(*this);
          handler_->Winsock1_Connect();
          break;
        case Ev::Data:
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
  std::string& buffer() { return buf_; }
  const std::string& Pending() const { return buf_; }

 private:
  std::string buf_;
};

}  // namespace kesrow::test
