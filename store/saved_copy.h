// A message written to a file or printed with a banner in front of it, as the viewer and
// the composer both do: the banner, which file names take rich text, the plain content, the
// save dialog and the write.
#pragma once

#include <string>
#include <string_view>

#include "platform/core/clock.h"
#include "platform/core/prompter.h"

namespace kesrow {

inline constexpr const char* kSaveMessageTitle = "Save Message As";
inline constexpr const char* kSaveMessageFilter =
    "All Files (*.*)|*.*|Text Files (*.txt)|*.txt|Rich Text Files (*.rtf)|*.rtf";

// `opening` and the date in the locale's form, then the line "Subject: " and the subject,
// the line `label`, ": " and `value`, and an empty line, each line ending CR LF.
std::string CopyBanner(std::string_view opening, const LocalTime& now, std::string_view subject,
                       std::string_view label, std::string_view value);

// A name whose last three bytes are exactly "rtf" is saved as rich text; "RTF" is not.
bool IsRtfFileName(std::string_view path);

// Sets a dialog up for saving a message: the message filter with rich text chosen, the
// title, no proposed name (a dialog may last have held a name that came with a mail), and a
// question before a file is replaced.
void SetUpSaveDialog(FileDialogRequest& dialog);
// Writes the content and CR LF whole, through a temporary file: a failure leaves an old
// file as it was. Throws AppError (from errno).
void WriteSavedMessage(const std::string& path, std::string_view content);
// The same for a plain save: the banner and the text rewrapped at 80 columns, written as the
// text is wrapped, so that a big text is not copied on the way.
void WritePlainSavedMessage(const std::string& path, std::string_view banner,
                            std::string_view text);

}  // namespace kesrow
