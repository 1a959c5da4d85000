// Status, progress, sound and the automatic check timer.
#include <gtest/gtest.h>

#include "tests/support/transfer_fixture.h"
#include "transfer/transfer_texts.h"

namespace kesrow::test {
namespace {

using FeedbackTest = TransferTest;

TEST_F(FeedbackTest, ProgressWindowFollowsTheNinthOption) {
  struct Case { const char* opt; bool shown; };
  // The ninth character decides: "1000001011" has '1' there and hides the window, "1000001001" has
  // '0' and shows it, while an eight-character value or no setting at all also shows it.
  const Case cases[] = {{"1000001011", false}, {"1000001001", true}, {"10000010", true}, {nullptr, true}};
  for (const Case& c : cases) {
    // A fresh fake per case, so visible or exists left by the previous case cannot pass this one.
    progress = FakeProgressWindow();
    if (c.opt) WriteSetting("Opt", c.opt); else DeleteSetting("Opt");
    SetStatus("hello");
    EXPECT_TRUE(progress.exists);
    EXPECT_FALSE(progress.visible);  // a status alone never shows it
    EXPECT_EQ(progress.caption, "hello");
    SetProgress(40);
    EXPECT_EQ(progress.visible, c.shown) << (c.opt ? c.opt : "none");
    EXPECT_EQ(progress.bar, 40);
    EXPECT_EQ(view.progress.back(), 40);
  }
}

TEST_F(FeedbackTest, SoundsPlayOrSayThereIsNoDevice) {
  PlaySound("a.wav");
  EXPECT_EQ(sound.played, (std::vector<std::string>{"a.wav"}));
  sound.devices = 0;
  PlaySound("b.wav");
  EXPECT_EQ(sound.played.size(), 1u);
  EXPECT_EQ(view.Status(), "No wave devices available, unable to play sound");
}

// Ticks of one minute: 59 ticks count as a minute.
void Minute(MailTransfer& t) {
  for (int i = 0; i < 59; ++i) t.Timer1_Timer();
}

TEST_F(FeedbackTest, AutomaticCheckFallsDueAtTheInterval) {
  socket.neverConnect = true;
  view.interval = 3;
  transfer->Timer1_Timer();
  // The fixed clock of 14:03:09 on 5 March 2024 shows as 12-hour time and a month-day-year date.
  EXPECT_EQ(view.clock, "2:03:09 PM");
  EXPECT_EQ(view.date, "03-05-2024");
  Minute(*transfer);
  Minute(*transfer);
  EXPECT_EQ(socket.connects, 0);
  Minute(*transfer);
  EXPECT_EQ(socket.connects, 1);
  EXPECT_EQ(IdleMinutes, 0);

  // Due while a transfer runs: it follows as soon as the transfer has ended, not 256
  // minutes later.
  for (int i = 0; i < 3; ++i) Minute(*transfer);
  // neverConnect keeps the first check hanging, so the minutes that fall due meanwhile start no
  // new connection.
  EXPECT_EQ(socket.connects, 1);
  transfer->EndMailSession();
  Minute(*transfer);
  EXPECT_EQ(socket.connects, 2);
  transfer->EndMailSession();

  // The Outbox and an interval of 0 never check; the count stops at its top.
  view.selectedText = " Outbox";
  for (int i = 0; i < 300; ++i) Minute(*transfer);
  // Outbox minutes never check, and the idle count stops at 255 however many minutes pass.
  EXPECT_EQ(IdleMinutes, 255);
  EXPECT_EQ(socket.connects, 2);
  view.selectedText = " Mine";
  view.interval = 0;
  Minute(*transfer);
  EXPECT_EQ(socket.connects, 2);
  view.interval = 60;
  Minute(*transfer);
  // The count was held at 255, so an interval of 60 is already due on the next minute.
  EXPECT_EQ(socket.connects, 3);
}

TEST_F(FeedbackTest, SocketErrorsEndTheTransfer) {
  socket.refuseConnect = true;
  Check();
  EXPECT_EQ(Joined(prompter.Texts()),
            "Error #0  frmMain Winsock1_Error #10061 Connection refused by the server|");
  EXPECT_EQ(view.Status(), "Error #10061 - Connection refused by the server");
  EXPECT_EQ(view.caption, "&Check Mail");
  // Error 1093 is handled as having no Internet connection, with its own captions and the account
  // list enabled again.
  transfer->Winsock1_Error(1093, "x");
  EXPECT_EQ(view.mainCaption, "Not connected to the Internet");
  EXPECT_EQ(view.Status(), "Not Connected");
  EXPECT_TRUE(view.accountListEnabled);
}

TEST_F(FeedbackTest, WebMailChecksStartAndEndWithoutTheirSteps) {
  // A server text of user@host:port starts a web-mail check through that host and port; with no
  // server script, pumping the connect ends it as unavailable.
  view.serverText = "p@proxy.test:8080";
  socket.server = nullptr;
  transfer->cmdCheckMail_Click();
  EXPECT_EQ(socket.RemoteHost(), "proxy.test");
  EXPECT_EQ(socket.RemotePort(), 8080);
  EXPECT_EQ(transfer->State(), WebMail);
  EXPECT_TRUE(transfer->InWebMailSession());
  socket.Pump();
  EXPECT_EQ(view.Status(), txt::kWebMailUnavailable);
  EXPECT_EQ(view.caption, "&Check Mail");
}

}  // namespace
}  // namespace kesrow::test
