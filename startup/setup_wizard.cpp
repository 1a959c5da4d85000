/*
 * Steps the wizard through welcome, servers, preferences and done, and writes each page's values
 * as settings over the first-start defaults.
 */
#include "startup/setup_wizard.h"

#include "startup/first_run.h"
#include "platform/core/app_error.h"
#include "platform/core/error_log.h"
#include "store/options.h"
#include "store/password_scramble.h"
#include "store/settings.h"

namespace kesrow {

SetupWizard::SetupWizard() : script_(kWizardWelcomeText) { servers.smtp = PlaceholderServer; }

void SetupWizard::Next() {
  switch (page_) {
    case kWelcome:
      page_ = kServers;
      script_ = kWizardServersText;
      break;
    // The page changes only after SavePage, which writes the servers while the page is still
    // kServers.
    case kServers:
      script_ = kWizardPreferencesText;
      SavePage();
      page_ = kPreferences;
      break;
    // Leaving preferences changes only the script and done_; the page stays kPreferences, so
    // Finish still writes the preferences.
    default:
      script_ = kWizardDoneText;
      done_ = true;
      break;
  }
}

void SetupWizard::SavePage() {
  if (page_ == kServers) {
    WriteSetting("smtp", servers.smtp);
    WriteSetting("A1", servers.pop3);
    WriteSetting("U1", servers.user);
    WriteSetting("Name", servers.name);
    WriteSetting("N0", servers.name);
    try {
      // When Encrypt throws, P1 is not written and keeps its earlier value.
      WriteSetting("P1", Encrypt(servers.password));
    } catch (const AppError& e) {
      // No key to protect it with: the password is not stored at all, never in the clear.
      LogError("frmSetup", "SavePage", e);
    }
    WriteSetting("email", servers.email);
    WriteSetting("R0", servers.email);
    WriteSetting("R1", servers.email);
  } else if (page_ == kPreferences) {
    WriteSetting("ShowTips", preferences.tips ? "1" : "0");
    WriteSetting("Splash", preferences.splash ? "8000" : "0");
    // Automatic retrieval on; the other flags the wizard does not ask about are off.
    OptionBoxes boxes{};
    // Option numbers start at 1, so the option numbered 1 lands in boxes[0]; boxes starts all
    // false.
    auto set = [&boxes](Option o, bool on) { boxes[static_cast<size_t>(o) - 1] = on; };
    set(Option::AutoRetrieve, true);
    set(Option::Signature, preferences.signature);
    set(Option::LeaveOnServer, preferences.leave);
    set(Option::NoProgress, preferences.noProgress);
    set(Option::Rtf, preferences.rtf);
    WriteSetting("Opt", AssembleOptions(boxes));
  }
}

}  // namespace kesrow
