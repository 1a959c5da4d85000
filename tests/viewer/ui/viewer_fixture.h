// A fixture for viewer window tests: a data folder of its own, viewers opened in frmDisp
// windows for the account `account` says, and the settings key the program's first start
// makes.
#pragma once

#include <gtest/gtest.h>

#include <QWidget>

#include <vector>

#include "store/globals.h"
#include "store/settings.h"
#include "tests/forms/forms_fixture.h"
#include "tests/support/fake_prompter.h"
#include "tests/support/temp_hive.h"
#include "tests/viewer/fixture_message.h"
#include "viewer/frmDisp.h"

namespace kesrow::test {

class ViewerTest : public FormsTest {
 protected:
  void SetUp() override {
    savedFolder = DataFolder;
    DataFolder = MakeTempDir() + "/";
    InstallViewerWindows([this] { return account; });
    // The settings key exists once the program has run; without it nothing is stored.
    if (auto h = CreateKey(HKEY_LOCAL_MACHINE, kSettingsKey)) CloseKey(*h);
  }
  void TearDown() override {
    FormsTest::TearDown();
    SetViewerHost(nullptr);
    DataFolder = savedFolder;
  }
  // The viewers that exist (loaded), oldest first.
  static std::vector<frmDisp*> Viewers() {
    std::vector<frmDisp*> v;
    for (forms::Form* f : forms::Forms())
      if (auto* d = dynamic_cast<frmDisp*>(f)) v.push_back(d);
    return v;
  }

  TempHive hive;
  FakePrompter prompter;
  std::string savedFolder;
  int64_t account = 3;  // the main window's current account
};

}  // namespace kesrow::test
