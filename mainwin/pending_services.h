// STUB: services of modules that have not landed yet, called by the main window
// through these functions so that their owners replace only this file's
// implementation.
#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace kesrow {

// STUB until the transfer's sound feedback lands: plays a sound file (never
// through a shell). Does nothing yet.
void PlaySound(const std::string& file);

// STUB until the mailbox lock lands on main: asks for the password of mailbox
// n's locked message file. Refuses (false) until then, so a locked mailbox is
// never removed unasked.
bool UnlockMailboxForRemoval(int n);

// STUB until the composer lands: a new composer window filled with these texts; `tag` is the
// account whose settings the send uses. Opens nothing yet.
struct ComposeRequest {
  std::string to, subject, body, tag;
};
void OpenComposer(const ComposeRequest& request);
// Until then the composer's owner, or a test, may install what OpenComposer calls.
void SetComposerOpener(std::function<void(const ComposeRequest&)> opener);

struct MsgRecord;
// STUB until the mailbox store lands on main: reads message m of mailbox n for viewing (and
// marks it read in the index). Reads nothing yet (false), so nothing is opened.
bool ReadMessageForView(int64_t n, int64_t m, MsgRecord& record);

// The values of the message list's index keys of every message of mailbox n, read from its
// index file. To be replaced by the store's one-parse list read when it lands.
std::vector<std::array<std::string, 5>> ReadMessageListSource(int64_t n);

// The Flag of message m in the index of mailbox n. To be replaced by the store's WriteToc
// when it lands.
void WriteIndexFlag(int64_t n, int64_t m, const std::string& flag);

}  // namespace kesrow
