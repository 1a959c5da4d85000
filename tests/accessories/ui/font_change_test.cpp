// FontChange over the real main window and registered shared windows.
#include "accessories/ui/font_change.h"

#include <gtest/gtest.h>

#include "accessories/appearance.h"
#include "mainwin/frmMain.h"
#include "store/settings.h"
#include "tests/mainwin/ui/main_window_fixture.h"

namespace kesrow {
namespace {

// Logs one line per styling call, window name then step, so the order in which FontChange reaches
// windows can be compared.
struct RecordingWindow final : StyledWindow {
  RecordingWindow(std::string n, std::vector<std::string>& l) : name(std::move(n)), log(l) {}
  void StyleLabelColor(uint32_t) override { log.push_back(name + ":fore"); }
  void StyleBackColor(uint32_t) override { log.push_back(name + ":back"); }
  void StyleFontName(const std::string&) override { log.push_back(name + ":name"); }
  void StyleFontSize(double) override { log.push_back(name + ":size"); }
  std::string name;
  // Refers to the test's own log vector, which outlives every window.
  std::vector<std::string>& log;
};

class FontChangeTest : public test::MainWindowTest {
 protected:
  void SetUp() override {
    MainWindowTest::SetUp();
    // Reset before each test so the boxes about bad settings counted in a test come from that
    // test.
    ResetAppearanceReports();
  }
  void TearDown() override {
    // Unregisters every styled kind, since each registration reaches a window the test owned and
    // has destroyed.
    for (auto k : {StyledKind::AddressBook, StyledKind::Composer, StyledKind::Progress,
                   StyledKind::Signature, StyledKind::Viewer})
      RegisterStyledWindow(k, nullptr);
    MainWindowTest::TearDown();
  }
};

TEST_F(FontChangeTest, StyledWindowsAreReachedInEachStepsOrder) {
  std::vector<std::string> log;
  std::vector<std::unique_ptr<RecordingWindow>> windows;
  const std::pair<StyledKind, const char*> kinds[] = {
      {StyledKind::AddressBook, "addr"}, {StyledKind::Composer, "send"},
      {StyledKind::Progress, "prog"}, {StyledKind::Signature, "sig"}, {StyledKind::Viewer, "disp"}};
  for (auto [kind, name] : kinds) {
    windows.push_back(std::make_unique<RecordingWindow>(name, log));
    RecordingWindow* w = windows.back().get();
    // The lambda keeps a raw pointer. The unique_ptr in `windows` keeps the window alive through
    // the test, and TearDown drops the registration.
    RegisterStyledWindow(kind, [w]() -> StyledWindow& { return *w; });
  }
  frmMain& m = forms::Single<frmMain>();  // its load styled them once already
  // Emptied after the main window's load styled them, so only this FontChange call is logged.
  log.clear();
  std::string name = "Times";
  FontChange(name, "10");
  // `name` is in and out: the passed "Times" is replaced.
  EXPECT_EQ(name, "Arial");  // the stored name comes back
  // Each step has its own window order, and the progress window gets only the colour steps, not
  // name or size.
  EXPECT_EQ(log, (std::vector<std::string>{
                     "addr:fore", "send:fore", "prog:fore", "sig:fore", "disp:fore",
                     "sig:back", "prog:back", "addr:back", "disp:back", "send:back",
                     "disp:name", "send:name", "sig:name", "addr:name",
                     "disp:size", "send:size", "sig:size", "addr:size"}));
  EXPECT_EQ(m.Label8.FontName(), "Arial");
  EXPECT_EQ(m.lstEmails.FontSize(), 10);
  EXPECT_EQ(m.cmdMMPlay.FontSize(), 10);
}

TEST_F(FontChangeTest, SettingsReachTheMainWindowsControls) {
  WriteSetting("FontColor", "255");
  WriteSetting("BackColor", "65280");
  WriteSetting("Opt", "0011100000");
  WriteSetting("PMask", "#");
  frmMain& m = forms::Single<frmMain>();  // FontChange styles the main window that exists
  std::string name;
  FontChange(name, "12");
  EXPECT_EQ(m.Label1.ForeColor(), 255u);
  EXPECT_EQ(m.List1.ForeColor(), 255u);
  EXPECT_EQ(m.BackColor(), 65280u);
  EXPECT_EQ(m.lstEmails.BackColor(), 65280u);
  // This Opt value turns on bold, italic and underline for cmdSend and bold for Label7. The later
  // value turns them off again.
  EXPECT_TRUE(m.cmdSend.FontBold() && m.cmdSend.FontItalic() && m.cmdSend.FontUnderline());
  EXPECT_TRUE(m.Label7.FontBold());
  EXPECT_FALSE(m.Label8.FontBold());  // not among the styled controls
  EXPECT_EQ(m.txtPass.PasswordChar(), "#");
  EXPECT_EQ(m.txtReplyTo.FontSize(), 12);
  EXPECT_NE(m.txtName.FontSize(), 12);  // never touched

  WriteSetting("Opt", "1000001011");
  // An empty size leaves every size as the earlier call set it.
  FontChange(name, "");
  EXPECT_FALSE(m.cmdSend.FontBold() || m.cmdSend.FontItalic() || m.cmdSend.FontUnderline());
  EXPECT_EQ(m.txtReplyTo.FontSize(), 12);  // no size given: sizes stay
}

TEST_F(FontChangeTest, InvalidValuesAreSkippedAndReportedOnceTheRestApplies) {
  WriteSetting("FontColor", "white");
  WriteSetting("FontSize", "large");
  frmMain& m = forms::Single<frmMain>();  // its load calls FontChange with the stored size
  std::string name;
  FontChange(name, ReadSetting("FontSize"));
  EXPECT_EQ(prompter_.shown.size(), 2u);  // one box for each bad setting, once per run
  // The bad settings fall back to defaults while the valid rest still applies.
  EXPECT_EQ(m.BackColor(), 4227072u);
  EXPECT_EQ(m.Label1.FontName(), "Arial");
  EXPECT_EQ(m.txtPass.PasswordChar(), "*");
}

}  // namespace
}  // namespace kesrow
