// The signature store on a temporary data folder and hive: the file format both ways, the
// file names, the count read from NSig and the seeding of a fresh store.
#include "store/signature_store.h"

#include <gtest/gtest.h>

#include "platform/core/file_io.h"
#include "store/globals.h"
#include "store/settings.h"
#include "tests/support/fresh_settings.h"

namespace kesrow {
namespace {

// Creates the settings key so NSig and the SigN names persist, and points DataFolder at a fresh
// temporary folder for the signature files.
class SignatureStoreTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(test::CreateSettingsKey());
    saved_ = DataFolder;
    DataFolder = test::MakeTempDir("sig") + "/";
  }
  // Restores the DataFolder the test found, so other tests see their own folder again.
  void TearDown() override { DataFolder = saved_; }
  static std::string File(const std::string& path) {
    std::string s;
    ReadWholeFile(path, s);
    return s;
  }
  test::FreshFolders folders_;
  std::string saved_;
};

// FirstStoredValue takes the text from the first quote to the last one. When the closing quote is
// missing, it takes the rest of the text. When the text does not start with a quote, it takes
// everything up to the first comma.
TEST(SignatureValue, IsTheTextFromTheFirstQuoteToTheLast) {
  struct Case {
    const char* file;
    const char* value;
  } cases[] = {
      {"\"{\\rtf1 sig}\"\r\n", "{\\rtf1 sig}"},
      {"\"two\r\nlines\"\r\n", "two\r\nlines"},
      // A quote inside the text is not escaped by the writer: it no longer ends the value.
      {"\"say \"hi\" now\"\r\n", "say \"hi\" now"},
      {"\"\"\"\r\n", "\""},
      {"\"unclosed", "unclosed"},
      {"\"\"\r\n", ""},
      {"plain,rest\r\n", "plain"},
      {"", ""},
  };
  for (const Case& c : cases) EXPECT_EQ(FirstStoredValue(c.file), c.value) << c.file;
}

TEST_F(SignatureStoreTest, FilesAreNamedByIndexAndReadBackWhatWasWritten) {
  // Index 0 adds no number to the name; other indexes append theirs. Plain text uses .sig and rich
  // text uses .rtf.
  EXPECT_EQ(SignatureFileName(0, SignatureForm::Plain), "krsig.sig");
  EXPECT_EQ(SignatureFileName(0, SignatureForm::Rich), "krsig.rtf");
  EXPECT_EQ(SignatureFileName(2, SignatureForm::Plain), "krsig2.sig");
  EXPECT_EQ(SignaturePath(12, SignatureForm::Rich), DataFolder + "krsig12.rtf");

  int e = -1;
  EXPECT_EQ(ReadSignature(0, SignatureForm::Plain, &e), std::nullopt);
  // A missing file gives nullopt with the reason 0, which tells it apart from an unreadable one.
  EXPECT_EQ(e, 0);  // missing, not unreadable

  for (std::string text : {"line1\r\nline2", "say \"hi\"", "\"", ""}) {
    ASSERT_TRUE(WriteSignature(2, SignatureForm::Plain, text));
    // The text is written between quotes with no escaping. Reading works anyway, because the last
    // quote ends the value.
    EXPECT_EQ(File(DataFolder + "krsig2.sig"), "\"" + text + "\"\r\n");
    EXPECT_EQ(ReadSignature(2, SignatureForm::Plain), text);
  }
  // Writing the plain form never creates the rich file.
  EXPECT_FALSE(FileExists(DataFolder + "krsig2.rtf"));

  // Unreadable: nullopt with the reason.
  ASSERT_TRUE(MakeDirectories(DataFolder + "krsig.rtf"));
  // A folder standing where the file should be makes the read fail with a nonzero reason.
  EXPECT_EQ(ReadSignature(0, SignatureForm::Rich, &e), std::nullopt);
  EXPECT_NE(e, 0);
}

TEST_F(SignatureStoreTest, AFailedWriteKeepsTheOldFile) {
  ASSERT_TRUE(WriteSignature(1, SignatureForm::Rich, "{\\rtf1 old}"));
  // A fault after 3 bytes cuts the new write short, and the earlier file is still the one read
  // back.
  SetWriteFaultAfter(3);
  EXPECT_FALSE(WriteSignature(1, SignatureForm::Rich, "{\\rtf1 a much longer new text}"));
  SetWriteFaultAfter(-1);
  EXPECT_EQ(ReadSignature(1, SignatureForm::Rich), "{\\rtf1 old}");
}

TEST_F(SignatureStoreTest, CountIsAWholeNumberFromOneToAThousandElseOne) {
  struct Case {
    const char* nsig;
    int64_t count;
  } cases[] = {{"1", 1},   {"3", 3},     {"1000", 1000}, {"1001", 1},   {"0", 1},
               {"-2", 1},  {"2.5", 1},   {"abc", 1},     {"", 1},       {"99999999999999999999", 1}};
  // Only whole numbers from 1 to 1000 count as themselves; anything else, an overflowing number
  // included, counts as 1.
  for (const Case& c : cases) {
    WriteSetting("NSig", c.nsig);
    EXPECT_EQ(SignatureCount(), c.count) << c.nsig;
    // SignatureCount only reads NSig and never corrects it.
    EXPECT_EQ(ReadSetting("NSig"), c.nsig);  // nothing rewritten
  }
  DeleteSetting("NSig");
  // A missing NSig also counts as 1.
  EXPECT_EQ(SignatureCount(), 1);
}

TEST_F(SignatureStoreTest, SeedingWritesBothNamesWhenEitherIsMissing) {
  // On an empty store, SignatureNames writes Sig0 as "Standard" and NSig as "1", then returns that
  // name.
  EXPECT_EQ(SignatureNames(), std::vector<std::string>{"Standard"});
  EXPECT_EQ(ReadSetting("Sig0"), "Standard");
  EXPECT_EQ(ReadSetting("NSig"), "1");

  WriteSetting("Sig0", "Work");
  WriteSetting("Sig1", "Home");
  WriteSetting("NSig", "3");  // Sig2 was never written
  // A name never written reads as the settings layer's "False" instead of being skipped.
  EXPECT_EQ(SignatureNames(), (std::vector<std::string>{"Work", "Home", "False"}));

  WriteSetting("Sig0", "");
  // An empty Sig0 counts as missing, so both names are seeded again and NSig goes back to "1".
  EXPECT_EQ(SignatureNames(), std::vector<std::string>{"Standard"});
  EXPECT_EQ(ReadSetting("NSig"), "1");

  // NSig is set, even though it is not a number, so nothing is seeded, and it counts as one name.
  WriteSetting("NSig", "not a number");  // set, so no seeding, and counts as one
  EXPECT_EQ(SignatureNames(), std::vector<std::string>{"Standard"});
  EXPECT_EQ(ReadSetting("NSig"), "not a number");
}

TEST_F(SignatureStoreTest, RemovingMovesTheLaterSignaturesDown) {
  // Standard, B, C, D; C was saved as plain text only.
  const char* names[] = {"Standard", "B", "C", "D"};
  for (int i = 0; i < 4; ++i) WriteSetting("Sig" + std::to_string(i), names[i]);
  WriteSetting("NSig", "4");
  for (int i : {0, 1, 3}) {
    ASSERT_TRUE(WriteSignature(i, SignatureForm::Plain, std::string("plain ") + names[i]));
    ASSERT_TRUE(WriteSignature(i, SignatureForm::Rich, std::string("rich ") + names[i]));
  }
  ASSERT_TRUE(WriteSignature(2, SignatureForm::Plain, "plain C"));

  // Removing index 1 of 4 moves each later name and both of its files down by one. C has no rich
  // file, so nothing rich is left at index 1.
  RemoveSignature(1, 4);
  EXPECT_EQ(SignatureNames(), (std::vector<std::string>{"Standard", "C", "D"}));
  // The now-unused last name is deleted from the settings, and NSig drops by one.
  EXPECT_EQ(ReadSetting("Sig3"), "False");  // deleted, not emptied
  EXPECT_EQ(ReadSetting("NSig"), "3");
  EXPECT_EQ(ReadSignature(0, SignatureForm::Plain), "plain Standard");
  EXPECT_EQ(ReadSignature(1, SignatureForm::Plain), "plain C");
  EXPECT_EQ(ReadSignature(1, SignatureForm::Rich), std::nullopt);  // C never had one
  EXPECT_EQ(ReadSignature(2, SignatureForm::Plain), "plain D");
  EXPECT_EQ(ReadSignature(2, SignatureForm::Rich), "rich D");
  // Both files at the old last index are gone after the move.
  EXPECT_FALSE(FileExists(SignaturePath(3, SignatureForm::Plain)));
  EXPECT_FALSE(FileExists(SignaturePath(3, SignatureForm::Rich)));

  // The last one: only its files and its name go.
  RemoveSignature(2, 3);
  EXPECT_EQ(SignatureNames(), (std::vector<std::string>{"Standard", "C"}));
  EXPECT_EQ(ReadSetting("Sig2"), "False");
  EXPECT_FALSE(FileExists(SignaturePath(2, SignatureForm::Plain)));
  EXPECT_EQ(ReadSignature(1, SignatureForm::Plain), "plain C");

  // Signature 0 stays whatever is asked.
  RemoveSignature(0, 2);
  EXPECT_EQ(SignatureNames(), (std::vector<std::string>{"Standard", "C"}));
  EXPECT_EQ(ReadSignature(0, SignatureForm::Rich), "rich Standard");
}

}  // namespace
}  // namespace kesrow
