#include "composer/composer_window.h"

#include "store/ini_access.h"
#include "store/settings.h"
#include "store/value_text.h"

namespace kesrow {

std::string ComposerCaption(const std::string& subject, const std::string& recipients) {
  if (!subject.empty() && !recipients.empty()) return subject + ", " + recipients;
  return subject.empty() ? recipients : subject;
}

std::vector<std::string> ReadNicknames(const std::string& addressBook) {
  std::vector<std::string> nicks;
  for (int64_t n = 0;; ++n) {
    std::string nick = ReadIni("Index", "Nick" + std::to_string(n), addressBook);
    if (!IsSet(nick)) break;
    nicks.push_back(std::move(nick));
  }
  return nicks;
}

std::vector<std::string> ReadSignatureNames() {
  if (!IsSet(ReadSetting("Sig0")) || !IsSet(ReadSetting("NSig"))) {
    WriteSetting("Sig0", std::string("Standard"));
    WriteSetting("NSig", std::string("1"));
  }
  const std::string stored = ReadSetting("NSig");
  int64_t count = 1;
  if (AllDigits(stored, 4))
    if (auto n = WholeNumberFromText(stored); n && *n >= 1 && *n <= 1000) count = *n;
  std::vector<std::string> names;
  for (int64_t i = 0; i < count; ++i) names.push_back(ReadSetting("Sig" + std::to_string(i)));
  return names;
}

std::string WithDroppedRecipients(const std::string& current, const std::string& dropped) {
  return current.empty() ? dropped : current + ", " + dropped;
}

}  // namespace kesrow
