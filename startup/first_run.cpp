/*
 * Builds the table of first-start defaults and runs the first-start check, which writes them,
 * applies the default appearance and then opens the setup wizard, in that order.
 */
#include "startup/first_run.h"

#include "platform/core/prompter.h"
#include "platform/core/string_table.h"
#include "resources/string_ids.h"
#include "store/globals.h"
#include "store/settings.h"

namespace kesrow {

const std::vector<std::pair<std::string, std::string>>& FirstRunDefaults() {
  // Function-local statics are built on the first call only, so the version text and the table are
  // made once; with major 2, minor 0 and revision 5 the text is "2.0.5".
  static const std::string version = std::to_string(kVersionMajor) + "." +
                                     std::to_string(kVersionMinor) + "." +
                                     std::to_string(kVersionRevision);
  static const std::vector<std::pair<std::string, std::string>> defaults = {
      {"FontColor", "16777215"},
      {"BackColor", "4227072"},
      {"E0", LoadResString(kStrOutboxRow).substr(1)},
      {"I0", ""},
      {"Splash", "8000"},
      {"A0", ""},
      {"U0", ""},
      {"P0", ""},
      {"S0", ""},
      {"E1", "MyEmails"},
      {"I1", ""},
      {"A1", ""},
      {"U1", ""},
      {"P1", ""},
      {"S1", ""},
      {"Ver", version},
      {"Opt", "1000001011"},
      {"Ex", "7470"},
      {"PMask", "*"},
      {"Def", "1"},
      {"A1", PlaceholderServer},
      {"U1", "yourusername"},
      {"R1", PlaceholderAddress},
      {"R0", PlaceholderAddress},
      {"email", PlaceholderAddress},
      {"smtp", PlaceholderServer},
      {"FontName", "Arial"},
      {"FontColor", std::to_string(16777215)},
      {"FontSize", "8"},
      {"smtp", PlaceholderServer},
  };
  return defaults;
}

FirstStartResult RunFirstStartCheck(FirstStartWindows& windows) {
  if (ReportDamagedHive()) return FirstStartResult::NotFirstStart;
  // Only a stored E0 that reads exactly "False" counts as a first start; any other text leaves
  // every setting untouched.
  if (ReadSetting("E0") != "False") return FirstStartResult::NotFirstStart;
  // The key is closed straight away: creating it only proves the store can be written before any
  // default goes in.
  std::optional<RegHandle> key = CreateKey(HKEY_LOCAL_MACHINE, kSettingsKey);
  if (!key) {
    prompter().MsgBox("Error creating registry subkey HKLM\\SOFTWARE\\Wexbury, exiting",
                      MsgButtons::Ok, MsgIcon::None, kAppTitle);
    return FirstStartResult::EndProgram;
  }
  CloseKey(*key);
  // Written in table order, so the wizard shown next writes smtp, A1, U1 and other names over
  // these defaults.
  for (const auto& [name, value] : FirstRunDefaults()) WriteSetting(name, value);
  windows.ApplyDefaultAppearance();
  windows.ShowSetupWizard();
  return FirstStartResult::Done;
}

}  // namespace kesrow
