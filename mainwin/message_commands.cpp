#include "mainwin/message_commands.h"

#include <algorithm>
#include <cmath>

#include "mail/header.h"
#include "mail/message_record.h"
#include "store/globals.h"
#include "store/mailbox_store.h"

namespace kesrow {

RowWalk WalkSelectedRows(const RowSelection& selection, const std::function<void(int)>& progress,
                         const std::function<RowStep(int64_t row, int64_t index)>& step) {
  RowWalk walk;
  auto next = selection.selected.begin();
  const auto end = selection.selected.end();
  for (int64_t i = 0; i < selection.rows; ++i) {
    progress(static_cast<int>(100 * (i + 1) / selection.rows));
    while (next != end && *next < i) ++next;
    if (next == end || *next != i) continue;
    switch (step(i, i - walk.removed)) {
      case RowStep::Kept: break;
      case RowStep::Removed: ++walk.removed; break;
      case RowStep::Stop: walk.stopped = true; return walk;
    }
  }
  return walk;
}

CopyOutcome CopyStoredMessage(int64_t n, int64_t index, int64_t target) {
  MsgRecord record;
  if (ReadStoredMsg(n, index, record) != ReadOutcome::Read) return CopyOutcome::NotRead;
  const std::string section = SectionName(index);
  std::string flag = ReadToc(section, "Flag", n);
  // An entry without a flag the list knows is stored as new, as any new message is.
  if (flag != "R" && flag != "Q") flag = "U";
  // The copy stands for no message of the target's server, and names the record it came
  // from (the first one, for a copy of a copy): a check that has this message whole again
  // finds it from there.
  CopyMark mark{ReadToc(section, kCopyOfKey, n)};
  if (mark.copyOf.empty()) mark.copyOf = ReadToc(section, "MsgID", n);
  return SaveMsgFlagged(target, GetTocLength(target), record, flag, &mark) ? CopyOutcome::Copied
                                                                           : CopyOutcome::NotStored;
}

std::string MessageInfoText(const MsgRecord& msg) {
  // The fields read as the list and the viewer show them.
  return "To: " + DecodedField(msg.To) + NewLine + "From: " + DecodedField(msg.From) +
         NewLine + "Subject: " + DecodedField(msg.Subject) + NewLine + "Time: " + msg.Date +
         NewLine + "Reply to: " + DecodedField(msg.ReplyTo) + NewLine +
         "UIDL: " + msg.UIDL + NewLine + "Length: " + std::to_string(msg.Body.size()) + " bytes";
}

std::string LiteralMenuCaption(const std::string& text) {
  std::string out;
  out.reserve(text.size() + 2);
  for (char c : text) {
    if (c == '&') out += '&';
    out += c;
  }
  return out;
}

PixelPoint MessagePopupPosition(double x, double y, int64_t formLeft, int64_t formTop,
                                int64_t listLeft, int64_t listTop, int64_t twipsPerPixelX,
                                int64_t twipsPerPixelY) {
  const int64_t px = std::max<int64_t>(1, twipsPerPixelX);
  const int64_t py = std::max<int64_t>(1, twipsPerPixelY);
  const auto sumX = static_cast<int64_t>(std::llround(x + double(formLeft + listLeft + 100)));
  const auto sumY = static_cast<int64_t>(std::llround(y + double(formTop + listTop + 600)));
  return {sumX / px, sumY / py};
}

}  // namespace kesrow
