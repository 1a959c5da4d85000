// The setup wizard's pages and what each writes: welcome, servers, preferences, done.
#pragma once

#include <string>

namespace kesrow {

inline constexpr const char* kWizardWelcomeText =
    "This wizard will take you through setting up Kesrow Mail to send and receive emails. You can "
    "change all the settings here (and lots more) through File:Options or in the Kesrow Mail main "
    "window. If there is an option you don't understand, simply leave it the way it is. Click on "
    "the Next > button to get started.";
inline constexpr const char* kWizardServersText =
    "Here are the settings for sending and receiving mail. You must fill in ALL the blanks for your "
    "emails to work. Entering an invalid email address means that your mail will probably get "
    "rejected but since they're no one to send it back to you don't get notified.";
inline constexpr const char* kWizardPreferencesText =
    "Here are the preferences. They're fine to leave as they are, if you want.";
inline constexpr const char* kWizardDoneText = "The setup is done! Click Finish to go into Kesrow.";
// The usual form of an outgoing server's name, for the box's tool-tip (a reserved name).
inline constexpr const char* kWizardSmtpExample = "For example: smtp.example.com";

struct SetupServers {
  std::string smtp, pop3, email, name, user, password;
};

struct SetupPreferences {
  bool tips = true, splash = true, noProgress = true, rtf = true, signature = true, leave = false;
};

class SetupWizard {
 public:
  enum Page { kWelcome = -1, kServers = 0, kPreferences = 1 };

  SetupWizard();

  // Next: one page on. On the servers page the servers are written first.
  void Next();
  // Finish: the current page is written; the window then closes.
  void Finish() { SavePage(); }
  // Writes the values of the current page; nothing on the welcome page.
  void SavePage();

  int page() const { return page_; }
  bool done() const { return done_; }  // the done text shows and Next is disabled
  const std::string& script() const { return script_; }
  bool serversVisible() const { return page_ == kServers; }
  bool preferencesVisible() const { return page_ == kPreferences && !done_; }

  // What the boxes hold; the window copies its controls here before Next and Finish.
  SetupServers servers;
  SetupPreferences preferences;

 private:
  int page_ = kWelcome;
  bool done_ = false;
  std::string script_;
};

}  // namespace kesrow
