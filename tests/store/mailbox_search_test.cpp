/*
 * These tests run Find in mail against the five messages the fixture stores in mailbox 2, and
 * against others saved per test. FindInMail takes the text, ignore-case, a start row, the account
 * and a dialog. On a hit it hands the message to the view handler, which SetUp captures in
 * viewed_, sets SearchHitStart and SearchHitLength, moves the dialog's start row and activates the
 * dialog. On a miss it shows "String not found in current scope". A locked mailbox asks through
 * the fixture's lock prompter.
 */
#include "store/mailbox_search.h"

#include <gtest/gtest.h>

#include "mail/message_record.h"
#include "store/mailbox_batch.h"
#include "tests/store/mailbox_fixture.h"
#include "tests/support/encoded_mail.h"

namespace kesrow {
namespace {

// Counts activations and records the last start row selected; rows is the row count the search
// reads back.
class FakeSearchDialog final : public SearchDialog {
 public:
  int64_t rows = 0;
  int64_t selected = -1;
  int activated = 0;
  int64_t StartAtRowCount() override { return rows; }
  void SelectStartAtRow(int64_t row) override { selected = row; }
  void Activate() override { ++activated; }
};

struct Viewed {
  MsgRecord msg;
  int64_t msgIndex, accountIndex;
};

class MailboxSearchTest : public test::MailboxTest {
 protected:
  // The handler also records SearchHit at the moment of viewing. "Hello" in message 2 and "hello"
  // in message 4 let case-sensitive and ignore-case searches find different messages.
  void SetUp() override {
    MailboxTest::SetUp();
    SetViewHandler([this](const MsgRecord& m, int64_t i, int64_t n) {
      viewed_.push_back({m, i, n});
      hitWhenViewed_ = SearchHit;
    });
    const char* bodies[] = {"alpha", "beta", "say Hello there", "gamma", "hello again"};
    for (int i = 0; i < 5; ++i) {
      MsgRecord m;
      m.Header = "Subject: s" + std::to_string(i);
      m.Subject = "s" + std::to_string(i);
      m.Body = bodies[i];
      ASSERT_TRUE(SaveMsg(2, i, m));
    }
    dialog_.rows = 5;
  }
  void TearDown() override {
    SetViewHandler(nullptr);
    MailboxTest::TearDown();
  }
  // The Flag of each message of mailbox 2 in order, one letter each, e.g. "UURUU".
  std::string Flags() {
    std::string f;
    for (int i = 0; i < GetTocLength(2); ++i) f += ReadToc("Msg" + std::to_string(i), "Flag", 2);
    return f;
  }
  // True only for exactly one box, holding the not-found text.
  bool NotFoundShown() {
    return prompter_.shown.size() == 1 &&
           prompter_.shown[0].text == "String not found in current scope";
  }
  std::vector<Viewed> viewed_;
  int hitWhenViewed_ = 0;
  FakeSearchDialog dialog_;
};

// In "say Hello there", "Hello" starts at offset 4 and runs 5 characters. The hit is message 2, so
// the start row moves to the next one, 3.
TEST_F(MailboxSearchTest, AHitOpensTheMessageWithTheTextSelectedAndMovesTheStartRow) {
  FindInMail("Hello", false, -1, 2, &dialog_);
  ASSERT_EQ(viewed_.size(), 1u);
  EXPECT_EQ(viewed_[0].msg.Body, "say Hello there");
  EXPECT_EQ(viewed_[0].msgIndex, 2);
  EXPECT_EQ(viewed_[0].accountIndex, 2);  // the mailbox searched, whatever is selected
  EXPECT_EQ(hitWhenViewed_, -1);
  EXPECT_EQ(SearchHitStart, 4u);
  EXPECT_EQ(SearchHitLength, 5u);
  EXPECT_EQ(dialog_.selected, 3);
  EXPECT_EQ(dialog_.activated, 1);
  // Only the message opened becomes read, not the ones the search passed.
  EXPECT_EQ(Flags(), "UURUU");
  EXPECT_TRUE(prompter_.shown.empty());
}

// -1, 5 (equal to rows) and 99 all start from message 0.
TEST_F(MailboxSearchTest, StartRowsBeyondTheEndOrUnchosenSearchFromTheFirstMessage) {
  for (int64_t start : {int64_t{-1}, int64_t{5}, int64_t{99}}) {
    viewed_.clear();
    FindInMail("alpha", false, start, 2, &dialog_);
    ASSERT_EQ(viewed_.size(), 1u) << start;
    EXPECT_EQ(viewed_[0].msgIndex, 0);
  }
}

// Message 4 is the last row and has no next row, so the start row stays 3.
TEST_F(MailboxSearchTest, AHitInTheLastMessageKeepsTheStartRow) {
  dialog_.selected = 3;
  FindInMail("again", false, 3, 2, &dialog_);
  ASSERT_EQ(viewed_.size(), 1u);
  EXPECT_EQ(viewed_[0].msgIndex, 4);
  EXPECT_EQ(dialog_.selected, 3);
}

// Find selects in the text the viewer shows: a forwarded message below the body, the
// text after 1,000 parts; never in the MIME source of a nested multipart.
TEST_F(MailboxSearchTest, FindsInTheShownTextOfEveryShape) {
  // 1100 base64 image parts come before the text part, more than the 1,000 that Find must look
  // past.
  std::string many = "--m\r\n";
  for (int i = 0; i < 1100; ++i) many += "Content-Type: image/gif\r\nContent-Transfer-Encoding: base64\r\n\r\nR0lG\r\n--m\r\n";
  // The third body declares an inner multipart with the same boundary "m"; "quoted-printable"
  // appears only in a part header, so searching for it must find nothing.
  const std::string bodies[] = {
      "--m\r\nContent-Type: text/plain\r\n\r\nFYI\r\n--m\r\nContent-Type: message/rfc822\r\n\r\n"
      "Subject: Plans\r\n\r\nforwarded words\r\n--m--\r\n",
      many + "Content-Type: text/plain\r\n\r\nlate words\r\n--m--\r\n",
      "--m\r\nContent-Type: multipart/alternative; boundary=m\r\n\r\n\r\n--m\r\n"
      "Content-Type: text/plain\r\nContent-Transfer-Encoding: quoted-printable\r\n\r\nsame words\r\n--m--\r\n"};
  for (int i = 0; i < 3; ++i) {
    MsgRecord m;
    m.Header = "Content-Type: multipart/mixed; boundary=m";
    m.Body = bodies[i];
    ASSERT_TRUE(SaveMsg(3, i, m));
  }
  dialog_.rows = 3;
  const char* words[] = {"forwarded words", "late words", "same words"};
  for (int i = 0; i < 3; ++i) {
    viewed_.clear();
    FindInMail(words[i], false, -1, 3, &dialog_);
    ASSERT_EQ(viewed_.size(), 1u) << words[i];
    EXPECT_EQ(viewed_[0].msgIndex, i) << words[i];
  }
  viewed_.clear();
  FindInMail("quoted-printable", false, -1, 3, &dialog_);
  EXPECT_TRUE(viewed_.empty());
}

// From row 0, ignoring case finds message 2 before message 4, at the same offset 4; the body
// reaches the viewer as stored.
TEST_F(MailboxSearchTest, IgnoreCaseFindsOtherLetterCasesAndTheViewerGetsTheBodyAsStored) {
  FindInMail("hELLO", true, 0, 2, &dialog_);
  ASSERT_EQ(viewed_.size(), 1u);
  EXPECT_EQ(viewed_[0].msg.Body, "say Hello there");
  EXPECT_EQ(SearchHitStart, 4u);
  viewed_.clear();
  FindInMail("hELLO", false, 0, 2, &dialog_);
  EXPECT_TRUE(viewed_.empty());
  EXPECT_TRUE(NotFoundShown());
}

// A miss marks nothing read and never activates the dialog.
TEST_F(MailboxSearchTest, NothingFoundOpensNothingAndMarksNothing) {
  FindInMail("absent", false, 1, 2, &dialog_);
  EXPECT_TRUE(viewed_.empty());
  EXPECT_TRUE(NotFoundShown());
  EXPECT_EQ(Flags(), "UUUUU");
  EXPECT_EQ(dialog_.activated, 0);
}

// Account 7 has no messages and -1 is no account; both end in the not-found box.
TEST_F(MailboxSearchTest, AnEmptyMailboxOrNoAccountFindsNothing) {
  FindInMail("alpha", false, -1, 7, &dialog_);
  EXPECT_TRUE(NotFoundShown());
  prompter_.shown.clear();
  FindInMail("alpha", false, -1, -1, &dialog_);
  EXPECT_TRUE(NotFoundShown());
}

// With no answers, the one question for the whole search is cancelled and nothing is found. With
// "pw", "gamma" is found in message 3 after one more question.
TEST_F(MailboxSearchTest, ALockedMailboxIsAskedForOnceAndGivingUpEndsTheSearch) {
  ASSERT_TRUE(ChangeMailboxLock(2, "", "pw", "pw"));
  FindInMail("gamma", false, 0, 2, &dialog_);
  EXPECT_EQ(lock_.asked, 1);
  EXPECT_TRUE(viewed_.empty());
  EXPECT_TRUE(NotFoundShown());
  lock_.answers = {std::string("pw")};
  FindInMail("gamma", false, 0, 2, &dialog_);
  EXPECT_EQ(lock_.asked, 2);
  ASSERT_EQ(viewed_.size(), 1u);
  EXPECT_EQ(viewed_[0].msgIndex, 3);
}

// Far into a big mailbox the first hit from the start row is still the one opened, however
// the messages are taken in turn, in HTML mail as in plain text.
TEST_F(MailboxSearchTest, TheFirstHitInABigMailboxIsOpened) {
  // Messages 150, 151 and 698 contain "needle". Message 420 is HTML whose shown text reads
  // "needle" although tags split it in the source. All are saved deferred and then committed at
  // once.
  for (int64_t k = 0; k < 700; ++k) {
    MsgRecord m;
    m.Header = "Subject: m" + std::to_string(k);
    m.Subject = "m" + std::to_string(k);
    m.Body = std::string(300, 'x') + " plain " + std::to_string(k);
    if (k == 150 || k == 151 || k == 698) m.Body += " needle";
    if (k == 420) {
      m.Header += "\r\nContent-Type: text/html";
      m.Body = "<p>ne<b>edle</b> in <i>HTML</i></p>";
    }
    ASSERT_GT(SaveMsgDeferred(4, m), 0);
  }
  ASSERT_TRUE(CommitDeferredSaves());
  dialog_.rows = 700;
  struct Case {
    int64_t start, at;  // -1: not found
  } cases[] = {{0, 150}, {151, 151}, {152, 420}, {421, 698}, {699, -1}};
  for (const Case& c : cases) {
    viewed_.clear();
    prompter_.shown.clear();
    FindInMail("needle", false, c.start, 4, &dialog_);
    if (c.at < 0) {
      EXPECT_TRUE(viewed_.empty()) << c.start;
      EXPECT_TRUE(NotFoundShown()) << c.start;
      continue;
    }
    ASSERT_EQ(viewed_.size(), 1u) << c.start;
    EXPECT_EQ(viewed_[0].msgIndex, c.at) << c.start;
  }
}

// A hit is decided on what the viewer shows of a message and on its decoded header fields,
// never on its MIME source or markup; the position is the one in the shown text.
TEST_F(MailboxSearchTest, FindLooksAtWhatTheUserReads) {
  // These fixtures come from tests/support/encoded_mail.h. A hit only in the subject selects
  // nothing in the body, so it reports start 0 and length 0.
  ASSERT_TRUE(SaveMsg(3, 0, test::HtmlNewsletter()));
  ASSERT_TRUE(SaveMsg(3, 1, test::Base64Invoice()));
  ASSERT_TRUE(SaveMsg(3, 2, test::SoftBrokenQp()));
  // Fields and bodies in the other forms mail writes them.
  ASSERT_TRUE(SaveMsg(3, 3, ParseMessage("Subject: Gr\xFC\xDF" "e aus K\xF6ln\r\n\r\nbody")));
  // The part's Content-Type value is folded onto a continuation line, and the headers have no
  // space after the colon.
  ASSERT_TRUE(SaveMsg(3, 4, ParseMessage(
      "Content-Type:multipart/mixed; boundary=b\r\n\r\n--b\r\nContent-Type:\r\n text/plain\r\n\r\n"
      "inner words\r\n--b--\r\n")));
  // There is no blank line between the header and "Hello there", which is still found at offset 0.
  ASSERT_TRUE(SaveMsg(3, 5, ParseMessage("Subject: s\r\nHello there")));
  struct Case {
    const char* text;
    bool ignoreCase;
    int64_t message;  // -1: not found
    uint64_t start, length;
  };
  const Case cases[] = {
      {"table", false, -1, 0u, 0u},      {"style", false, -1, 0u, 0u},
      {"width", false, -1, 0u, 0u},      {"plain", false, -1, 0u, 0u},
      {"base64", true, -1, 0u, 0u},      {"SGVsbG8", false, -1, 0u, 0u},
      {"Spring sale", false, 0, 0u, 11u},
      {"amount due", false, 1, 15u, 10u},
      {"M\xc3\xa4rz", false, 1, 0u, 0u},  // only in the subject: nothing to select
      {"j\xc3\xb6rg", true, 1, 0u, 0u},
      {"delivery of the caf\xc3\xa9", false, 2, 5u, 21u},
      {"Gr\xc3\xbc\xc3\x9f" "e aus K\xc3\xb6ln", false, 3, 0u, 0u},  // windows-1252 subject
      {"inner words", false, 4, 0u, 11u},
      {"--b", false, -1, 0u, 0u},
      {"Hello there", false, 5, 0u, 11u},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    viewed_.clear();
    prompter_.shown.clear();
    // The hit globals are reset so a value from the previous case cannot pass.
    SearchHitStart = 0;
    SearchHitLength = 0;
    // No dialog is passed; the search still opens and selects.
    FindInMail(c.text, c.ignoreCase, -1, 3, nullptr);
    if (c.message < 0) {
      EXPECT_TRUE(viewed_.empty());
      EXPECT_TRUE(NotFoundShown());
      continue;
    }
    ASSERT_EQ(viewed_.size(), 1u);
    EXPECT_EQ(viewed_[0].msgIndex, c.message);
    EXPECT_EQ(SearchHitStart, c.start);
    EXPECT_EQ(SearchHitLength, c.length);
  }
}

}  // namespace
}  // namespace kesrow
