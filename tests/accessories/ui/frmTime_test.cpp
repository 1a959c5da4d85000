// The time window offscreen: its zone boxes and settings, and one check against a TIME
// server on loopback.
#include "accessories/frmTime.h"

#include <gtest/gtest.h>

#include <QLabel>
#include <QTcpSocket>

#include "platform/core/clock.h"
#include "tests/accessories/ui/check_window_fixture.h"

namespace kesrow {
namespace {

using FrmTimeTest = test::CheckWindowTest;

// With nothing stored, the boxes read -5 and 00. On unload each box is stored by its list index,
// not its text, so index 0 and index 1 come back as "0" and "1".
TEST_F(FrmTimeTest, ZoneBoxesShowTheStoredChoiceAndStoreItOnUnload) {
  frmTime& w = forms::Single<frmTime>();
  EXPECT_EQ(w.Caption(), "Time Sychnonizer");
  // The hours box holds 25 entries, so list indexes 0 to 24 are the valid stored values.
  EXPECT_EQ(w.cboHours.ListCount(), 25);
  EXPECT_EQ(w.cboHours.Text(), "-5");
  EXPECT_EQ(w.cboMinutes.Text(), "00");
  EXPECT_EQ(w.BackColor(), 0x008000u);
  EXPECT_EQ(w.lblInfo2.Caption(), "");  // no verdict before a check
  EXPECT_EQ(w.lblInfo.Caption(), "");
  w.cboHours.SetListIndex(0);
  w.cboMinutes.SetListIndex(1);
  // Unload writes TZH and TZM. The second window below reads them back.
  w.Unload();
  EXPECT_EQ(ReadSetting("TZH"), "0");
  EXPECT_EQ(ReadSetting("TZM"), "1");

  // TZH 24 is the last of the 25 indexes and reads "-12". TZM is still "1" from the unload above,
  // so the minutes box reads "30".
  WriteSetting("TZH", "24");
  WriteSetting("BackColor", "255");
  frmTime& again = forms::Single<frmTime>();
  EXPECT_EQ(again.cboHours.Text(), "-12");
  EXPECT_EQ(again.cboMinutes.Text(), "30");
  EXPECT_EQ(again.BackColor(), 255u);
}

TEST_F(FrmTimeTest, LabelsShowTheirWholeText) {
  frmTime& w = forms::Single<frmTime>();
  w.Show();
  for (forms::Label* l : {&w.Label1, &w.Label2, &w.Label3}) {
    // The label's text must fit inside its contents rectangle when drawn in the label's own font.
    QLabel* q = l->Native();
    EXPECT_LE(q->fontMetrics().horizontalAdvance(q->text()), q->contentsRect().width())
        << l->Caption();
  }
  // Label1 must end at or before the left edge of the server box, so the two do not overlap.
  EXPECT_LE(w.Label1.Left() + w.Label1.Width(), w.txtServer.Left());
}

TEST_F(FrmTimeTest, CheckTimeShowsTheResultAndFlashes) {
  // The server's clock is 3 days, 4 minutes and 6 seconds ahead (one more for the rounding).
  constexpr int64_t now = 1'782'907'200;
  FixedClock fixed(LocalTimeFromEpoch(now));
  SetClock(&fixed);
  // The reply counts seconds from 1900, so the offset from 1970 is added to the fixed local time.
  uint32_t v = static_cast<uint32_t>(now + kSecondsFrom1900To1970 + 3 * 86400 + 4 * 60 + 7);
  QObject::connect(&server, &QTcpServer::newConnection, [&] {
    QTcpSocket* c = server.nextPendingConnection();
    // The four bytes go out most significant first, and then the connection is dropped.
    char bytes[4] = {char(v >> 24), char(v >> 16), char(v >> 8), char(v)};
    c->write(bytes, 4);
    c->disconnectFromHost();
  });

  frmTime& w = forms::Single<frmTime>();
  w.txtServer.SetText("127.0.0.1");
  w.serverPort = server.serverPort();
  w.Show();
  w.Command1.PerformClick();
  // The button stays disabled while the check runs. Its return to enabled marks the end of the
  // check.
  EXPECT_FALSE(w.Command1.Enabled());
  WaitFor([&] { return w.Command1.Enabled(); });
  SetClock(nullptr);

  EXPECT_TRUE(prompter.shown.empty());
  EXPECT_EQ(w.lblInfo2.Caption(), "Clock Slow");
  EXPECT_EQ(w.lblInfo.Caption(), "3 days\r\n0 hours\r\n4 minutes\r\n6 seconds\r\n0ms Net Lag");
  // The offset in seconds is 3*86400 + 4*60 + 6 = 259446, with the server ahead.
  EXPECT_EQ(w.check().ClockOffset(), 3 * 86400 + 4 * 60 + 6);
  EXPECT_TRUE(w.Shape1.Visible());
  // A single flash tick hides the shape and stops the timer.
  EXPECT_TRUE(w.tmrFlash.TickNow());
  EXPECT_FALSE(w.Shape1.Visible());
  EXPECT_FALSE(w.tmrFlash.Enabled());

  // A failed check empties both result labels and resets the stored offset to 0.
  ExpectFailedCheckClears(w.Command1, {{&w.lblInfo2, ""}, {&w.lblInfo, ""}});
  EXPECT_EQ(w.check().ClockOffset(), 0);
}

}  // namespace
}  // namespace kesrow
