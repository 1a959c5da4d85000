// What the main window calls of other modules: the store's reads and writes it needs in
// the shape it uses them, and STUBs for modules that have not landed yet (marked below),
// whose owners replace only their implementation here.
#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace kesrow {

// Asks for the password of mailbox n's locked message file; false when the user gave up
// or the file cannot be read.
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
// Reads message m of mailbox n for viewing and marks it read in the index; false when it
// could not be read (or the password was given up).
bool ReadMessageForView(int64_t n, int64_t m, MsgRecord& record);

// The values of the message list's index keys of every message of mailbox n, from one
// parse of its index.
std::vector<std::array<std::string, 5>> ReadMessageListSource(int64_t n);

// The Flag of message m in the index of mailbox n.
void WriteIndexFlag(int64_t n, int64_t m, const std::string& flag);

}  // namespace kesrow
