/*
 * Lets the main window open other windows through callables that other code installs, each seam a
 * pair of an Open and a Set function. Installed keeps one function-local static per tag and
 * callable type, so each seam holds its own slot; Run calls a seam that takes and returns nothing.
 * An Open called before its Set does nothing and ComposersHoldUnsentText then answers false; a
 * later Set replaces the earlier callable.
 */
#include "mainwin/window_openers.h"

namespace kesrow {

namespace {
// One installed callable per seam; a seam without one does nothing.
template <class Tag, class Fn>
Fn& Installed() {
  // Each distinct Tag instantiates a distinct static even when Fn is the same type, which is why
  // every seam has its own empty tag struct.
  static Fn fn;
  return fn;
}
struct ComposerTag {};
struct UnsentTag {};
struct AddressBookTag {};
struct SignatureTag {};
struct FiltersTag {};
struct OptionsTag {};
struct UpdateTag {};
struct TimeTag {};
struct StickyTag {};
struct AboutTag {};
using Action = std::function<void()>;
template <class Tag>
void Run() {
  // The empty std::function test skips the call, which would otherwise throw
  // std::bad_function_call.
  if (auto& f = Installed<Tag, Action>()) f();
}
using ComposerOpener = std::function<void(const ComposeRequest&)>;
}  // namespace

void OpenComposer(const ComposeRequest& request) {
  if (auto& open = Installed<ComposerTag, ComposerOpener>()) open(request);
}
void SetComposerOpener(ComposerOpener opener) {
  Installed<ComposerTag, ComposerOpener>() = std::move(opener);
}

bool ComposersHoldUnsentText() {
  auto& check = Installed<UnsentTag, std::function<bool()>>();
  // With no check installed, no composer counts as holding unsent text.
  return check ? check() : false;
}
void SetUnsentComposersCheck(std::function<bool()> check) {
  Installed<UnsentTag, std::function<bool()>>() = std::move(check);
}

void OpenAddressBook() { Run<AddressBookTag>(); }
void SetAddressBookOpener(Action opener) { Installed<AddressBookTag, Action>() = std::move(opener); }

using SignatureOpener = std::function<void(const std::optional<std::string>&)>;
void OpenSignatureEditor(const std::optional<std::string>& richText) {
  if (auto& f = Installed<SignatureTag, SignatureOpener>()) f(richText);
}
void SetSignatureEditorOpener(SignatureOpener opener) {
  Installed<SignatureTag, SignatureOpener>() = std::move(opener);
}

void OpenFilterEditor() { Run<FiltersTag>(); }
void SetFilterEditorOpener(Action opener) { Installed<FiltersTag, Action>() = std::move(opener); }
void OpenOptions() { Run<OptionsTag>(); }
void SetOptionsOpener(Action opener) { Installed<OptionsTag, Action>() = std::move(opener); }
void OpenUpdateCheck() { Run<UpdateTag>(); }
void SetUpdateCheckOpener(Action opener) { Installed<UpdateTag, Action>() = std::move(opener); }
void OpenTimeCheck() { Run<TimeTag>(); }
void SetTimeCheckOpener(Action opener) { Installed<TimeTag, Action>() = std::move(opener); }

using StickyOpener = std::function<void(const std::string&)>;
void OpenStickyNote(const std::string& title) {
  if (auto& f = Installed<StickyTag, StickyOpener>()) f(title);
}
void SetStickyNoteOpener(StickyOpener opener) {
  Installed<StickyTag, StickyOpener>() = std::move(opener);
}

void ShowAbout() { Run<AboutTag>(); }
void SetAboutOpener(Action opener) { Installed<AboutTag, Action>() = std::move(opener); }

}  // namespace kesrow
