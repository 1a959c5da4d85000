// The update window offscreen: one check against a server on loopback, and the link line.
#include "accessories/frmUpdate.h"

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <QTcpSocket>

#include "platform/core/file_io.h"
#include "platform/core/shell.h"
#include "tests/accessories/ui/check_window_fixture.h"

namespace kesrow {
namespace {

// The shell opener is reset only after the base fixture has torn down.
class FrmUpdateTest : public test::CheckWindowTest {
 protected:
  void TearDown() override {
    CheckWindowTest::TearDown();
    SetShellOpener("");
  }
};

TEST_F(FrmUpdateTest, CheckShowsTheLatestCopyAndTheLinkOpensOnlyTheDownloadPage) {
  WriteSetting("Name", "Ann Lee");
  std::string request;
  QObject::connect(&server, &QTcpServer::newConnection, [&] {
    QTcpSocket* c = server.nextPendingConnection();
    // The request is collected piece by piece. Nothing is answered until the head's blank line has
    // arrived.
    QObject::connect(c, &QTcpSocket::readyRead, [&, c] {
      request += c->readAll().toStdString();
      if (request.find("\r\n\r\n") == std::string::npos) return;
      // INFO carries an address. The link line shows it as text but must never open it.
      std::string body =
          "BUILD{31}\r\nVERSION{0.90}\r\nINFO{https://elsewhere.example/ is not opened}\r\nEND\r\n";
      std::string reply = "HTTP/1.1 200 OK\r\nContent-Length: " + std::to_string(body.size()) +
                          "\r\n\r\n" + body;
      c->write(reply.data(), static_cast<qint64>(reply.size()));
    });
  });

  frmUpdate& w = forms::Single<frmUpdate>();
  EXPECT_EQ(w.Caption(), "Check for Kesrow Mail Update");
  EXPECT_EQ(w.lblCVersion.Caption(), "0.80");
  EXPECT_EQ(w.lblCBuild.Caption(), "23");
  EXPECT_EQ(w.lblStat.Caption(), "UNCHECKED");
  w.serverHost = "127.0.0.1";
  w.serverPort = server.serverPort();
  w.Show();
  w.Command1.PerformClick();
  // The check has ended once lblCon holds the INFO text.
  WaitFor([&] { return !w.lblCon.Caption().empty(); });

  // The request line carries build 23 and version 0.80, the stored name with its blank encoded as
  // "+", and False for both other fields.
  EXPECT_EQ(request.substr(0, request.find(" HTTP/1.1")),
            "GET /krupd.asp?build=23&version=0.80&name=Ann+Lee&ie4=False&email=False");
  EXPECT_EQ(w.lblLBuild.Caption(), "31");
  EXPECT_EQ(w.lblLVersion.Caption(), "0.90");
  EXPECT_EQ(w.lblCon.Caption(), "https://elsewhere.example/ is not opened");
  // Build 31 is newer than the current 23, so an update is reported.
  EXPECT_EQ(w.lblStat.Caption(), "UPDATE AVAILABLE");
  EXPECT_TRUE(prompter.shown.empty());

  // After a failed check, the status reads UNCHECKED again and the three reply labels are emptied.
  ExpectFailedCheckClears(w.Command1, {{&w.lblStat, "UNCHECKED"},
                                       {&w.lblLBuild, ""},
                                       {&w.lblLVersion, ""},
                                       {&w.lblCon, ""}});

  const std::string dir = test::MakeTempDir("opener");
  const std::string record = dir + "/record";
  // The script appends its arguments to a side file and then renames it. The record therefore
  // appears only once it is written whole.
  ASSERT_TRUE(WriteFileAtomic(dir + "/opener.sh", "#!/bin/sh\necho \"$@\" >> \"" + record +
                                                      ".tmp\" && mv \"" + record + ".tmp\" \"" +
                                                      record + "\"\n"));
  chmod((dir + "/opener.sh").c_str(), 0700);
  SetShellOpener(dir + "/opener.sh");
  w.Label2.Click();
  // This polls for at most 1000 × 10 ms, which is ten seconds, waiting for the opener to finish.
  for (int i = 0; i < 1000 && !FileExists(record); ++i) usleep(10000);
  std::string opened;
  ASSERT_TRUE(ReadWholeFile(record, opened));
  // Only the fixed download page is handed to the opener, never the address from the reply.
  EXPECT_EQ(opened, std::string(kDownloadPageAddress) + "\n");
}

}  // namespace
}  // namespace kesrow
