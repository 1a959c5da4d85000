// The mailbox search: the first message from a start message on that shows a text is
// opened in a viewer with the text selected.
#pragma once

#include <cstdint>
#include <functional>
#include <string>

namespace kesrow {

struct MsgRecord;

// The viewer's View as the store calls it: the message as read, its MsgIndex, and the
// mailbox (AccountIndex) it came from, so that a viewer opened from a search in another
// mailbox pages and replies there. The viewer installs it.
using ViewHandler =
    std::function<void(const MsgRecord& msg, int64_t msgIndex, int64_t accountIndex)>;
void SetViewHandler(ViewHandler handler);
void CallView(const MsgRecord& msg, int64_t msgIndex, int64_t accountIndex);

// The find dialog as the search reaches into it.
class SearchDialog {
 public:
  virtual ~SearchDialog() = default;
  virtual int64_t StartAtRowCount() = 0;            // rows of "Start at:"
  virtual void SelectStartAtRow(int64_t row) = 0;   // the next Find starts there
  virtual void Activate() = 0;                      // active again, with the focus
};

// Searches mailbox N from message `start` on (0 when it is -1 or not below the message
// count) in what the user reads of each message: the text the viewer shows (read by
// mail/message_reader.h), then the To, From and Subject fields decoded and the date. On a
// hit sets SearchHit, SearchHitStart and SearchHitLength (where it stands in the shown
// text; 0 and 0 for a hit in a header field) and SearchHitIgnoreCase, moves
// the dialog's start row after the hit, marks that one message read and opens it; without
// one shows "String not found in current scope". Messages are read here, in order, and
// their texts judged on as many threads as the machine has cores (at most eight): the
// reading of a message's content is thread-safe.
void FindInMail(const std::string& text, bool ignoreCase, int64_t start, int64_t n,
                SearchDialog* dialog);

}  // namespace kesrow
