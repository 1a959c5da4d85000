/*
 * Exercises the setup wizard's page model: welcome, servers, preferences, then a done state that
 * keeps the preferences page as current. Next saves the servers page when leaving it. Finish saves
 * whichever of the servers or preferences pages is current, and saves nothing on the welcome page.
 * The boxes live in the public servers and preferences members, which tests fill before saving.
 * Each test starts from a freshly created settings key, so any name not written reads back as
 * False.
 */
#include "startup/setup_wizard.h"

#include <gtest/gtest.h>

#include "platform/core/file_io.h"
#include "startup/first_run.h"
#include "store/password_scramble.h"
#include "store/settings.h"
#include "tests/support/fake_prompter.h"
#include "tests/support/fresh_settings.h"

namespace kesrow {
namespace {

class SetupWizardTest : public ::testing::Test {
 protected:
  test::FreshFolders folders_;
  void SetUp() override {
    ASSERT_TRUE(test::CreateSettingsKey());
  }
  // Reads several settings at once, in the order given.
  static std::vector<std::string> Read(std::initializer_list<const char*> names) {
    std::vector<std::string> v;
    for (auto n : names) v.push_back(ReadSetting(n));
    return v;
  }
  test::FakePrompter prompter_;
};

TEST_F(SetupWizardTest, PagesInTurnWithTheBoxesAsTheyStart) {
  SetupWizard w;
  EXPECT_EQ(w.page(), SetupWizard::kWelcome);
  EXPECT_EQ(w.script(), kWizardWelcomeText);
  EXPECT_EQ(w.servers.smtp, PlaceholderServer);
  EXPECT_FALSE(w.serversVisible() || w.preferencesVisible());

  w.Next();
  EXPECT_EQ(w.page(), SetupWizard::kServers);
  EXPECT_EQ(w.script(), kWizardServersText);
  EXPECT_TRUE(w.serversVisible());
  EXPECT_EQ(ReadSetting("smtp"), "False");  // nothing written on leaving the welcome page

  w.Next();
  EXPECT_EQ(w.script(), kWizardPreferencesText);
  EXPECT_TRUE(w.preferencesVisible());
  EXPECT_FALSE(w.serversVisible());
  // Leaving the servers page wrote its boxes as they start: the placeholder smtp server, and empty
  // strings for the rest, password included.
  EXPECT_EQ(Read({"smtp", "A1", "U1", "Name", "N0", "P1", "email", "R0", "R1"}),
            (std::vector<std::string>{PlaceholderServer, "", "", "", "", "", "", "", ""}));
  EXPECT_EQ(ReadSetting("ShowTips"), "False");

  w.Next();
  EXPECT_TRUE(w.done());
  EXPECT_EQ(w.script(), kWizardDoneText);
  EXPECT_FALSE(w.preferencesVisible());
  EXPECT_EQ(w.page(), SetupWizard::kPreferences);
  w.Next();  // the window disables Next here; the state stays all the same
  EXPECT_EQ(ReadSetting("ShowTips"), "False");

  // Finish in the done state saves the preferences page with its starting boxes.
  w.Finish();
  EXPECT_EQ(Read({"ShowTips", "Splash", "Opt"}),
            (std::vector<std::string>{"1", "8000", "1000001011"}));
}

TEST_F(SetupWizardTest, FinishOnTheServersPageWritesTheNineValuesAsTyped) {
  SetupWizard w;
  w.Next();
  // Fields in order: smtp server, incoming server, address, display name, user, password.
  w.servers = {"smtp.example.com:587", "pop.example.com", "ann@example.com", "Ann Lee", "ann",
               "secret"};
  w.Finish();
  // The name goes to both Name and N0, and the address to email, R0 and R1. N1 stays unwritten.
  // The preferences page was never reached, so ShowTips and Opt are left alone.
  EXPECT_EQ(Read({"smtp", "A1", "U1", "Name", "N0", "email", "R0", "R1"}),
            (std::vector<std::string>{"smtp.example.com:587", "pop.example.com", "ann",
                                      "Ann Lee", "Ann Lee", "ann@example.com", "ann@example.com",
                                      "ann@example.com"}));
  EXPECT_EQ(ReadSetting("N1"), "False");
  // The password is stored scrambled and reads back through Decrypt.
  EXPECT_EQ(Decrypt(ReadSetting("P1"), /*silent=*/true), "secret");
  EXPECT_NE(ReadSetting("P1"), "secret");
  EXPECT_EQ(ReadSetting("ShowTips"), "False");
  EXPECT_EQ(ReadSetting("Opt"), "False");
}

TEST_F(SetupWizardTest, PasswordWithoutAProtectionKeyIsNotStored) {
  std::string file = folders_.config + "/file";
  ASSERT_TRUE(WriteFileAtomic(file, "x"));
  setenv("XDG_CONFIG_HOME", file.c_str(), 1);  // no key can be made there
  WriteSetting("P1", "");
  SetupWizard w;
  w.Next();
  w.servers.password = "secret";
  w.servers.user = "ann";
  w.Finish();
  // P1 keeps its earlier empty value instead of the typed password, and one error box names the
  // saving routine.
  EXPECT_EQ(ReadSetting("P1"), "");
  EXPECT_EQ(ReadSetting("U1"), "ann");
  EXPECT_EQ(ReadSetting("R1"), "");  // the values after it are still written
  ASSERT_EQ(prompter_.shown.size(), 1u);
  EXPECT_NE(prompter_.shown[0].text.find("In Module: frmSetup, In Subroutine: SavePage"),
            std::string::npos);
}

TEST_F(SetupWizardTest, FinishOnTheWelcomePageWritesNothing) {
  SetupWizard w;
  w.servers.user = "ann";
  w.Finish();
  EXPECT_EQ(Read({"smtp", "U1", "ShowTips", "Opt"}),
            (std::vector<std::string>{"False", "False", "False", "False"}));
}

TEST_F(SetupWizardTest, PreferenceBoxesMakeTheOptionString) {
  struct Case {
    SetupPreferences prefs;
    std::vector<std::string> stored;  // ShowTips, Splash, Opt
  } cases[] = {
      {{false, false, false, false, false, false}, {"0", "0", "1000000000"}},
      {{false, false, false, false, false, true}, {"0", "0", "1000000100"}},
      {{true, true, true, false, false, false}, {"1", "8000", "1000000010"}},
      {{true, false, false, true, true, true}, {"1", "0", "1000001101"}},
  };
  for (const auto& c : cases) {
    SetupWizard w;
    w.Next();
    w.Next();
    w.preferences = c.prefs;
    w.Finish();
    EXPECT_EQ(Read({"ShowTips", "Splash", "Opt"}), c.stored);
  }
}

TEST_F(SetupWizardTest, EmptyPasswordIsStoredEmpty) {
  // Passing through the servers page with no password typed overwrites the old one with an empty
  // string.
  WriteSetting("P1", "old");
  SetupWizard w;
  w.Next();
  w.Next();
  EXPECT_EQ(ReadSetting("P1"), "");
}

}  // namespace
}  // namespace kesrow
