// The send queue's entries and the Outbox copies tied to them.
#include "transfer/send_queue.h"

#include <algorithm>

#include "platform/core/ascii.h"
#include "store/mailbox_store.h"
#include "store/outbox_copy.h"

namespace kesrow {

namespace {

// Where the copy a queued job stands for is now: at its hint, else below it, as messages
// before it may have been removed from the mailbox meanwhile; -1 when it is gone.
int64_t OutboxCopyRow(const OutboxTag& tag) {
  if (tag.msgId.empty()) return -1;
  if (tag.hint >= 0 && ReadToc(SectionName(tag.hint), "MsgID", tag.mailbox) == tag.msgId) return tag.hint;
  int64_t last = GetTocLength(tag.mailbox) - 1;
  for (int64_t i = tag.hint >= 0 ? std::min(tag.hint, last) : last; i >= 0; --i)
    if (ReadToc(SectionName(i), "MsgID", tag.mailbox) == tag.msgId) return i;
  return -1;
}

}  // namespace

bool IsKeptMessageId(std::string_view id) {
  if (id.size() < 3 || id.size() > kMaxKeptMessageId || id.front() != '<' || id.back() != '>') return false;
  return std::none_of(id.begin(), id.end(), [](char c) {
    return c == ' ' || IsControl(c) || static_cast<unsigned char>(c) >= 0x80;
  });
}

bool SetOutboxCopyFlag(const OutboxTag& tag, const std::string& flag) {
  int64_t m = OutboxCopyRow(tag);
  if (m < 0) return false;
  WriteToc(SectionName(m), "Flag", flag, tag.mailbox);
  return true;
}

void KeepOutboxMessageId(const OutboxTag& tag, const std::string& messageId) {
  int64_t m = OutboxCopyRow(tag);
  if (m >= 0) WriteToc(SectionName(m), kOutboxMessageIdKey, messageId, tag.mailbox);
}

}  // namespace kesrow
