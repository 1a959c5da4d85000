/*
 * Connects the accessory windows to the main window's commands by setting one opener for each, and
 * sets the system clock setter that Set Time uses. The sticky-note opener is the only one that
 * takes an argument: it puts the title on the note before showing it.
 */
#include "accessories/ui/accessory_windows.h"

#include "accessories/frmAbout.h"
#include "accessories/frmOptions.h"
#include "accessories/frmStickies.h"
#include "accessories/frmTime.h"
#include "accessories/frmUpdate.h"
#include "mainwin/window_openers.h"
#include "platform/core/clock.h"

namespace kesrow {

void InstallAccessoryWindows() {
  SetClockSetter(&SystemClockSetter());
  SetTimeCheckOpener([] { forms::Single<frmTime>().Show(); });
  SetUpdateCheckOpener([] { forms::Single<frmUpdate>().Show(); });
  SetAboutOpener([] { forms::Single<frmAbout>().Show(); });
  SetOptionsOpener([] { forms::Single<frmOptions>().ShowOptions(); });
  SetStickyNoteOpener([](const std::string& title) {
    frmStickies& note = forms::New<frmStickies>();
    note.lblTitle.SetCaption(title);
    note.Show();
  });
}

}  // namespace kesrow
