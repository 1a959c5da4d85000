#include "composer/ui/address_windows.h"

#include "accessories/ui/font_change.h"
#include "composer/frmAddressBook.h"
#include "composer/frmSignature.h"
#include "mainwin/window_openers.h"

namespace kesrow {

void InstallAddressAndSignatureWindows() {
  SetAddressBookOpener([] {
    // Its closing steps store its position; the next one loads the file again. One whose
    // edits the user keeps is shown as it is.
    if (frmAddressBook* open = forms::IfLoaded<frmAddressBook>(); open && open->MayDiscard())
      open->Unload();
    forms::Single<frmAddressBook>().Show();
  });
  SetSignatureEditorOpener([](const std::optional<std::string>& richText) {
    // An open editor whose typed text the user keeps is shown as it is.
    const bool open = forms::IsLoaded<frmSignature>();
    frmSignature& editor = forms::Single<frmSignature>();  // its load shows signature 0
    if (richText && (!open || editor.MayDiscard())) editor.ShowFirstSignature(*richText);
    editor.Show();
  });
  RegisterStyledWindow(StyledKind::AddressBook,
                       []() -> StyledWindow& { return forms::Single<frmAddressBook>(); });
  RegisterStyledWindow(StyledKind::Signature,
                       []() -> StyledWindow& { return forms::Single<frmSignature>(); });
}

}  // namespace kesrow
