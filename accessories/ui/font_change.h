// FontChange: applies the stored colours, font styles, password mask and font to the main
// window and to the shared instances of the windows registered below.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "platform/forms/common_controls.h"
#include "platform/forms/controls.h"
#include "platform/forms/form.h"

namespace kesrow {

// The main window's controls that the accessories change. The main window gives them when
// it is made and takes them back when it goes, so that no accessory includes the main
// window (it stands above them).
struct MainWindowParts {
  forms::Form* window = nullptr;
  std::vector<forms::Label*> captions;         // colours, font styles and font
  std::vector<forms::CommandButton*> buttons;  // font styles and font
  forms::Label* replyToNameCaption = nullptr;  // the font, before everything else
  std::vector<forms::Control*> fontOnly;       // text boxes and lists: the font alone
  forms::ListBox* accountList = nullptr;       // colours and font
  forms::ListView* messageList = nullptr;      // colours and font
  forms::TextBox* password = nullptr;          // the password mask
  forms::Image* background = nullptr;          // the background picture
};
void SetMainWindowParts(const MainWindowParts* parts);
// Takes them back, unless a newer main window gave its own meanwhile (an unloaded window
// is deleted later, possibly after the next one was made).
void ForgetMainWindowParts(const MainWindowParts* parts);
// The main window's parts while it is loaded; nullptr otherwise.
const MainWindowParts* LoadedMainWindow();

// A shared window that FontChange styles besides the main window; each applies a value to
// the controls its own window lists.
class StyledWindow {
 public:
  virtual ~StyledWindow() = default;
  virtual void StyleLabelColor(uint32_t color) = 0;
  virtual void StyleBackColor(uint32_t color) = 0;
  virtual void StyleFontName(const std::string& name) = 0;
  virtual void StyleFontSize(double points) = 0;
};

enum class StyledKind { AddressBook, Composer, Progress, Signature, Viewer };

// The window's shared instance, loaded (hidden) when it is not loaded yet. A window's module
// registers it once (an empty function takes it out); an unregistered kind is passed over.
void RegisterStyledWindow(StyledKind kind, std::function<StyledWindow&()> sharedInstance);

// `fontName` is not used: the stored FontName is applied and given back in it. `fontSize`
// "" or "False" applies no size. A stored value that is no valid colour or size is skipped
// (and reported once per run); any other error ends it through LogError.
void FontChange(std::string& fontName, const std::string& fontSize);

}  // namespace kesrow
