// Plugs the address book and the signature editor into the main window's commands and into
// FontChange.
#pragma once

namespace kesrow {

// Sets the openers of the address book (closed first when open, so that it loads afresh
// from its file) and of the signature editor, and registers both windows for FontChange.
void InstallAddressAndSignatureWindows();

}  // namespace kesrow
