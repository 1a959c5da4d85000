/*
 * Tests the two start routines against fakes. Loader fills the global paths and reads settings to
 * drive a LoaderView: account rows, tray, status panels, layout and ticks. Main creates the main
 * window through StartupWindows, prepares the splash and shows it below the main window.
 * FakeMainView records every call and counts them, and FakeWindows logs the order of create,
 * prepare and show. The fixture creates a settings key holding the first two account names and
 * fixes the clock, so the time and date panels are predictable; TearDown unsets the clock again.
 */
#include "startup/startup.h"

#include <gtest/gtest.h>

#include "platform/core/desktop_integration.h"
#include "platform/core/file_io.h"
#include "store/globals.h"
#include "store/settings.h"
#include "tests/support/fake_prompter.h"
#include "tests/support/fresh_settings.h"

namespace kesrow {
namespace {

// The main window as the loader sees it, with the window's own width rule.
struct FakeMainView final : LoaderView {
  std::vector<std::string> rows;
  int selected = -1;
  bool defaultTick = false, trayShown = false, shown = false, backgroundHidden = false;
  bool hiddenStart = false;
  std::string trayTip, barTip, mask, panels[4];
  // Starting place and sizes. Main reads left and top back as the window's place when it writes
  // default places on a first start.
  int64_t left = 1005, top = 1200, width = 7845, barWidth = 7095;
  std::optional<bool> simplifiedCaption;
  AutoStartMode autoStart = AutoStartMode::None;
  std::optional<bool> defaultClient;
  int calls = 0;
  // -2 marks that OpenMailtoStart never ran, kept apart from -1, which means no row is selected.
  int mailtoStarts = 0, selectedAtMailto = -2;

  int AccountRowCount() override { return static_cast<int>(rows.size()); }
  void AddAccountRow(const std::string& t) override { ++calls, rows.push_back(t); }
  void SelectAccountRow(int r) override { ++calls, selected = r; }
  void TickDefaultAccount() override { ++calls, defaultTick = true; }
  void SetTrayToolTip(const std::string& t) override { ++calls, trayTip = t; }
  void ShowTrayIcon() override { ++calls, trayShown = true; }
  void SetStatusPanel(int p, const std::string& t) override { ++calls, panels[p] = t; }
  void SetStatusBarToolTip(const std::string& t) override { ++calls, barTip = t; }
  void SetLeft(int64_t v) override { ++calls, left = v; }
  void SetTop(int64_t v) override { ++calls, top = v; }
  // Mimics the window refusing widths below 3735, so a smaller requested width reads back as 3735.
  void SetWidth(int64_t v) override { ++calls, width = std::max<int64_t>(v, 3735); }
  int64_t Width() override { return width; }
  void SetAutoStartTicks(AutoStartMode m) override { ++calls, autoStart = m; }
  void SetDefaultClientTick(bool t) override { ++calls, defaultClient = t; }
  void SetLayoutCaption(bool s) override { ++calls, simplifiedCaption = s; }
  void SetProgressBarWidth(int64_t v) override { ++calls, barWidth = v; }
  void HideBackgroundPicture() override { ++calls, backgroundHidden = true; }
  void SetPasswordChar(const std::string& m) override { ++calls, mask = m; }
  void ShowAndFocus() override { ++calls, shown = true; }
  void StartHidden() override { ++calls, hiddenStart = true; }
  // Records which account row was selected at the moment the mailto start ran.
  void OpenMailtoStart() override { ++calls, ++mailtoStarts, selectedAtMailto = selected; }
};

class StartupTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(test::CreateSettingsKey());
    WriteSetting("E0", "Outbox");
    WriteSetting("E1", "MyEmails");
    LocalTime t;
    t.year = 2001; t.month = 3; t.day = 3; t.hour = 19; t.minute = 5; t.second = 9;
    clock_ = std::make_unique<FixedClock>(t);
    // Every time read during the test comes from this fixed clock until TearDown clears it.
    SetClock(clock_.get());
    env_.currentFolder = test::MakeTempDir("cwd");
    env_.program = "/opt/kesrow/bin/kesrow";
  }
  void TearDown() override { SetClock(nullptr); }

  test::FreshFolders folders_;
  std::unique_ptr<FixedClock> clock_;
  test::FakePrompter prompter_;
  StartupEnvironment env_;
  FakeMainView view_;
};

TEST_F(StartupTest, LoaderFillsGlobalsAccountsTrayAndShowsTheWindow) {
  Loader(view_, env_);
  // Loader sets the global line end, data folder and log path. With no MainPath, the data folder
  // is Kesrow/ under the fresh data folder, and it is created.
  EXPECT_EQ(NewLine, "\r\n");
  EXPECT_EQ(DataFolder, folders_.data + "/Kesrow/");
  EXPECT_TRUE(IsDirectory(DataFolder));
  EXPECT_EQ(LogPath, DataFolder + "kesrow.log");
  EXPECT_EQ(SecondTick, 1);
  // Each account name is shown with a leading space. Def is absent, so row 0 is selected without
  // the default tick.
  EXPECT_EQ(view_.rows, (std::vector<std::string>{" Outbox", " MyEmails"}));
  EXPECT_EQ(view_.selected, 0);
  EXPECT_EQ(view_.mailtoStarts, 1);
  EXPECT_EQ(view_.selectedAtMailto, 0);  // after the first fill
  EXPECT_FALSE(view_.defaultTick);
  EXPECT_TRUE(view_.trayShown);
  EXPECT_EQ(view_.trayTip, "Kesrow Mail v0.80");
  EXPECT_EQ(view_.barTip, "Kesrow Mail v0.80");
  // Panels 1 and 2 show the fixed clock's time in twelve-hour form and its date as month-day-year.
  EXPECT_EQ(view_.panels[1], "7:05:09 PM");
  EXPECT_EQ(view_.panels[2], "03-03-2001");
  EXPECT_EQ(view_.panels[3], "");  // no Ex: layout untouched
  EXPECT_FALSE(view_.simplifiedCaption.has_value());
  EXPECT_EQ(view_.autoStart, AutoStartMode::None);
  EXPECT_EQ(view_.defaultClient, false);
  EXPECT_EQ(ReadSetting("HelpPath"), env_.currentFolder + "/");
  EXPECT_TRUE(view_.shown);
  EXPECT_TRUE(prompter_.shown.empty());

  int calls = view_.calls;
  Loader(view_, env_);  // once per run
  EXPECT_EQ(view_.calls, calls);
}

TEST_F(StartupTest, DataFolderFromMainPathGetsItsSlash) {
  std::string dir = test::MakeTempDir("mine");
  WriteSetting("MainPath", dir);
  Loader(view_, env_);
  EXPECT_EQ(DataFolder, dir + "/");
  FakeMainView again;
  // A trailing backslash in the stored path becomes the single slash rather than adding a second
  // one.
  WriteSetting("MainPath", dir + "\\");
  Loader(again, env_);
  EXPECT_EQ(DataFolder, dir + "/");
}

TEST_F(StartupTest, AccountListEndsAtTheFirstMissingOrEmptyName) {
  // E3 is empty, so E4 is never reached, even though it holds a name.
  WriteSetting("E2", "Work");
  WriteSetting("E3", "");
  WriteSetting("E4", "Lost");
  Loader(view_, env_);
  EXPECT_EQ(view_.rows, (std::vector<std::string>{" Outbox", " MyEmails", " Work"}));
}

TEST_F(StartupTest, DefaultAccountSelectsItsRowOnlyWhenTheRowExists) {
  struct Case {
    const char* def;
    int row;
    bool tick;
  } cases[] = {{"1", 1, true}, {"0", 0, true}, {"False", 0, false}, {"7", 0, false},
               {"", 0, false}, {"x", 0, false}, {"-1", 0, false}};
  for (const auto& c : cases) {
    if (std::string(c.def) == "False") DeleteSetting("Def"); else WriteSetting("Def", c.def);
    FakeMainView v;
    Loader(v, env_);
    EXPECT_EQ(v.selected, c.row) << c.def;
    EXPECT_EQ(v.defaultTick, c.tick) << c.def;
  }
}

TEST_F(StartupTest, StoredWidthChoosesTheLayoutMarker) {
  struct Case {
    const char* ex;
    bool simplified;
    const char* panel;
  } cases[] = {{"3735", true, "v0.80"}, {"2000", true, "v0.80"}, {"7470", false, "Kesrow v0.80"}};
  for (const auto& c : cases) {
    WriteSetting("Ex", c.ex);
    FakeMainView v;
    Loader(v, env_);
    EXPECT_EQ(v.simplifiedCaption, c.simplified) << c.ex;
    EXPECT_EQ(v.panels[3], c.panel) << c.ex;
  }
}

TEST_F(StartupTest, StoredPlaceBarBackgroundAndMaskAreApplied) {
  WriteSetting("PosL", "300");
  WriteSetting("PosT", "450");
  WriteSetting("Bar", "5000");
  // This Opt sets the background flag, at a position the five-character string below does not
  // reach.
  WriteSetting("Opt", "1000011011");
  WriteSetting("PMask", "#");
  Loader(view_, env_);
  EXPECT_EQ(view_.left, 300);
  EXPECT_EQ(view_.top, 450);
  EXPECT_EQ(view_.barWidth, 5000);
  EXPECT_TRUE(view_.backgroundHidden);
  EXPECT_EQ(view_.mask, "#");

  WriteSetting("Opt", "10000");  // too short for the background flag
  FakeMainView v;
  Loader(v, env_);
  EXPECT_FALSE(v.backgroundHidden);
}

TEST_F(StartupTest, AutoStartAndMailClientTicksComeFromWhatIsReadBack) {
  // Minimized or Maximized comes from the autostart command as read back, written with its flag
  // true or false.
  ASSERT_TRUE(WriteAutoStart(AutoStartCommand(env_.program, true)));
  Loader(view_, env_);
  EXPECT_EQ(view_.autoStart, AutoStartMode::Minimized);

  ASSERT_TRUE(WriteAutoStart(AutoStartCommand(env_.program, false)));
  FakeMainView shown;
  Loader(shown, env_);
  EXPECT_EQ(shown.autoStart, AutoStartMode::Maximized);

  // Another letter case is another program.
  ASSERT_TRUE(WriteAutoStart(AutoStartCommand("/opt/Kesrow/bin/kesrow", true)));
  // A desktop file and a mailto handler naming it make the default-client tick true.
  ASSERT_TRUE(InstallDesktopFile(env_.program));
  ASSERT_TRUE(WriteMailtoHandler(kDesktopId));
  FakeMainView other;
  Loader(other, env_);
  EXPECT_EQ(other.autoStart, AutoStartMode::None);
  EXPECT_EQ(other.defaultClient, true);
}

TEST_F(StartupTest, HiddenSwitchMustMatchExactlyAfterTrimming) {
  struct Case {
    const char* line;
    bool shown;
  } cases[] = {{"-m", false}, {"  -m  ", false}, {"-M", true}, {"-mx", true}, {"", true}};
  for (const auto& c : cases) {
    env_.commandLine = c.line;
    FakeMainView v;
    Loader(v, env_);
    EXPECT_EQ(v.shown, c.shown) << c.line;
    EXPECT_EQ(v.hiddenStart, !c.shown) << c.line;
    EXPECT_TRUE(v.trayShown);
  }
}

TEST_F(StartupTest, FailingLoaderLogsAndStillShowsTheWindow) {
  // A non-numeric PosL makes the loader fail with a type mismatch.
  WriteSetting("PosL", "left");
  env_.commandLine = "-m";  // even a hidden start: no process without a way back to it
  Loader(view_, env_);
  ASSERT_EQ(prompter_.shown.size(), 1u);
  EXPECT_NE(prompter_.shown[0].text.find("In Module: Mail, In Subroutine: Loader, #13 - Type mismatch"),
            std::string::npos);
  std::string log;
  // The same error is written to the log file.
  ASSERT_TRUE(ReadWholeFile(LogPath, log));
  EXPECT_NE(log.find("In Subroutine: Loader"), std::string::npos);
  EXPECT_TRUE(view_.shown);
  EXPECT_EQ(ReadSetting("HelpPath"), "False");  // the steps after the failing one did not run
}

// The windows as the start routine drives them.
struct FakeWindows final : StartupWindows {
  FakeMainView main;
  bool create = true;
  std::vector<std::string> calls;
  int64_t splashLeft = -1, splashTop = -1;
  // Returns the create flag, so a test can make the main window refuse to open.
  bool CreateMainWindow() override {
    calls.push_back("create");
    return create;
  }
  LoaderView& mainView() override { return main; }
  int64_t MainLeft() override { return main.left; }
  int64_t MainTop() override { return main.top; }
  void PrepareSplash() override { calls.push_back("prepare"); }
  void ShowSplashAt(int64_t l, int64_t t) override {
    calls.push_back("show");
    splashLeft = l, splashTop = t;
  }
};

TEST_F(StartupTest, FirstStartWritesDefaultPlacesAndShowsTheSplashBelowTheTop) {
  FakeWindows w;
  // Main resets the shared SearchHit to 0.
  SearchHit = -1;
  ASSERT_TRUE(Main(w, env_));
  EXPECT_EQ(SearchHit, 0);
  EXPECT_EQ(w.calls, (std::vector<std::string>{"create", "prepare", "show"}));
  // With no stored places, Main writes the window's place from the view, plus PosW 7965. The
  // splash goes at the same left, 1740 below the top.
  EXPECT_EQ(ReadSetting("PosL"), "1005");
  EXPECT_EQ(ReadSetting("PosT"), "1200");
  EXPECT_EQ(ReadSetting("PosW"), "7965");
  EXPECT_EQ(w.splashLeft, 1005);
  EXPECT_EQ(w.splashTop, 1200 + 1740);
  EXPECT_EQ(HelpFolder, env_.currentFolder + "/");
  EXPECT_TRUE(w.main.shown);
}

TEST_F(StartupTest, LaterStartKeepsStoredPlacesAndReadsTheHelpFolder) {
  // Stored places are kept, and the loader applies them, so the splash follows PosL and PosT.
  // HelpPath gets a trailing slash in HelpFolder.
  WriteSetting("PosL", "60");
  WriteSetting("PosT", "90");
  WriteSetting("PosW", "9000");
  WriteSetting("HelpPath", "/usr/share/kesrow");
  FakeWindows w;
  ASSERT_TRUE(Main(w, env_));
  EXPECT_EQ(ReadSetting("PosW"), "9000");
  EXPECT_EQ(w.main.left, 60);
  EXPECT_EQ(w.splashLeft, 60);
  EXPECT_EQ(w.splashTop, 90 + 1740);
  EXPECT_EQ(HelpFolder, "/usr/share/kesrow/");
}

TEST_F(StartupTest, SplashIsPreparedButNotShownWhenOffOrHidden) {
  struct Case {
    const char* line;
    const char* splash;
    bool mainShown;
  } cases[] = {{"-m", "8000", false}, {" -M ", "8000", true}, {"", "0", true}, {"-m", "0", false}};
  for (const auto& c : cases) {
    env_.commandLine = c.line;
    WriteSetting("Splash", c.splash);
    FakeWindows w;
    ASSERT_TRUE(Main(w, env_));
    EXPECT_EQ(w.calls, (std::vector<std::string>{"create", "prepare"})) << c.line << c.splash;
    EXPECT_EQ(w.main.shown, c.mainShown) << c.line << c.splash;
  }
}

TEST_F(StartupTest, EndsAtOnceWhenTheMainWindowSaysSo) {
  FakeWindows w;
  // When the main window declines to open, Main returns false before the splash is prepared or any
  // place is written.
  w.create = false;
  EXPECT_FALSE(Main(w, env_));
  EXPECT_EQ(w.calls, (std::vector<std::string>{"create"}));
  EXPECT_EQ(ReadSetting("PosW"), "False");
}

}  // namespace
}  // namespace kesrow
