// The message commands' rules that need no window: the walk over the selected rows with
// the removal offset, the message information text, account captions in menus and where
// the message pop-up appears.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "mainwin/main_layout.h"  // PixelPoint

namespace kesrow {

struct MsgRecord;

// The list's selection, taken before a command changes anything.
struct RowSelection {
  int64_t rows = 0;               // rows of the list
  std::vector<int64_t> selected;  // message numbers of the selected rows, ascending
};

// What one step of Delete or Move did with the message of its row.
enum class RowStep {
  Kept,     // the message is still in the mailbox (passed over, or copied only)
  Removed,  // the message is gone: the later ones moved down by one
  Stop,     // the command ends here
};

struct RowWalk {
  int64_t removed = 0;  // d at the end
  bool stopped = false;
};

// Visits the rows 0 .. rows - 1: progress(⌊100 (i + 1) / rows⌋) at each, then for a selected
// row step(i, i - d), d counting the steps that answered Removed. Ends at the first Stop.
RowWalk WalkSelectedRows(const RowSelection& selection, const std::function<void(int)>& progress,
                         const std::function<RowStep(int64_t row, int64_t index)>& step);

// Copy and Move: message `index` of mailbox n, as it is stored (an enciphered one stays
// enciphered, the source's flag unchanged), appended to mailbox `target` with the flag it
// had, so read mail does not turn up as new there, and listed as a copy (CopyMark: no UIDL,
// not from the target's server, the record it was copied from).
enum class CopyOutcome {
  Copied,
  NotRead,    // not read (a password given up, a record that cannot be read): nothing stored
  NotStored,  // read, but the copy could not be written (logged): the target is as it was
};
CopyOutcome CopyStoredMessage(int64_t n, int64_t index, int64_t target);

// The seven lines of the message information box, joined by NewLine; its header fields
// decoded as the message list shows them.
std::string MessageInfoText(const MsgRecord& msg);

// An account row's text as a menu caption that shows it literally ("&" doubled).
std::string LiteralMenuCaption(const std::string& text);

// Where the message pop-up opens, in screen pixels, from the pointer's place in the list
// and the window's and the list's places, all in twips.
PixelPoint MessagePopupPosition(double x, double y, int64_t formLeft, int64_t formTop,
                                int64_t listLeft, int64_t listTop, int64_t twipsPerPixelX,
                                int64_t twipsPerPixelY);

}  // namespace kesrow
