#include "store/mailbox_search.h"

#include <gtest/gtest.h>

#include "store/msg_record.h"
#include "tests/store/mailbox_fixture.h"

namespace kesrow {
namespace {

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
  std::string Flags() {
    std::string f;
    for (int i = 0; i < GetTocLength(2); ++i) f += ReadToc("Msg" + std::to_string(i), "Flag", 2);
    return f;
  }
  bool NotFoundShown() {
    return prompter_.shown.size() == 1 &&
           prompter_.shown[0].text == "String not found in current scope";
  }
  std::vector<Viewed> viewed_;
  int hitWhenViewed_ = 0;
  FakeSearchDialog dialog_;
};

TEST_F(MailboxSearchTest, AHitOpensTheMessageWithTheTextSelectedAndMovesTheStartRow) {
  FindInMail("Hello", false, -1, 2, &dialog_);
  ASSERT_EQ(viewed_.size(), 1u);
  EXPECT_EQ(viewed_[0].msg.Body, "say Hello there");
  EXPECT_EQ(viewed_[0].msgIndex, 2);
  EXPECT_EQ(viewed_[0].accountIndex, 2);  // the mailbox searched, whatever is selected
  EXPECT_EQ(hitWhenViewed_, -1);
  EXPECT_EQ(SearchHitStart, "4");
  EXPECT_EQ(SearchHitLength, "5");
  EXPECT_EQ(dialog_.selected, 3);
  EXPECT_EQ(dialog_.activated, 1);
  // Only the message opened becomes read, not the ones the search passed.
  EXPECT_EQ(Flags(), "UURUU");
  EXPECT_TRUE(prompter_.shown.empty());
}

TEST_F(MailboxSearchTest, StartRowsBeyondTheEndOrUnchosenSearchFromTheFirstMessage) {
  for (int64_t start : {int64_t{-1}, int64_t{5}, int64_t{99}}) {
    viewed_.clear();
    FindInMail("alpha", false, start, 2, &dialog_);
    ASSERT_EQ(viewed_.size(), 1u) << start;
    EXPECT_EQ(viewed_[0].msgIndex, 0);
  }
}

TEST_F(MailboxSearchTest, AHitInTheLastMessageKeepsTheStartRow) {
  dialog_.selected = 3;
  FindInMail("again", false, 3, 2, &dialog_);
  ASSERT_EQ(viewed_.size(), 1u);
  EXPECT_EQ(viewed_[0].msgIndex, 4);
  EXPECT_EQ(dialog_.selected, 3);
}

TEST_F(MailboxSearchTest, IgnoreCaseFindsOtherLetterCasesAndTheViewerGetsTheBodyAsStored) {
  FindInMail("hELLO", true, 0, 2, &dialog_);
  ASSERT_EQ(viewed_.size(), 1u);
  EXPECT_EQ(viewed_[0].msg.Body, "say Hello there");
  EXPECT_EQ(SearchHitStart, "4");
  viewed_.clear();
  FindInMail("hELLO", false, 0, 2, &dialog_);
  EXPECT_TRUE(viewed_.empty());
  EXPECT_TRUE(NotFoundShown());
}

TEST_F(MailboxSearchTest, NothingFoundOpensNothingAndMarksNothing) {
  FindInMail("absent", false, 1, 2, &dialog_);
  EXPECT_TRUE(viewed_.empty());
  EXPECT_TRUE(NotFoundShown());
  EXPECT_EQ(Flags(), "UUUUU");
  EXPECT_EQ(dialog_.activated, 0);
}

TEST_F(MailboxSearchTest, AnEmptyMailboxOrNoAccountFindsNothing) {
  FindInMail("alpha", false, -1, 7, &dialog_);
  EXPECT_TRUE(NotFoundShown());
  prompter_.shown.clear();
  FindInMail("alpha", false, -1, -1, &dialog_);
  EXPECT_TRUE(NotFoundShown());
}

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

}  // namespace
}  // namespace kesrow
