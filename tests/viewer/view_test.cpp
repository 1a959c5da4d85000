/*
 * Tests View against a fake host that records every viewer window it creates, so each test can
 * check what was filled, shown or discarded. SetUp points DataFolder at a fresh temporary folder
 * and installs the host. TearDown detaches the host, turns off the write fault, restores
 * DataFolder and zeroes SearchHit, because these are process-wide globals that would otherwise
 * carry into later tests. Each test hands a message record to View, then checks the windows, the
 * part files left in the folder and the prompts the fake prompter collected.
 */
#include "viewer/view.h"

#include <gtest/gtest.h>

#include <filesystem>

#include "platform/core/file_io.h"
#include "store/globals.h"
#include "tests/support/fake_prompter.h"
#include "tests/support/test_env.h"
#include "tests/viewer/fixture_message.h"

namespace kesrow {
namespace {

// Keeps the last MessageDisplay it was filled with, and with failFill set it throws a
// type-mismatch AppError from Fill to stand for a window that fails while being filled.
struct FakeViewer final : ViewerWindow {
  MessageView view;
  std::optional<MessageDisplay> filled;
  bool shown = false, discarded = false, failFill = false;
  MessageView& model() override { return view; }
  void Fill(MessageDisplay d) override {
    if (failFill) throw AppError(err::kTypeMismatch, "Type mismatch");
    filled = std::move(d);
  }
  void ShowAndFocus() override { shown = true; }
  void Discard() override { discarded = true; }
};

// The vector owns each FakeViewer it creates, so tests can index windows in creation order.
// Setting loadError makes creation throw instead, and failFill is copied into each window as it is
// created.
struct FakeHost final : ViewerHost {
  std::vector<std::unique_ptr<FakeViewer>> viewers;
  std::optional<AppError> loadError;
  bool failFill = false;
  // The account index reported to View; the first test expects it back as the display's tag "2".
  int64_t account = 2;
  ViewerWindow* CreateViewer() override {
    if (loadError) throw *loadError;
    viewers.push_back(std::make_unique<FakeViewer>());
    viewers.back()->failFill = failFill;
    return viewers.back().get();
  }
  int64_t CurrentAccountIndex() override { return account; }
};

class ViewTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // The previous folder is kept so TearDown can put it back.
    savedFolder = DataFolder;
    DataFolder = test::MakeTempDir() + "/";
    SetViewerHost(&host);
  }
  void TearDown() override {
    // Detached first because the host is a member of this fixture and is destroyed with it.
    SetViewerHost(nullptr);
    // -1 turns the simulated write fault off.
    SetWriteFaultAfter(-1);
    DataFolder = savedFolder;
    SearchHit = 0;
  }
  size_t FilesInDataFolder() const { return test::FilesIn(DataFolder); }
  std::string savedFolder;
  FakeHost host;
  test::FakePrompter prompter;
};

TEST_F(ViewTest, OpensFillsAndShowsEachMessageInANewViewer) {
  MsgRecord m = test::LoadFixture("alternative_folded.eml");
  View(m, 4);
  View(m, 5);
  ASSERT_EQ(host.viewers.size(), 2u);
  FakeViewer& v = *host.viewers[0];
  EXPECT_TRUE(v.shown);
  ASSERT_TRUE(v.filled);
  EXPECT_EQ(v.filled->tag, "2");
  EXPECT_EQ(v.filled->msgNumber, 4);
  EXPECT_EQ(host.viewers[1]->filled->msgNumber, 5);
  // The same message opened twice gets two distinct part stems, and four files in all stay in the
  // folder while both windows are open.
  EXPECT_NE(v.filled->partStem, host.viewers[1]->filled->partStem);
  EXPECT_EQ(FilesInDataFolder(), 4u);
  EXPECT_TRUE(prompter.shown.empty());
}

TEST_F(ViewTest, PlaceholderOpensNothingButStillClearsTheSearchHit) {
  SearchHit = -1;
  SearchHitStart = 0;
  SearchHitLength = 2;
  MsgRecord m;
  // The placeholder, with blanks around it, opens no window, yet SearchHit is still reset to 0.
  m.Body = "  HM ";
  View(m, 0);
  EXPECT_TRUE(host.viewers.empty());
  EXPECT_EQ(SearchHit, 0);
  // A body that only begins with the same letters is not the placeholder and opens a window.
  m.Body = "HMRC has written";
  View(m, 0);
  ASSERT_EQ(host.viewers.size(), 1u);
  EXPECT_FALSE(host.viewers[0]->filled->find);  // the hit was not carried over
}

TEST_F(ViewTest, SearchHitSelectsOnceAndIsClearedEvenWhenOpeningFails) {
  MsgRecord m;
  m.Header = "Content-Type: text/plain";
  m.Body = std::string(130, 'y');
  // Start 120 and length 5 select characters 120 to 124 of the 130 'y's, which gives "yyyyy".
  SearchHit = -1;
  SearchHitStart = 120;
  SearchHitLength = 5;
  View(m, 0);
  ASSERT_TRUE(host.viewers[0]->filled->find);
  EXPECT_EQ(host.viewers[0]->filled->find->text, "yyyyy");
  // The first View consumed the hit, so a second View of the same message has no selection.
  View(m, 0);
  EXPECT_FALSE(host.viewers[1]->filled->find);

  SearchHit = -1;
  // The host throws before any window exists, and the hit is still cleared.
  host.loadError = AppError(err::kTypeMismatch, "Type mismatch");
  View(m, 0);
  EXPECT_EQ(SearchHit, 0);
}

TEST_F(ViewTest, FailuresAreReportedAndLeaveNoWindowAndNoPartFiles) {
  MsgRecord m = test::LoadFixture("mixed_attachment.eml");
  // After 50 bytes, writes fail: the window already created must be discarded, not shown, and no
  // part files may remain.
  SetWriteFaultAfter(50);  // the disk fills while the part files are written
  View(m, 0);
  SetWriteFaultAfter(-1);
  ASSERT_EQ(host.viewers.size(), 1u);
  EXPECT_TRUE(host.viewers[0]->discarded);
  EXPECT_FALSE(host.viewers[0]->shown);
  EXPECT_EQ(FilesInDataFolder(), 0u);
  ASSERT_EQ(prompter.shown.size(), 1u);
  EXPECT_NE(prompter.shown[0].text.find("In Module: Mail, In Subroutine: View, #61 - Disk full"),
            std::string::npos);

  host.failFill = true;  // the window fails while it is filled: its part files go too
  View(m, 0);
  EXPECT_TRUE(host.viewers[1]->discarded);
  EXPECT_EQ(FilesInDataFolder(), 0u);
  host.failFill = false;

  // Out of memory gets its own text rather than the module and routine form; the count of 3 shows
  // the fill failure also prompted.
  host.loadError = AppError(err::kOutOfMemory, "OUT OF MEMORY");
  View(m, 0);
  ASSERT_EQ(prompter.shown.size(), 3u);
  EXPECT_EQ(prompter.shown[2].text,
            "There is not enough memory to display this message, it most likely contains an "
            "attached file.");
}

}  // namespace
}  // namespace kesrow
