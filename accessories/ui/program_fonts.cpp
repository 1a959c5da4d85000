#include "accessories/ui/program_fonts.h"

#include "accessories/frmOptions.h"

namespace kesrow {

const std::vector<std::string>& ProgramFontList() {
  // The list lives in the options dialog, which builds it at its load; reading it loads the
  // dialog hidden, and it stays as built until the dialog is unloaded.
  static std::vector<std::string> copy;
  frmOptions& options = forms::Single<frmOptions>();
  copy.clear();
  for (int i = 0; i < options.cboFonts.ListCount(); ++i) copy.push_back(options.cboFonts.List(i));
  return copy;
}

void ForgetProgramFontList() {
  for (forms::Form* f : forms::Forms())
    if (auto* options = dynamic_cast<frmOptions*>(f)) options->Unload();
}

}  // namespace kesrow
