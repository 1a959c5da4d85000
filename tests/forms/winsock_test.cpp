// The socket control against a real listening socket on loopback.
#include "platform/forms/winsock.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTimer>

#include <functional>
#include <memory>

#include "platform/core/app_error.h"

namespace kesrow::forms {
namespace {

// Pumps the event loop in slices of up to 10 ms until done holds or ms milliseconds pass. It then
// checks done once more, so a condition met on the last pass still counts.
bool WaitUntil(const std::function<bool()>& done, int ms = 5000) {
  QElapsedTimer t;
  t.start();
  while (!done() && t.elapsed() < ms) QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
  return done();
}
// Runs a nested event loop for ms milliseconds, as a modal box would, so the tests can see whether
// socket events get delivered from inside it.
void Spin(int ms) {
  QEventLoop loop;
  QTimer::singleShot(ms, &loop, &QEventLoop::quit);
  loop.exec();
}

// Records the events; `inside` is set while one of them runs.
class Recorder : public SocketEvents {
 public:
  // Registers itself as the socket's handler on construction, so every later event lands in
  // events.
  explicit Recorder(Winsock& s) : sock(s) { s.SetHandler(this); }
  Winsock& sock;
  std::vector<std::string> events;
  std::string data;
  bool inside = false;
  bool overlapped = false;
  std::function<void()> onData;
  // Logs the event and sets overlapped when the event arrives while a data handler is still
  // running, which means one event was delivered from inside another.
  void Enter(const std::string& what) {
    if (inside) overlapped = true;
    events.push_back(what);
  }
  void Winsock1_Connect() override { Enter("connect"); }
  // inside is set around the read and the test hook, so any event delivered during onData's nested
  // loop marks overlapped. GetData must return exactly the n bytes announced.
  void Winsock1_DataArrival(int64_t n) override {
    Enter("data");
    inside = true;
    std::string d = sock.GetData();
    EXPECT_EQ(static_cast<int64_t>(d.size()), n);
    data += d;
    if (onData) onData();
    inside = false;
  }
  void Winsock1_SendComplete() override { Enter("sent"); }
  void Winsock1_Close() override { Enter("close"); }
  void Winsock1_Error(int32_t n, const std::string& d) override {
    Enter("error " + std::to_string(n) + " " + d);
  }
  // Counts exact matches only, so "error ..." entries never count as "close" or "data".
  int Count(const std::string& e) const { return static_cast<int>(std::count(events.begin(), events.end(), e)); }
};

class WinsockTest : public ::testing::Test {
 protected:
  // Listening on port 0 lets the system pick a free loopback port, and the socket is pointed at
  // that port. newConnection stores the accepted peer, so tests can write to and close the
  // connection from the far side.
  void SetUp() override {
    ASSERT_TRUE(server.listen(QHostAddress::LocalHost, 0));
    QObject::connect(&server, &QTcpServer::newConnection, [this] { peer = server.nextPendingConnection(); });
    sock.SetRemoteHost("127.0.0.1");
    sock.SetRemotePort(server.serverPort());
  }
  // Connect must not raise events synchronously. The wait ends only when both the connect event
  // and the accepted peer exist, so later writes through peer never use a null pointer.
  void ConnectNow(Recorder& r) {
    sock.Connect();
    EXPECT_TRUE(r.events.empty());  // nothing from inside Connect
    ASSERT_TRUE(WaitUntil([&] { return r.Count("connect") == 1 && peer; }));
  }
  QTcpServer server;
  QTcpSocket* peer = nullptr;
  Winsock sock;
};

TEST_F(WinsockTest, ConnectSendCompleteAndBadState) {
  Recorder r(sock);
  EXPECT_EQ(sock.RemoteHost(), "127.0.0.1");
  EXPECT_EQ(sock.State(), 0);
  // Sending before any connection must throw an AppError numbered 40006 while the state is still
  // 0.
  try {
    sock.SendData("x");
    FAIL() << "no error";
  } catch (const AppError& e) {
    EXPECT_EQ(e.number, 40006);
  }
  ConnectNow(r);
  EXPECT_EQ(sock.State(), Socket::kConnected);
  // 3 << 20 is 3 MiB, sent as piece 7. Piece 9 is empty, and each other piece is 13 times its
  // index in bytes. Every call, the empty one included, must produce its own sent event, hence 50.
  std::string big(3 << 20, 'b');
  size_t expected = 0;
  for (int i = 0; i < 50; ++i) {
    std::string piece = i == 7 ? big : i == 9 ? std::string() : std::string(i * 13, 'a');
    expected += piece.size();
    sock.SendData(piece);
  }
  // SendData must queue its data rather than report completion before it returns.
  EXPECT_EQ(r.Count("sent"), 0);  // nothing from inside SendData
  QByteArray got;
  // Each pass drains the peer's buffer into got. The 20 s limit covers pushing several megabytes
  // through loopback.
  ASSERT_TRUE(WaitUntil([&] {
    got += peer->readAll();
    return r.Count("sent") == 50 && static_cast<size_t>(got.size()) == expected;
  }, 20000));
  EXPECT_FALSE(r.overlapped);
}

// The first data handler makes the server send more and disconnect, then runs a nested loop. No
// event may be delivered during that loop; afterwards the second piece must arrive as data before
// close.
TEST_F(WinsockTest, EventsWaitForAModalBoxOfAHandlerAndKeepTheirOrder) {
  Recorder r(sock);
  ConnectNow(r);
  int arrivals = 0;
  r.onData = [&] {
    if (++arrivals != 1) return;
    // The server goes on and closes while the box of this handler is open.
    peer->write("second piece\r\n");
    peer->flush();
    peer->disconnectFromHost();
    size_t before = r.events.size();
    Spin(300);  // a modal box's own event loop
    // An unchanged size across the nested loop shows that events are held back while a handler
    // runs.
    EXPECT_EQ(r.events.size(), before);
  };
  peer->write("first\r\n");
  peer->flush();
  ASSERT_TRUE(WaitUntil([&] { return r.Count("close") == 1; }));
  EXPECT_EQ(r.data, "first\r\nsecond piece\r\n");
  EXPECT_EQ(r.events.back(), "close");
  EXPECT_EQ(r.Count("data"), 2);
  EXPECT_FALSE(r.overlapped);
}

// A peer that goes on sending while a handler's box is open: the socket takes in only so
// much meanwhile, and everything arrives, in order, once the box is closed.
TEST_F(WinsockTest, WhatArrivesWhileEventsAreHeldBackIsBounded) {
  Recorder r(sock);
  ConnectNow(r);
  QByteArray flood;
  // The flood is counting numbers joined by commas, grown to six times kHeldBackBytes, so any
  // reordering or loss shows in the final substring comparison.
  for (int i = 0; flood.size() < 6 * Winsock::kHeldBackBytes; ++i) flood += QByteArray::number(i) + ",";
  int64_t largest = 0, before = 0;  // the largest arrival
  int arrivals = 0;
  r.onData = [&] {
    // Records the biggest single delivery; the first arrival is the 2-byte "go", so the flood
    // begins at offset 2.
    largest = std::max<int64_t>(largest, static_cast<int64_t>(r.data.size()) - before);
    before = static_cast<int64_t>(r.data.size());
    if (++arrivals != 1) return;
    peer->write(flood);
    Spin(1000);  // a modal box's own event loop
  };
  peer->write("go");
  ASSERT_TRUE(WaitUntil([&] { return r.data.size() == static_cast<size_t>(flood.size()) + 2; }, 20000));
  EXPECT_EQ(r.data.substr(2), flood.toStdString());
  // A single delivery larger than 3 * kHeldBackBytes would mean the socket kept reading without
  // limit while events were held.
  EXPECT_LE(largest, 3 * Winsock::kHeldBackBytes);
  EXPECT_FALSE(r.overlapped);
}

// Close is called from inside the first data handler. The later data and the peer's disconnect
// must then be dropped, with no close event, and the state back at 0.
TEST_F(WinsockTest, CloseIsImmediateAndDropsWhatWaits) {
  Recorder r(sock);
  ConnectNow(r);
  r.onData = [&] { sock.Close(); };
  peer->write("one\r\n");
  peer->flush();
  ASSERT_TRUE(WaitUntil([&] { return r.Count("data") == 1; }));
  peer->write("more\r\n");
  peer->disconnectFromHost();
  Spin(300);
  EXPECT_EQ(r.Count("data"), 1);
  EXPECT_EQ(r.Count("close"), 0);
  EXPECT_EQ(sock.State(), 0);
  sock.Close();  // again: nothing happens
  // The only events are connect and the one data event, so the second Close raised nothing.
  EXPECT_EQ(r.events.size(), 2u);
}

// Closing the server frees the port, so the connection there is refused. The refusal arrives as an
// error event, not as an exception from Connect.
TEST_F(WinsockTest, RefusedConnectionAndErrorNumbers) {
  Recorder r(sock);
  quint16 port = server.serverPort();
  server.close();
  sock.SetRemotePort(port);
  sock.Connect();
  ASSERT_TRUE(WaitUntil([&] { return !r.events.empty(); }));
  EXPECT_EQ(r.events[0], "error 10061 Connection refused by the server");
  // WinsockErrorNumber maps Qt socket errors to the numbers that error events carry, and
  // sck::ErrorText gives the text for such a number.
  EXPECT_EQ(WinsockErrorNumber(QAbstractSocket::HostNotFoundError), 11001);
  EXPECT_EQ(WinsockErrorNumber(QAbstractSocket::SocketTimeoutError), 10060);
  EXPECT_STREQ(sck::ErrorText(11001), "Host not found");
}

}  // namespace
}  // namespace kesrow::forms
