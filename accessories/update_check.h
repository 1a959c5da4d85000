// The update check: one HTTP GET to the maker's server, whose reply names the latest build,
// its version and a note. The window shows what it reports; everything else is here.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "platform/core/http_reader.h"
#include "platform/core/socket.h"

namespace kesrow {

inline constexpr const char* kUpdateHost = "kesrow.example";
inline constexpr int32_t kUpdatePort = 80;
inline constexpr const char* kDownloadPageAddress = "https://kesrow.example/download/";
inline constexpr size_t kUpdateReplyLimit = 64 * 1024;
inline constexpr size_t kUpdateNoteLimit = 2000;
inline constexpr int64_t kUpdateSilenceMs = 15'000;
inline constexpr int64_t kUpdateDeadlineMs = 60'000;  // the whole check, from Check for Update

// The whole request; the Host header carries ":port" for a port other than 80.
std::string UpdateRequest(const std::string& host, int32_t port, const std::string& name,
                          const std::string& email);

// What a reply shows; an item that is absent was not reached and leaves its label as it is.
struct UpdateFindings {
  std::optional<std::string> build, version, note, verdict;
  bool complete = false;  // every item up to the note was found
};
// A reply as it arrives. Only an HTTP response with status 200 answers: its body (chunks
// joined, up to any bad framing) is searched for the items. Bytes that cannot begin an
// HTTP/1.x response, or a head the HTTP reader refuses, cannot be read; any other status is
// the server's refusal, told by its status line.
class UpdateReply {
 public:
  void Add(std::string_view bytes);
  size_t Size() const { return raw_.size(); }
  // The body of a 200 response as far as it came; empty for anything else.
  const std::string& Text() const;
  const std::string& Raw() const { return raw_; }
  bool NotHttp() const;
  // The status of the final response once its head is whole; 0 before.
  int Status() const { return http_.BodyStarted() ? http_.Status() : 0; }
  // The status line after the protocol ("404 Not Found"), in printable characters.
  std::string StatusText() const;
  bool TooLarge() const { return http_.result() == HttpReader::Result::TooLarge; }

 private:
  std::string raw_;  // every byte received (the check keeps it under kUpdateReplyLimit)
  HttpReader http_;
};

// The items of a text to search; nullopt while its end line has not arrived.
std::optional<UpdateFindings> EvaluateUpdateText(const std::string& text);
// The items as far as they are found, whether or not the end line has arrived.
UpdateFindings FindUpdateItems(const std::string& text);
// The items of a reply as received so far.
std::optional<UpdateFindings> EvaluateUpdateReply(const std::string& reply);

class UpdateCheckView {
 public:
  virtual ~UpdateCheckView() = default;
  virtual void ShowFindings(const UpdateFindings& findings) = 0;
  virtual void CheckEnded() {}
  // A failed check: nothing an earlier one showed (verdict, latest copy, note) still stands.
  virtual void ClearResult() = 0;
};

class UpdateCheck final : private SocketEvents {
 public:
  UpdateCheck(Socket& socket, UpdateCheckView& view);
  ~UpdateCheck() override;

  // Check for Update: asks afresh, dropping a check still running; name and email are the
  // settings as read ("False" when missing).
  void Check(const std::string& host, int32_t port, const std::string& name,
             const std::string& email);
  // Called now and then: a check ends after 15 s without an arrival, and 60 s after it began
  // however the server trickles.
  void Tick();
  bool Running() const { return running_; }

  static constexpr const char* kFailure = "Could not check for updates: ";
  static constexpr const char* kUnreadable = "the reply could not be read";
  // The box for a status other than 200: this text, the status and reason, and ".".
  static constexpr const char* kStatusFailure = "The update server answered ";

 private:
  void Winsock1_Connect() override;
  void Winsock1_DataArrival(int64_t bytesTotal) override;
  void Winsock1_SendComplete() override {}
  void Winsock1_Close() override;
  void Winsock1_Error(int32_t number, const std::string& description) override;
  bool Evaluate();  // true when the reply was complete and the check ended
  bool ShowWhatStands();             // true when the reply stood and the check ended
  void Finish(const char* noReply);  // the reply is over, complete or not
  void End();
  void Fail(const std::string& reason);  // a box of kFailure and the reason
  void FailWith(const std::string& text);
  bool Refused();  // true when the reply is known not to answer and the check failed

  Socket& socket_;
  UpdateCheckView& view_;
  bool running_ = false;
  std::string request_;
  UpdateReply reply_;
  int64_t startMs_ = 0;
  int64_t lastArrivalMs_ = 0;
};

}  // namespace kesrow
