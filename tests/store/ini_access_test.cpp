/*
 * Tests WriteIni and ReadIni on files in temporary folders. Section and key names match without
 * regard to case, and lines end in CR LF. Numbers and bools are written as "12", "True" and
 * "False". Reads trim spaces and enclosing quotes and stop at 999 characters. Line breaks and NUL
 * in a value become spaces, and a write into a missing folder leaves nothing behind.
 */
#include "store/ini_access.h"

#include <gtest/gtest.h>

#include "platform/core/file_io.h"
#include "tests/support/test_env.h"

namespace kesrow {
namespace {

using namespace std::string_literals;

std::string File(const std::string& path) {
  std::string s;
  ReadWholeFile(path, s);
  return s;
}

TEST(IniAccess, WritesAndReadsAsTheFilesNeedThem) {
  std::string file = test::MakeTempDir() + "/krfilt.ini";
  WriteIni("s", "k", "abc", file);
  EXPECT_EQ(File(file), "[s]\r\nk=abc\r\n");
  // Differently cased names find the existing entry, which keeps its first spelling; only the
  // value changes.
  WriteIni("S", "K", "x", file);
  EXPECT_EQ(File(file), "[s]\r\nk=x\r\n");

  WriteIni("filt1", "Count", 12, file);
  WriteIni("filt1", "And", true, file);
  WriteIni("filt1", "Drop", false, file);
  WriteIni("filt1", "Empty", "", file);
  WriteIni("filt1", "Padded", "  keep  ", file);
  WriteIni("filt1", "Quoted", "\"Hello\"", file);
  // The 1200 characters written read back as 999.
  WriteIni("filt1", "Long", std::string(1200, 'a'), file);
  struct Case {
    const char* key;
    std::string reads;
  } cases[] = {{"count", "12"},      {"AND", "True"},      {"Drop", "False"},
               {"Empty", ""},        {"Padded", "keep"},   {"Quoted", "Hello"},
               {"Long", std::string(999, 'a')},            {"Missing", ""}};
  for (auto& c : cases) EXPECT_EQ(ReadIni("FILT1", c.key, file), c.reads) << c.key;
  // A missing section, key or file all read as empty, like an empty value.
  EXPECT_EQ(ReadIni("filt2", "Count", file), "");
  EXPECT_EQ(ReadIni("s", "k", file + ".missing"), "");
  EXPECT_NE(File(file).find("\r\nEmpty=\r\n"), std::string::npos);  // present, empty
}

TEST(IniAccess, MailTextCannotForgeAKeyOrASection) {
  std::string file = test::MakeTempDir() + "/krtoc1.ini";
  WriteIni("Main", "Length", 1, file);
  // Each CR, LF and NUL becomes one space, so this value stays on one line and cannot start a new
  // section or key.
  WriteIni("Msg0", "Subject", "Hi\r\n[Main]\r\nLength=999\nFlag=R\0x"s, file);
  EXPECT_EQ(File(file),
            "[Main]\r\nLength=1\r\n"
            "[Msg0]\r\nSubject=Hi  [Main]  Length=999 Flag=R x\r\n");
  EXPECT_EQ(ReadIni("Main", "Length", file), "1");
  EXPECT_EQ(ReadIni("Msg0", "Flag", file), "");
}

TEST(IniAccess, RefusedWriteIsSilentAndChangesNothing) {
  std::string file = test::MakeTempDir() + "/missing-folder/kradd.ini";
  WriteIni("Index", "Nick0", "bob", file);
  EXPECT_FALSE(FileExists(file));
  EXPECT_EQ(ReadIni("Index", "Nick0", file), "");
}

}  // namespace
}  // namespace kesrow
