// Web-mail retrieval: a check over HTTP/1.1 on the main window's socket. The login form
// goes out, the inbox page answers; one placeholder message is stored for each unread row,
// and then each placeholder's page is fetched over a connection of its own and replaces it.
// Placeholders are replaced in groups (SaveMsgsOver): each group costs one rewrite of the
// index, its sections replaced in one walk of it, and the groups grow with the mailbox, so a
// check is linear in the mailbox (bench/webmail_scale.sh). A page must be whole within 120 s.
//
// The requests are built by hand so that their bytes are exactly these; every response is
// read whole by its HTTP framing (ReplyKind::Http) before a page parser sees it. The two
// page parsers are pure and linear. Nothing from a page is ever sent or used as a path
// except a row address that SafeMessageAddress accepts; page text reaches the index only
// through the INI writer, which turns CR, LF and NUL into blanks.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "mail/message_record.h"
#include "transfer/hold_policy.h"
#include "transfer/transfer_session.h"
#include "transfer/transfer_view.h"

namespace kesrow {

// ---- Settings (none has a built-in secret) --------------------------------------------------

inline constexpr const char* kWebMailHost = "www.hotmail.com";
// WebMailHost, the service's host name; kWebMailHost when not set.
std::string WebMailHost();
// Only letters, digits, "-" and "." (and not empty): a host name that can stand in a
// request line and a Host header.
bool WebMailHostValid(std::string_view host);
// NewMailImageUrl, the image marking an unread inbox row; "http://" host "/newmail.gif"
// when not set.
std::string NewMailImageUrl();
// WebMailCookieId: 32 lower-case hex digits, drawn once and stored (again when malformed).
std::string WebMailCookieId();

// ---- Requests -------------------------------------------------------------------------------

struct WebMailTarget {
  std::string host;    // WebMailHost
  std::string prefix;  // "" straight to the host, "http://" host through a proxy
  std::string hostHeader;  // host, with ":port" straight to a port other than 80
  std::string cookie;  // WebMailCookieId
};
// The target of a connection to remoteHost:remotePort for the service `host`.
WebMailTarget TargetFor(const std::string& host, const std::string& remoteHost, int32_t remotePort,
                        const std::string& cookie);

std::string LoginRequest(const WebMailTarget& t, std::string_view user, std::string_view password);
std::string MessageRequest(const WebMailTarget& t, std::string_view address);

// ---- Page parsers ---------------------------------------------------------------------------

// A message page's address as it may be sent: begins "/cgi-bin/getmsg?disk=", at most 900
// bytes, only RFC 3986 path and query characters, each "%" followed by two hex digits.
bool SafeMessageAddress(std::string_view address);

struct InboxRow {
  std::string address;  // passed SafeMessageAddress
  std::string subject;
};
struct InboxPage {
  enum Kind { Welcome, Count, BadCount } kind = BadCount;
  int64_t count = 0;  // announced new messages (0 for "no")
  std::vector<InboxRow> rows;  // the unread rows found, at most count, unsafe ones left out
};
InboxPage ParseInboxPage(std::string_view page, std::string_view imageUrl);

// The message of a message page (Header and fields, Body), or nothing when its markers are
// missing or out of order.
std::optional<MsgRecord> ParseMessagePage(std::string_view page);

// ---- The check ------------------------------------------------------------------------------

namespace txt {
inline constexpr const char* kLoginRefused = "The web-mail service did not accept the login.";
inline constexpr const char* kBadWebMailHost =
    "The web-mail host name may hold only letters, digits, \"-\" and \".\".";
inline constexpr const char* kNotFetchedSuffix =
    " message(s) could not be fetched and wait for the next check.";
}  // namespace txt

// A placeholder waiting for its page: its index entry's MsgID and its page address (kept
// as the entry's UIDL).
struct WaitingPage {
  std::string msgId;
  std::string address;
  int64_t at = -1;  // its entry [Msg<at>] when last looked up; -1 when it is gone
};
// The placeholders of mailbox N waiting for their page, in index order.
std::vector<WaitingPage> WaitingPages(int64_t n);

// What a web-mail check uses of the transfer besides what every check does.
class WebMailServices : public CheckServices {
 public:
  // The next connection of the check, to the same host and port; nothing while the check
  // is being cancelled.
  virtual void Reconnect() = 0;
  // The end of the running check shows "Done checking mail".
  virtual void SetCheckDoneNotice() = 0;
  // The reply to what was just sent must be whole within `ms` milliseconds, however
  // steadily it trickles in; else the transfer ends as a connection that timed out does,
  // `what` naming why. It holds until the next connection or the end of the transfer.
  virtual void SetReplyDeadline(int64_t ms, const std::string& what) = 0;

 protected:
  ~WebMailServices() = default;
};

// The web-mail check as a session of the transfer, in the state WebMail. Its gate: a reply
// that begins "-ER" ends the check with a box that names the state's number, as any
// refusal without a step of its own does; every other reply is a page.
class WebMailCheck final : public TransferSession {
 public:
  WebMailCheck(WebMailServices& transfer, TransferView& view) : t_(transfer), view_(view) {}
  // TransferSession.
  void OnConnect() override;  // sends the request of the page in work
  ReplyKind NextReplyKind() const override { return ReplyKind::Http; }
  void OnReply(std::string& text) override;  // one page, read whole
  bool OnClose() override { return true; }   // a page read to the close came as a reply
  bool OnError(const std::string&, const std::string&) override { return false; }
  void OnTick() override;
  // What is held is stored, and the next check starts with the inbox page.
  void OnSessionEnd() override;
  uint8_t State() const override { return WebMail; }
  // 0 while the login and the inbox page are under way, 2 while message pages are.
  int PageMode() const { return pageMode_; }

  // Fetched messages wait in memory to be stored together. Each store rewrites the whole
  // index and fills the list again, so a group grows with the mailbox: kHeldPages, or a
  // kStoresPerIndex-th of its entries when that is more, waiting kHeldMs for every
  // kHeldPages of it; never more than kHeldBytes. The stores' work per message then stays
  // the same however long the mailbox, and a check its service does not slow stores about
  // kStoresPerIndex times.
  static constexpr size_t kHeldPages = 64;
  static constexpr size_t kHeldBytes = 8 * 1024 * 1024;
  static constexpr int64_t kHeldMs = 250;
  static constexpr int64_t kStoresPerIndex = 16;
  // The group for a mailbox of `entries` index entries.
  static HoldPolicy HoldFor(int64_t entries);
  // A page that trickles in never falls silent: each one must be whole this long after its
  // request.
  static constexpr int64_t kPageDeadlineMs = 120'000;

 private:
  struct HeldPage {
    size_t page;  // in pages_
    MsgRecord msg;
  };
  void InboxPageArrived(int status, std::string_view statusLine, std::string_view body);
  void MessagePageArrived(int status, std::string_view body);
  void FetchNext();  // the next waiting page, or the end of the check
  void Fail(const std::string& text);
  void EndCheck();
  WebMailTarget Target();
  void Hold(size_t page, MsgRecord msg);
  // Stores what is held over its placeholders, wherever they stand now.
  void StoreHeld();
  void LookUpPlaceholders();
  // Commits what waits (placeholders whose commit could not run at once, another being
  // under way), and hands the list what commits stored, whoever deferred it.
  void CommitWaiting();

  WebMailServices& t_;
  TransferView& view_;
  int pageMode_ = 0;
  int64_t mailbox_ = -1;
  std::string cookie_;  // one for every request of a check, also when it cannot be stored
  std::vector<WaitingPage> pages_;
  size_t next_ = 0;     // pages_[next_] is fetched now
  int64_t failed_ = 0;  // pages that could not be fetched or stored
  std::vector<HeldPage> held_;
  size_t heldBytes_ = 0;
  HoldPolicy hold_ = HoldFor(0);
};

}  // namespace kesrow
