// View: opens a stored message in a new viewer window. The windows supply the host that
// creates viewers; the logic decides what goes into them and cleans up after a failure.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>

#include "viewer/message_display.h"

namespace kesrow {

// One viewer window as View drives it (frmDisp implements it).
class ViewerWindow {
 public:
  virtual ~ViewerWindow() = default;
  // The logic the window owns for its whole life (its part files go with it).
  virtual MessageView& model() = 0;
  // Puts the display into the controls: labels and body as plain text unless the body
  // is RTF, the part list, the selection, the hidden state, the toolbar mode.
  virtual void Fill(MessageDisplay display) = 0;
  // Makes the window visible and gives it the focus; from here on it lives until closed.
  virtual void ShowAndFocus() = 0;
  // Destroys a window that is never to be shown (a failure while filling it).
  virtual void Discard() = 0;
  // Runs `read` away from the user-interface thread, then `then` on it unless the window
  // was unloaded meanwhile (the window waits for `read` before it goes). This one runs both
  // at once.
  virtual void ReadAside(std::function<void()> read, std::function<void()> then) {
    read();
    then();
  }
};

// A message whose body has this many bytes or more, or whose header an eighth of them,
// given to View as a record it may take, is read and decoded by ReadAside; the window shows
// once it is read. Tests lower it; 0 restores the constant.
inline constexpr size_t kReadAsideFrom = size_t{8} << 20;
// Each field is looked for in the whole header, and the labels take their copies: a header
// of a megabyte (a Subject folded over many lines) is about as much work as a body of eight.
inline constexpr size_t kHeaderReadCost = 8;
void SetReadAsideFrom(size_t bytes);

class ViewerHost {
 public:
  virtual ~ViewerHost() = default;
  // A new frmDisp whose load has run. May throw AppError.
  virtual ViewerWindow* CreateViewer() = 0;
  // The main window's current account: the ListIndex of frmMain.List1.
  virtual int64_t CurrentAccountIndex() = 0;
};

void SetViewerHost(ViewerHost* host);  // nullptr: View opens nothing

// Opens msg in a new viewer. A web-mail placeholder opens nothing. A pending search hit is
// taken (and cleared) first, whatever follows. A failure shows the memory box or goes to
// the error log, and the half-filled window and its part files are discarded.
void View(const MsgRecord& msg, int64_t msgNumber);
// The same for a message of a given mailbox (a search hit in another account): the
// viewer pages and replies in that mailbox.
void View(const MsgRecord& msg, int64_t msgNumber, int64_t accountIndex);
// The same with a record the caller gives up: its body is let go as soon as the display is
// worked out, so that a big message is not held twice while the box fills.
void View(MsgRecord&& msg, int64_t msgNumber);
void View(MsgRecord&& msg, int64_t msgNumber, int64_t accountIndex);

}  // namespace kesrow
