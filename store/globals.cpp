/*
 * Defines the shared globals with empty or zero starting values and builds the two version texts
 * from kVersionText.
 */
#include "store/globals.h"

namespace kesrow {

std::string NewLine;
std::string DataFolder;
std::string HelpFolder;
std::string MailboxPassword;
std::string NewMailSound;
uint8_t SecondTick = 0;
uint8_t IdleMinutes = 0;
int SearchHit = 0;
uint64_t SearchHitStart = 0;
uint64_t SearchHitLength = 0;
bool SearchHitIgnoreCase = false;
bool MailtoHandled = false;
std::string CommandLine;

std::string ProgramTitleWithVersion() { return std::string("Kesrow Mail v") + kVersionText; }

std::string VersionPanelText(bool simplified) {
  // The simplified layout drops the name: "v0.80" against "Kesrow v0.80".
  return std::string(simplified ? "v" : "Kesrow v") + kVersionText;
}

}  // namespace kesrow
