/*
 * Tests the folder lookups from XDG variables and ShellExecute. EnvSetting changes one environment
 * variable for a scope and puts it back in its destructor, so nested settings undo in reverse
 * order. The ShellExecute test swaps in a shell script as the opener that records its working
 * folder and arguments. That record shows each target arriving as one argument.
 */
#include "platform/core/folders.h"

#include <gtest/gtest.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <string>

#include "platform/core/file_io.h"
#include "platform/core/shell.h"
#include "tests/support/test_env.h"

namespace kesrow {
namespace {

// Sets an environment variable for one scope.
class EnvSetting {
 public:
  // Remembers whether the variable existed, so the destructor unsets a variable that was absent
  // instead of leaving it set; a null value unsets it for the scope.
  EnvSetting(const char* name, const char* value) : name_(name) {
    const char* old = getenv(name);
    had_ = old != nullptr;
    if (had_) old_ = old;
    if (value) setenv(name, value, 1);
    else unsetenv(name);
  }
  ~EnvSetting() {
    if (had_) setenv(name_, old_.c_str(), 1);
    else unsetenv(name_);
  }
 private:
  const char* name_;
  bool had_ = false;
  std::string old_;
};

TEST(Folders, XdgFoldersWithTheirDefaults) {
  const std::string& root = test::TestRoot();
  EXPECT_EQ(WindowsFolder(), root + "/data");
  EXPECT_EQ(ConfigFolder(), root + "/config/kesrow");
  {
    // An unset data home and a relative config home are both ignored, and the lookups fall back to
    // .local/share and .config under root.
    EnvSetting data("XDG_DATA_HOME", nullptr), config("XDG_CONFIG_HOME", "relative/path");
    EXPECT_EQ(WindowsFolder(), root + "/.local/share");
    EXPECT_EQ(ConfigFolder(), root + "/.config/kesrow");
  }
  EnvSetting data("XDG_DATA_HOME", "/srv/share/");
  // A trailing slash on the variable's value is dropped.
  EXPECT_EQ(WindowsFolder(), "/srv/share");
}

TEST(ShellExecute, StartsTheOpenerWithAnArgumentVector) {
  std::string dir = test::MakeTempDir();
  std::string script = dir + "/opener.sh";
  // Records its working folder and arguments, then moves the record into place at once.
  ASSERT_TRUE(WriteFileAtomic(script,
                              "#!/bin/sh\n{ pwd; for a in \"$@\"; do echo \"[$a]\"; done; } "
                              "> \"$RECORD.tmp\" && mv \"$RECORD.tmp\" \"$RECORD\"\n"));
  chmod(script.c_str(), 0700);
  SetShellOpener(script);
  struct Case {
    std::string target, folder, expectedArg;
  } cases[] = {
      {"a b;$(touch " + dir + "/pwned)", "", "a b;$(touch " + dir + "/pwned)"},
      {"-name.txt", dir, "./-name.txt"},
      {"http://example.invalid/?a=1&b=2", "", "http://example.invalid/?a=1&b=2"},
  };
  int n = 0;
  for (auto& c : cases) {
    std::string record = dir + "/record" + std::to_string(n++);
    EnvSetting env("RECORD", record.c_str());
    ASSERT_TRUE(ShellExecute(c.target, c.folder));
    // The record may appear after ShellExecute returns, so the test polls up to 1000 times at 10
    // ms; the script moves the record into place only once it is complete.
    for (int i = 0; i < 1000 && !FileExists(record); ++i) usleep(10000);
    std::string got;
    ASSERT_TRUE(ReadWholeFile(record, got)) << c.target;
    std::string pwd = got.substr(0, got.find('\n'));
    // The working folder is checked only when one was given.
    if (!c.folder.empty()) {
      EXPECT_EQ(pwd, c.folder);
    }
    EXPECT_EQ(got.substr(got.find('\n') + 1), "[" + c.expectedArg + "]\n");
  }
  EXPECT_FALSE(FileExists(dir + "/pwned"));

  // A missing opener and an empty target both make ShellExecute fail, and the opener is reset to
  // empty afterwards.
  SetShellOpener(dir + "/no-such-opener");
  EXPECT_FALSE(ShellExecute("file.txt"));
  EXPECT_FALSE(ShellExecute(""));
  SetShellOpener("");
}

}  // namespace
}  // namespace kesrow
