// A main window over the first run's settings and a data folder of its own; Loaded() fills
// the account list as the start-up's loader does, without selecting a row.
#pragma once

#include <string>

#include "mainwin/accounts.h"
#include "mainwin/frmMain.h"
#include "startup/first_run.h"
#include "store/globals.h"
#include "store/settings.h"
#include "tests/forms/forms_fixture.h"
#include "tests/support/fake_prompter.h"
#include "tests/support/fresh_settings.h"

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
  FakePrompter prompter_;
  std::string saved_;
};

}  // namespace kesrow::test
