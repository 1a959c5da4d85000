// The address book file on a temporary data folder: the end of the list, saving, deleting
// with the shift, and where the window's selection goes after a refresh.
#include "composer/address_book.h"

#include <gtest/gtest.h>

#include "platform/core/file_io.h"
#include "store/globals.h"
#include "store/ini_access.h"
#include "tests/support/test_env.h"

namespace kesrow {
namespace {

using Nicks = std::vector<std::string>;

class AddressBookTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // DataFolder is a global, so each test points it at a fresh temporary folder where the book
    // file starts out missing; TearDown puts the old value back.
    saved_ = DataFolder;
    DataFolder = test::MakeTempDir("addr") + "/";
  }
  void TearDown() override {
    // Turns off any write-failure limit a test set, so a test that stops early cannot leave later
    // tests with failing writes.
    SetWriteFaultAfter(-1);
    DataFolder = saved_;
  }
  static std::string File() {
    std::string s;
    ReadWholeFile(AddressBookPath(), s);
    return s;
  }
  // Entries 0 .. n-1 named A, B, C, ... with fields made from the name.
  static void Fill(int n) {
    for (int i = 0; i < n; ++i) {
      std::string c(1, static_cast<char>('A' + i));
      SaveEntry(i, {c, "name " + c, c + "@example.org", "comment " + c, "555-" + c});
    }
  }
  std::string saved_;
};

TEST_F(AddressBookTest, AMissingFileIsAnEmptyBookAndTheFirstNicknameCreatesIt) {
  // Nothing has been written yet: the book reads as an empty list and an all-empty entry, and
  // reading does not create the file.
  EXPECT_EQ(ReadNicknames(), Nicks{});
  EXPECT_EQ(ReadEntry(0), AddressEntry{});
  EXPECT_FALSE(FileExists(AddressBookPath()));
  // The next free number is the current count, 0 here, and the new file holds only the [Index]
  // section with Nick0.
  WriteNickname(static_cast<int64_t>(ReadNicknames().size()), "bob");
  EXPECT_EQ(File(), "[Index]\r\nNick0=bob\r\n");
  EXPECT_EQ(ReadNicknames(), Nicks{"bob"});
  EXPECT_EQ(ReadEntry(0), (AddressEntry{"bob", "", "", "", ""}));
}

TEST_F(AddressBookTest, SavingWritesTheFieldsAndAnEmptyNicknameAsBlank) {
  // The entry's own section holds Name, Email, Comment and Phone in that order and comes before
  // the index, where the empty nickname is stored as Blank.
  SaveEntry(0, {"", "Ann Example", "ann@example.org", "met at work", "555 0101"});
  EXPECT_EQ(File(),
            "[Nick0]\r\nName=Ann Example\r\nEmail=ann@example.org\r\nComment=met at work\r\n"
            "Phone=555 0101\r\n[Index]\r\nNick0=Blank\r\n");
  EXPECT_EQ(ReadEntry(0), (AddressEntry{"Blank", "Ann Example", "ann@example.org", "met at work",
                                        "555 0101"}));
  // A line break typed or pasted into a box cannot make a key of its own.
  SaveEntry(0, {"ann", "Ann", "ann@example.org\r\n[Index]\r\nNick1=forged", "", ""});
  EXPECT_EQ(ReadNicknames(), Nicks{"ann"});
}

TEST_F(AddressBookTest, TheListEndsAtTheFirstEmptyOrFalseNickname) {
  struct Case {
    const char* nick2;
    Nicks listed;
  } cases[] = {
      {"C", {"A", "B", "C", "D"}},
      {"False", {"A", "B"}},
      {"", {"A", "B"}},
  };
  for (const Case& c : cases) {
    Fill(4);
    // Only Nick2 is overwritten; "False" or an empty value cuts the list there even though D still
    // sits at number 3, while "C" rewrites the same value and all four are listed.
    WriteNickname(2, c.nick2);
    EXPECT_EQ(ReadNicknames(), c.listed) << c.nick2;
  }
}

TEST_F(AddressBookTest, DeleteMovesTheLaterEntriesDownAndEmptiesTheLastNumber) {
  struct Case {
    int count, k;
    Nicks left;
  } cases[] = {
      {4, 1, {"A", "C", "D"}},
      {4, 0, {"B", "C", "D"}},
      {4, 3, {"A", "B", "C"}},
      {1, 0, {}},
  };
  for (const Case& c : cases) {
    // Each case gets a new folder, because Fill writes over earlier entries but never shortens a
    // longer book.
    DataFolder = test::MakeTempDir("addr") + "/";
    Fill(c.count);
    // The second argument is the number of entries, and the entries after k move down by one: with
    // count 4 and k 1, B goes, C moves to 1 and D to 2.
    ASSERT_TRUE(DeleteEntry(c.k, c.count));
    EXPECT_EQ(ReadNicknames(), c.left) << c.count << " " << c.k;
    for (size_t i = 0; i < c.left.size(); ++i) {
      const std::string& n = c.left[i];
      EXPECT_EQ(ReadEntry(static_cast<int64_t>(i)),
                (AddressEntry{n, "name " + n, n + "@example.org", "comment " + n, "555-" + n}));
    }
    // The last number in use keeps its keys, with empty values.
    const std::string last = "Nick" + std::to_string(c.count - 1);
    // The freed last number keeps its index key with an empty value, which also ends the list on
    // the next read.
    EXPECT_NE(File().find("\r\n" + last + "=\r\n"), std::string::npos) << File();
    EXPECT_NE(File().find("[" + last + "]\r\nName=\r\nEmail=\r\nComment=\r\nPhone=\r\n"),
              std::string::npos)
        << File();
    EXPECT_EQ(ReadEntry(c.count - 1), AddressEntry{});
  }
  // With a count of 0 there is nothing to delete, so the call reports failure.
  EXPECT_FALSE(DeleteEntry(0, 0));
}

TEST_F(AddressBookTest, ARefusedDeleteLeavesTheFileAsItWas) {
  Fill(3);
  const std::string before = File();
  // Writes start failing part way through the delete; the file must then read back byte for byte
  // as it was, with no half-shifted entries.
  SetWriteFaultAfter(10);
  EXPECT_FALSE(DeleteEntry(0, 3));
  SetWriteFaultAfter(-1);
  EXPECT_EQ(File(), before);
}

TEST_F(AddressBookTest, EntriesPastTheFirst256AreAddressedByTheirOwnNumber) {
  std::string index = "[Index]\r\n";
  // Writes an index of 300 nicknames directly, so numbers above 255 exist without any section
  // data.
  for (int i = 0; i < 300; ++i) index += "Nick" + std::to_string(i) + "=n" + std::to_string(i) + "\r\n";
  ASSERT_TRUE(WriteFileAtomic(AddressBookPath(), index));
  SaveEntry(299, {"last", "", "last@example.org", "", ""});
  SaveEntry(43, {"n43", "", "n43@example.org", "", ""});
  EXPECT_EQ(ReadEntry(299).email, "last@example.org");
  EXPECT_EQ(ReadEntry(43).email, "n43@example.org");  // 299 is not 43 in 8 bits
  // Deleting 256 moves 257 to 299 down by one: n257 lands at 256, and the email saved at 299 moves
  // to 298.
  ASSERT_TRUE(DeleteEntry(256, 300));
  Nicks nicks = ReadNicknames();
  ASSERT_EQ(nicks.size(), 299u);
  EXPECT_EQ(nicks[256], "n257");
  EXPECT_EQ(ReadEntry(298).email, "last@example.org");
}

TEST(AddressBookSelection, StaysWhereItWasWhileThatEntryIsListed) {
  struct Case {
    int before, count, after;
  } cases[] = {{-1, 0, -1}, {2, 0, -1}, {-1, 3, 0}, {1, 3, 1}, {2, 3, 2},
               {3, 3, 0},   {1, 1, 0},  {0, 1, 0}};
  for (const Case& c : cases)
    EXPECT_EQ(PositionAfterRefresh(c.before, c.count), c.after) << c.before << " " << c.count;
}

}  // namespace
}  // namespace kesrow
