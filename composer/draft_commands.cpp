/*
 * Supports the composer's draft commands: the open dialog's request, reading a draft whole, and
 * the banner lines written at the top of saved and printed copies.
 */
#include "composer/draft_commands.h"

#include "platform/core/file_io.h"
#include "platform/core/app_error.h"

namespace kesrow {

FileDialogRequest OpenDraftDialog() {
  FileDialogRequest dialog;
  dialog.filter = kOpenDraftFilter;
  // Starts the dialog on the second entry of kOpenDraftFilter.
  dialog.filterIndex = 2;
  return dialog;
}

std::string ReadDraftFile(const std::string& path) {
  std::string text;
  int e = 0;
  // A read failure is thrown as the errno's application error rather than returning empty text.
  if (!ReadWholeFile(path, text, &e)) throw ErrorFromErrno(e);
  return text;
}

std::string DraftSaveBanner(std::string_view subject, std::string_view to, const LocalTime& now) {
  return CopyBanner("Saved from Kesrow Mail at ", now, subject, "To", to);
}

std::string DraftPrintBanner(std::string_view subject, std::string_view to, const LocalTime& now) {
  return CopyBanner("Printed from Kesrow Mail  at ", now, subject, "To", to);
}

}  // namespace kesrow
