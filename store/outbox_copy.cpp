#include "store/outbox_copy.h"

#include "store/value_text.h"

namespace kesrow {

std::optional<int64_t> OutboxCopyAccount(std::string_view from) {
  size_t p = from.find("> ");
  if (p == std::string_view::npos) return std::nullopt;
  std::optional<uint64_t> account = DigitsValue(TrimBlanks(from.substr(p + 2)));
  if (!account) return std::nullopt;
  return static_cast<int64_t>(*account);
}

}  // namespace kesrow
