/*
 * Tests the filter engine against filters written to the INI filter file in a fresh temporary data
 * folder. MatchFilter judges one numbered filter against a message, and RunFilters applies each
 * matching filter in number order and returns whether the message was dropped. BuildReplyDraft
 * builds the auto-reply draft. Actions stands in for the interface: it records sounds and alerts
 * as text and keeps drafts so that their order and count can be compared. Each case sets
 * DataFolder before writing, so no earlier case's filter keys are read.
 */
#include "transfer/filter_engine.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <map>

#include "mail/message_record.h"
#include "platform/core/file_io.h"
#include "store/globals.h"
#include "store/ini_access.h"
#include "store/mailbox_batch.h"
#include "store/mailbox_store.h"
#include "store/settings.h"
#include "tests/support/encoded_mail.h"
#include "tests/support/test_env.h"

namespace kesrow {
namespace {

using Filter = std::map<std::string, std::string>;

// Records every callback instead of acting on it. AccountCount returns 3, the same count
// CopyTargetAccount is tested with below, under which only "0" to "2" name accounts and "9" names
// none.
class Actions final : public FilterActions {
 public:
  std::vector<std::string> log;
  std::vector<ReplyDraft> drafts;
  void PlayFilterSound(const std::string& p) override { log.push_back("sound " + p); }
  void ShowFilterAlert(const std::string& t) override { log.push_back("alert " + t); }
  void ShowReplyDraft(const ReplyDraft& d) override { drafts.push_back(d); }
  int64_t SelectedAccount() override { return 1; }
  int64_t AccountCount() override { return 3; }
};

class FilterEngineTest : public ::testing::Test {
 protected:
  // The fields are mixed case on purpose. Keywords are compared with lowered text, so "world" hits
  // the subject while the keyword "Hello" never can. "a" and "b" sit on separate body lines for
  // the AND cases.
  void SetUp() override {
    DataFolder = test::MakeTempDir("filters") + "/";
    LogPath = DataFolder + "kesrow.log";
    msg.Subject = "Hello World";
    msg.From = "Ann <a@x.test>";
    msg.To = "Sales@X.test";
    msg.Body = "a\r\nb";
    msg.Header = "Subject: Hello World\r\nX-Spam: yes";
  }
  // Writes each key of the map into section filtN. An empty map writes nothing, so that section
  // stays absent and MatchFilter reports MatchEnd for it.
  void Write(int n, const Filter& f) {
    for (auto& [k, v] : f) WriteIni("filt" + std::to_string(n), k, v, FilterFile());
  }
  MsgRecord msg;
  Actions actions;
};

TEST_F(FilterEngineTest, MatchingRules) {
  struct Case { const char* name; Filter f; MatchResult r; };
  // A filter without "boolean" is AND. In "list ends at the first empty key", keybody1 is absent,
  // so keybody2's "zz" is never read and "a" alone decides. A filter with only actions is a miss,
  // not the end.
  const Case cases[] = {
      {"AND both present", {{"keybody0", "a"}, {"keybody1", "b"}}, MatchHit},
      {"AND one absent", {{"keybody0", "a"}, {"keybody1", "zz"}, {"boolean", "True"}}, MatchMiss},
      {"OR any keyword of a list", {{"keysubj0", "foo"}, {"keysubj1", "world"}, {"boolean", "False"}}, MatchHit},
      {"OR any list", {{"keysubj0", "foo"}, {"keyfrom0", "a@x.test"}, {"boolean", "false"}}, MatchHit},
      {"OR nothing found", {{"keysubj0", "foo"}, {"keyhead0", "nope"}, {"boolean", "False"}}, MatchMiss},
      {"capital keyword never matches", {{"keysubj0", "Hello"}}, MatchMiss},
      {"To compared in lower case", {{"keyto0", "sales"}}, MatchHit},
      {"whole header", {{"keyhead0", "x-spam: yes"}}, MatchHit},
      {"list ends at the first empty key", {{"keybody0", "a"}, {"keybody2", "zz"}}, MatchHit},
      {"actions without keywords", {{"playen", "1"}, {"boolean", "True"}}, MatchMiss},
      {"no such filter", {}, MatchEnd},
  };
  for (int i = 0; i < static_cast<int>(std::size(cases)); ++i) {
    // Each case gets a new folder because Write only adds keys: the first case's keybody1 would
    // otherwise still sit in filt0 for the next one.
    DataFolder = test::MakeTempDir("match") + "/";
    Write(0, cases[i].f);
    EXPECT_EQ(MatchFilter(msg, 0), cases[i].r) << cases[i].name;
  }
}

// There is no blank after either colon and a tab before the inner type. One case checks that the
// inner text is found, another that the boundary line "--b" is not.
constexpr const char* kBlankless =
    "Content-Type:multipart/mixed; boundary=b\r\n\r\n--b\r\nContent-Type:\ttext/plain\r\n\r\n"
    "inner words\r\n--b--\r\n";

// Keywords are looked for in what the user reads: decoded fields, the text of every text
// part; a header keyword also in the header as it came.
TEST_F(FilterEngineTest, KeywordsMatchTheMessageAsTheUserReadsIt) {
  struct Case {
    const char* name;
    MsgRecord msg;
    Filter f;
    MatchResult r;
  };
  // "header as it came" is the lowered encoded-word, so header keywords also search the raw
  // header. "base64 seen as base64 only" shows that a part's MIME header lines are not body text.
  const Case cases[] = {
      {"encoded subject", test::Base64Invoice(), {{"keysubj0", "invoice 124 for m\xc3\xa4rz"}}, MatchHit},
      {"encoded name", test::Base64Invoice(), {{"keyfrom0", "m\xc3\xbcller"}}, MatchHit},
      {"To", test::Base64Invoice(), {{"keyto0", "sales@x"}}, MatchHit},
      {"header decoded", test::Base64Invoice(), {{"keyhead0", "subject: invoice"}}, MatchHit},
      {"header as it came", test::Base64Invoice(), {{"keyhead0", "=?utf-8?b?sw52b2ljzsaxmjqgzm9yie3dphj6?="}}, MatchHit},
      {"base64 text part", test::Base64Invoice(), {{"keybody0", "amount due"}}, MatchHit},
      {"base64 seen as base64 only", test::Base64Invoice(), {{"keybody0", "content-transfer-encoding"}}, MatchMiss},
      {"soft-broken quoted-printable", test::SoftBrokenQp(), {{"keybody0", "delivery of the caf\xc3\xa9"}}, MatchHit},
      {"HTML text", test::HtmlNewsletter(), {{"keybody0", "spring sale"}}, MatchHit},
      {"HTML markup", test::HtmlNewsletter(), {{"keybody0", "table"}, {"keybody1", "width"}, {"boolean", "False"}}, MatchMiss},
      {"a forwarded message's text and header lines", ParseMessage(
           "Content-Type: multipart/mixed; boundary=m\r\n\r\n--m\r\nContent-Type: text/plain\r\n\r\nFYI\r\n"
           "--m\r\nContent-Type: message/rfc822\r\n\r\nSubject: Plans\r\n\r\nthe forwarded words\r\n--m--\r\n"),
       {{"keybody0", "subject: plans"}, {"keybody1", "forwarded words"}}, MatchHit},
      {"the text after 1,000 parts", ParseMessage([] {
         // 1,100 base64 image parts come before the only text part, so "hidden words" is found
         // only if matching reads past a thousand parts.
         std::string m = "Content-Type: multipart/mixed; boundary=m\r\n\r\n";
         for (int i = 0; i < 1100; ++i) m += "--m\r\nContent-Type: image/gif\r\nContent-Transfer-Encoding: base64\r\n\r\nR0lG\r\n";
         return m + "--m\r\nContent-Type: text/plain\r\n\r\nhidden words\r\n--m--\r\n";
       }()), {{"keybody0", "hidden words"}}, MatchHit},
      {"iso-8859-1 read as windows-1252", ParseMessage(
           "Content-Type: text/plain; charset=iso-8859-1\r\nContent-Transfer-Encoding: quoted-printable\r\n\r\n=93fine=94"),
       {{"keybody0", "\xe2\x80\x9c" "fine\xe2\x80\x9d"}}, MatchHit},
      // Fields in every form mail writes them; undeclared bytes read as the windows show them.
      {"windows-1252 subject, typed in UTF-8", ParseMessage("Subject: Gr\xFC\xDF" "e\r\n\r\nx"),
       {{"keysubj0", "gr\xc3\xbc\xc3\x9f" "e"}}, MatchHit},
      {"multipart without a blank after the colon", ParseMessage(kBlankless), {{"keybody0", "inner words"}}, MatchHit},
      {"its MIME lines are no text", ParseMessage(kBlankless), {{"keybody0", "--b"}}, MatchMiss},
      {"a header that ends without a blank line", ParseMessage("Subject: s\r\nHello there"),
       {{"keybody0", "hello there"}}, MatchHit},
  };
  for (const Case& c : cases) {
    DataFolder = test::MakeTempDir("read") + "/";
    Write(0, c.f);
    EXPECT_EQ(MatchFilter(c.msg, 0), c.r) << c.name;
  }
}

TEST_F(FilterEngineTest, ActionsOfEveryMatchingFilterInOrder) {
  // Filter 0 has actions but no keyword, so it is a miss and the run goes on to filter 1.
  Write(0, {{"playen", "1"}, {"playfle", "x.wav"}, {"boolean", "True"}});  // no keyword: skipped
  Write(1, {{"keysubj0", "hello"}, {"playen", "1"}, {"playfle", "a.wav"}, {"txtalen", "1"},
            {"txtaltxt", "Look!"}, {"copyen", "1"}, {"copyto", "2"}, {"areply", "1"}});
  // Filter 2 hits on "a" and asks to delete and move to "9". Because no account 9 exists, the
  // message is kept and RunFilters returns false.
  Write(2, {{"keybody0", "a"}, {"delete", "1"}, {"moveen", "1"}, {"moveto", "9"}, {"areply", "1"}});
  // Filter 3 is absent, so MatchEnd stops the run before filter 4 and "never.wav" is not played.
  Write(4, {{"keybody0", "a"}, {"playen", "1"}, {"playfle", "never.wav"}});  // after the gap
  // Filter 2 would move the message to an account that does not exist: it keeps it.
  EXPECT_FALSE(RunFilters(msg, actions));
  // Only filter 1 makes a sound and an alert, and the alert text gets the "Filter Message: "
  // prefix.
  EXPECT_EQ(actions.log, (std::vector<std::string>{"sound a.wav", "alert Filter Message: Look!"}));
  // Filter 1's copy to account 2 leaves one entry in mailbox 2.
  EXPECT_EQ(GetTocLength(2), 1);
  // Filters 1 and 2 both tick Auto Reply, yet only one draft is shown.
  ASSERT_EQ(actions.drafts.size(), 1u);  // one draft per message
  std::string log;
  ReadWholeFile(LogPath, log);
  EXPECT_NE(log.find("In Subroutine: RunFilters"), std::string::npos);
  // The refused move target is logged under the RunFilters heading.
  EXPECT_NE(log.find("\"9\" is not an account"), std::string::npos);
}

// Copy and Delete ticked together move the message: without the copy there is nothing to
// delete it for.
TEST_F(FilterEngineTest, AFilterWhoseCopyIsNotMadeDoesNotDropTheMessage) {
  struct Case {
    const char* name;
    std::vector<Filter> filters;
    bool dropped;
    // RunFilters reports one ticket per copy it tried. A ticket of zero means the copy's record
    // was not written.
    std::vector<bool> tickets;  // per copy written: whether its record was written
  };
  const Filter hit = {{"keybody0", "a"}, {"boolean", "True"}};
  auto with = [&](Filter more) {
    more.insert(hit.begin(), hit.end());
    return more;
  };
  // "target not written" copies to mailbox 1, which the mkdir below blocks. In "second copy not
  // made" the copy to 2 succeeds but the move to "x" fails, so the message stays. In "another
  // filter drops it" the copy to "9" is never tried, so there is no ticket, and filter 1's plain
  // Delete drops the message.
  const Case cases[] = {
      {"copy made", {with({{"copyen", "1"}, {"copyto", "2"}, {"delete", "1"}})}, true, {true}},
      {"no target", {with({{"copyen", "1"}, {"copyto", ""}, {"delete", "1"}})}, false, {}},
      {"target not written",
       {with({{"copyen", "1"}, {"copyto", "1"}, {"delete", "1"}})}, false, {false}},
      {"second copy not made",
       {with({{"copyen", "1"}, {"copyto", "2"}, {"moveen", "1"}, {"moveto", "x"}, {"delete", "1"}})},
       false, {true}},
      {"another filter drops it",
       {with({{"copyen", "1"}, {"copyto", "9"}}), with({{"delete", "1"}})}, true, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    DataFolder = test::MakeTempDir("drop") + "/";
    // A folder standing where mailbox 1's data file would go makes every write to mailbox 1 fail.
    ASSERT_EQ(mkdir((DataFolder + "krmbx1.dat").c_str(), 0700), 0);  // mailbox 1 cannot be written
    for (size_t n = 0; n < c.filters.size(); ++n) Write(static_cast<int>(n), c.filters[n]);
    std::vector<int64_t> tickets;
    EXPECT_EQ(RunFilters(msg, actions, &tickets), c.dropped);
    std::vector<bool> written;
    for (int64_t t : tickets) written.push_back(t != 0);
    EXPECT_EQ(written, c.tickets);
    // Saves that RunFilters deferred are committed before the next case replaces DataFolder.
    CommitDeferredSaves();
  }
}

TEST_F(FilterEngineTest, CopyTargetsNameExistingAccountsOnly) {
  const std::pair<const char*, int64_t> targets[] = {
      {"0", 0}, {"2", 2}, {" 2 ", 2}, {"3", -1}, {"", -1}, {"-1", -1}, {"1x", -1}, {"02", 2}};
  for (auto [text, account] : targets) EXPECT_EQ(CopyTargetAccount(text, 3), account) << text;
}

TEST_F(FilterEngineTest, NoFilterFileStoresEverything) {
  // Without a filter file, filter 0 is already the end: nothing is played or shown and the message
  // is kept.
  EXPECT_FALSE(RunFilters(msg, actions));
  EXPECT_TRUE(actions.log.empty());
}

// The Auto Reply draft is the viewer's Reply of the same message: decoded subject and
// name, the Reply-To's addresses, the caret behind the quote.
TEST_F(FilterEngineTest, AutoReplyDraftIsTheViewersReply) {
  struct Case {
    const char* name;
    MsgRecord msg;
    std::string to, subject, body;
  };
  // The header is built from the raw From and Subject, so encoded-words reach the draft undecoded
  // and must be decoded by BuildReplyDraft.
  auto message = [](std::string from, std::string subject, std::string replyTo, std::string body) {
    MsgRecord m;
    m.From = std::move(from);
    m.Subject = std::move(subject);
    m.ReplyTo = std::move(replyTo);
    m.Body = std::move(body);
    m.Header = "From: " + m.From + "\r\nSubject: " + m.Subject + "\r\n";
    return m;
  };
  const Case cases[] = {
      {"plain", message("Ann <a@x.test>", "Hello World", "", "a\r\nb"), "a@x.test",
       "Re: Hello World", "Ann <a@x.test> writes:\r\n\r\n> a\r\n> b\r\n\r\n"},
      {"encoded subject and name",
       message("=?UTF-8?Q?J=C3=B6rg_M=C3=BCller?= <jm@x.test>",
               "=?UTF-8?B?SW52b2ljZSAxMjQgZm9yIE3DpHJ6?=", "", "Hi"),
       "jm@x.test", "Re: Invoice 124 for M\xc3\xa4rz",
       "J\xc3\xb6rg M\xc3\xbcller <jm@x.test> writes:\r\n\r\n> Hi\r\n\r\n"},
      {"Reply-To read as addresses", message("Ann <a@x.test>", "s", "List <l@x.test>, b@y.test", "x"),
       "l@x.test, b@y.test", "Re: s", "Ann <a@x.test> writes:\r\n\r\n> x\r\n\r\n"},
      {"comment form", message("d@x (Desk)", "s", "", "x"), "d@x", "Re: s",
       "d@x (Desk) writes:\r\n\r\n> x\r\n\r\n"},
      // The text the viewer shows, never the MIME source.
      {"base64 alternative", test::Base64Invoice(), "jm@x.test", "Re: Invoice 124 for M\xc3\xa4rz",
       "J\xc3\xb6rg M\xc3\xbcller <jm@x.test> writes:\r\n\r\n> Please pay the amount due.\r\n"
       "> \r\n> Thanks\r\n\r\n"},
      {"soft-broken quoted-printable", test::SoftBrokenQp(), "shop@x.test", "Re: Order",
       "shop@x.test writes:\r\n\r\n> Your delivery of the caf\xc3\xa9 set is on its way.\r\n> \r\n\r\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ReplyDraft d = BuildReplyDraft(c.msg, 1);
    EXPECT_EQ(d.to, c.to);
    EXPECT_EQ(d.subject, c.subject);
    EXPECT_EQ(d.body, c.body);
    EXPECT_EQ(d.caret, static_cast<int64_t>(c.body.size()));  // behind the quote
    // The account is the number passed to BuildReplyDraft, here 1, as text.
    EXPECT_EQ(d.account, "1");
  }
}

}  // namespace
}  // namespace kesrow
