// The viewer's Save, Print, Add and Prev/Next worked out without a window: the banners,
// which file names take rich text, the plain content of a saved message, the save dialog,
// the write, and the neighbour a Prev or Next opens.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "platform/core/clock.h"
#include "platform/core/prompter.h"

namespace kesrow {

inline constexpr const char* kSaveMessageTitle = "Save Message As";
inline constexpr const char* kSaveMessageFilter =
    "All Files (*.*)|*.*|Text Files (*.txt)|*.txt|Rich Text Files (*.rtf)|*.rtf";
inline constexpr const char* kAddSenderTitle = "Add to Address Book";

// "Saved from Kesrow Mail at " and the date, then the Subject and From lines and an empty
// line, each line ending CR LF.
std::string SaveBanner(std::string_view subject, std::string_view from, const LocalTime& now);
// "Printed from Kesrow Mail  at " (two blanks) and the date, then the same lines.
std::string PrintBanner(std::string_view subject, std::string_view from, const LocalTime& now);

// A name whose last three bytes are exactly "rtf" is saved as rich text; "RTF" is not.
bool IsRtfFileName(std::string_view path);
// What a plain save writes: the banner and the text rewrapped at 80 columns.
std::string PlainSaveContent(std::string_view banner, std::string_view text);

// Sets the viewer's dialog up for Save: the message filter with rich text chosen, the
// title, no proposed name (the dialog may last have held an attachment's name from the
// mail), and a question before a file is replaced.
void SetUpSaveDialog(FileDialogRequest& dialog);
// Writes the content and CR LF whole, through a temporary file: a failure leaves an old
// file as it was. Throws AppError (from errno).
void WriteSavedMessage(const std::string& path, std::string_view content);

// The message Prev or Next opens from the viewer's number (lblMsgNumb), or nullopt when
// the command ends: no number, at the first message, or (Next) at or past the last of the
// `tocLength` messages the mailbox holds now, so nothing past the end is ever read.
std::optional<int64_t> PrevMessageNumber(std::string_view msgNumb);
std::optional<int64_t> NextMessageNumber(std::string_view msgNumb, int64_t tocLength);

// Add: the prompt for the nickname of `address`.
std::string AddSenderPrompt(std::string_view address);
// The address Add stores: the sender's address, or, for a From field whose brackets give
// none, that field without its last character.
std::string AddSenderAddress(std::string_view replyTo, std::string_view from);

}  // namespace kesrow
