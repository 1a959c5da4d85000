/*
 * Adapts store and file calls to the shapes the main window uses, and keeps one replaceable
 * callable for opening a composer. UnlockMailboxForRemoval reads mailbox n's whole message file
 * and passes its text to UnlockMailbox. OpenComposer calls whatever SetComposerOpener installed
 * last, and does nothing before one is installed.
 */
#include "mainwin/pending_services.h"

#include <iterator>

#include "mainwin/message_list.h"
#include "platform/core/file_io.h"
#include "store/mailbox_lock.h"
#include "store/mailbox_store.h"
#include "store/msg_record.h"

namespace kesrow {

bool UnlockMailboxForRemoval(int n) {
  std::string text;
  if (!ReadWholeFile(MessageFilePath(n), text)) return false;
  return UnlockMailbox(text);
}

namespace {
std::function<void(const ComposeRequest&)>& ComposerOpener() {
  // A function-local static is built on first use, so it exists before any caller reaches it,
  // whatever order statics initialise in.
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

bool ReadMessageForView(int64_t n, int64_t m, MsgRecord& record) {
  return ReadMsg(n, m, record, /*markRead=*/true) == ReadOutcome::Read;
}

std::vector<std::array<std::string, 5>> ReadMessageListSource(int64_t n) {
  static const std::vector<std::string> keys(std::begin(kListIndexKeys), std::end(kListIndexKeys));
  std::vector<std::array<std::string, 5>> out;
  for (auto& values : ReadTocList(n, keys)) {
    std::array<std::string, 5> v;
    for (size_t k = 0; k < v.size() && k < values.size(); ++k) v[k] = std::move(values[k]);
    out.push_back(std::move(v));
  }
  return out;
}

void WriteIndexFlag(int64_t n, int64_t m, const std::string& flag) {
  // Example: m 3 writes the Flag key of section "Msg3".
  WriteToc("Msg" + std::to_string(m), "Flag", flag, n);
}

}  // namespace kesrow
