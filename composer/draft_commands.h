// The composer's Open, Save and Print worked out without a window: the open dialog, the
// read of an opened file, and the banners of a saved or printed draft. How a copy is saved
// is store/saved_copy.h's.
#pragma once

#include <string>
#include <string_view>

#include "platform/core/clock.h"
#include "platform/core/prompter.h"
#include "store/saved_copy.h"

namespace kesrow {

inline constexpr const char* kOpenDraftFilter =
    "Text Files (*.txt)|*.txt|Rich Text Files (*.rtf)|*.rtf|All Files (*.*)|*.*";
// The printed banner's size in points; it prints bold.
inline constexpr double kPrintBannerPoints = 14;

// The dialog of Open: the draft filter with rich text chosen, no title and no name.
FileDialogRequest OpenDraftDialog();
// The whole file as it is stored. Throws AppError (from errno) when it cannot be read.
std::string ReadDraftFile(const std::string& path);

// "Saved from Kesrow Mail at " and the date, then the Subject and To lines and an empty
// line, each line ending CR LF.
std::string DraftSaveBanner(std::string_view subject, std::string_view to, const LocalTime& now);
// "Printed from Kesrow Mail  at " (two blanks) and the date, then the same lines.
std::string DraftPrintBanner(std::string_view subject, std::string_view to, const LocalTime& now);

}  // namespace kesrow
