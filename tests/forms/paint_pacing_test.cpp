// Controls that a mail check changes many times a second: their values read back at once,
// a burst of changes reaches the screen in a few paints, and the screen always catches up
// with the last value.
#include <QElapsedTimer>
#include <QLabel>
#include <QProgressBar>
#include <QTreeWidget>
#include <functional>

#include "platform/forms/common_controls.h"
#include "platform/forms/controls.h"
#include "tests/forms/forms_fixture.h"

namespace kesrow::test {
namespace {

using namespace kesrow::forms;

class frmBusy : public Form {
 public:
  ProgressBar Bar{*this};
  Label Label7{*this};
  ListView lstEmails{*this};
};

class PaintPacingTest : public FormsTest {
 protected:
  // Lets the event loop run until `done` holds (or a generous while has passed).
  static bool Settles(const std::function<bool()>& done) {
    QElapsedTimer waited;
    waited.start();
    while (!done() && waited.elapsed() < 10'000) Pump();
    return done();
  }
};

TEST_F(PaintPacingTest, ProgressBarValueIsAtOnceAndItsPaintCatchesUp) {
  frmBusy& f = Single<frmBusy>();
  int painted = 0;
  QObject::connect(f.Bar.Native(), &QProgressBar::valueChanged, [&](int) { ++painted; });
  for (int v = 1; v <= 100; ++v) {
    f.Bar.SetValue(v);
    ASSERT_EQ(f.Bar.Value(), v);
  }
  f.Bar.SetValue(37.5);
  EXPECT_EQ(f.Bar.Value(), 37.5);
  EXPECT_LT(painted, 10);  // not once a value
  EXPECT_TRUE(Settles([&] { return f.Bar.Native()->value() == 375; }));

  f.Bar.SetMax(75);  // a new scale moves the bar as well
  EXPECT_EQ(f.Bar.Value(), 37.5);
  EXPECT_TRUE(Settles([&] { return f.Bar.Native()->value() == 500; }));
  f.Bar.SetValue(0);
  EXPECT_TRUE(Settles([&] { return f.Bar.Native()->value() == 0; }));
}

TEST_F(PaintPacingTest, StatusLabelCaptionIsAtOnceAndItsTextCatchesUp) {
  frmBusy& f = Single<frmBusy>();
  int changes = 0, shownTexts = 0;
  f.Label7.Change = [&] { ++changes; };
  QString shown = f.Label7.Native()->text();
  for (int i = 1; i <= 100; ++i) {
    const std::string text = "Getting message " + std::to_string(i) + " of 100";
    f.Label7.SetCaption(text);
    ASSERT_EQ(f.Label7.Caption(), text);
    if (f.Label7.Native()->text() != shown) {
      shown = f.Label7.Native()->text();
      ++shownTexts;
    }
  }
  EXPECT_EQ(changes, 100);  // Change is never paced
  EXPECT_LT(shownTexts, 10);
  EXPECT_TRUE(Settles([&] { return f.Label7.Native()->text() == "Getting message 100 of 100"; }));

  // A label that takes the size of its text is sized at once.
  f.Label7.SetCaption("short");
  f.Label7.SetAutoSize(true);
  EXPECT_EQ(f.Label7.Native()->text(), "short");
  const int64_t narrow = f.Label7.Width();
  f.Label7.SetCaption("a much longer caption than before");
  EXPECT_EQ(f.Label7.Native()->text(), "a much longer caption than before");
  EXPECT_GT(f.Label7.Width(), narrow);
}

TEST_F(PaintPacingTest, ListRowsAreThereAtOnceAndTheListPaintsWhenTheBurstIsOver) {
  frmBusy& f = Single<frmBusy>();
  f.lstEmails.AddColumn("Subject");
  f.Show();
  int held = 0;
  for (int i = 0; i < 100; ++i) {
    f.lstEmails.Add("MSG" + std::to_string(i), "message " + std::to_string(i));
    ASSERT_EQ(f.lstEmails.Count(), i + 1);
    if (!f.lstEmails.Native()->updatesEnabled()) ++held;
  }
  EXPECT_EQ(f.lstEmails.Item(100).Text(), "message 99");
  EXPECT_GT(held, 0);  // the burst was not painted row by row
  EXPECT_TRUE(Settles([&] { return f.lstEmails.Native()->updatesEnabled(); }));
}

}  // namespace
}  // namespace kesrow::test
