/*
 * Hands SetProgressWindow one function-static ProgressWindowForm, which lives until the program
 * exits.
 */
#include "transfer/ui/progress_window.h"

#include "transfer/feedback.h"
#include "transfer/frmProgress.h"

namespace kesrow {

void InstallProgressWindow() {
  static ProgressWindowForm progress;
  SetProgressWindow(&progress);
}

}  // namespace kesrow
