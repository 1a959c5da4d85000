// The TCP client control of the main window as the transfer logic sees it. The window
// layer supplies one over the toolkit's socket; tests supply a scripted fake.
//
// What every implementation guarantees:
// - no event is raised from inside Connect, Close or SendData;
// - the events of one socket come in order, one at a time, never while another socket
//   handler runs (also not from inside a modal box that a socket handler opened);
// - Close is immediate and idempotent, raises no event and drops every event still
//   waiting for the old connection;
// - one SendComplete follows every SendData;
// - SendData on a socket that is not connected throws AppError kSckBadState.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace kesrow {

// Error numbers the control reports, stable across platforms.
namespace sck {
inline constexpr int32_t kBadState = 40006;       // request made in the wrong connection state
inline constexpr int32_t kConnectionRefused = 10061;
inline constexpr int32_t kHostNotFound = 11001;
inline constexpr int32_t kTimedOut = 10060;
inline constexpr int32_t kConnectionReset = 10054;
inline constexpr int32_t kConnectionAborted = 10053;
inline constexpr int32_t kNetworkUnreachable = 10051;
inline constexpr int32_t kNotConnectedToInternet = 1093;

// The readable text of one of the numbers above ("" for others).
const char* ErrorText(int32_t number);
}  // namespace sck

// The handlers of the control's events.
class SocketEvents {
 public:
  virtual ~SocketEvents() = default;
  virtual void Winsock1_Connect() = 0;
  virtual void Winsock1_DataArrival(int64_t bytesTotal) = 0;
  virtual void Winsock1_SendComplete() = 0;
  virtual void Winsock1_Close() = 0;
  virtual void Winsock1_Error(int32_t number, const std::string& description) = 0;
};

class Socket {
 public:
  enum StateValue { kClosed = 0, kConnecting = 6, kConnected = 7 };

  virtual ~Socket() = default;
  virtual void SetHandler(SocketEvents* handler) = 0;

  virtual void SetRemoteHost(const std::string& host) = 0;
  virtual std::string RemoteHost() const = 0;
  virtual void SetRemotePort(int32_t port) = 0;
  virtual int32_t RemotePort() const = 0;
  virtual void SetLocalPort(int32_t port) = 0;
  virtual int State() const = 0;  // 0 while closed
  virtual std::string LocalHostName() const = 0;

  virtual void Connect() = 0;
  virtual void Close() = 0;
  virtual void SendData(std::string_view bytes) = 0;
  // Takes every byte that has arrived and was not taken yet.
  virtual std::string GetData() = 0;
  // Delivers, now, the events already waiting for this socket (the bytes the system
  // holds for it included). Never called from inside a socket handler.
  virtual void DeliverPendingEvents() = 0;
};

}  // namespace kesrow
