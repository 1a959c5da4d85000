#include "accessories/ui/font_change.h"

#include <map>
#include <vector>

#include "accessories/appearance.h"
#include "mainwin/frmMain.h"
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

void Apply(const Appearance& a) {
  frmMain& m = forms::Single<frmMain>();
  std::vector<forms::Label*> captions = {&m.Label1, &m.Label2, &m.Label3, &m.Label5,
                                         &m.Label6, &m.Label7, &m.lblReplyTo};
  std::vector<forms::CommandButton*> buttons = {
      &m.cmdSend, &m.cmdSave,   &m.cmdRemove, &m.cmdRename,   &m.cmdAdd,   &m.cmdCheckMail,
      &m.cmdHide, &m.cmdAbout, &m.cmdMMBrowse, &m.cmdMMNone, &m.cmdMMPlay};
  // The main window's controls that take the font styles: the captions and the buttons.
  std::vector<forms::Control*> styled;
  for (auto* c : captions) styled.push_back(c);
  for (auto* b : buttons) styled.push_back(b);
  // Those that take the font, after Label8: the styled ones and the text boxes and lists.
  std::vector<forms::Control*> fonted = styled;
  for (forms::Control* c : std::initializer_list<forms::Control*>{
           &m.Text2, &m.txtUser, &m.txtPass, &m.txtReplyTo, &m.List1, &m.lstEmails})
    fonted.push_back(c);

  if (a.foreColor) {
    uint32_t c = *a.foreColor;
    for (auto* l : captions) l->SetForeColor(c);
    m.List1.SetForeColor(c);
    m.lstEmails.SetForeColor(c);
    Each({K::AddressBook, K::Composer, K::Progress, K::Signature, K::Viewer},
         [c](StyledWindow& w) { w.StyleLabelColor(c); });
  }
  if (a.backColor) {
    uint32_t c = *a.backColor;
    Each({K::Signature, K::Progress, K::AddressBook, K::Viewer, K::Composer},
         [c](StyledWindow& w) { w.StyleBackColor(c); });
    m.SetBackColor(c);
    for (auto* l : captions) l->SetBackColor(c);
    m.List1.SetBackColor(c);
    m.lstEmails.SetBackColor(c);
  }
  if (a.styles) {
    for (auto* c : styled) c->SetFontBold(a.styles->bold);
    for (auto* c : styled) c->SetFontItalic(a.styles->italic);
    for (auto* c : styled) c->SetFontUnderline(a.styles->underline);
  }
  if (a.passwordChar) m.txtPass.SetPasswordChar(*a.passwordChar);
  if (!a.storedFontName.empty()) {
    const std::string& name = a.storedFontName;
    m.Label8.SetFontName(name);
    Each({K::Viewer, K::Composer, K::Signature, K::AddressBook},
         [&](StyledWindow& w) { w.StyleFontName(name); });
    for (auto* c : fonted) c->SetFontName(name);
  }
  if (a.fontSize) {
    double size = *a.fontSize;
    m.Label8.SetFontSize(size);
    Each({K::Viewer, K::Composer, K::Signature, K::AddressBook},
         [&](StyledWindow& w) { w.StyleFontSize(size); });
    for (auto* c : fonted) c->SetFontSize(size);
  }
}

}  // namespace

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
