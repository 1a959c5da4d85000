// The TCP client control over QTcpSocket, with the guarantees the
// transfer relies on (see platform/core/socket.h): events are queued and delivered later,
// in order, one at a time and never while a handler of any socket runs, not even from
// inside a modal box that such a handler opened; Close drops what is still queued.
#pragma once

#include <QAbstractSocket>
#include <QObject>

#include <cstdint>
#include <deque>
#include <string>

#include "platform/core/socket.h"

class QTcpSocket;

namespace kesrow::forms {

// The control's error number for a socket error of the toolkit.
int32_t WinsockErrorNumber(QAbstractSocket::SocketError error);

class Winsock final : public QObject, public Socket {
  Q_OBJECT

 public:
  // While its events are held back, a socket takes in about this much and leaves the rest
  // to the system, so a peer that goes on sending meanwhile cannot fill memory.
  static constexpr int64_t kHeldBackBytes = 4 << 20;

  explicit Winsock(QObject* parent = nullptr);
  ~Winsock() override;

  void SetHandler(SocketEvents* handler) override { handler_ = handler; }
  void SetRemoteHost(const std::string& host) override { remoteHost_ = host; }
  std::string RemoteHost() const override { return remoteHost_; }
  void SetRemotePort(int32_t port) override { remotePort_ = port; }
  int32_t RemotePort() const override { return remotePort_; }
  void SetLocalPort(int32_t port) override { localPort_ = port; }
  int32_t LocalPort() const { return localPort_; }
  int State() const override;
  std::string LocalHostName() const override;

  void Connect() override;
  void Close() override;
  void SendData(std::string_view bytes) override;
  std::string GetData() override;
  void DeliverPendingEvents() override;

 private:
  struct Event {
    enum Kind { Connect, Data, SendComplete, Close, Error } kind;
    int64_t bytes = 0;
    int32_t number = 0;
    std::string description;
    Event(Kind k, int64_t b = 0, int32_t n = 0, std::string d = {})
        : kind(k), bytes(b), number(n), description(std::move(d)) {}
  };

  void OnConnected();
  void OnReadyRead();
  void TakeIn(bool evenIfHeld);  // moves what the toolkit holds into inbox_
  void OnBytesWritten(qint64 bytes);
  void OnDisconnected();
  void OnError(QAbstractSocket::SocketError error);
  void Enqueue(Event e);
  void PostDelivery();
  void Deliver(size_t limit);
  void DeliverOne(Event& e);
  static void ResumeDeferred();

  SocketEvents* handler_ = nullptr;
  QTcpSocket* socket_ = nullptr;
  std::string remoteHost_;
  int32_t remotePort_ = 0;
  int32_t localPort_ = 0;
  std::deque<Event> queue_;
  std::string inbox_;
  std::deque<int64_t> unwritten_;  // bytes of each SendData not yet written
  bool deliveryPosted_ = false;
  bool failed_ = false;            // an error was raised for this connection
};

}  // namespace kesrow::forms
