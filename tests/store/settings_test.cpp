/*
 * Checks the settings layer over a file-backed hive made by TempHive. WriteSetting and WriteValue
 * store values; ReadSetting and ReadValue give them back as text, and a missing value or a
 * non-text type reads as "False". Writes made before the settings key exists are dropped without a
 * word. A refused write shows two boxes and leaves the hive file as it was. A damaged hive is set
 * aside, shown once and logged once a LogPath is known. DeleteValue and CreateKey pass back the
 * system's answer.
 */
#include "store/settings.h"

#include <gtest/gtest.h>

#include "platform/core/clock.h"
#include "platform/core/file_io.h"
#include "store/globals.h"
#include "tests/support/fake_prompter.h"
#include "tests/support/temp_hive.h"
#include "tests/support/test_env.h"

namespace kesrow {
namespace {

class SettingsTest : public ::testing::Test {
 protected:
  // Clears LogPath so later tests do not log into this test's folder.
  void TearDown() override { LogPath.clear(); }
  // Creates the settings key first; without it, WriteSetting stores nothing (see
  // WritesWithoutTheKeyAreDroppedSilently).
  void MakeSettingsKey() {
    auto h = CreateKey(HKEY_LOCAL_MACHINE, kSettingsKey);
    ASSERT_TRUE(h);
    EXPECT_TRUE(CloseKey(*h));
  }
  std::string File(const std::string& path) {
    std::string s;
    ReadWholeFile(path, s);
    return s;
  }
  test::TempHive hive_;
  // Members are built in declaration order, so hive_ exists before dir_ and path_ copy its folder
  // and file.
  std::string dir_ = hive_.dir(), path_ = hive_.path();
  test::FakePrompter prompter_;
};

TEST_F(SettingsTest, ValuesReadBackAsText) {
  MakeSettingsKey();
  struct Case {
    const char* name;
    AnyValue value;
    const char* reads;
  } cases[] = {
      {"Empty", "", ""},
      {"Text", std::string("Outbox"), "Outbox"},
      {"No", false, "False"},
      {"Yes", true, "True"},
      {"Width", 7470, "7470"},
      {"Neg", -15, "-15"},
      {"Big", int64_t{16777215} * 1000, "16777215000"},
      {"Nul", std::string("ab\0cd", 5), "ab"},
  };
  // Booleans come back as "False" or "True", and numbers past 32 bits keep all their digits. A
  // string with a NUL inside is cut at that NUL, so it reads back as "ab".
  for (auto& c : cases) WriteSetting(c.name, c.value);
  for (auto& c : cases) EXPECT_EQ(ReadSetting(c.name), c.reads) << c.name;
  // A name never written reads as "False", the same text a stored false gives.
  EXPECT_EQ(ReadSetting("NeverWritten"), "False");
  EXPECT_EQ(ReadSetting("text"), "Outbox");  // names without regard to case
  EXPECT_TRUE(prompter_.shown.empty());

  // The default value through the general layer.
  WriteValue(HKEY_LOCAL_MACHINE, kSettingsKey, "", "the default");
  // The empty name addresses the key's default value.
  EXPECT_EQ(ReadValue(HKEY_LOCAL_MACHINE, kSettingsKey, ""), "the default");
  EXPECT_EQ(ReadValue(HKEY_LOCAL_MACHINE, "SOFTWARE\\Nowhere", ""), "False");
}

TEST_F(SettingsTest, StoredDataEndsInOneNul) {
  MakeSettingsKey();
  WriteSetting("Def", 1);
  WriteSetting("Empty", "");
  // The hive starts with its header line, and every key section is preceded by a blank line, the
  // parent SOFTWARE section included. Each value is stored as sz text ending in one escaped NUL,
  // so the number 1 is stored as "1".
  EXPECT_EQ(File(path_),
            "Kesrow settings hive 1\r\n"
            "\r\n[HKEY_LOCAL_MACHINE\\SOFTWARE]\r\n"
            "\r\n[HKEY_LOCAL_MACHINE\\SOFTWARE\\Wexbury]\r\n"
            "\"Def\"=sz:\"1\\0\"\r\n"
            "\"Empty\"=sz:\"\\0\"\r\n");
}

TEST_F(SettingsTest, OtherTypesReadAsFalse) {
  MakeSettingsKey();
  RegHandle h = 0;
  ASSERT_TRUE(OpenKey(HKEY_LOCAL_MACHINE, kSettingsKey, h));
  // Values are set through the raw call to store types WriteSetting never writes.
  RegSetValueEx(h, "Expand", REG_EXPAND_SZ, "x\0", 2);
  RegSetValueEx(h, "Bin", REG_BINARY, "x\0", 2);
  RegSetValueEx(h, "Bare", REG_SZ, "no nul", 6);
  RegCloseKey(h);
  EXPECT_EQ(ReadSetting("Expand"), "False");
  EXPECT_EQ(ReadSetting("Bin"), "False");
  // A REG_SZ value without a closing NUL still reads as all six of its bytes.
  EXPECT_EQ(ReadSetting("Bare"), "no nul");
}

TEST_F(SettingsTest, WritesWithoutTheKeyAreDroppedSilently) {
  WriteSetting("E0", "Outbox");
  WriteValue(HKEY_CLASSES_ROOT, "mailto\\shell\\open\\command", "", "x");
  // No hive file is created at all when the key is missing.
  EXPECT_FALSE(FileExists(path_));
  EXPECT_TRUE(prompter_.shown.empty());
  EXPECT_EQ(ReadSetting("E0"), "False");
}

TEST_F(SettingsTest, RefusedWriteShowsErrorThenFailedAndKeepsTheHive) {
  MakeSettingsKey();
  WriteSetting("Def", "1");
  std::string before = File(path_);
  // A fault after 0 bytes makes every write fail until -1 turns the fault off.
  SetWriteFaultAfter(0);
  WriteSetting("Def", "2");
  WriteSetting("New", "x");
  SetWriteFaultAfter(-1);
  // Each of the two refused writes shows "Error" and then "Failed!", which makes four boxes.
  ASSERT_EQ(prompter_.shown.size(), 4u);
  for (size_t i = 0; i < 4; ++i) {
    EXPECT_EQ(prompter_.shown[i].text, i % 2 ? "Failed!" : "Error");
    EXPECT_EQ(prompter_.shown[i].title, "Kesrow Mail");
    EXPECT_EQ(prompter_.shown[i].buttons, MsgButtons::Ok);
  }
  // The hive file keeps its earlier bytes, so "Def" stays "1" and "New" never appears.
  EXPECT_EQ(File(path_), before);
  EXPECT_EQ(ReadSetting("Def"), "1");
  EXPECT_EQ(ReadSetting("New"), "False");
}

TEST_F(SettingsTest, DeleteAndCreateReportTheSystemsAnswer) {
  MakeSettingsKey();
  WriteSetting("Sig1", "Work");
  // Names match without regard to case. "0" means the value was removed.
  EXPECT_EQ(DeleteValue(HKEY_LOCAL_MACHINE, kSettingsKey, "sig1"), "0");
  EXPECT_EQ(ReadSetting("Sig1"), "False");
  // Deleting again, or in a missing key, gives the system's nonzero codes, and those differ
  // between a missing value and a missing key.
  EXPECT_EQ(DeleteValue(HKEY_LOCAL_MACHINE, kSettingsKey, "Sig1"), "2");
  EXPECT_EQ(DeleteValue(HKEY_LOCAL_MACHINE, "SOFTWARE\\Nowhere", "Sig1"), "6");

  SetWriteFaultAfter(0);
  EXPECT_FALSE(CreateKey(HKEY_CLASSES_ROOT, "mailto"));
  SetWriteFaultAfter(-1);
  auto h = CreateKey(HKEY_CLASSES_ROOT, "mailto");
  ASSERT_TRUE(h);
  EXPECT_TRUE(CloseKey(*h));
  // A handle closes only once; closing it a second time fails.
  EXPECT_FALSE(CloseKey(*h));
  EXPECT_TRUE(prompter_.shown.empty());
}

TEST_F(SettingsTest, DamagedHiveIsShownOnceAndLoggedOnceLogPathIsKnown) {
  ASSERT_TRUE(WriteFileAtomic(path_, "not a hive\r\n"));
  // This first read finds the damaged file, shows one box and returns "False"; no log line is
  // written because LogPath is still empty.
  EXPECT_EQ(ReadSetting("E0"), "False");  // before the loader: the box, no log line yet
  ASSERT_EQ(prompter_.shown.size(), 1u);
  std::string aside = path_ + ".damaged-20240203-040506";
  EXPECT_EQ(prompter_.shown[0].text,
            "ERROR! Debug info logged; Time: 04:05:06, Date: 02-03-2024, In Module: Settings, "
            "In Subroutine: ReadHive, #321 - The settings file " + path_ +
                " could not be read (not a settings hive); it was kept as " + aside +
                " and the program goes on without it");
  EXPECT_TRUE(ReportDamagedHive());

  LogPath = dir_ + "/kesrow.log";
  WriteSetting("E0", "x");
  ReadSetting("E0");
  EXPECT_EQ(prompter_.shown.size(), 1u);
  // The box text after its first 32 characters, "ERROR! Debug info logged; Time: ", is logged
  // behind "Time: ". No second box appears.
  EXPECT_EQ(File(LogPath), "Time: " + prompter_.shown[0].text.substr(32) + "\r\n");
  // The damaged file is kept aside byte for byte.
  EXPECT_EQ(File(aside), "not a hive\r\n");
}

TEST(StripAtNull, CutsBeforeTheFirstNul) {
  EXPECT_EQ(StripAtNull(std::string("ab\0c\0", 5)), "ab");
  EXPECT_EQ(StripAtNull("abc"), "abc");
  EXPECT_EQ(StripAtNull(std::string("\0", 1)), "");
}

}  // namespace
}  // namespace kesrow
