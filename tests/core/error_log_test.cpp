/*
 * Tests the error log with a fixed clock and a fake prompter that records each box shown. SetUp
 * installs the clock and a fresh log path. Each LogError call appends one CR LF-ended line and
 * shows one box. TearDown detaches the clock and clears the path again.
 */
#include "platform/core/error_log.h"

#include <gtest/gtest.h>

#include "platform/core/clock.h"
#include "platform/core/file_io.h"
#include "tests/support/fake_prompter.h"
#include "tests/support/test_env.h"

namespace kesrow {
namespace {

class ErrorLogTest : public ::testing::Test {
 protected:
  void SetUp() override {
    LocalTime t;
    t.year = 1999; t.month = 3; t.day = 27; t.hour = 14; t.minute = 5; t.second = 9;
    clock_ = std::make_unique<FixedClock>(t);
    SetClock(clock_.get());
    LogPath = test::MakeTempDir() + "/kesrow.log";
  }
  void TearDown() override {
    SetClock(nullptr);
    LogPath.clear();
  }
  std::string Log() {
    std::string s;
    ReadWholeFile(LogPath, s);
    return s;
  }
  std::unique_ptr<FixedClock> clock_;
  test::FakePrompter prompter_;
};

TEST_F(ErrorLogTest, WritesOneLinePerReportInOrderAndShowsTheBox) {
  EXPECT_TRUE(LogError("mdlMail", "SaveMsg", 53, "File not found"));
  // 65541 is logged as #5, that is 65541 minus 65536. The text's CR LF is written as it is, so
  // this report spans two physical lines.
  LogError("Mail", "GetMsg", 65541, "two\r\nlines");
  LogError("Enc", "Decrypt", -1, "x");
  // The same module and routine twice still give two lines, in call order.
  LogError("Enc", "Decrypt", 13, "Type mismatch");
  EXPECT_EQ(Log(),
            "Time: 14:05:09, Date: 03-27-1999, In Module: mdlMail, In Subroutine: SaveMsg, #53 - File not found\r\n"
            "Time: 14:05:09, Date: 03-27-1999, In Module: Mail, In Subroutine: GetMsg, #5 - two\r\nlines\r\n"
            "Time: 14:05:09, Date: 03-27-1999, In Module: Enc, In Subroutine: Decrypt, #-1 - x\r\n"
            "Time: 14:05:09, Date: 03-27-1999, In Module: Enc, In Subroutine: Decrypt, #13 - Type mismatch\r\n");
  ASSERT_EQ(prompter_.shown.size(), 4u);
  // The box text is the log line without its line end, after a fixed prefix.
  EXPECT_EQ(prompter_.shown[0].text,
            "ERROR! Debug info logged; Time: 14:05:09, Date: 03-27-1999, In Module: mdlMail, "
            "In Subroutine: SaveMsg, #53 - File not found");
  // The title is the same fixed program title for every box.
  EXPECT_EQ(prompter_.shown[0].title, "Kesrow Mail");
}

TEST_F(ErrorLogTest, WithoutLogPathOrFolderOnlyTheBoxIsShown) {
  std::string path = LogPath;
  LogPath.clear();
  LogError("Mail", "Loader", 76, "Path not found");
  // With an empty path nothing is created, and with a missing folder the write fails without
  // stopping the report; a box appears both times.
  EXPECT_FALSE(FileExists(path));
  LogPath = "/nonexistent-folder/kesrow.log";
  LogError("Mail", "Loader", 76, "Path not found");
  EXPECT_EQ(prompter_.shown.size(), 2u);
}

}  // namespace
}  // namespace kesrow
