// STUB: services of modules that have not landed yet, called by the main window
// through these functions so that their owners replace only this file's
// implementation.
#pragma once

#include <string>

namespace kesrow {

// STUB until the transfer's sound feedback lands: plays a sound file (never
// through a shell). Does nothing yet.
void PlaySound(const std::string &file);

// STUB until the mailbox lock lands on main: asks for the password of mailbox
// n's locked message file. Refuses (false) until then, so a locked mailbox is
// never removed unasked.
bool UnlockMailboxForRemoval(int n);

} // namespace kesrow
