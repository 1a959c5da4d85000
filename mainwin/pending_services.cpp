#include "mainwin/pending_services.h"

#include <cstdlib>

#include "mainwin/message_list.h"
#include "store/globals.h"
#include "store/ini_access.h"

namespace kesrow {

void PlaySound(const std::string&) {}

bool UnlockMailboxForRemoval(int) { return false; }

namespace {
std::function<void(const ComposeRequest&)>& ComposerOpener() {
  static std::function<void(const ComposeRequest&)> opener;
  return opener;
}
}  // namespace

void OpenComposer(const ComposeRequest& request) {
  if (ComposerOpener()) ComposerOpener()(request);
}

void SetComposerOpener(std::function<void(const ComposeRequest&)> opener) {
  ComposerOpener() = std::move(opener);
}

bool ReadMessageForView(int64_t, int64_t, MsgRecord&) { return false; }

std::vector<std::array<std::string, 5>> ReadMessageListSource(int64_t n) {
  const std::string file = DataFolder + "krtoc" + std::to_string(n) + ".ini";
  long long length = std::atoll(ReadIni("Main", "Length", file).c_str());
  std::vector<std::array<std::string, 5>> out;
  for (long long m = 0; m < length; ++m) {
    std::string section = "Msg" + std::to_string(m);
    std::array<std::string, 5> v;
    for (size_t k = 0; k < 5; ++k) v[k] = ReadIni(section, kListIndexKeys[k], file);
    out.push_back(std::move(v));
  }
  return out;
}

void WriteIndexFlag(int64_t n, int64_t m, const std::string& flag) {
  WriteIni("Msg" + std::to_string(m), "Flag", flag,
           DataFolder + "krtoc" + std::to_string(n) + ".ini");
}

}  // namespace kesrow
