// The address book window offscreen: opening through the main window's seam, the toolbar's
// New, Save and Delete over kradd.ini, and the address a drag out of the list carries.
#include "composer/frmAddressBook.h"

#include <gtest/gtest.h>

#include <deque>
#include <functional>
#include <optional>
#include <tuple>

#include "composer/address_book.h"
#include "store/settings.h"
#include "tests/composer/ui/editor_fixture.h"
#include "tests/support/typed_work_check.h"

namespace kesrow {
namespace {

class AddressBookWindowTest : public test::EditorWindowTest {
 protected:
  static frmAddressBook& Opened() {
    OpenAddressBook();
    frmAddressBook* w = forms::IfLoaded<frmAddressBook>();
    EXPECT_NE(w, nullptr);
    return *w;
  }
  static void Press(frmAddressBook& w, const char* key) {
    w.Toolbar1.PerformClick(w.Toolbar1.Button(key));
  }
  static std::vector<std::string> Listed(const frmAddressBook& w) {
    std::vector<std::string> rows;
    for (int i = 0; i < w.List1.ListCount(); ++i) rows.push_back(w.List1.List(i));
    return rows;
  }
  static std::string Shown(const frmAddressBook& w) {
    return w.txtNick.Text() + "|" + w.txtName.Text() + "|" + w.txtEmail.Text() + "|" +
           w.txtComment.Text() + "|" + w.txtPhone.Text();
  }
  // Entries A, B, C, ... with addresses a@x, b@x, ...
  static void Fill(int n) {
    for (int i = 0; i < n; ++i) {
      std::string c(1, static_cast<char>('A' + i));
      std::string l(1, static_cast<char>('a' + i));
      SaveEntry(i, {c, "name " + c, l + "@x", "", ""});
    }
  }
};

TEST_F(AddressBookWindowTest, AFreshBookIsEmptyUntilTheFirstNew) {
  frmAddressBook& w = Opened();
  EXPECT_TRUE(w.Visible());
  EXPECT_EQ(w.Caption(), "Address Book");
  EXPECT_EQ(w.lblComment.Caption(), "Commments");
  EXPECT_EQ(w.Toolbar1.Button(1).ToolTipText(), "&Remove");
  EXPECT_EQ(w.Toolbar1.Button(4).ToolTipText(), "Save Current");
  EXPECT_EQ(w.List1.ListCount(), 0);
  EXPECT_EQ(Shown(w), "||||");

  Press(w, "Save");  // nothing typed
  Press(w, "Delete");
  EXPECT_FALSE(FileExists(AddressBookPath()));
  EXPECT_TRUE(prompter_.shown.empty());

  prompter_.inputAnswers = {std::nullopt, "", "bob"};
  Press(w, "New");  // cancelled
  Press(w, "New");  // empty
  EXPECT_FALSE(FileExists(AddressBookPath()));
  Press(w, "New");
  EXPECT_EQ(prompter_.shown.back().text, "Nick?");
  EXPECT_EQ(prompter_.shown.back().title, "Add User");
  EXPECT_EQ(File(kAddressBookFile), "[Index]\r\nNick0=bob\r\n");
  EXPECT_EQ(Listed(w), std::vector<std::string>{"bob"});
  EXPECT_EQ(w.List1.ListIndex(), 0);
  EXPECT_EQ(Shown(w), "bob||||");
}

// A contact typed into an empty book and saved becomes its first entry, named by the Nickname
// box, or by New's question when that box is empty; a cancelled question stores nothing and
// the boxes keep what was typed.
TEST_F(AddressBookWindowTest, SaveInAnEmptyBookMakesTheEntryTyped) {
  struct Case {
    const char* name;
    std::string nick;
    std::deque<std::optional<std::string>> answers;
    bool asked;
    std::optional<AddressEntry> stored;
  } cases[] = {
      {"with a nickname", "ann", {}, false, AddressEntry{"ann", "Ann Lee", "ann@x", "met at work", "555"}},
      {"without: asked", "", {"annie"}, true, AddressEntry{"annie", "Ann Lee", "ann@x", "met at work", "555"}},
      {"without: cancelled", "", {std::nullopt}, true, std::nullopt},
      {"without: an empty answer", "", {""}, true, std::nullopt},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ASSERT_TRUE(!FileExists(AddressBookPath()) || RemoveFile(AddressBookPath()));
    prompter_.shown.clear();
    prompter_.inputAnswers = c.answers;
    frmAddressBook& w = Opened();
    w.txtNick.SetText(c.nick);
    w.txtName.SetText("Ann Lee");
    w.txtEmail.SetText("ann@x");
    w.txtComment.SetText("met at work");
    w.txtPhone.SetText("555");
    Press(w, "Save");
    EXPECT_EQ(prompter_.shown.size(), c.asked ? 1u : 0u);
    if (c.asked) {
      EXPECT_EQ(prompter_.shown.back().text, "Nick?");
      EXPECT_EQ(prompter_.shown.back().title, "Add User");
    }
    if (c.stored) {
      EXPECT_EQ(ReadNicknames(), std::vector<std::string>{c.stored->nick});
      EXPECT_EQ(ReadEntry(0), *c.stored);
      EXPECT_EQ(Listed(w), std::vector<std::string>{c.stored->nick});
      EXPECT_EQ(w.List1.ListIndex(), 0);
      EXPECT_EQ(Shown(w), c.stored->nick + "|Ann Lee|ann@x|met at work|555");
      // Saved: New asks only for its nickname.
      prompter_.inputAnswers = {"bob"};
      Press(w, "New");
      EXPECT_EQ(prompter_.MsgBoxTexts(), std::vector<std::string>{});
      EXPECT_EQ(Listed(w), (std::vector<std::string>{c.stored->nick, "bob"}));
    } else {
      EXPECT_EQ(ReadNicknames(), std::vector<std::string>{});
      EXPECT_EQ(w.List1.ListCount(), 0);
      EXPECT_EQ(Shown(w), "|Ann Lee|ann@x|met at work|555");
    }
    w.Unload();
    forms::CollectUnloadedForms();
  }
}

// New shows the new entry with empty boxes, so the details typed next and saved go to the new
// person and the entry shown before keeps its own.
TEST_F(AddressBookWindowTest, NewShowsTheNewEntryAndSaveRenamesOrStoresBlank) {
  Fill(3);
  frmAddressBook& w = Opened();
  EXPECT_EQ(w.List1.ListIndex(), 0);
  EXPECT_EQ(Shown(w), "A|name A|a@x||");
  w.List1.SetListIndex(1);
  EXPECT_EQ(Shown(w), "B|name B|b@x||");

  prompter_.inputAnswers = {"D"};
  Press(w, "New");
  EXPECT_EQ(Listed(w), (std::vector<std::string>{"A", "B", "C", "D"}));
  EXPECT_EQ(w.List1.ListIndex(), 3);
  EXPECT_EQ(Shown(w), "D||||");
  EXPECT_EQ(ReadEntry(3), (AddressEntry{"D", "", "", "", ""}));
  w.txtName.SetText("Dora Day");
  w.txtEmail.SetText("dora@x");
  Press(w, "Save");
  EXPECT_EQ(ReadEntry(3), (AddressEntry{"D", "Dora Day", "dora@x", "", ""}));
  EXPECT_EQ(ReadEntry(1), (AddressEntry{"B", "name B", "b@x", "", ""}));
  EXPECT_TRUE(prompter_.MsgBoxTexts().empty());

  // A changed nickname shows in the list once saved.
  w.List1.SetListIndex(1);
  w.txtNick.SetText("Bee");
  w.txtPhone.SetText("555");
  Press(w, "Save");
  EXPECT_EQ(w.List1.List(1), "Bee");
  EXPECT_EQ(w.List1.ListIndex(), 1);
  EXPECT_EQ(ReadEntry(1), (AddressEntry{"Bee", "name B", "b@x", "", "555"}));

  w.txtNick.SetText("");
  Press(w, "Save");
  EXPECT_EQ(w.txtNick.Text(), "Blank");
  EXPECT_EQ(w.List1.List(1), "Blank");
}

// Edits not saved are never dropped without a question: choosing another entry, New, the close
// box and a reopening ask; No keeps the edited entry selected with its boxes, Yes goes ahead.
// Boxes as shown or saved last, or typed and taken back, go without a question.
TEST_F(AddressBookWindowTest, EditsAskBeforeAnotherEntryNewOrTheCloseDropsThem) {
  struct Case {
    const char* step;
    std::function<void(frmAddressBook&)> take;
    std::function<void(frmAddressBook&)> check;  // after Yes
  };
  const Case cases[] = {
      {"another entry", [](frmAddressBook& w) { w.List1.SetListIndex(2); },
       [](frmAddressBook& w) {
         EXPECT_EQ(w.List1.ListIndex(), 2);
         EXPECT_EQ(Shown(w), "C|name C|c@x||");
       }},
      {"new",
       [this](frmAddressBook& w) {
         prompter_.inputAnswers = {"D"};
         Press(w, "New");
       },
       [](frmAddressBook& w) {
         EXPECT_EQ(w.List1.ListIndex(), 3);
         EXPECT_EQ(Shown(w), "D||||");
       }},
      {"close box", [](frmAddressBook& w) { w.Window()->close(); },
       [](frmAddressBook& w) { EXPECT_FALSE(w.IsLoaded()); }},
      {"opened again", [](frmAddressBook&) { OpenAddressBook(); },
       [](frmAddressBook& w) {
         EXPECT_FALSE(w.IsLoaded());
         ASSERT_NE(forms::IfLoaded<frmAddressBook>(), nullptr);
         EXPECT_EQ(Shown(*forms::IfLoaded<frmAddressBook>()), "A|name A|a@x||");
       }},
  };
  Fill(3);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.step);
    frmAddressBook& w = Opened();
    w.List1.SetListIndex(1);
    w.txtPhone.SetText("555");
    ExpectAsksBeforeDroppingWork(prompter_, kDiscardEntryText, [&] { c.take(w); }, [&] {
      return std::tuple{w.IsLoaded(), forms::IfLoaded<frmAddressBook>() == &w,
                        w.List1.ListIndex(), Shown(w)};
    });
    c.check(w);
    EXPECT_EQ(ReadEntry(1), (AddressEntry{"B", "name B", "b@x", "", ""}));
    if (frmAddressBook* open = forms::IfLoaded<frmAddressBook>()) open->Unload();
    forms::CollectUnloadedForms();
    WriteNickname(3, "");  // New's entry goes again
  }

  prompter_.shown.clear();
  frmAddressBook& w = Opened();
  w.List1.SetListIndex(1);
  w.txtName.SetText("typed");
  w.txtName.SetText("name B");  // and taken back
  w.List1.SetListIndex(2);
  w.txtPhone.SetText("555");
  Press(w, "Save");
  w.List1.SetListIndex(0);
  w.Window()->close();
  EXPECT_TRUE(prompter_.shown.empty());
  EXPECT_EQ(ReadEntry(2), (AddressEntry{"C", "name C", "c@x", "", "555"}));

  // Quit closes it as it always has, without a question.
  Opened().txtPhone.SetText("typed");
  forms::EndProgram(0);
  EXPECT_TRUE(prompter_.shown.empty());
}

TEST_F(AddressBookWindowTest, DeleteAsksNothingAndShowsTheLastEntry) {
  Fill(4);
  frmAddressBook& w = Opened();
  w.List1.SetListIndex(1);
  Press(w, "Delete");
  EXPECT_TRUE(prompter_.shown.empty());
  EXPECT_EQ(Listed(w), (std::vector<std::string>{"A", "C", "D"}));
  EXPECT_EQ(w.List1.ListIndex(), 2);
  EXPECT_EQ(Shown(w), "D|name D|d@x||");
  EXPECT_EQ(ReadEntry(3), AddressEntry{});

  for (int i = 0; i < 3; ++i) Press(w, "Delete");
  EXPECT_EQ(w.List1.ListCount(), 0);
  EXPECT_EQ(Shown(w), "||||");
  EXPECT_EQ(ReadNicknames(), std::vector<std::string>{});
}

TEST_F(AddressBookWindowTest, ADragCarriesTheShownAddressWithItsEdit) {
  Fill(2);
  frmAddressBook& w = Opened();
  w.List1.SetListIndex(1);
  EXPECT_EQ(w.List1.StartDragText(), "b@x");
  w.txtEmail.SetText("bee@x");
  EXPECT_EQ(w.List1.StartDragText(), "bee@x");
}

TEST_F(AddressBookWindowTest, EveryOpeningLoadsAfreshAndKeepsThePosition) {
  Fill(1);
  frmAddressBook& first = Opened();
  first.txtName.SetText("edited, not saved");
  first.Move(1200, 900);
  // Add sender appended behind the window's back: the next opening lists it.
  SaveEntry(1, {"Z", "", "z@x", "", ""});
  prompter_.msgAnswers = {MsgResult::Yes};  // the edit goes
  frmAddressBook& second = Opened();
  EXPECT_EQ(prompter_.MsgBoxTexts(), std::vector<std::string>{kDiscardEntryText});
  EXPECT_EQ(ReadSetting("APosL"), "1200");
  EXPECT_EQ(ReadSetting("APosT"), "900");
  EXPECT_EQ(second.Left(), 1200);
  EXPECT_EQ(second.Top(), 900);
  EXPECT_EQ(second.txtName.Text(), "name A");
  EXPECT_EQ(second.List1.ListCount(), 2);

  // A stored place that is no number is passed over.
  second.Unload();
  WriteSetting("APosL", "left");
  EXPECT_EQ(Opened().Top(), 900);
}

}  // namespace
}  // namespace kesrow
