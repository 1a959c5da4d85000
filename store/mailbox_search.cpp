#include "store/mailbox_search.h"

#include <optional>
#include <utility>

#include "platform/core/ascii.h"
#include "platform/core/prompter.h"
#include "store/encoded_words.h"
#include "store/globals.h"
#include "store/mailbox_store.h"
#include "store/message_reader.h"
#include "store/msg_record.h"
#include "store/text_helpers.h"

namespace kesrow {
namespace {

ViewHandler viewHandler;

// 1-based position of `wanted` in text, 0 when absent; an empty `wanted` is found at 1 in
// any text but the empty one. With ignoreCase (`wanted` is in lower case then) letters
// match in either case, found in place rather than in a folded copy of the text.
size_t Position(std::string_view text, const std::string& wanted, bool ignoreCase) {
  if (text.empty()) return 0;
  if (wanted.empty()) return 1;
  size_t p = ignoreCase ? FindNoCase(text, wanted) : text.find(wanted);
  return p == std::string_view::npos ? 0 : p + 1;
}

// Where `wanted` stands in what the user reads of the message: in the text the viewer
// shows (0-based, the viewer selects it there), or only in a header field the viewer shows
// decoded (a hit with nothing to select in the body); nullopt for no hit. Never in the
// MIME structure, a transfer encoding or HTML markup.
struct ReadHit {
  size_t start = 0, length = 0;
};
std::optional<ReadHit> HitInRead(const MsgRecord& msg, const std::string& wanted,
                                 bool ignoreCase) {
  if (size_t p = Position(ReadMessageInPlace(msg).ShownText(), wanted, ignoreCase))
    return ReadHit{p - 1, wanted.size()};
  for (const std::string* field : {&msg.Subject, &msg.From, &msg.To})
    if (Position(DecodeHeaderText(*field), wanted, ignoreCase)) return ReadHit{};
  if (Position(msg.Date, wanted, ignoreCase)) return ReadHit{};
  return std::nullopt;
}

}  // namespace

void SetViewHandler(ViewHandler handler) { viewHandler = std::move(handler); }

void CallView(const MsgRecord& msg, int64_t msgIndex, int64_t accountIndex) {
  if (viewHandler) viewHandler(msg, msgIndex, accountIndex);
}

void FindInMail(const std::string& text, bool ignoreCase, int64_t start, int64_t n,
                SearchDialog* dialog) {
  const int64_t length = n < 0 ? 0 : GetTocLength(n);
  if (start < 0 || start >= length) start = 0;
  const std::string wanted = ignoreCase ? LowerCase(text) : text;
  for (int64_t i = start; i < length; ++i) {
    MsgRecord msg;
    // Read without marking: only the message opened as the hit becomes read.
    ReadOutcome read = ReadMsg(n, i, msg, /*markRead=*/false);
    // Giving up the password once ends the search instead of asking at every message.
    if (read == ReadOutcome::GaveUp) break;
    if (read != ReadOutcome::Read) continue;
    std::optional<ReadHit> hit = HitInRead(msg, wanted, ignoreCase);
    if (!hit) continue;
    SearchHitStart = std::to_string(hit->start);
    SearchHitLength = std::to_string(hit->length);
    SearchHitIgnoreCase = ignoreCase;
    SearchHit = -1;
    if (dialog && i + 2 <= dialog->StartAtRowCount()) dialog->SelectStartAtRow(i + 1);
    const std::string section = SectionName(i);
    if (ReadToc(section, "Flag", n) == "U") WriteToc(section, "Flag", "R", n);
    CallView(msg, i, n);
    if (dialog) dialog->Activate();
    return;
  }
  prompter().MsgBox("String not found in current scope", MsgButtons::Ok);
}

}  // namespace kesrow
