// The account list's logic against a fresh hive and data folder: fallbacks of
// the boxes, Save, Add, Rename and Remove with the renumbering of what refers
// to accounts.
#include "mainwin/accounts.h"

#include <gtest/gtest.h>

#include <filesystem>

#include "platform/core/data_protection.h"
#include "platform/core/file_io.h"
#include "platform/core/app_error.h"
#include "store/globals.h"
#include "store/ini_access.h"
#include "store/settings.h"
#include "tests/support/fake_prompter.h"
#include "tests/support/fresh_settings.h"

namespace kesrow {
namespace {

// Each test gets a fresh settings hive and a new temporary data folder, and the folder that was in
// use before is put back afterwards.
class AccountsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(test::CreateSettingsKey());
    saved_ = DataFolder;
    // The trailing slash is needed because file paths are built by plain concatenation, as in
    // DataFolder + "krmbx1.dat".
    DataFolder = test::MakeTempDir("accounts") + "/";
  }
  void TearDown() override { DataFolder = saved_; }

  // Writes the names as E0, E1, E2 and so on in the order given, so the first name is always the
  // Outbox row 0.
  void Accounts(std::initializer_list<const char*> names) {
    int i = 0;
    for (const char* n : names) WriteSetting("E" + std::to_string(i++), std::string(n));
  }
  void Put(const std::string& file, const std::string& text) {
    ASSERT_TRUE(WriteFileAtomic(DataFolder + file, text));
  }
  std::string Get(const std::string& file) {
    std::string t;
    // A file that cannot be read comes back as "<missing>", which lets a test check that a file
    // was deleted.
    return ReadWholeFile(DataFolder + file, t) ? t : "<missing>";
  }

  test::FreshFolders folders_;
  test::FakePrompter prompter_;
  std::string saved_;
};

// Each row is the name with one leading space. The blank name "   " still counts as a row, while
// "False" (what an unset value reads as) ends the list, so "hidden" never shows. An empty E1 cuts
// the list after the Outbox.
TEST_F(AccountsTest, RowsEndAtTheFirstMissingEmptyOrFalseName) {
  Accounts({"Outbox", "home", "   ", "work", "False", "hidden"});
  EXPECT_EQ(ReadAccountRows(), (std::vector<std::string>{" Outbox", " home", "    ", " work"}));
  WriteSetting("E1", std::string());
  EXPECT_EQ(ReadAccountRows(), std::vector<std::string>{" Outbox"});
}

// With N1 and R1 unset, the boxes show "" and not the text "False". An empty N1 falls back to the
// global Name and email. A stored "0" stays "0", and Def picks the default account by its number,
// so Def "0" makes the Outbox row the default.
TEST_F(AccountsTest, BoxesFallBackToNameAndEmailAndShowZeroAsZero) {
  Accounts({"Outbox", "home"});
  AccountBoxes b = ReadAccountBoxes(1);
  EXPECT_EQ(b.name, "");  // never the text "False"
  EXPECT_EQ(b.replyTo, "");
  EXPECT_EQ(b.interval, 0);
  EXPECT_FALSE(b.isDefault);

  WriteSetting("Name", std::string("Ann"));
  WriteSetting("email", std::string("ann@example.org"));
  WriteSetting("N1", std::string());
  b = ReadAccountBoxes(1);
  EXPECT_EQ(b.name, "Ann");
  EXPECT_EQ(b.replyTo, "ann@example.org");

  for (const char* k : {"N1", "U1", "A1"}) WriteSetting(k, std::string("0"));
  WriteSetting("I1", std::string("15"));
  WriteSetting("Def", std::string("1"));
  b = ReadAccountBoxes(1);
  EXPECT_EQ(b.name, "0");
  EXPECT_EQ(b.user, "0");
  EXPECT_EQ(b.server, "0");
  EXPECT_EQ(b.interval, 15);
  EXPECT_TRUE(b.isDefault);
  WriteSetting("Def", std::string("0"));
  EXPECT_TRUE(ReadAccountBoxes(0).isDefault);
  EXPECT_FALSE(ReadAccountBoxes(1).isDefault);
}

// Save protects the password, so P1 holds kProtectedMarker but never the plain text. Save leaves
// the name in E1 alone. Reading the boxes back yields the plain password again. An empty password
// or sound is stored as "" and not as "False".
TEST_F(AccountsTest, SaveStoresThePasswordProtectedAndReadsItBack) {
  Accounts({"Outbox", "home"});
  AccountBoxes b;
  b.name = "Ann";
  b.replyTo = "a@example.org";
  b.server = "pop.example.org, smtp.example.org:587";
  b.user = "ann";
  b.password = "s3cret";
  b.sound = "/tmp/ding.wav";
  b.interval = 30;
  SaveAccountBoxes(1, b);
  EXPECT_NE(ReadSetting("P1").find(std::string(kProtectedMarker)), std::string::npos);
  EXPECT_EQ(ReadSetting("P1").find("s3cret"), std::string::npos);
  EXPECT_EQ(ReadSetting("I1"), "30");
  EXPECT_EQ(ReadSetting("E1"), "home");  // the name is not Save's
  AccountBoxes r = ReadAccountBoxes(1);
  EXPECT_EQ(r.password, "s3cret");
  EXPECT_EQ(r.server, b.server);
  EXPECT_EQ(r.sound, b.sound);
  EXPECT_EQ(r.name, "Ann");

  b.password.clear();
  b.sound.clear();
  SaveAccountBoxes(1, b);
  EXPECT_EQ(ReadSetting("P1"), "");
  EXPECT_EQ(ReadSetting("S1"), "");
}

// When no protection key can be made, the old P1 stays. The other boxes, such as U1, are still
// saved, and the logged error reaches the user through a prompter box.
TEST_F(AccountsTest, APasswordThatCannotBeProtectedIsLoggedAndNeverStoredInTheClear) {
  Accounts({"Outbox", "home"});
  WriteSetting("P1", std::string("old"));
  // A folder where the key file should be: no key can be made or read.
  std::filesystem::create_directories(DataProtectionKeyPath() + "/x");
  AccountBoxes b;
  b.user = "ann";
  b.password = "s3cret";
  SaveAccountBoxes(1, b);
  EXPECT_EQ(ReadSetting("P1"), "old");
  EXPECT_EQ(ReadSetting("U1"), "ann");
  EXPECT_FALSE(prompter_.shown.empty());  // the error box of the log
}

// Zero reads "Disabled", and every other value uses the plural "Minutes", even 1.
TEST_F(AccountsTest, IntervalCaption) {
  EXPECT_EQ(IntervalCaption(0), "Disabled");
  EXPECT_EQ(IntervalCaption(1), "1 Minutes");
  EXPECT_EQ(IntervalCaption(60), "60 Minutes");
}

// The first answer is a cancel and the second an empty name, and both are refused without writing
// anything. The third answer, two blanks, is accepted. The returned row adds its leading space, so
// "  " becomes "   ". Accepting it overwrites the stray P2, A2 and OneStep2 with "False".
TEST_F(AccountsTest, AddWritesOnlyTheNameAndClearsStrayValues) {
  Accounts({"Outbox", "home"});
  // Left behind by an account hidden behind a name that ends the list.
  WriteSetting("P2", std::string("stolen"));
  WriteSetting("A2", std::string("evil.example.org"));
  WriteSetting("OneStep2", std::string("evil.example.org:110 uidl"));
  prompter_.inputAnswers = {std::nullopt, std::string(), std::string("  ")};
  EXPECT_FALSE(AddAccount(2));
  EXPECT_FALSE(AddAccount(2));
  EXPECT_EQ(ReadSetting("E2"), "False");
  EXPECT_EQ(ReadSetting("P2"), "stolen");  // nothing written on cancel
  EXPECT_EQ(AddAccount(2), "   ");         // blanks only are a name
  EXPECT_EQ(ReadSetting("E2"), "  ");
  EXPECT_EQ(ReadSetting("P2"), "False");
  EXPECT_EQ(ReadSetting("A2"), "False");
  EXPECT_EQ(ReadSetting("OneStep2"), "False");
  EXPECT_EQ(prompter_.shown[0].text, "Name of new entry?");
  EXPECT_EQ(prompter_.shown[0].title, "Add User");
}

// Each bad name is typed once for Add and once for Rename. Each of them shows the input box and
// then the error box, which gives 4 boxes, and the error is the second box shown. Only the exact
// "False" is reserved, so "false" is allowed, as are names without CR, LF, NUL or these control
// bytes.
TEST_F(AccountsTest, AddAndRenameRefuseNamesTheStoreCannotKeep) {
  Accounts({"Outbox", "home"});
  for (std::string bad :
       {std::string("False"), std::string("a\rb"), std::string("a\nb"), std::string("a\0b", 3),
        std::string("a\x05"), std::string("\x06"), std::string("x\x11")}) {
    prompter_.shown.clear();
    prompter_.inputAnswers = {bad, bad};
    EXPECT_FALSE(AddAccount(2));
    EXPECT_FALSE(RenameAccount(1, " home"));
    ASSERT_EQ(prompter_.shown.size(), 4u);
    EXPECT_EQ(prompter_.shown[1].text, kBadAccountNameText);
  }
  EXPECT_EQ(ReadSetting("E1"), "home");
  EXPECT_EQ(ReadSetting("E2"), "False");
  EXPECT_TRUE(IsAcceptableAccountName("false"));
}

// Index -1 means no row is selected, so no box is shown. The second argument is the current row
// text with its leading space.
TEST_F(AccountsTest, RenameWritesTheNameAndDoesNothingWithoutSelection) {
  Accounts({"Outbox", "home"});
  EXPECT_FALSE(RenameAccount(-1, ""));
  EXPECT_TRUE(prompter_.shown.empty());
  prompter_.inputAnswers = {std::string("work")};
  EXPECT_TRUE(RenameAccount(1, " home"));
  EXPECT_EQ(ReadSetting("E1"), "work");
  EXPECT_EQ(prompter_.shown[0].title, "Rename User");
}

// Rows 0 to 3; account 3 was added but never saved (only E3).
class RemoveTest : public AccountsTest {
 protected:
  // Populate runs after the base SetUp, so it writes into the fresh hive and temporary folder.
  void SetUp() override {
    AccountsTest::SetUp();
    Populate();
  }
  // Also puts the accounts back after a removal.
  void Populate() {
    // Accounts 1 and 2 get every per-account value, for example A1 = "A-one". Account 3 only has
    // E3, like an account added but never saved.
    Accounts({"Outbox", "one", "two", "three"});
    for (const char* letter : {"A", "P", "I", "S", "U", "R", "N", "OneStep"}) {
      WriteSetting(std::string(letter) + "1", std::string(letter) + "-one");
      WriteSetting(std::string(letter) + "2", std::string(letter) + "-two");
    }
    // Rows 0 to 3 each get a mailbox and a table-of-contents file whose text names the row, so a
    // test can tell where a file moved.
    for (int i = 0; i <= 3; ++i) {
      Put("krmbx" + std::to_string(i) + ".dat", "mbx" + std::to_string(i));
      Put("krtoc" + std::to_string(i) + ".ini", "toc" + std::to_string(i));
    }
    // Filter-drop memories, with a gap: account 2 has none.
    std::filesystem::remove(DataFolder + "krdrop2.txt");
    Put("krdrop1.txt", "drop1");
    Put("krdrop3.txt", "drop3");
  }
  // k is the row to remove and last is the highest row, here 3. The unlock callback records which
  // account it was asked for and answers with unlockAnswer.
  RemoveRequest Request(int k) {
    RemoveRequest r;
    r.k = k;
    r.last = 3;
    r.unlock = [this](int n) {
      unlockAsked.push_back(n);
      return unlockAnswer;
    };
    return r;
  }
  // Spot checks on a value, a name and two files that any refused or cancelled removal must leave
  // as Populate wrote them.
  void ExpectUnchanged() {
    EXPECT_EQ(ReadSetting("E1"), "one");
    EXPECT_EQ(ReadSetting("A2"), "A-two");
    EXPECT_EQ(Get("krmbx1.dat"), "mbx1");
    EXPECT_EQ(Get("krtoc3.ini"), "toc3");
  }
  std::vector<int> unlockAsked;
  bool unlockAnswer = true;
};

// After removing 1, every value of account 2 moves to slot 1. Slot 2 then takes what account 3
// had, which is only its name, so A2 to OneStep2 read "False" and nothing of the old values 2
// survives. Slot 3 is cleared entirely. The files move down by one, the files of the last row go,
// and row 0 is never touched.
TEST_F(RemoveTest, MovesValuesAndFilesDownWithoutMerging) {
  prompter_.msgAnswers = {MsgResult::Ok};
  ASSERT_TRUE(RemoveAccount(Request(1)));
  EXPECT_EQ(prompter_.shown.at(0).text, "Delete selected user?");
  EXPECT_EQ(ReadSetting("E1"), "two");
  EXPECT_EQ(ReadSetting("A1"), "A-two");
  EXPECT_EQ(ReadSetting("N1"), "N-two");
  EXPECT_EQ(ReadSetting("OneStep1"), "OneStep-two");  // the mark of its POP3 server follows it
  EXPECT_EQ(ReadSetting("E2"), "three");
  for (const char* letter : {"A", "P", "I", "S", "U", "R", "N", "OneStep"}) {
    EXPECT_EQ(ReadSetting(std::string(letter) + "2"), "False") << letter;
  }
  for (const char* letter : {"E", "A", "P", "I", "S", "U", "R", "N", "OneStep"}) {
    EXPECT_EQ(ReadSetting(std::string(letter) + "3"), "False") << letter;
  }
  EXPECT_EQ(Get("krmbx1.dat"), "mbx2");
  EXPECT_EQ(Get("krtoc1.ini"), "toc2");
  EXPECT_EQ(Get("krmbx2.dat"), "mbx3");
  EXPECT_EQ(Get("krmbx3.dat"), "<missing>");
  EXPECT_EQ(Get("krtoc3.ini"), "<missing>");
  EXPECT_EQ(Get("krmbx0.dat"), "mbx0");
  // The removed account's drop memory goes; the one of account 3 follows its mailbox.
  EXPECT_EQ(Get("krdrop1.txt"), "<missing>");
  EXPECT_EQ(Get("krdrop2.txt"), "drop3");
  EXPECT_EQ(Get("krdrop3.txt"), "<missing>");
}

TEST_F(RemoveTest, DefaultAndFilterTargetsFollowTheRenumbering) {
  const std::string filters = DataFolder + "krfilt.ini";
  struct Case {
    std::string def, after;
  };
  // Populate runs again for each case, because every pass removes account 2 and renumbers what
  // follows.
  for (const Case& c : {Case{"3", "2"}, Case{"2", "False"}, Case{"1", "1"}, Case{"0", "0"}}) {
    Populate();
    std::filesystem::remove(filters);
    // filter 0 copies to the removed account and moves to the one after it;
    // filter 1 to accounts before it; filter 2 has no keyword and ends the
    // filters.
    WriteIni("filt0", "keysubj0", std::string("x"), filters);
    WriteIni("filt0", "copyen", std::string("1"), filters);
    WriteIni("filt0", "copyto", std::string("2"), filters);
    WriteIni("filt0", "moveen", std::string("1"), filters);
    WriteIni("filt0", "moveto", std::string("3"), filters);
    WriteIni("filt1", "keyto0", std::string("y"), filters);
    WriteIni("filt1", "copyen", std::string("1"), filters);
    WriteIni("filt1", "copyto", std::string("1"), filters);
    WriteIni("filt2", "copyto", std::string("3"), filters);
    WriteSetting("Def", c.def);
    prompter_.msgAnswers = {MsgResult::Ok};
    ASSERT_TRUE(RemoveAccount(Request(2)));
    EXPECT_EQ(ReadSetting("Def"), c.after) << c.def;
    // Only the first case goes on to the filter checks.
    if (c.def != "3") continue;
    // Filter 0's copy aimed at the removed account, so the copy is switched off. Its move to 3 is
    // renumbered to 2 and stays on. Filter 1 points before the removed row and is unchanged.
    // Filter 2 is never reached, so its 3 stays.
    EXPECT_EQ(ReadIni("filt0", "copyen", filters), "0");
    EXPECT_EQ(ReadIni("filt0", "moveto", filters), "2");
    EXPECT_EQ(ReadIni("filt0", "moveen", filters), "1");
    EXPECT_EQ(ReadIni("filt1", "copyto", filters), "1");
    EXPECT_EQ(ReadIni("filt1", "copyen", filters), "1");
    EXPECT_EQ(ReadIni("filt2", "copyto", filters), "3");
  }
}

// A value that does not fit an int is not taken as an account number. Def therefore does not mark
// account 2 as default, the interval reads as 0, and the removal renumbers none of these values.
TEST_F(RemoveTest, StoredNumbersBeyondAnIntAreNoAccountNumbers) {
  // 2^32 + 2 and 2^32 + 15: cut to 32 bits they would read as 2 and 15.
  const std::string filters = DataFolder + "krfilt.ini";
  WriteIni("filt0", "keysubj0", std::string("x"), filters);
  WriteIni("filt0", "copyen", std::string("1"), filters);
  WriteIni("filt0", "copyto", std::string("4294967298"), filters);
  WriteIni("filt0", "moveen", std::string("1"), filters);
  WriteIni("filt0", "moveto", std::string("-4294967298"), filters);
  WriteSetting("Def", std::string("4294967298"));
  WriteSetting("I2", std::string("4294967311"));
  EXPECT_FALSE(ReadAccountBoxes(2).isDefault);
  EXPECT_EQ(ReadAccountBoxes(2).interval, 0);

  prompter_.msgAnswers = {MsgResult::Ok};
  ASSERT_TRUE(RemoveAccount(Request(2)));
  EXPECT_EQ(ReadSetting("Def"), "4294967298");
  EXPECT_EQ(ReadIni("filt0", "copyto", filters), "4294967298");
  EXPECT_EQ(ReadIni("filt0", "copyen", filters), "1");
  EXPECT_EQ(ReadIni("filt0", "moveto", filters), "-4294967298");
}

// Each refusal and cancel must leave everything unchanged. Row 0 is refused with
// kRemoveOutboxText, and a running transfer is refused with kRemoveWhileTransferText.
TEST_F(RemoveTest, RefusalsAndCancelsChangeNothing) {
  // The Outbox row.
  EXPECT_FALSE(RemoveAccount(Request(0)));
  EXPECT_EQ(prompter_.shown.back().text, kRemoveOutboxText);
  // A running transfer.
  RemoveRequest busy = Request(2);
  busy.transferRunning = true;
  EXPECT_FALSE(RemoveAccount(busy));
  EXPECT_EQ(prompter_.shown.back().text, kRemoveWhileTransferText);
  // Cancel at the question.
  prompter_.msgAnswers = {MsgResult::Cancel};
  EXPECT_FALSE(RemoveAccount(Request(1)));
  // A locked mailbox whose password is given up; an unlocked one is not asked
  // for.
  EXPECT_TRUE(unlockAsked.empty());
  // This content makes mailbox 1 a locked one, so the removal asks for its unlock first.
  Put("krmbx1.dat", "\x11lock\x11rest");
  unlockAnswer = false;
  size_t boxes = prompter_.shown.size();
  // When the unlock is given up, only account 1 is asked about, no further box appears, and
  // neither values nor files change.
  EXPECT_FALSE(RemoveAccount(Request(1)));
  EXPECT_EQ(unlockAsked, std::vector<int>{1});
  EXPECT_EQ(prompter_.shown.size(), boxes);
  EXPECT_EQ(ReadSetting("E1"), "one");
  EXPECT_EQ(ReadSetting("A2"), "A-two");
  EXPECT_EQ(Get("krtoc3.ini"), "toc3");
}

// Queued (Q) Outbox mail whose From ends in the number 1 names account 1. The one mail naming
// account 3 has flag U, so OutboxQueuesAccountsFrom(2) is false. Removing account 1 then first
// shows kRemoveQueuedText, and a Cancel there leaves everything as it was.
TEST_F(RemoveTest, QueuedOutboxMailOfALaterAccountIsAskedAboutFirst) {
  const std::string toc = DataFolder + "krtoc0.ini";
  WriteIni("Main", "Length", std::string("2"), toc);
  WriteIni("Msg0", "Flag", std::string("Q"), toc);
  WriteIni("Msg0", "From", std::string("Ann <a@example.org> 1"), toc);
  WriteIni("Msg1", "Flag", std::string("U"), toc);
  WriteIni("Msg1", "From", std::string("Ann <a@example.org> 3"), toc);
  EXPECT_TRUE(OutboxQueuesAccountsFrom(1));
  EXPECT_FALSE(OutboxQueuesAccountsFrom(2));  // only sent mail names account 3

  prompter_.msgAnswers = {MsgResult::Cancel};
  EXPECT_FALSE(RemoveAccount(Request(1)));
  ASSERT_EQ(prompter_.shown.size(), 1u);
  EXPECT_EQ(prompter_.shown[0].text, kRemoveQueuedText);
  ExpectUnchanged();

  // Two Ok answers pass the queued-mail question and then the usual delete question.
  prompter_.msgAnswers = {MsgResult::Ok, MsgResult::Ok};
  EXPECT_TRUE(RemoveAccount(Request(1)));
}

// A non-empty directory in the place of krmbx1.dat cannot be deleted. RemoveAccount then throws
// AppError before any value or later file has moved.
TEST_F(RemoveTest, AFileThatCannotBeDeletedStopsBeforeAnythingMoves) {
  std::filesystem::remove(DataFolder + "krmbx1.dat");
  std::filesystem::create_directories(DataFolder + "krmbx1.dat/in-the-way");
  prompter_.msgAnswers = {MsgResult::Ok};
  EXPECT_THROW(RemoveAccount(Request(1)), AppError);
  EXPECT_EQ(ReadSetting("E1"), "one");
  EXPECT_EQ(ReadSetting("A2"), "A-two");
  EXPECT_EQ(Get("krmbx2.dat"), "mbx2");
}

// Removing the highest row moves nothing down. It only clears row 3's values and deletes its
// files, and rows 1 and 2 stay as they were.
TEST_F(RemoveTest, RemovingTheLastRowRemovesItsValuesAndFiles) {
  prompter_.msgAnswers = {MsgResult::Ok};
  ASSERT_TRUE(RemoveAccount(Request(3)));
  EXPECT_EQ(ReadSetting("E3"), "False");
  EXPECT_EQ(Get("krmbx3.dat"), "<missing>");
  EXPECT_EQ(Get("krdrop3.txt"), "<missing>");
  EXPECT_EQ(Get("krdrop1.txt"), "drop1");
  EXPECT_EQ(ReadSetting("E2"), "two");
  EXPECT_EQ(ReadSetting("A2"), "A-two");
  EXPECT_EQ(Get("krmbx2.dat"), "mbx2");
}

}  // namespace
}  // namespace kesrow
