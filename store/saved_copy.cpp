/*
 * Builds the banner put before a saved or printed message, picks rich text by file name, sets up
 * the save dialog and writes the file through WriteFileAtomicInPieces, turning a failed write's
 * errno into a thrown AppError.
 */
#include "store/saved_copy.h"

#include "platform/core/app_error.h"
#include "platform/core/file_io.h"
#include "platform/core/text_helpers.h"

namespace kesrow {

std::string CopyBanner(std::string_view opening, const LocalTime& now, std::string_view subject,
                       std::string_view label, std::string_view value) {
  std::string b(opening);
  b += LocaleDateTimeText(now);
  b += "\r\nSubject: ";
  b += subject;
  b += "\r\n";
  b += label;
  b += ": ";
  b += value;
  b += "\r\n\r\n";
  return b;
}

bool IsRtfFileName(std::string_view path) { return path.ends_with("rtf"); }

void SetUpSaveDialog(FileDialogRequest& dialog) {
  dialog.save = true;
  dialog.filter = kSaveMessageFilter;
  // Index 3 picks the third filter pair, Rich Text Files, so a save defaults to rich text.
  dialog.filterIndex = 3;
  dialog.title = kSaveMessageTitle;
  dialog.fileName.clear();
  dialog.confirmOverwrite = true;
}

void WriteSavedMessage(const std::string& path, std::string_view content) {
  // The writer fills e when it fails, and that value becomes the thrown error.
  int e = 0;
  if (!WriteFileAtomicInPieces(path, [&](const auto& put) {
        put(content);
        put(kCrLf);
      }, &e))
    throw ErrorFromErrno(e);
}

void WritePlainSavedMessage(const std::string& path, std::string_view banner,
                            std::string_view text) {
  int e = 0;
  if (!WriteFileAtomicInPieces(path, [&](const auto& put) {
        put(banner);
        WordWrapInto(text, put);
        put(kCrLf);
      }, &e))
    throw ErrorFromErrno(e);
}

}  // namespace kesrow
