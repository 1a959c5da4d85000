// FontChange: applies the stored colours, font styles, password mask and font to the main
// window and to the shared instances of the windows registered below.
#pragma once

#include <cstdint>
#include <functional>
#include <string>

namespace kesrow {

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
