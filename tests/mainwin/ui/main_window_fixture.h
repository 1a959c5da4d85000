// A main window over the first run's settings and a data folder of its own; Loaded() fills
// the account list as the start-up's loader does, without selecting a row.
#pragma once

#include <QHostAddress>
#include <QTcpServer>
#include <string>

#include "mainwin/accounts.h"
#include "mainwin/frmMain.h"
#include "startup/first_run.h"
#include "store/globals.h"
#include "store/settings.h"
#include "tests/forms/forms_fixture.h"
#include "tests/support/fake_prompter.h"
#include "tests/support/fresh_settings.h"
#include "transfer/mail_transfer.h"

namespace kesrow::test {

class MainWindowTest : public FormsTest {
 protected:
  FreshFolders folders_;
  void SetUp() override {
    ASSERT_TRUE(CreateSettingsKey());
    for (const auto& [name, value] : FirstRunDefaults()) WriteSetting(name, value);
    saved_ = DataFolder;
    DataFolder = MakeTempDir("mainwin-ui") + "/";
  }
  void TearDown() override {
    FormsTest::TearDown();
    DataFolder = saved_;
  }
  frmMain& Loaded() {
    frmMain& m = forms::Single<frmMain>();
    for (const auto& row : ReadAccountRows()) m.List1.AddItem(row);
    return m;
  }
  // Starts a check of account 1 against a loopback server that takes the connection and
  // never answers, so the transfer stays busy until Check Mail cancels it.
  void StartSilentCheck(frmMain& m) {
    ASSERT_TRUE(silent_.isListening() || silent_.listen(QHostAddress::LocalHost, 0));
    m.List1.SetListIndex(1);
    m.Text2.SetText("127.0.0.1:" + std::to_string(silent_.serverPort()));
    m.cmdCheckMail.PerformClick();
    ASSERT_TRUE(m.Transfer().Busy());
  }
  FakePrompter prompter_;
  std::string saved_;
  QTcpServer silent_;
};

}  // namespace kesrow::test
