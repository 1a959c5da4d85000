/*
 * Runs a web-mail check over HTTP: settings and request builders, two pure page parsers, and
 * WebMailCheck, which drives the session. OnConnect sends the login while pageMode_ is 0, or the
 * request for pages_[next_] while it is 2, and OnReply closes the socket and hands the page to
 * InboxPageArrived or MessagePageArrived. The inbox page stores one placeholder per new unread
 * row; pages_ then lists every waiting placeholder of the mailbox, and each one's page is fetched
 * over a fresh connection through Reconnect. Parsed messages collect in held_ until hold_ finds
 * the group due or old, or the check ends, and StoreHeld then writes them over their placeholders'
 * index entries. failed_ counts the pages that could not be fetched or stored, and FetchNext
 * reports it once at the end.
 */
#include "transfer/webmail.h"

#include <algorithm>
#include <unordered_map>
#include <unordered_set>

#include "platform/core/ascii.h"
#include "platform/core/clock.h"
#include "platform/core/random.h"
#include "platform/core/app_error.h"
#include "platform/core/error_log.h"
#include "store/globals.h"
#include "mail/header.h"
#include "mail/html_entities.h"
#include "store/mailbox_batch.h"
#include "store/mailbox_store.h"
#include "mail/message_reader.h"
#include "store/settings.h"
#include "platform/core/text_helpers.h"
#include "platform/core/value_text.h"
#include "transfer/feedback.h"
#include "transfer/reply_assembler.h"
#include "transfer/transfer_texts.h"

namespace kesrow {
namespace {

// Serves both as the prefix that every sendable address must begin with and as the marker that the
// inbox scan looks for in each row.
constexpr std::string_view kAddressStart = "/cgi-bin/getmsg?disk=";
constexpr size_t kMaxAddress = 900;
// ParseMessagePage takes the body from between two of these; the first one is searched for from
// just past "</pre>".
constexpr std::string_view kCellMarker = "</td></tr><tr><td>";
constexpr const char* kAccept =
    "Accept: image/gif, image/x-xbitmap, image/jpeg, image/pjpeg, application/vnd.ms-excel, "
    "application/msword, */*\r\n";
constexpr const char* kUserAgent = "User-Agent: Mozilla/4.0 (compatible; MSIE 4.01; Windows NT)\r\n";
// In the place of the original "gzip, deflate": no coding is ever undone here.
constexpr const char* kAcceptEncoding = "Accept-Encoding: identity\r\n";

// The setting, or `fallback` where it is not set.
std::string ReadSettingDefaulted(const std::string& name, const std::string& fallback) {
  std::string v = ReadSetting(name);
  return IsSet(v) ? v : fallback;
}

// Any start past the end gives npos, so callers can pass an offset beyond a match (such as q + 10)
// without checking it against the size first.
size_t Find(std::string_view text, std::string_view what, size_t from) {
  return from > text.size() ? std::string_view::npos : text.find(what, from);
}

// The header block without empty lines: one inside would end the header in the record.
std::string WithoutEmptyLines(std::string_view h) {
  std::string out;
  out.reserve(h.size());
  size_t pos = 0;
  // An empty h gives "": e is 0, nothing is appended, and the loop breaks at once.
  while (pos <= h.size()) {
    size_t e = h.find("\r\n", pos);
    if (e == std::string_view::npos) e = h.size();
    // An empty segment adds nothing, and a separator goes only between kept lines, so
    // "A\r\n\r\nB\r\n" becomes "A\r\nB".
    if (e > pos) {
      if (!out.empty()) out += "\r\n";
      out.append(h.substr(pos, e - pos));
    }
    if (e == h.size()) break;
    pos = e + 2;
  }
  return out;
}

}  // namespace

// ---- Settings -------------------------------------------------------------------------------

std::string WebMailHost() { return ReadSettingDefaulted("WebMailHost", kWebMailHost); }

bool WebMailHostValid(std::string_view host) {
  if (host.empty()) return false;
  for (char c : host)
    if (!IsAlnum(c) && c != '-' && c != '.') return false;
  return true;
}

std::string NewMailImageUrl() {
  return ReadSettingDefaulted("NewMailImageUrl", "http://" + WebMailHost() + "/newmail.gif");
}

std::string WebMailCookieId() {
  std::string id = ReadSetting("WebMailCookieId");
  // A stored id is reused only when it is 32 lower-case hex digits; anything else is replaced by
  // 16 fresh random bytes written as 32 hex digits and saved.
  if (id.size() == 32 && IsLowerHex(id)) return id;
  id = HexText(random().Bytes(16));
  WriteSetting("WebMailCookieId", id);
  return id;
}

// ---- Requests -------------------------------------------------------------------------------

WebMailTarget TargetFor(const std::string& host, const std::string& remoteHost, int32_t remotePort,
                        const std::string& cookie) {
  WebMailTarget t;
  t.host = host;
  t.cookie = cookie;
  bool straight = EqualNoCase(remoteHost, host);
  t.prefix = straight ? std::string() : "http://" + host;
  t.hostHeader = host;
  // A straight connection to port 8080 gives the header "host:8080"; a connection through a proxy
  // always names the bare host.
  if (straight && remotePort != 80) t.hostHeader += ":" + std::to_string(remotePort);
  return t;
}

std::string LoginRequest(const WebMailTarget& t, std::string_view user, std::string_view password) {
  // "*" stays and "~" is escaped: the bytes this login has always sent.
  std::string body = "login=" + FormUrlEncode(user, '*') + "&curmbox=ACTIVE&passwd=" +
                     FormUrlEncode(password, '*') +
                     "&frames=no&curmbox=ACTIVE&js=yes&Enter.x=30&Enter.y=29";
  std::string r = "POST " + t.prefix + "/cgi-bin/start HTTP/1.1\r\n";
  r += kAccept;
  r += "Accept-Language: en-us\r\n";
  r += "Content-Type: application/x-www-form-urlencoded\r\n";
  r += kAcceptEncoding;
  r += kUserAgent;
  r += "Host: " + t.hostHeader + "\r\n";
  // Counts the bytes of the form body alone, after encoding, which is what the server reads after
  // the blank line.
  r += "Content-Length: " + std::to_string(body.size()) + "\r\n";
  r += "Connection: Keep-Alive\r\n";
  r += "Cookie: SITESERVER=ID=" + t.cookie + "\r\n";
  r += "\r\n";
  r += body;
  return r;
}

std::string MessageRequest(const WebMailTarget& t, std::string_view address) {
  std::string r = "GET " + t.prefix + std::string(address) + " HTTP/1.1\r\n";
  r += kAccept;
  r += "Accept-Language: en-us\r\n";
  r += kAcceptEncoding;
  r += kUserAgent;
  r += "Host: " + t.hostHeader + "\r\n";
  r += "Connection: Keep-Alive\r\n";
  r += "Cookie: SITESERVER=ID=" + t.cookie + "\r\n";
  r += "\r\n";
  return r;
}

// ---- Page parsers ---------------------------------------------------------------------------

bool SafeMessageAddress(std::string_view a) {
  // The prefix and the 900-byte limit are checked first, so no character scan runs on a long or
  // foreign address.
  if (!a.starts_with(kAddressStart) || a.size() > kMaxAddress) return false;
  static constexpr std::string_view kAllowed = "-._~!$&'()*+,;=:@/?";
  for (size_t i = 0; i < a.size(); ++i) {
    char c = a[i];
    if (c == '%') {
      // "%" needs two hex digits after it within the address, so "...%4" at the end or "%G1" is
      // refused; i then skips past both digits.
      if (i + 2 >= a.size() || HexDigitValue(a[i + 1]) < 0 || HexDigitValue(a[i + 2]) < 0)
        return false;
      i += 2;
    } else if (!IsAlnum(c) && kAllowed.find(c) == std::string_view::npos) {
      return false;
    }
  }
  return true;
}

InboxPage ParseInboxPage(std::string_view page, std::string_view imageUrl) {
  InboxPage out;
  // The welcome title means the service answered with its login page rather than the inbox, which
  // InboxPageArrived reports as a refused login.
  if (ContainsNoCase(page, "<title>hotmail - welcome</title>")) {
    out.kind = InboxPage::Welcome;
    return out;
  }
  // The count is read from between "messages, " and "new"; the word "no" stands for zero, with no
  // rows to scan.
  std::string t = TrimBlanks(ExtractValue(page, "messages, ", "new"));
  if (t == "no") {
    out.kind = InboxPage::Count;
    return out;
  }
  // Anything that is not all digits leaves kind at its default, BadCount.
  if (!AllDigits(t, t.size())) return out;
  out.kind = InboxPage::Count;
  out.count = 0;
  for (char c : t) {
    // Stops adding digits before count * 10 + 9 could overflow int64_t; the digits read so far
    // stay as the count.
    if (out.count > (INT64_MAX - 9) / 10) break;  // more rows than any page holds
    out.count = out.count * 10 + (c - '0');
  }
  // Without an image URL no row can be recognized, so only the count is returned.
  if (imageUrl.empty()) return out;
  const size_t npos = std::string_view::npos;
  size_t s = 0;
  // Each row is a fixed chain of markers, and s carries the search start to the end of the
  // previous row's subject, so every image marker is matched at most once.
  for (int64_t k = 0; k < out.count; ++k) {
    size_t p = Find(page, imageUrl, s);
    if (p == npos) break;  // fewer rows than announced
    // A missing marker ends the scan: the rows found so far are kept.
    if ((p = Find(page, "></td><td><", p)) == npos) break;
    if ((p = Find(page, kAddressStart, p)) == npos) break;
    if ((s = Find(page, ">", p)) == npos) break;
    // s points at the ">" that ends the link tag, and s - p - 1 drops the quote in front of it.
    std::string_view address = page.substr(p, s - p - 1);  // without the closing quote
    if ((p = Find(page, "</td><td>", s)) == npos) break;
    if ((p = Find(page, "&nbsp;", p)) == npos) break;
    if ((s = Find(page, "&nbsp;</td>", p)) == npos) break;
    if ((p = Find(page, "<td>&nbsp;", s)) == npos) break;
    if ((s = Find(page, "&nbsp;</td>", p)) == npos) break;
    // "<td>&nbsp;</td>" shares its "&nbsp;": an empty subject.
    std::string_view subject = s >= p + 10 ? page.substr(p + 10, s - p - 10) : std::string_view();
    // An unsafe row is dropped, but it still uses one of the count's turns of the loop.
    if (SafeMessageAddress(address)) out.rows.push_back({std::string(address), std::string(subject)});
  }
  return out;
}

std::optional<MsgRecord> ParseMessagePage(std::string_view page) {
  const size_t npos = std::string_view::npos;
  size_t p = page.find("<pre>");
  if (p == npos) return std::nullopt;
  std::string_view text = page.substr(p + 5);
  size_t q = text.find("</pre>");
  if (q == npos) return std::nullopt;
  // A page whose cell markers are missing, or stand less than 33 bytes apart, gives nothing; 33 is
  // the smallest gap for which the body cut below has a length of zero or more.
  size_t a = Find(text, kCellMarker, q + 10);
  if (a == npos) return std::nullopt;
  size_t b = Find(text, kCellMarker, a + 1);
  if (b == npos || b - a < 33) return std::nullopt;

  // Header: the text before the line end in front of "</pre>", without tags and entities,
  // and without the "  Save Address" link text and the 13 characters after it.
  std::string header = DecodeEntitiesLeftToRight(StripTags(text.substr(0, q == 0 ? 0 : q - 1)), false);
  size_t save = header.find("  Save Address");
  if (save != npos) header.erase(save, 27);
  MsgRecord msg = ParseHeaders(header);
  msg.Header = WithoutEmptyLines(msg.Header);

  // The body runs from 25 bytes past the first marker to 8 bytes before the second.
  std::string body(text.substr(a + 25, b - a - 33));
  // A body that begins inside a tag gets the tag's "<" back, so the tag goes with the rest.
  size_t gt = body.find('>'), lt = body.find('<');
  if (gt != npos && lt != npos && gt < lt) body.insert(0, "<");
  // One step at a time, so that a large page is held at most twice more.
  // HTML as the reader will judge it: by the type of the page's Content-Type field.
  if (MediaTypeOf(FirstHeaderField(header, "Content-Type").value_or("")) != "text/html") {
    body = StripTags(body);
    body = DecodeEntitiesLeftToRight(body, true);
  }
  // Each pass turns bare LFs into CRLF and trims CR and LF at both ends; a body that then starts
  // with an attachment line keeps only the text from that line up to the next attachment line,
  // loses its first line, and goes round again.
  for (;;) {
    body = BareLfToCrLf(body);
    std::string_view kept = TrimCrLfAtEnds(body);
    // The tail is erased first, so kept.data() still marks the right offset for the erase at the
    // head.
    body.erase(static_cast<size_t>(kept.data() + kept.size() - body.data()));
    body.erase(0, static_cast<size_t>(kept.data() - body.data()));
    if (!body.starts_with("Download Attachment: ")) break;
    size_t next = body.find("Download Attachment: ", 1);
    if (next != npos) body.erase(next);
    size_t eol = body.find("\r\n");
    body.erase(0, eol == npos ? body.size() : eol + 2);
  }
  msg.Body = std::move(body);
  return msg;
}

// ---- The check ------------------------------------------------------------------------------

std::vector<WaitingPage> WaitingPages(int64_t n) {
  std::vector<WaitingPage> out;
  int64_t m = 0;
  // m counts every entry, placeholder or not, so each WaitingPage's position is its index entry
  // number.
  for (const auto& v : ReadTocList(n, {"UIDL", "MsgLen", "MsgID", "From"})) {
    // A placeholder: an empty header and the body "HM", its page address as its UIDL.
    if (v[1] == "6" && v[3].empty() && !v[2].empty() && SafeMessageAddress(v[0]))
      out.push_back({v[2], v[0], m});
    ++m;
  }
  return out;
}

WebMailTarget WebMailCheck::Target() {
  Socket& s = t_.Winsock1();
  return TargetFor(WebMailHost(), s.RemoteHost(), s.RemotePort(), cookie_);
}

void WebMailCheck::OnConnect() {
  SetProgress(50);
  // Anything still held from an earlier check is stored before its state is reset.
  if (pageMode_ == 0) {
    // A new check: nothing of an earlier one is carried over.
    StoreHeld();
    mailbox_ = -1;
    pages_.clear();
    next_ = 0;
    failed_ = 0;
    cookie_ = WebMailCookieId();
    t_.Send(LoginRequest(Target(), view_.UserText(), view_.PasswordText()));
    t_.SetReplyDeadline(kPageDeadlineMs, txt::kPageTooSlow);
  } else if (next_ < pages_.size()) {
    t_.Send(MessageRequest(Target(), pages_[next_].address));
    t_.SetReplyDeadline(kPageDeadlineMs, txt::kPageTooSlow);
  }
}

void WebMailCheck::OnReply(std::string& text) {
  // A refusal ends the transfer with a box that names the state number.
  if (text.starts_with("-ER")) {
    const std::string said =
        std::string(txt::S(kStrServerSaid)) + " " + std::to_string(static_cast<int>(WebMail)) + " " + text;
    SetStatus(said);
    t_.EndWithBox(said);
    return;
  }
  if (pageMode_ == 0) SetStatus(txt::S(kStrCheckingMail));
  else if (pageMode_ == 2) SetStatus(txt::S(kStrDownloadingMessages));
  IdleMinutes = 0;
  // Every page comes over its own connection; the next one is opened through Reconnect.
  t_.Winsock1().Close();
  size_t eol = text.find("\r\n");
  std::string_view statusLine = std::string_view(text).substr(0, eol);
  std::string_view body = HttpBodyOf(text);
  int status = HttpStatusOf(text);
  if (pageMode_ == 0) InboxPageArrived(status, statusLine, body);
  else MessagePageArrived(status, body);
}

void WebMailCheck::Fail(const std::string& text) {
  SetStatus(text);
  // The box can let other events run, even a new check; if the session changed meanwhile, the
  // check is not ended here.
  uint64_t s = t_.Session();
  t_.Box(text);
  if (s != t_.Session()) return;
  EndCheck();
}

void WebMailCheck::EndCheck() {
  // Resetting pageMode_ makes the next OnConnect start with the login and the inbox page.
  pageMode_ = 0;
  t_.EndMailSession();
}

void WebMailCheck::InboxPageArrived(int status, std::string_view statusLine, std::string_view body) {
  if (status < 200 || status > 299) return Fail(txt::S(kStrServerSaid) + std::string(statusLine));
  InboxPage page = ParseInboxPage(body, NewMailImageUrl());
  if (page.kind == InboxPage::Welcome) return Fail(txt::kLoginRefused);
  if (page.kind == InboxPage::BadCount) return Fail(txt::S(kStrServerSaid) + std::string(statusLine));
  SetProgress(100);
  // The account of the running check wins; the selected list row is used only when there is none.
  mailbox_ = t_.CheckAccount() >= 0 ? t_.CheckAccount() : view_.SelectedAccount();
  if (mailbox_ < 0) return EndCheck();

  if (page.count > 0) PlaySound(NewMailSound);
  // The set also holds each row stored so far, so a row repeated on the same page gets only one
  // placeholder.
  std::unordered_set<std::string> waiting;
  for (const WaitingPage& w : WaitingPages(mailbox_)) waiting.insert(w.address);
  for (const InboxRow& row : page.rows) {
    // A message whose placeholder still waits gets no second one.
    if (!waiting.insert(row.address).second) continue;
    MsgRecord placeholder;
    placeholder.Subject = row.subject;
    placeholder.Body = "HM";
    placeholder.UIDL = row.address;
    SaveMsgDeferred(mailbox_, placeholder);
  }
  // All placeholders of the page reach the index in one commit (one flush each file).
  CommitDeferredSaves();
  view_.FillMsgList();
  // Read again after the commit, so every waiting placeholder, including those left by earlier
  // checks, comes with its MsgID and its position.
  pages_ = WaitingPages(mailbox_);
  next_ = 0;
  // The group size is set from the mailbox length at this point, before any page arrives.
  hold_ = HoldFor(GetTocLength(mailbox_));
  if (pages_.empty()) {
    t_.SetCheckDoneNotice();
    return EndCheck();
  }
  pageMode_ = 2;
  t_.Reconnect();
}

void WebMailCheck::MessagePageArrived(int status, std::string_view body) {
  // A late reply after the last page ends the check without touching pages_.
  if (next_ >= pages_.size()) return EndCheck();
  std::optional<MsgRecord> msg;
  if (status >= 200 && status <= 299) msg = ParseMessagePage(body);
  // A non-2xx status or a page without its markers counts as failed; next_ moves on either way, so
  // one bad page does not stall the rest.
  if (msg) Hold(next_, std::move(*msg));
  else ++failed_;
  ++next_;
  FetchNext();
}

HoldPolicy WebMailCheck::HoldFor(int64_t entries) {
  // An empty mailbox gives 64 pages within 250 ms; 3200 entries give 3200/16 = 200 pages within
  // 250 * 200 / 64 = 781 ms; the byte limit is always 8 MiB.
  const int64_t pages = std::max(static_cast<int64_t>(kHeldPages), entries / kStoresPerIndex);
  return HoldPolicy(static_cast<size_t>(pages), kHeldBytes,
                    kHeldMs * pages / static_cast<int64_t>(kHeldPages));
}

void WebMailCheck::Hold(size_t page, MsgRecord msg) {
  // The age of a group counts from its first message.
  if (held_.empty()) hold_.Started(clock().MonotonicMs());
  heldBytes_ += msg.Header.size() + msg.Body.size();
  held_.push_back({page, std::move(msg)});
  if (hold_.Due(held_.size(), heldBytes_, clock().MonotonicMs())) StoreHeld();
}

void WebMailCheck::OnTick() {
  // A slow service still gets its messages stored once the group is old, even if it never fills.
  if (hold_.Old(held_.size(), clock().MonotonicMs())) StoreHeld();
  CommitWaiting();
}

void WebMailCheck::OnSessionEnd() {
  StoreHeld();
  pageMode_ = 0;
  CommitWaiting();
}

void WebMailCheck::CommitWaiting() {
  CommitDeferredSaves();
  // Hands the list every range that commits stored, including placeholders that other code
  // deferred.
  for (const StoredRange& r : TakeCommitReport().stored) view_.MessagesStored(r.mailbox, r.first, r.count);
}

void WebMailCheck::LookUpPlaceholders() {
  std::unordered_map<std::string, int64_t> where;
  int64_t m = 0;
  // emplace keeps the first entry of a duplicated MsgID.
  for (const auto& v : ReadTocList(mailbox_, {"MsgID"})) where.emplace(v[0], m++);
  for (WaitingPage& w : pages_) {
    auto it = where.find(w.msgId);
    w.at = it == where.end() ? -1 : it->second;
  }
}

void WebMailCheck::StoreHeld() {
  if (held_.empty()) return;
  std::vector<HeldPage> batch;
  // held_ is emptied before any write, so a StoreHeld reached again through an error box finds
  // nothing to store twice.
  batch.swap(held_);
  heldBytes_ = 0;
  // The entries stand where the check last saw them unless the mailbox changed meanwhile
  // (a message deleted, say): then every placeholder is looked up again, once.
  for (const HeldPage& h : batch) {
    const WaitingPage& w = pages_[h.page];
    // A gone entry, or one that now holds another MsgID, means the mailbox changed; a single full
    // lookup then corrects every position.
    if (w.at < 0 || ReadToc(SectionName(w.at), "MsgID", mailbox_) != w.msgId) {
      LookUpPlaceholders();
      break;
    }
  }
  // Taken before the first write: an error box lets other events run, a new check too.
  const int64_t n = mailbox_;
  std::vector<std::pair<int64_t, const MsgRecord*>> over;
  std::vector<const MsgRecord*> appended;  // their placeholders were deleted meanwhile
  for (const HeldPage& h : batch) {
    const int64_t at = pages_[h.page].at;
    // Placeholders still present are replaced in place in one walk of the index; those deleted
    // meanwhile get their message appended at the end.
    if (at >= 0) over.emplace_back(at, &h.msg);
    else appended.push_back(&h.msg);
  }
  int64_t failed = 0;
  // When the grouped write fails, every message in the group is counted as failed.
  if (!SaveMsgsOver(n, over)) failed += static_cast<int64_t>(over.size());
  for (const MsgRecord* msg : appended)
    if (!SaveMsg(n, GetTocLength(n), *msg)) ++failed;
  failed_ += failed;
  view_.FillMsgList();
}

void WebMailCheck::FetchNext() {
  if (next_ < pages_.size()) {
    pageMode_ = 2;
    t_.Reconnect();
    return;
  }
  StoreHeld();
  // Failures are reported in a box once per check; if a new session begins while it shows, this
  // one does not end the check.
  if (failed_ > 0) {
    std::string text = std::to_string(failed_) + txt::kNotFetchedSuffix;
    SetStatus(text);
    uint64_t s = t_.Session();
    t_.Box(text);
    if (s != t_.Session()) return;
  } else {
    SetStatus(txt::S(kStrMessagesTransferred));
  }
  EndCheck();
}

}  // namespace kesrow
