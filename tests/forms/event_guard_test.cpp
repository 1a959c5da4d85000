// The application's last guard: an exception that leaves a handler is logged and shown, and
// the program goes on handling events.
#include <QPushButton>
#include <QTimer>
#include <stdexcept>

#include "platform/core/file_io.h"
#include "platform/forms/controls.h"
#include "platform/core/app_error.h"
#include "store/globals.h"
#include "tests/forms/forms_fixture.h"
#include "tests/support/fake_prompter.h"
#include "tests/support/test_env.h"

namespace kesrow::test {
namespace {

using namespace kesrow::forms;

class frmThrows : public Form {
 public:
  frmThrows() {
    cmdGo.Click = [this] {
      ++clicks;
      if (clicks == 1) throw AppError(err::kFileNotFound, "File not found");
      if (clicks == 2) throw std::runtime_error("vector too long");
      if (clicks == 3) throw 42;  // not even a standard exception
    };
  }
  CommandButton cmdGo{*this, "Go"};
  int clicks = 0;
};

// LogPath is the program's own: a failing assertion must not leave it pointing elsewhere.
class EventGuardTest : public FormsTest {
 protected:
  void SetUp() override {
    FormsTest::SetUp();
    savedLog_ = LogPath;
    LogPath = MakeTempDir("guard") + "/kesrow.log";
  }
  void TearDown() override {
    LogPath = savedLog_;
    FormsTest::TearDown();
  }

 private:
  std::string savedLog_;
};

TEST_F(EventGuardTest, AnExceptionFromAHandlerIsLoggedShownAndTheProgramGoesOn) {
  FakePrompter prompter;
  frmThrows& f = Single<frmThrows>();
  f.Show();
  QPushButton* button = f.cmdGo.Native();
  const QPoint middle = button->rect().center();

  ClickAt(button, middle);  // an AppError from a click
  ClickAt(button, middle);  // any other exception
  ClickAt(button, middle);  // something that is no exception class at all
  bool later = false;       // and the loop still delivers what was posted
  QTimer::singleShot(0, [&] {
    later = true;
    throw AppError(err::kDiskFull, "Disk full");
  });
  Pump();
  ClickAt(button, middle);  // a handler that returns as usual

  EXPECT_EQ(f.clicks, 4);
  EXPECT_TRUE(later);
  std::vector<std::string> boxes = prompter.MsgBoxTexts();
  ASSERT_EQ(boxes.size(), 4u);
  EXPECT_NE(boxes[0].find("File not found"), std::string::npos) << boxes[0];
  EXPECT_NE(boxes[1].find("vector too long"), std::string::npos) << boxes[1];
  EXPECT_NE(boxes[2].find("Unknown error"), std::string::npos) << boxes[2];
  EXPECT_NE(boxes[3].find("Disk full"), std::string::npos) << boxes[3];
  std::string log;
  ASSERT_TRUE(ReadWholeFile(LogPath, log));
  for (const char* text : {"53", "File not found", "vector too long", "Disk full"})
    EXPECT_NE(log.find(text), std::string::npos) << text << " not in\n" << log;
}

}  // namespace
}  // namespace kesrow::test
