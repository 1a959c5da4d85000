// The address book and signature editor offscreen: a hive with the settings key, a data
// folder of its own, a scripted prompter, and both windows' openers installed.
#pragma once

#include <string>

#include "accessories/ui/font_change.h"
#include "composer/ui/address_windows.h"
#include "mainwin/window_openers.h"
#include "platform/core/file_io.h"
#include "store/globals.h"
#include "tests/forms/forms_fixture.h"
#include "tests/support/fake_prompter.h"
#include "tests/support/fresh_settings.h"

namespace kesrow::test {

class EditorWindowTest : public FormsTest {
 protected:
  void SetUp() override {
    ASSERT_TRUE(CreateSettingsKey());
    saved_ = {DataFolder, LogPath};
    DataFolder = MakeTempDir("editors") + "/";
    LogPath = DataFolder + "kesrow.log";
    InstallAddressAndSignatureWindows();
  }
  void TearDown() override {
    FormsTest::TearDown();
    SetAddressBookOpener(nullptr);
    SetSignatureEditorOpener(nullptr);
    RegisterStyledWindow(StyledKind::AddressBook, nullptr);
    RegisterStyledWindow(StyledKind::Signature, nullptr);
    SetWriteFaultAfter(-1);
    DataFolder = saved_[0];
    LogPath = saved_[1];
  }
  static std::string File(const std::string& name) {
    std::string s;
    ReadWholeFile(DataFolder + name, s);
    return s;
  }
  FreshFolders folders_;
  FakePrompter prompter_;
  std::vector<std::string> saved_;
};

}  // namespace kesrow::test
