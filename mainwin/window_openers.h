// The openers of other subsystems' windows that the main window calls, which their owners
// install at start-up (the main window may not reach their code directly).
#pragma once

#include <cstddef>
#include <functional>
#include <optional>
#include <string>
#include <utility>

namespace kesrow {

// A new composer window filled with these texts; `tag` is the account whose settings the
// send uses (empty: the account selected when the user sends).
struct ComposeRequest {
  ComposeRequest() = default;
  ComposeRequest(std::string to_, std::string subject_, std::string body_, std::string tag_,
                 std::optional<size_t> caret_ = std::nullopt)
      : to(std::move(to_)), subject(std::move(subject_)), body(std::move(body_)),
        tag(std::move(tag_)), caret(caret_) {}
  std::string to, subject, body, tag;
  // Where the caret goes in the body (0-based; past the end means the end); nullopt leaves
  // it where the composer puts it.
  std::optional<size_t> caret;
  // The body is rich text (only the viewer's Resend asks for that).
  bool bodyIsRtf = false;
};
void OpenComposer(const ComposeRequest& request);
// The composer (composer/ui/composer_windows.h) or a test installs what OpenComposer calls.
void SetComposerOpener(std::function<void(const ComposeRequest&)> opener);

// True while an open composer window holds any text or attachment; the main window asks
// before it ends the program. False until the composer installs its check.
bool ComposersHoldUnsentText();
void SetUnsentComposersCheck(std::function<bool()> check);

// The windows of the accessories, the address book, the signature and filter editors open
// through these; each window's owner (or a test) installs what the call does with the
// matching setter. All are installed by their windows' owners at start-up.
//
// Address book: closes the window when it is open (running its closing steps) and shows
// it anew, so that it always loads fresh from its file.
void OpenAddressBook();
void SetAddressBookOpener(std::function<void()> opener);
// Signature editor, shown modeless; `richText` is signature 0's stored rich text to put
// into the editor, nullopt to show it without preloading.
void OpenSignatureEditor(const std::optional<std::string>& richText);
void SetSignatureEditorOpener(std::function<void(const std::optional<std::string>&)> opener);
// Filter editor, shown modeless.
void OpenFilterEditor();
void SetFilterEditorOpener(std::function<void()> opener);
// Options dialog: its one instance made visible, not modal.
void OpenOptions();
void SetOptionsOpener(std::function<void()> opener);
// Update check and internet time windows: their one instance shown, not modal.
void OpenUpdateCheck();
void SetUpdateCheckOpener(std::function<void()> opener);
void OpenTimeCheck();
void SetTimeCheckOpener(std::function<void()> opener);
// A new sticky note whose title label reads `title`; every call makes another note.
void OpenStickyNote(const std::string& title);
void SetStickyNoteOpener(std::function<void(const std::string&)> opener);
// The about box: its one instance shown, not modal.
void ShowAbout();
void SetAboutOpener(std::function<void()> opener);

}  // namespace kesrow
