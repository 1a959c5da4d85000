// The find window on the main window, offscreen, over real mailbox files; opened viewers
// are recorded instead of shown.
#include <gtest/gtest.h>

#include <utility>
#include <vector>

#include "mainwin/frmSearch.h"
#include "tests/mainwin/ui/dialogs_fixture.h"

namespace kesrow {
namespace {

class SearchWindowTest : public test::DialogsTest {
 protected:
  // Account 2 is named Work and holds five messages. The second has an empty subject, which the
  // start-at list shows as "No subject". Opened messages are recorded here instead of being shown.
  void SetUp() override {
    DialogsTest::SetUp();
    WriteSetting("E2", std::string("Work"));
    Store(2, "a", "nothing here");
    Store(2, "", "nor here");
    Store(2, "c", "a needle in the third");
    Store(2, "d", "and none in the fourth");
    Store(2, "e", "the fifth holds a Needle and a needle");
    // The handler gets the message, its index m and its account n. The pair is stored account
    // first, to match the order noted on viewed_.
    SetViewHandler([this](const MsgRecord& msg, int64_t m, int64_t n) {
      viewed_.push_back({n, m});
      hitBodies_.push_back(msg.Body);
    });
  }
  // Reuses the main window when one is loaded and loads it otherwise. Selecting the account row
  // before clicking the menu makes the search window open on that account.
  frmSearch& Open(int account) {
    frmMain& m = forms::IsLoaded<frmMain>() ? forms::Single<frmMain>() : Loaded();
    m.List1.SetListIndex(account);
    m.mnuSearch.PerformClick();
    return forms::Single<frmSearch>();
  }
  // Collects a combo box's rows in list order, for comparing whole lists.
  static std::vector<std::string> Rows(const forms::ComboBox& box) {
    std::vector<std::string> rows;
    for (int i = 0; i < box.ListCount(); ++i) rows.push_back(box.List(i));
    return rows;
  }
  std::vector<std::pair<int64_t, int64_t>> viewed_;  // (account, message)
  std::vector<std::string> hitBodies_;
};

TEST_F(SearchWindowTest, OpensOnTheCurrentAccountWithStartAtBlank) {
  frmSearch& w = Open(2);
  EXPECT_TRUE(w.Visible());
  EXPECT_EQ(w.Caption(), "Search");
  EXPECT_EQ(w.BorderStyle(), forms::vbFixedToolWindow);
  EXPECT_EQ(w.Width(), 4620);
  EXPECT_EQ(w.Height(), 1590);
  EXPECT_EQ(w.cboUser.Style(), forms::vbComboDropDownList);
  EXPECT_EQ(w.cboMsg.Style(), forms::vbComboDropDownList);
  EXPECT_EQ(Rows(w.cboUser), (std::vector<std::string>{"Outbox", "MyEmails", "Work"}));
  // Rows follow the account numbers, so row 2 is the Work account selected in the main window.
  // ListIndex -1 on the subject list below is the blank start-at.
  EXPECT_EQ(w.cboUser.ListIndex(), 2);
  EXPECT_EQ(Rows(w.cboMsg), (std::vector<std::string>{"a", "No subject", "c", "d", "e"}));
  EXPECT_EQ(w.cboMsg.ListIndex(), -1);

  // Choosing an account selects its first subject; an account without mail has none.
  w.cboUser.SetListIndex(1);
  EXPECT_EQ(w.cboMsg.ListCount(), 0);
  EXPECT_EQ(w.cboMsg.ListIndex(), -1);
  w.cboUser.SetListIndex(2);
  EXPECT_EQ(w.cboMsg.ListIndex(), 0);

  // Nothing survives a close; the next opening follows the main window's account again.
  w.txtToFind.SetText("x");
  w.chkCase.SetValue(1);
  w.Unload();
  forms::CollectUnloadedForms();
  frmSearch& again = Open(1);
  EXPECT_EQ(again.cboUser.ListIndex(), 1);
  EXPECT_EQ(again.txtToFind.Text(), "");
  EXPECT_EQ(again.chkCase.Value(), 0);
}

TEST_F(SearchWindowTest, StartAtShowsSubjectsAsTheListDoes) {
  Store(1, "=?UTF-8?B?SW52b2ljZSAxMjQgZm9yIE3DpHJ6?=", "x");
  Store(1, "=?ISO-8859-1?Q?caf=E9?= menu", "x");
  frmSearch& w = Open(1);
  EXPECT_EQ(Rows(w.cboMsg),
            (std::vector<std::string>{"Invoice 124 for M\xc3\xa4rz", "caf\xc3\xa9 menu"}));
}

TEST_F(SearchWindowTest, FindGoesOnAfterEachHit) {
  frmSearch& w = Open(2);
  w.txtToFind.SetText("needle");
  w.cmdFind.PerformClick();  // "Start at:" blank: from the first message
  // Message 2 ("a needle in the third") is the first hit, at offset 2, with the six letters of
  // needle. The start-at row then moves to 3, the message after the hit, so the next click carries
  // on from there.
  EXPECT_EQ(viewed_, (std::vector<std::pair<int64_t, int64_t>>{{2, 2}}));
  EXPECT_EQ(w.cboMsg.ListIndex(), 3);
  EXPECT_EQ(SearchHit, -1);
  EXPECT_EQ(SearchHitStart, 2u);
  EXPECT_EQ(SearchHitLength, 6u);

  w.cmdFind.PerformClick();  // from the fourth on
  // From row 3, message 3 has no match. In message 4 the capital Needle at offset 18 is passed
  // over, and the lower-case one at offset 31 is found.
  EXPECT_EQ(viewed_.back(), (std::pair<int64_t, int64_t>{2, 4}));
  EXPECT_EQ(SearchHitStart, 31u);  // the small-letter one: case counts
  EXPECT_EQ(w.cboMsg.ListIndex(), 3);  // a hit in the last message keeps the row
  EXPECT_TRUE(prompter_.shown.empty());
}

TEST_F(SearchWindowTest, IgnoreCaseAndNotFound) {
  struct Case {
    const char* text;
    int tick;
    int account;
    int64_t hit;  // -1: not found
  };
  // A tick in chkCase ignores letter case. NEEDLE finds message 2 only with the tick, while Needle
  // without it matches only the capital word in message 4.
  const Case cases[] = {
      {"NEEDLE", 1, 2, 2},
      {"NEEDLE", 0, 2, -1},
      {"Needle", 0, 2, 4},
      {"needle", 0, 1, -1},  // an account without messages
      {"haystack", 1, 2, -1},
  };
  // Each row opens a fresh window and clears the records, so each check sees only its own find.
  // The window is unloaded and collected at the end of the row.
  for (const Case& c : cases) {
    frmSearch& w = Open(c.account);
    viewed_.clear();
    prompter_.shown.clear();
    w.txtToFind.SetText(c.text);
    w.chkCase.SetValue(c.tick);
    w.cmdFind.PerformClick();
    if (c.hit < 0) {
      EXPECT_TRUE(viewed_.empty()) << c.text;
      EXPECT_EQ(prompter_.Texts(), std::vector<std::string>{"String not found in current scope"})
          << c.text;
    } else {
      ASSERT_EQ(viewed_.size(), 1u) << c.text;
      EXPECT_EQ(viewed_[0].second, c.hit) << c.text;
      EXPECT_TRUE(prompter_.shown.empty()) << c.text;
    }
    w.Unload();
    forms::CollectUnloadedForms();
  }
}

}  // namespace
}  // namespace kesrow
