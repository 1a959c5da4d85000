// What the time and update windows' tests share: the settings key, a scripted prompter, a
// server on loopback, and a check that fails once the server is gone.
#pragma once

#include <gtest/gtest.h>

#include <QElapsedTimer>
#include <QHostAddress>
#include <QTcpServer>

#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "platform/forms/controls.h"
#include "store/settings.h"
#include "tests/forms/forms_fixture.h"
#include "tests/support/fake_prompter.h"
#include "tests/support/temp_hive.h"

namespace kesrow::test {

class CheckWindowTest : public FormsTest {
 protected:
  void SetUp() override {
    // The settings key exists once the program has run; without it nothing is stored.
    if (auto h = CreateKey(HKEY_LOCAL_MACHINE, kSettingsKey)) CloseKey(*h);
    ASSERT_TRUE(server.listen(QHostAddress::LocalHost, 0));
  }

  // Runs events until `done` holds, for at most 10 s.
  static void WaitFor(const std::function<bool()>& done) {
    QElapsedTimer waited;
    waited.start();
    while (!done() && waited.elapsed() < 10'000) Pump();
  }

  // With the server gone, pressing `check` shows one box, and each label that showed the
  // earlier result reads as given: nothing of that result stays on the window.
  void ExpectFailedCheckClears(forms::CommandButton& check,
                               const std::vector<std::pair<const forms::Label*, std::string>>& labels) {
    server.close();
    prompter.shown.clear();
    check.PerformClick();
    WaitFor([&] { return !prompter.shown.empty(); });
    ASSERT_EQ(prompter.shown.size(), 1u);
    for (const auto& [label, caption] : labels) EXPECT_EQ(label->Caption(), caption);
  }

  TempHive hive;
  FakePrompter prompter;
  QTcpServer server;
};

}  // namespace kesrow::test
