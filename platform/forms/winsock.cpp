#include "platform/forms/winsock.h"

#include <QHostInfo>
#include <QMetaObject>
#include <QTcpSocket>

#include <algorithm>
#include <set>

#include "platform/core/app_error.h"

namespace kesrow::forms {
namespace {

// Shared by every socket: a handler of any of them is running (possibly inside a modal
// box), and the sockets whose events wait for it to return.
int handlerDepth = 0;
std::set<Winsock*>& Deferred() {
  static std::set<Winsock*> d;
  return d;
}
std::set<Winsock*>& Live() {
  static std::set<Winsock*> l;
  return l;
}

}  // namespace

int32_t WinsockErrorNumber(QAbstractSocket::SocketError error) {
  switch (error) {
    case QAbstractSocket::ConnectionRefusedError: return sck::kConnectionRefused;
    case QAbstractSocket::HostNotFoundError: return sck::kHostNotFound;
    case QAbstractSocket::SocketTimeoutError: return sck::kTimedOut;
    case QAbstractSocket::RemoteHostClosedError: return sck::kConnectionReset;
    case QAbstractSocket::NetworkError: return sck::kNetworkUnreachable;
    default: return sck::kConnectionAborted;
  }
}

Winsock::Winsock(QObject* parent) : QObject(parent) { Live().insert(this); }

Winsock::~Winsock() {
  Close();
  Live().erase(this);
  Deferred().erase(this);
}

int Winsock::State() const {
  if (!socket_) return kClosed;
  switch (socket_->state()) {
    case QAbstractSocket::HostLookupState:
    case QAbstractSocket::ConnectingState: return kConnecting;
    case QAbstractSocket::ConnectedState: return kConnected;
    case QAbstractSocket::ClosingState: return 8;
    default: return kClosed;
  }
}

std::string Winsock::LocalHostName() const { return QHostInfo::localHostName().toStdString(); }

void Winsock::Connect() {
  Close();
  failed_ = false;
  socket_ = new QTcpSocket(this);
  socket_->setReadBufferSize(kHeldBackBytes);
  connect(socket_, &QTcpSocket::connected, this, &Winsock::OnConnected);
  connect(socket_, &QTcpSocket::readyRead, this, &Winsock::OnReadyRead);
  connect(socket_, &QTcpSocket::bytesWritten, this, &Winsock::OnBytesWritten);
  connect(socket_, &QTcpSocket::disconnected, this, &Winsock::OnDisconnected);
  connect(socket_, &QTcpSocket::errorOccurred, this, &Winsock::OnError);
  if (localPort_ != 0) socket_->bind(static_cast<quint16>(localPort_));
  socket_->connectToHost(QString::fromStdString(remoteHost_), static_cast<quint16>(remotePort_));
}

void Winsock::Close() {
  if (socket_) {
    socket_->disconnect(this);
    socket_->abort();
    socket_->deleteLater();
    socket_ = nullptr;
  }
  queue_.clear();
  inbox_.clear();
  unwritten_.clear();
  Deferred().erase(this);
}

void Winsock::SendData(std::string_view bytes) {
  if (!socket_ || socket_->state() != QAbstractSocket::ConnectedState)
    throw AppError(sck::kBadState, sck::ErrorText(sck::kBadState));
  if (bytes.empty()) {
    Enqueue({Event::SendComplete});
    return;
  }
  unwritten_.push_back(static_cast<int64_t>(bytes.size()));
  socket_->write(bytes.data(), static_cast<qint64>(bytes.size()));
  // Out now rather than at the next turn of the event loop: a command waits for its
  // answer, and the turn costs a poll and a wake-up per command.
  socket_->flush();
}

std::string Winsock::GetData() {
  std::string d;
  d.swap(inbox_);
  return d;
}

void Winsock::OnConnected() {
  // Each command is a small write that waits for its answer: no delay for coalescing.
  socket_->setSocketOption(QAbstractSocket::LowDelayOption, 1);
  Enqueue({Event::Connect});
}

void Winsock::OnReadyRead() { TakeIn(false); }

void Winsock::TakeIn(bool evenIfHeld) {
  if (!evenIfHeld && handlerDepth > 0 && static_cast<int64_t>(inbox_.size()) >= kHeldBackBytes) return;
  QByteArray d = socket_->readAll();
  if (d.isEmpty()) return;
  inbox_.append(d.constData(), static_cast<size_t>(d.size()));
  if (!queue_.empty() && queue_.back().kind == Event::Data)
    queue_.back().bytes += d.size();
  else
    Enqueue({Event::Data, d.size()});
}

void Winsock::OnBytesWritten(qint64 bytes) {
  while (bytes > 0 && !unwritten_.empty()) {
    int64_t take = std::min<int64_t>(bytes, unwritten_.front());
    unwritten_.front() -= take;
    bytes -= take;
    if (unwritten_.front() == 0) {
      unwritten_.pop_front();
      Enqueue({Event::SendComplete});
    }
  }
}

void Winsock::OnDisconnected() {
  // What is left comes before the close, however much is held back already.
  if (socket_ && socket_->bytesAvailable() > 0) TakeIn(true);
  if (!failed_) Enqueue({Event::Close});
}

void Winsock::OnError(QAbstractSocket::SocketError error) {
  // The peer's end of the connection is the close event, not an error.
  if (error == QAbstractSocket::RemoteHostClosedError) return;
  if (failed_) return;
  failed_ = true;
  int32_t n = WinsockErrorNumber(error);
  std::string text = sck::ErrorText(n);
  if (n == sck::kConnectionAborted && socket_) text = socket_->errorString().toStdString();
  Enqueue({Event::Error, 0, n, text});
}

void Winsock::Enqueue(Event e) {
  queue_.push_back(std::move(e));
  PostDelivery();
}

void Winsock::PostDelivery() {
  if (deliveryPosted_) return;
  deliveryPosted_ = true;
  QMetaObject::invokeMethod(
      this,
      [this] {
        deliveryPosted_ = false;
        // What waited in the toolkit while events were held back.
        if (socket_ && handlerDepth == 0 && socket_->bytesAvailable() > 0) TakeIn(false);
        Deliver(SIZE_MAX);
      },
      Qt::QueuedConnection);
}

void Winsock::DeliverPendingEvents() {
  // Take in what the system already holds for this socket, then hand out what waits now.
  if (socket_ && socket_->state() == QAbstractSocket::ConnectedState) socket_->waitForReadyRead(0);
  Deliver(queue_.size());
}

void Winsock::Deliver(size_t limit) {
  while (limit-- > 0 && !queue_.empty()) {
    if (handlerDepth > 0) {
      Deferred().insert(this);
      return;
    }
    Event e = std::move(queue_.front());
    queue_.pop_front();
    DeliverOne(e);
  }
}

void Winsock::DeliverOne(Event& e) {
  if (!handler_) return;
  if (e.kind == Event::Data && inbox_.empty()) return;  // taken with an earlier arrival
  struct Running {  // the depth falls back however the handler ends
    Running() { ++handlerDepth; }
    ~Running() {
      --handlerDepth;
      ResumeDeferred();
    }
  } running;
  switch (e.kind) {
    case Event::Connect: handler_->Winsock1_Connect(); break;
    case Event::Data: handler_->Winsock1_DataArrival(static_cast<int64_t>(inbox_.size())); break;
    case Event::SendComplete: handler_->Winsock1_SendComplete(); break;
    case Event::Close: handler_->Winsock1_Close(); break;
    case Event::Error: handler_->Winsock1_Error(e.number, e.description); break;
  }
}

void Winsock::ResumeDeferred() {
  if (handlerDepth > 0) return;
  std::set<Winsock*> waiting;
  waiting.swap(Deferred());
  for (Winsock* w : waiting)
    if (Live().count(w)) w->PostDelivery();
}

}  // namespace kesrow::forms
