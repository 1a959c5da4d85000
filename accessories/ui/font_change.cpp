#include "accessories/ui/font_change.h"

#include <map>
#include <vector>

#include "accessories/appearance.h"
#include "platform/core/app_error.h"
#include "platform/core/error_log.h"

namespace kesrow {
namespace {

std::map<StyledKind, std::function<StyledWindow&()>>& Registry() {
  static std::map<StyledKind, std::function<StyledWindow&()>> registry;
  return registry;
}

// The registered windows in the order a step reaches them.
void Each(std::initializer_list<StyledKind> order, const std::function<void(StyledWindow&)>& f) {
  for (StyledKind k : order) {
    auto it = Registry().find(k);
    if (it != Registry().end()) f(it->second());
  }
}

using K = StyledKind;

const MainWindowParts* mainParts = nullptr;

void Apply(const Appearance& a) {
  // The main window calls this from its load on: styled as soon as it exists.
  if (!mainParts) return;
  const MainWindowParts& m = *mainParts;
  m.window->Load();  // a use of a window loads it, also one during its creation
  const std::vector<forms::Label*>& captions = m.captions;
  // The main window's controls that take the font styles: the captions and the buttons.
  std::vector<forms::Control*> styled;
  for (auto* c : captions) styled.push_back(c);
  for (auto* b : m.buttons) styled.push_back(b);
  // Those that take the font, after the reply-to name's caption: the styled ones and the
  // text boxes and lists.
  std::vector<forms::Control*> fonted = styled;
  for (forms::Control* c : m.fontOnly) fonted.push_back(c);

  if (a.foreColor) {
    uint32_t c = *a.foreColor;
    for (auto* l : captions) l->SetForeColor(c);
    m.accountList->SetForeColor(c);
    m.messageList->SetForeColor(c);
    Each({K::AddressBook, K::Composer, K::Progress, K::Signature, K::Viewer},
         [c](StyledWindow& w) { w.StyleLabelColor(c); });
  }
  if (a.backColor) {
    uint32_t c = *a.backColor;
    Each({K::Signature, K::Progress, K::AddressBook, K::Viewer, K::Composer},
         [c](StyledWindow& w) { w.StyleBackColor(c); });
    m.window->SetBackColor(c);
    for (auto* l : captions) l->SetBackColor(c);
    m.accountList->SetBackColor(c);
    m.messageList->SetBackColor(c);
  }
  if (a.styles) {
    for (auto* c : styled) c->SetFontBold(a.styles->bold);
    for (auto* c : styled) c->SetFontItalic(a.styles->italic);
    for (auto* c : styled) c->SetFontUnderline(a.styles->underline);
  }
  if (a.passwordChar) m.password->SetPasswordChar(*a.passwordChar);
  if (!a.storedFontName.empty()) {
    const std::string& name = a.storedFontName;
    m.replyToNameCaption->SetFontName(name);
    Each({K::Viewer, K::Composer, K::Signature, K::AddressBook},
         [&](StyledWindow& w) { w.StyleFontName(name); });
    for (auto* c : fonted) c->SetFontName(name);
  }
  if (a.fontSize) {
    double size = *a.fontSize;
    m.replyToNameCaption->SetFontSize(size);
    Each({K::Viewer, K::Composer, K::Signature, K::AddressBook},
         [&](StyledWindow& w) { w.StyleFontSize(size); });
    for (auto* c : fonted) c->SetFontSize(size);
  }
}

}  // namespace

void SetMainWindowParts(const MainWindowParts* parts) { mainParts = parts; }

void ForgetMainWindowParts(const MainWindowParts* parts) {
  if (mainParts == parts) mainParts = nullptr;
}

const MainWindowParts* LoadedMainWindow() {
  return mainParts && mainParts->window && mainParts->window->IsLoaded() ? mainParts : nullptr;
}

void RegisterStyledWindow(StyledKind kind, std::function<StyledWindow&()> sharedInstance) {
  if (sharedInstance)
    Registry()[kind] = std::move(sharedInstance);
  else
    Registry().erase(kind);
}

void FontChange(std::string& fontName, const std::string& fontSize) {
  try {
    Appearance a = ReadAppearance(fontSize);
    fontName = a.storedFontName;
    Apply(a);
  } catch (const AppError& e) {
    LogError("Mail", "FontChange", e);
  } catch (const std::exception& e) {
    LogError("Mail", "FontChange", err::kDeviceIo, e.what());
  }
}

}  // namespace kesrow
