// Web-mail retrieval: the request bytes, the two page parsers, and whole checks through the
// fake socket.
#include "transfer/webmail.h"

#include <gtest/gtest.h>

#include <functional>

#include "platform/core/text_helpers.h"
#include "store/ini_access.h"
#include "tests/support/transfer_fixture.h"
#include "transfer/transfer_texts.h"

namespace kesrow::test {
namespace {

// ---- Requests --------------------------------------------------------------------------------

constexpr const char* kAcceptLine =
    "Accept: image/gif, image/x-xbitmap, image/jpeg, image/pjpeg, application/vnd.ms-excel, "
    "application/msword, */*\r\n";

// The encoding itself is the shared FormUrlEncode's; here only the login's choice of "*".
TEST(WebMailRequestTest, FormEncoding) {
  // Only letters, digits and ".-_*" pass unencoded in the login; "~", "/", "=", "%" and "+" become
  // %7E, %2F, %3D, %25 and %2B. Each byte of the password, CR and LF included, becomes its own %XX
  // escape.
  std::string r = LoginRequest(TargetFor("mail.test", "mail.test", 80, std::string(32, 'a')),
                               "aZ09.-_*~/=%+", "\xc3\xa9\r\n");
  EXPECT_NE(r.find("login=aZ09.-_*%7E%2F%3D%25%2B&curmbox=ACTIVE&passwd=%C3%A9%0D%0A&"),
            std::string::npos);
}

// Pins both requests exactly: the header order, the fixed field list of the login body and the
// cookie line built from the 32-character id. The connect host differs from the service host only
// in letter case, and the requests still use the bare path, as for a direct connection.
TEST(WebMailRequestTest, LoginAndMessageRequestsByteForByte) {
  const std::string cookie(32, 'a');
  WebMailTarget straight = TargetFor("mail.test", "MAIL.test", 80, cookie);
  // A space becomes "+" and "&" becomes %26. Counted out, this body is 100 bytes, which is the
  // Content-Length the login must send.
  const std::string body = "login=ann+b&curmbox=ACTIVE&passwd=p%26%C3%A9+x&frames=no&curmbox=ACTIVE&js=yes"
                           "&Enter.x=30&Enter.y=29";
  EXPECT_EQ(LoginRequest(straight, "ann b", "p&\xc3\xa9 x"),
            std::string("POST /cgi-bin/start HTTP/1.1\r\n") + kAcceptLine +
                "Accept-Language: en-us\r\n"
                "Content-Type: application/x-www-form-urlencoded\r\n"
                "Accept-Encoding: identity\r\n"
                "User-Agent: Mozilla/4.0 (compatible; MSIE 4.01; Windows NT)\r\n"
                "Host: mail.test\r\n"
                "Content-Length: " + std::to_string(body.size()) + "\r\n"
                "Connection: Keep-Alive\r\n"
                "Cookie: SITESERVER=ID=" + cookie + "\r\n\r\n" + body);
  // A page request is a GET with the same headers minus Content-Type and Content-Length, ending at
  // the blank line with no body.
  EXPECT_EQ(MessageRequest(straight, "/cgi-bin/getmsg?disk=1&msg=2"),
            std::string("GET /cgi-bin/getmsg?disk=1&msg=2 HTTP/1.1\r\n") + kAcceptLine +
                "Accept-Language: en-us\r\n"
                "Accept-Encoding: identity\r\n"
                "User-Agent: Mozilla/4.0 (compatible; MSIE 4.01; Windows NT)\r\n"
                "Host: mail.test\r\n"
                "Connection: Keep-Alive\r\n"
                "Cookie: SITESERVER=ID=" + cookie + "\r\n\r\n");
  // Through a proxy: the absolute address, the bare host; straight to another port: its port.
  WebMailTarget proxy = TargetFor("mail.test", "proxy.test", 8080, cookie);
  EXPECT_TRUE(MessageRequest(proxy, "/cgi-bin/getmsg?disk=1").starts_with(
      "GET http://mail.test/cgi-bin/getmsg?disk=1 HTTP/1.1\r\n"));
  EXPECT_NE(MessageRequest(proxy, "/x").find("\r\nHost: mail.test\r\n"), std::string::npos);
  EXPECT_TRUE(LoginRequest(proxy, "", "").starts_with("POST http://mail.test/cgi-bin/start HTTP/1.1\r\n"));
  // Connected directly to a port other than 80, Host names that port, giving mail.test:8080.
  EXPECT_NE(LoginRequest(TargetFor("mail.test", "mail.test", 8080, cookie), "", "").find("\r\nHost: mail.test:8080\r\n"),
            std::string::npos);
}

TEST(WebMailSettingsTest, HostAndCookie) {
  TempHive hive;
  if (auto key = CreateKey(HKEY_LOCAL_MACHINE, kSettingsKey)) CloseKey(*key);
  // With no WebMailHost setting the default kWebMailHost is used, and the new-mail image address
  // is built from whichever host is in force.
  EXPECT_EQ(WebMailHost(), kWebMailHost);
  EXPECT_EQ(NewMailImageUrl(), std::string("http://") + kWebMailHost + "/newmail.gif");
  WriteSetting("WebMailHost", "mail.test");
  EXPECT_EQ(NewMailImageUrl(), "http://mail.test/newmail.gif");
  // A valid host is not empty and has no blank, port, path, line break or byte above 127; letters
  // in either case, digits, hyphens and dots pass.
  for (const char* bad : {"", "a b", "a:80", "a/b", "a\r\nX: y", "\xc3\xa9"}) EXPECT_FALSE(WebMailHostValid(bad)) << bad;
  EXPECT_TRUE(WebMailHostValid("Mail-1.test"));
  // A seeded SequenceRandom makes the drawn id repeatable; SetRandom(nullptr) at the end clears it
  // again.
  SequenceRandom r(3);
  SetRandom(&r);
  std::string id = WebMailCookieId();
  // A drawn id is 32 lowercase hexadecimal characters, and it is stored once drawn, so a second
  // call returns the same one.
  EXPECT_EQ(id.size(), 32u);
  EXPECT_EQ(id.find_first_not_of("0123456789abcdef"), std::string::npos);
  EXPECT_EQ(WebMailCookieId(), id);  // drawn once
  // A stored id not of that form, here six uppercase letters, is replaced by a fresh one, which is
  // written back to the setting.
  WriteSetting("WebMailCookieId", "ABCDEF");
  std::string again = WebMailCookieId();
  EXPECT_NE(again, "ABCDEF");
  EXPECT_EQ(ReadSetting("WebMailCookieId"), again);
  SetRandom(nullptr);
}

// ---- Pages as the service renders them ------------------------------------------------------

constexpr const char* kImage = "http://mail.test/newmail.gif";

// One unread row as the inbox page lays it out: the new-mail image cell, the link holding the
// message address, a sender cell, and the subject padded with &nbsp;. The image address is what
// ParseInboxPage matches against, so a caller passes a different one to match another host's
// image.
std::string Row(const std::string& address, const std::string& subject, const std::string& image = kImage) {
  return "<tr><td><img src=\"" + image + "\"></td><td><a href=\"" + address +
         "\">open</a></td><td>&nbsp;sender&nbsp;</td><td>&nbsp;" + subject + "&nbsp;</td></tr>\r\n";
}
// An inbox page whose count sentence reads "You have 9 messages, <count>new". The count carries
// its own trailing blank, as in "2 " or "no ", and the 9 total is never the parsed count.
std::string Inbox(const std::string& count, const std::string& rows) {
  return "<html><title>Hotmail - Inbox</title><b>You have 9 messages, " + count + "new</b><table>" + rows +
         "</table></html>";
}
// A message page: the header lines in a <pre> block ending with \n</pre>, then the body in the
// <tt> cell, which lies between two </td></tr><tr><td> markers.
std::string Page(const std::string& header, const std::string& body) {
  return "<html><table><tr><td><pre>" + header + "\n</pre><hr><hr></td></tr><tr><td><p><tt>" + body +
         "</tt><p></td></tr><tr><td>end</td></tr></table></html>";
}

// Each case gives the page kind, the announced count and the rows found. The count comes from the
// count sentence alone. Rows are taken only from unread-image rows with both address and subject,
// never more than the count, and a row that breaks off ends the scan. A row whose address carries
// a quote, a bad or overlong escape, or a line break is left out without lowering the count, while
// a well-formed escape stays as written.
TEST(WebMailParserTest, InboxPages) {
  const std::string a1 = "/cgi-bin/getmsg?disk=1&msg=1", a2 = "/cgi-bin/getmsg?disk=1&msg=2";
  struct Case {
    const char* name;
    std::string page;
    // Welcome is the login page and Count a parsed inbox. BadCount is a page with no readable
    // count sentence, and any rows it has are then ignored.
    InboxPage::Kind kind;
    int64_t count;
    std::vector<std::string> rows;  // address|subject
  } cases[] = {
      {"welcome", "<HTML><Title>Hotmail - WELCOME</title>messages, 2 new", InboxPage::Welcome, 0, {}},
      {"no new", Inbox("no ", ""), InboxPage::Count, 0, {}},
      {"garbage count", Inbox("lots of ", Row(a1, "s")), InboxPage::BadCount, 0, {}},
      {"no count at all", "<html>Server busy</html>", InboxPage::BadCount, 0, {}},
      {"two rows", Inbox(" 2 ", Row(a1, "Hello") + Row(a2, "")), InboxPage::Count, 2, {a1 + "|Hello", a2 + "|"}},
      {"fewer rows than announced", Inbox("3 ", Row(a1, "only")), InboxPage::Count, 3, {a1 + "|only"}},
      {"more rows than announced", Inbox("1 ", Row(a1, "x") + Row(a2, "y")), InboxPage::Count, 1, {a1 + "|x"}},
      {"a row missing its subject cell ends the scan",
       Inbox("2 ", Row(a1, "x") + "<img src=\"" + kImage + "\"></td><td><a href=\"" + a2 + "\">open</a></td>"),
       InboxPage::Count, 2, {a1 + "|x"}},
      {"unsafe addresses are left out",
       Inbox("6 ", Row("/etc/passwd\"><a href=\"/cgi-bin/getmsg?disk=1 x", "a") + Row("/cgi-bin/getmsg?disk=%zz", "b") +
                       Row("/cgi-bin/getmsg?disk=" + std::string(900, '9'), "c") +
                       Row("/cgi-bin/getmsg?disk=1\r\nX: y", "d") + Row("/cgi-bin/getmsg?disk=%2F..%2Fok", "e") +
                       Row(a2, "f")),
       InboxPage::Count, 6, {"/cgi-bin/getmsg?disk=%2F..%2Fok|e", a2 + "|f"}},
      {"an unread marker without its row", Inbox("1 ", std::string("<img src=\"") + kImage + "\">"), InboxPage::Count, 1,
       {}},
  };
  for (const Case& c : cases) {
    InboxPage p = ParseInboxPage(c.page, kImage);
    EXPECT_EQ(p.kind, c.kind) << c.name;
    EXPECT_EQ(p.count, c.count) << c.name;
    std::vector<std::string> rows;
    // Rows are compared as address|subject, with the subject stripped of its &nbsp; padding.
    for (const InboxRow& r : p.rows) rows.push_back(r.address + "|" + r.subject);
    EXPECT_EQ(rows, c.rows) << c.name;
  }
}

// The header comes from the <pre> block with one level of entities decoded, blank lines dropped,
// and everything from the Save Address link to the end of that line cut. A plain-text body has
// tags removed, &nbsp; replaced by blanks, \n turned into CR LF and blank edge lines trimmed. A
// body whose header has a text/html Content-Type keeps its markup. Each failing case lacks <pre>,
// </pre> or a pair of markers far enough apart after </pre>, and yields no record.
TEST(WebMailParserTest, MessagePages) {
  // A From line as the service shows it, with an address-book link after the address that the
  // parser must cut away.
  const std::string from = "From: Ann &lt;ann@x.test&gt;<a href=\"/add\">  Save Address</a>(addressbook)";
  struct Case {
    const char* name;
    std::string page;
    bool ok;
    std::string header, body;
  } cases[] = {
      {"plain text", Page(from + "\r\nSubject: Hi &amp;quot;there&amp;quot;", "Line &lt;1&gt;\nline 2 &amp;nbsp;&amp;amp;"),
       true, "From: Ann <ann@x.test>\r\nSubject: Hi &quot;there&quot;", "Line <1>\r\nline 2 &nbsp;&amp;"},
      {"tags and nbsp go, empty lines trimmed", Page("Subject: s", "\r\n\r\n<b>bold</b>&nbsp;x\r\n\r\n"), true,
       "Subject: s", "bold   x"},
      {"html keeps its markup", Page("Content-Type: text/html\r\nSubject: h", "<p>a&nbsp;b</p>"), true,
       "Content-Type: text/html\r\nSubject: h", "<p>a&nbsp;b</p>"},
      // HTML as the reader judges it: by the Content-Type field, in any form, and no other.
      {"html without a blank after the colon", Page("Content-Type:text/html\r\nSubject: h", "<p>x</p>"), true,
       "Content-Type:text/html\r\nSubject: h", "<p>x</p>"},
      {"an original type is no type", Page("X-Original-Content-Type: text/html\r\nSubject: h", "<p>x</p>"),
       true, "X-Original-Content-Type: text/html\r\nSubject: h", "x"},
      {"a body that begins inside a tag", Page("Subject: s", "x\">text<i>y</i>"), true, "Subject: s", "texty"},
      {"no Save Address: nothing cut", Page("From: a@x.test\r\nSubject: s", "b"), true,
       "From: a@x.test\r\nSubject: s", "b"},
      {"empty header lines go", Page("From: a@x.test\r\n\r\n\r\nSubject: s", "b"), true,
       "From: a@x.test\r\nSubject: s", "b"},
      {"a lone attachment line", Page("Subject: s", "Download Attachment: a.txt\r\nthe text"), true, "Subject: s",
       "the text"},
      {"two attachment lines", Page("Subject: s", "Download Attachment: a.txt\r\nfirst\r\nDownload Attachment: b.txt\r\nrest"),
       true, "Subject: s", "first"},
      {"8-bit bytes", Page("Subject: \xe9t\xe9", "caf\xe9 \xff"), true, "Subject: \xe9t\xe9", "caf\xe9 \xff"},
      {"no <pre>", "<html>x</pre></td></tr><tr><td>1234567890123456789012345678901234</td></tr><tr><td></html>", false,
       "", ""},
      {"no </pre>", "<pre>Subject: s</td></tr><tr><td>12345678901234567890123456789012345</td></tr><tr><td>", false,
       "", ""},
      {"one marker", "<pre>Subject: s\n</pre>0123456789</td></tr><tr><td>body", false, "", ""},
      {"markers too close", "<pre>Subject: s\n</pre>0123456789</td></tr><tr><td>12345678901234</td></tr><tr><td>",
       false, "", ""},
      {"markers only before </pre>", "<pre></td></tr><tr><td>1234567890123456789012345678901234</td></tr><tr><td>\n</pre>",
       false, "", ""},
  };
  // Entities are decoded a single time: &amp;quot; ends as &quot;, and &amp;nbsp; ends as a
  // literal &nbsp; that is not then turned into blanks. A single attachment line is dropped, but a
  // second one ends the body.
  for (const Case& c : cases) {
    std::optional<MsgRecord> m = ParseMessagePage(c.page);
    ASSERT_EQ(m.has_value(), c.ok) << c.name;
    if (!m) continue;
    EXPECT_EQ(m->Header, c.header) << c.name;
    EXPECT_EQ(m->Body, c.body) << c.name;
  }
  // From and Subject are filled from the decoded header; From holds the value without its field
  // name or the cut link.
  std::optional<MsgRecord> m = ParseMessagePage(Page(from + "\r\nSubject: Hi", "b"));
  ASSERT_TRUE(m);
  EXPECT_EQ(m->From, "Ann <ann@x.test>");
  EXPECT_EQ(m->Subject, "Hi");
}

// ---- Whole checks through the fake socket ---------------------------------------------------

std::string Ok(const std::string& body) {
  // A 200 response with an exact Content-Length, so the check can read the body to its end.
  return "HTTP/1.1 200 OK\r\nContent-Length: " + std::to_string(body.size()) + "\r\n\r\n" + body;
}

// The service's side: one request per connection, answered as `answer` says.
class FakeService final : public FakeSocket::Server {
 public:
  // Every complete request, headers and body, in the order received.
  std::vector<std::string> requests;
  // Returns the raw bytes to answer a request with; an empty answer sends nothing, which leaves
  // the connection silent.
  std::function<std::string(const std::string& request)> answer;
  // When set, the service closes the connection after each complete request, right after its
  // answer or at once if nothing is sent.
  bool closeAfter = false;

  // Each connection starts from an empty buffer, so bytes left from an earlier connection never
  // join a new request.
  void Connected(FakeSocket&) override { pending_.clear(); }
  void Received(FakeSocket& s, const std::string& bytes) override {
    pending_ += bytes;
    // A request is whole once the blank line after the headers has arrived, followed by as many
    // body bytes as its Content-Length names. Until then bytes only accumulate, which is what lets
    // byte-by-byte delivery work.
    size_t e = pending_.find("\r\n\r\n");
    if (e == std::string::npos) return;
    size_t length = 0, cl = pending_.find("Content-Length: ");
    // The header counts only when it lies before the blank line; otherwise find returns npos,
    // which is never below e. 16 is the length of "Content-Length: ", so a 100-byte body is taken
    // once e + 4 + 100 bytes are in.
    if (cl < e) length = std::stoul(pending_.substr(cl + 16));
    if (pending_.size() < e + 4 + length) return;
    requests.push_back(pending_);
    std::string r = answer(pending_);
    pending_.clear();
    if (!r.empty()) s.ServerSends(r);
    if (closeAfter) s.ServerCloses();
  }

 private:
  std::string pending_;
};

// The address a request line asks for.
std::string Asked(const std::string& request) {
  size_t a = request.find("/cgi-bin/"), b = request.find(" HTTP/1.1");
  return request.substr(a, b - a);
}

const std::string kA1 = "/cgi-bin/getmsg?disk=1&msg=1", kA2 = "/cgi-bin/getmsg?disk=1&msg=2",
                  kA3 = "/cgi-bin/getmsg?disk=1&msg=3";

class WebMailCheckTest : public TransferTest {
 protected:
  // Every check talks to mail.test with a fixed cookie id. The password holds "&" and a blank so
  // both its encoding and its absence from shown texts can be checked.
  void SetUp() override {
    TransferTest::SetUp();
    WriteSetting("WebMailHost", "mail.test");
    WriteSetting("WebMailCookieId", std::string(32, '0'));
    view.serverText = "mail.test";
    view.password = "pa&ss word";
    steps = std::make_unique<WebMailCheck>(transfer->Services(), view);
    transfer->SetWebMailCheck(steps.get());
    // Any POST is the login and gets the inbox. A GET gets the page stored under the address it
    // asks for, or a 404 with an empty body.
    service.answer = [this](const std::string& r) {
      if (r.starts_with("POST")) return inbox;
      auto p = pages.find(Asked(r));
      return p == pages.end() ? std::string("HTTP/1.1 404 Not Found\r\nContent-Length: 0\r\n\r\n") : p->second;
    };
  }
  // The check starts from the same button the user clicks, and the socket is then pumped so the
  // exchange with the service runs before the assertions.
  void Run() {
    socket.server = &service;
    transfer->cmdCheckMail_Click();
    socket.Pump();
  }
  std::vector<std::string> Subjects() {
    // The subject as the list shows it (a placeholder's record has no header).
    std::vector<std::string> out;
    int64_t m = 0;
    for (const MsgRecord& r : Stored(1)) {
      // An entry reads subject|body|UIDL. A filled message has an empty UIDL; a placeholder keeps
      // the body HM and the row's address as its UIDL, as the later tests expect.
      out.push_back(ReadToc(SectionName(m), "Subject", 1) + "|" + r.Body + "|" + ReadToc(SectionName(m), "UIDL", 1));
      ++m;
    }
    return out;
  }
  // An inbox of `count` rows, each with its page; what Subjects() gives once all are stored.
  std::vector<std::string> ServeRows(int count) {
    std::string rows;
    std::vector<std::string> want;
    for (int i = 0; i < count; ++i) {
      std::string a = "/cgi-bin/getmsg?disk=1&msg=" + std::to_string(i), n = std::to_string(i);
      rows += Row(a, "s" + n);
      // Each page's subject and body echo its row number, so the order in which pages land is
      // visible.
      pages[a] = Ok(Page("Subject: s" + n, "body " + n));
      want.push_back("s" + n + "|body " + n + "|");
    }
    inbox = Ok(Inbox(std::to_string(count) + " ", rows));
    return want;
  }
  // The password must not show in any prompt or status, and the log must not hold even its first
  // two characters.
  void ExpectNoPassword() {
    for (const std::string& t : prompter.Texts()) EXPECT_EQ(t.find("pa&ss"), std::string::npos) << t;
    for (const std::string& t : view.statuses) EXPECT_EQ(t.find("pa&ss"), std::string::npos) << t;
    EXPECT_EQ(Log().find("pa"), std::string::npos) << Log();
  }

  FakeService service;
  // Handed to the transfer as a raw pointer in SetUp, so it must outlive every check run.
  std::unique_ptr<WebMailCheck> steps;
  std::string inbox;
  // Message pages keyed by the address they are asked for.
  std::map<std::string, std::string> pages;
};

// Runs once straight to mail.test, and once through proxy.test:8080 with every byte delivered
// alone. Five old messages already sit in the mailbox, so the two new ones become entries 5 and 6
// of seven.
TEST_F(WebMailCheckTest, TheWorkedExampleStraightAndThroughAProxyAtEveryCut) {
  for (bool proxy : {false, true}) {
    SCOPED_TRACE(proxy ? "proxy, byte by byte" : "straight");
    DataFolder = MakeTempDir("wm") + "/";
    for (int i = 0; i < 5; ++i) {
      MsgRecord m;
      m.Subject = "old" + std::to_string(i);
      m.Body = "x";
      ASSERT_TRUE(SaveMsg(1, i, m));
    }
    // A filter that would drop these messages: web-mail mail does not pass the filters.
    WriteIni("filt0", "keysubj0", "hello", DataFolder + "krfilt.ini");
    WriteIni("filt0", "delete", "1", DataFolder + "krfilt.ini");
    WriteIni("filt0", "boolean", "True", DataFolder + "krfilt.ini");
    view.serverText = proxy ? "p@proxy.test:8080" : "mail.test";
    socket.byteByByte = proxy;
    service.requests.clear();
    sound.played.clear();
    socket.connects = 0;
    // The interim 100 Continue before the real answer must be skipped, not taken as the inbox or
    // followed by a new request.
    inbox = "HTTP/1.1 100 Continue\r\n\r\n" + Ok(Inbox("2 ", Row(kA1, "Hello") + Row(kA2, "World")));
    pages = {{kA1, Ok(Page("From: a@x.test\r\nSubject: Hello", "one\nline"))},
             {kA2, Ok(Page("Subject: World", "two"))}};
    // Records the index length when the first GET arrives; 7 there means both placeholders were
    // listed before any page was fetched.
    int64_t lengthAtFirstPage = -1;
    auto serve = service.answer;
    service.answer = [&](const std::string& r) {
      if (lengthAtFirstPage < 0 && r.starts_with("GET")) lengthAtFirstPage = GetTocLength(1);
      return serve(r);
    };
    Run();
    service.answer = serve;
    EXPECT_EQ(lengthAtFirstPage, 7);  // both placeholders listed before the first page
    EXPECT_EQ(GetTocLength(1), 7);
    std::vector<std::string> s = Subjects();
    ASSERT_EQ(s.size(), 7u);
    // The body's \n came back as CR LF, and filled entries carry no UIDL.
    EXPECT_EQ(s[5], "Hello|one\r\nline|");
    EXPECT_EQ(s[6], "World|two|");
    EXPECT_EQ(Stored(1)[5].From, "a@x.test");
    EXPECT_EQ(view.Status(), "Messages Transferred");
    EXPECT_TRUE(prompter.shown.empty());
    EXPECT_EQ(view.caption, "&Check Mail");
    EXPECT_EQ(sound.played, std::vector<std::string>{"new.wav"});
    // Three connections: one for the login and one for each page, matching the service's one
    // request per connection.
    EXPECT_EQ(socket.connects, 3);
    EXPECT_EQ(socket.RemoteHost(), proxy ? "proxy.test" : "mail.test");
    EXPECT_EQ(socket.RemotePort(), proxy ? 8080 : 80);
    ASSERT_EQ(service.requests.size(), 3u);  // the 100 Continue sent nothing again
    const std::string prefix = proxy ? "http://mail.test" : "";
    EXPECT_TRUE(service.requests[0].starts_with("POST " + prefix + "/cgi-bin/start HTTP/1.1\r\n"));
    // The password "pa&ss word" is sent as pa%26ss+word.
    EXPECT_NE(service.requests[0].find("passwd=pa%26ss+word&"), std::string::npos);
    // The first page request must be exactly what MessageRequest builds for the host and port
    // actually connected to, with the setting's cookie id.
    EXPECT_EQ(service.requests[1], MessageRequest(TargetFor("mail.test", socket.RemoteHost(), socket.RemotePort(),
                                                            std::string(32, '0')), kA1));
    EXPECT_TRUE(service.requests[2].starts_with("GET " + prefix + kA2 + " HTTP/1.1\r\n"));
    ExpectNoPassword();
  }
}

TEST_F(WebMailCheckTest, AnInboxThatIsNotOneEndsWithABoxAndTouchesNothing) {
  // Each case answers the login with something other than a readable inbox: the login page again,
  // an error status, a redirect that is not followed, a count that does not parse, a body shorter
  // than its Content-Length, a gzip body, or a close with no bytes. Cut and unreadable answers are
  // reported with status 000.
  struct Case {
    const char* name;
    std::string response;
    bool close;
    std::string told;
  } cases[] = {
      {"welcome", Ok("<title>Hotmail - Welcome</title>"), false, txt::kLoginRefused},
      {"404", "HTTP/1.1 404 Not Found\r\nContent-Length: 0\r\n\r\n", false, "Error: Server said HTTP/1.1 404 Not Found"},
      {"302", "HTTP/1.1 302 Found\r\nLocation: http://evil.test/\r\nSet-Cookie: a=b\r\nContent-Length: 0\r\n\r\n", false,
       "Error: Server said HTTP/1.1 302 Found"},
      {"garbage count", Ok(Inbox("lots ", Row(kA1, "x"))), false, "Error: Server said HTTP/1.1 200 OK"},
      {"cut", "HTTP/1.1 200 OK\r\nContent-Length: 999\r\n\r\n<html>messages, 1 new", true,
       "Error: Server said HTTP/1.1 000 Cut off"},
      {"gzip", "HTTP/1.1 200 OK\r\nContent-Encoding: gzip\r\nContent-Length: 3\r\n\r\nabc", false,
       "Error: Server said HTTP/1.1 000 Unreadable"},
      {"closed at once", "", true, "Error: Server said HTTP/1.1 000 Cut off"},
  };
  // Every case must end with one box whose text is also the final status, a single connection,
  // nothing listed and the button caption back.
  for (const Case& c : cases) {
    prompter.shown.clear();
    view.statuses.clear();
    socket.connects = 0;
    inbox = c.response;
    service.closeAfter = c.close;
    Run();
    EXPECT_EQ(Joined(prompter.Texts()), c.told + "|") << c.name;
    EXPECT_EQ(view.Status(), c.told) << c.name;
    for (const std::string& s : view.statuses) EXPECT_NE(s, "Done checking mail") << c.name;
    EXPECT_EQ(GetTocLength(1), 0) << c.name;
    EXPECT_EQ(socket.connects, 1) << c.name;
    EXPECT_EQ(view.caption, "&Check Mail") << c.name;
  }
  ExpectNoPassword();
}

// An inbox with no new mail and one that announces three but has no rows both end quietly as done,
// with nothing listed.
TEST_F(WebMailCheckTest, NoNewMailAndAnnouncedMailWithoutRowsEndAsDone) {
  for (std::string page : {Inbox("no ", ""), Inbox("3 ", "")}) {
    view.statuses.clear();
    inbox = Ok(page);
    Run();
    EXPECT_EQ(view.Status(), "Done checking mail");
    EXPECT_EQ(GetTocLength(1), 0);
    EXPECT_TRUE(prompter.shown.empty());
    EXPECT_EQ(view.caption, "&Check Mail");
  }
}

TEST_F(WebMailCheckTest, APageThatFailsWaitsForTheNextCheckAndIsNotListedTwice) {
  inbox = Ok(Inbox("2 ", Row(kA1, "one") + Row(kA2, "two")));
  pages = {{kA1, Ok(Page("Subject: one", "1"))}, {kA2, "HTTP/1.1 500 Oops\r\nContent-Length: 0\r\n\r\n"}};
  // The first check fills message one and leaves two as a placeholder holding HM, with its address
  // as UIDL, and reports one message waiting.
  Run();
  EXPECT_EQ(Subjects(), (std::vector<std::string>{"one|1|", "two|HM|" + kA2}));
  EXPECT_EQ(Joined(prompter.Texts()), "1 message(s) could not be fetched and wait for the next check.|");
  // Next time the row is still unread, and a new one came: the waiting placeholder gets its
  // page, and no second placeholder.
  prompter.shown.clear();
  service.requests.clear();
  inbox = Ok(Inbox("2 ", Row(kA2, "two") + Row(kA3, "three")));
  pages[kA2] = Ok(Page("Subject: two", "2"));
  pages[kA3] = Ok(Page("Subject: three", "3"));
  Run();
  EXPECT_EQ(Subjects(), (std::vector<std::string>{"one|1|", "two|2|", "three|3|"}));
  EXPECT_TRUE(prompter.shown.empty());
  // Three requests: the login, then kA2, then kA3, each page asked once and kA2's row adding no
  // second entry.
  ASSERT_EQ(service.requests.size(), 3u);
  EXPECT_EQ(Asked(service.requests[1]), kA2);
  EXPECT_EQ(Asked(service.requests[2]), kA3);
  // Cut, unreadable, too large, marker-less pages: each waits.
  prompter.shown.clear();
  inbox = Ok(Inbox("no ", ""));
  // A body cut short by the close, a Content-Length far too large, and a page without markers;
  // each is served to its own placeholder.
  const std::string three[] = {"HTTP/1.1 200 OK\r\nContent-Length: 50\r\n\r\nabc",
                               "HTTP/1.1 200 OK\r\nContent-Length: 99999999\r\n\r\n", Ok("<html>no markers</html>")};
  MsgRecord placeholder;
  placeholder.Subject = "left";
  placeholder.Body = "HM";
  for (const std::string& p : three) {
    // &p - three numbers the placeholders 0, 1 and 2, giving each a distinct address, kA1&n=0 and
    // so on.
    placeholder.UIDL = kA1 + "&n=" + std::to_string(&p - three);
    pages[placeholder.UIDL] = p;
    ASSERT_TRUE(SaveMsg(1, GetTocLength(1), placeholder));
  }
  // Closing after each answer is what cuts the first page at 3 of its 50 bytes.
  service.closeAfter = true;
  Run();
  // The inbox announces no mail, yet the three waiting placeholders are still tried. All three
  // fail, so the 3 filled messages and 3 placeholders make 6 entries, and three still wait.
  EXPECT_EQ(GetTocLength(1), 6);
  EXPECT_EQ(WaitingPages(1).size(), 3u);
  EXPECT_EQ(Joined(prompter.Texts()), "3 message(s) could not be fetched and wait for the next check.|");
}

// Message zero is deleted just as its page is asked for. The check must still fill both pages,
// ending with two then one, and report the transfer as done.
TEST_F(WebMailCheckTest, APageGoesToItsPlaceholderWhereverItStandsNow) {
  inbox = Ok(Inbox("2 ", Row(kA1, "one") + Row(kA2, "two")));
  pages = {{kA1, Ok(Page("Subject: one", "1"))}, {kA2, Ok(Page("Subject: two", "2"))}};
  auto serve = service.answer;
  service.answer = [&](const std::string& r) {
    // The user deletes the first placeholder while its page is on its way.
    if (Asked(r) == kA1) {
      EXPECT_EQ(DeleteMsg(1, 0), DeleteOutcome::Removed);
    }
    return serve(r);
  };
  Run();
  EXPECT_EQ(Subjects(), (std::vector<std::string>{"two|2|", "one|1|"}));
  EXPECT_EQ(view.Status(), "Messages Transferred");
}

// A second click while a check runs cancels it. The page already answered is stored, the second
// stays a placeholder, and no connection is opened for it.
TEST_F(WebMailCheckTest, CancelStoresTheWaitingPageAndOpensNoOtherConnection) {
  inbox = Ok(Inbox("2 ", Row(kA1, "one") + Row(kA2, "two")));
  pages = {{kA1, Ok(Page("Subject: one", "1"))}, {kA2, Ok(Page("Subject: two", "2"))}};
  bool answered = false;
  auto serve = service.answer;
  service.answer = [&](const std::string& r) {
    answered = answered || r.starts_with("GET");
    return serve(r);
  };
  socket.server = &service;
  transfer->cmdCheckMail_Click();
  while (!answered) socket.Pump(1);
  transfer->cmdCheckMail_Click();  // Cancel, with the first page waiting whole
  socket.Pump();
  EXPECT_EQ(Subjects(), (std::vector<std::string>{"one|1|", "two|HM|" + kA2}));
  EXPECT_EQ(socket.connects, 2);
  EXPECT_EQ(view.Status(), "Cancelled");
  EXPECT_EQ(view.caption, "&Check Mail");
  EXPECT_EQ(Joined(prompter.Texts()), "");
}

// A host setting holding a line break is refused before connecting, also when a proxy is in use,
// with one box and the caption restored.
TEST_F(WebMailCheckTest, AnUnsafeHostNameEndsTheCheckBeforeAnyConnection) {
  WriteSetting("WebMailHost", "mail.test\r\nX-Evil: 1");
  view.serverText = "p@proxy.test";
  Run();
  EXPECT_EQ(Joined(prompter.Texts()), std::string(txt::kBadWebMailHost) + "|");
  EXPECT_EQ(socket.connects, 0);
  EXPECT_EQ(view.caption, "&Check Mail");
}

// The page fails, so the subject from the inbox row is what lands in the index. Each CR and LF
// becomes a blank, the text stays inside Subject, and the entry's Flag stays U.
TEST_F(WebMailCheckTest, SubjectsFromThePageCannotForgeIndexLines) {
  inbox = Ok(Inbox("1 ", Row(kA1, "a\r\n[Msg0]\r\nSubject=forged\nFlag=R")));
  pages = {{kA1, "HTTP/1.1 500 x\r\nContent-Length: 0\r\n\r\n"}};
  Run();
  EXPECT_EQ(GetTocLength(1), 1);
  EXPECT_EQ(ReadToc("Msg0", "Subject", 1), "a  [Msg0]  Subject=forged Flag=R");
  EXPECT_EQ(ReadToc("Msg0", "Flag", 1), "U");
}

// The hive path lies under a plain file, so no setting can be read or written. The host falls back
// to kWebMailHost, so the rows use that host's image. Within each check, all three requests must
// carry one cookie line even though no id can be stored.
TEST_F(WebMailCheckTest, OneCookieServesEveryRequestOfACheckWhenTheSettingCannotBeStored) {
  // Settings that can be neither read nor written: the hive's folder is a file.
  const std::string blocked = MakeTempDir("hive") + "/file";
  ASSERT_TRUE(WriteFileAtomic(blocked, "x"));
  SetHivePath(blocked + "/registry");
  view.serverText = kWebMailHost;
  const std::string image = std::string("http://") + kWebMailHost + "/newmail.gif";
  inbox = Ok(Inbox("2 ", Row(kA1, "one", image) + Row(kA2, "two", image)));
  pages = {{kA1, Ok(Page("Subject: one", "1"))}, {kA2, Ok(Page("Subject: two", "2"))}};
  std::vector<std::string> cookies;
  for (int check = 0; check < 2; ++check) {
    service.requests.clear();
    Run();
    ASSERT_EQ(service.requests.size(), 3u);
    for (const std::string& r : service.requests) {
      size_t at = r.find("Cookie: SITESERVER=ID=");
      ASSERT_NE(at, std::string::npos) << r;
      cookies.push_back(r.substr(at, r.find("\r\n", at) - at));
    }
    EXPECT_EQ(cookies[3 * check + 1], cookies[3 * check]) << "check " << check;
    EXPECT_EQ(cookies[3 * check + 2], cookies[3 * check]) << "check " << check;
  }
  // The second check lists and fills both messages again, giving four entries.
  EXPECT_EQ(Subjects(), (std::vector<std::string>{"one|1|", "two|2|", "one|1|", "two|2|"}));
}

TEST_F(WebMailCheckTest, APageThatTricklesInEndsTheCheckAtItsDeadline) {
  // One byte a second never lets the server fall silent; the page's own deadline ends it.
  for (bool inboxPage : {true, false}) {
    SCOPED_TRACE(inboxPage ? "the inbox" : "a message page");
    DataFolder = MakeTempDir("wm") + "/";
    prompter.shown.clear();
    inbox = inboxPage ? "" : Ok(Inbox("2 ", Row(kA1, "one") + Row(kA2, "two")));
    pages = {{kA1, Ok(Page("Subject: one", "1"))}, {kA2, ""}};
    Run();
    if (!inboxPage) {
      // The page before the slow one is stored while the slow one comes.
      clock_->AdvanceMs(WebMailCheck::kHeldMs);
      transfer->Timer1_Timer();
      EXPECT_EQ(Subjects(), (std::vector<std::string>{"one|1|", "two|HM|" + kA2}));
    }
    const std::string drip = "HTTP/1.1 200 OK\r\nContent-Length: 1000\r\n\r\n" + std::string(1000, 'x');
    int seconds = 0;
    // Each step delivers one byte of a 1000-byte body, pumps, moves the clock one second and fires
    // the timer. The box comes after 120 steps, long before the body could finish.
    for (; seconds < 200 && prompter.shown.empty(); ++seconds) {
      socket.ServerSends(drip.substr(static_cast<size_t>(seconds), 1));
      socket.Pump();
      clock_->AdvanceMs(1000);
      transfer->Timer1_Timer();
    }
    EXPECT_EQ(seconds, 120);
    EXPECT_EQ(Joined(prompter.Texts()),
              std::string("Error #0  frmMain Winsock1_Error #10060 ") + txt::kPageTooSlow + "|");
    EXPECT_EQ(view.caption, "&Check Mail");
    EXPECT_EQ(socket.State(), Socket::kClosed);
    if (!inboxPage) {
      EXPECT_EQ(Subjects(), (std::vector<std::string>{"one|1|", "two|HM|" + kA2}));
    }
  }
}

// When nothing of the page comes, its deadline and the server's silence run out together:
// the box names the silence.
TEST_F(WebMailCheckTest, APageThatNeverComesEndsTheCheckAsASilentServer) {
  inbox = "";
  Run();
  // One jump of kPageDeadlineMs and one tick bring the box, and it names the silent server rather
  // than the slow page.
  clock_->AdvanceMs(WebMailCheck::kPageDeadlineMs);
  transfer->Timer1_Timer();
  EXPECT_EQ(Joined(prompter.Texts()), std::string("Error #0  frmMain Winsock1_Error #10060 ") + txt::kServerSilent + "|");
  EXPECT_EQ(view.caption, "&Check Mail");
  EXPECT_EQ(socket.State(), Socket::kClosed);
}

TEST_F(WebMailCheckTest, ManyPagesAreStoredOverTheirPlaceholdersInOrder) {
  // Serves kHeldPages * 2 + 3 rows, more than two held groups. At request 2 + kHeldPages, the
  // login and kHeldPages pages have been answered. Deleting message zero then must remove s0 and
  // leave every other page on its own placeholder, in order.
  std::vector<std::string> want = ServeRows(static_cast<int>(WebMailCheck::kHeldPages) * 2 + 3);
  int requests = 0;
  auto serve = service.answer;
  service.answer = [&](const std::string& r) {
    // The user deletes the first message while the check runs.
    if (++requests == 2 + WebMailCheck::kHeldPages) {
      EXPECT_EQ(DeleteMsg(1, 0), DeleteOutcome::Removed);
    }
    return serve(r);
  };
  Run();
  want.erase(want.begin());
  EXPECT_EQ(Subjects(), want);
  EXPECT_EQ(view.Status(), "Messages Transferred");
  EXPECT_TRUE(prompter.shown.empty());
}

// Each store rewrites the whole index and fills the list again: in groups of a fixed size a
// check would do both once for every few dozen rows, so its work would grow with the square
// of them. The groups grow with the mailbox instead.
TEST_F(WebMailCheckTest, ALongCheckStoresInAFewGroupsEveryPageOverItsPlaceholder) {
  // Two thousand rows must all land in order. The view fill count is bounded above by
  // kStoresPerIndex + 2 and below by 3.
  const std::vector<std::string> want = ServeRows(2000);
  Run();
  EXPECT_EQ(Subjects(), want);
  EXPECT_EQ(view.Status(), "Messages Transferred");
  // One fill for the placeholders, one for each store.
  EXPECT_LE(view.fills, WebMailCheck::kStoresPerIndex + 2);
  EXPECT_GE(view.fills, 3);  // still stored as the pages come, not once at the end
}

}  // namespace
}  // namespace kesrow::test
