// The options dialog without its window: what its controls show when it loads (or is shown
// again while loaded), and what Apply and OK write, in their orders.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "store/options.h"

namespace kesrow {

// What the controls show after the load. An absent value leaves its control as designed
// (or, when the loaded dialog is shown again, as it stands): a setting that is missing,
// or one that could not be read or has no valid value.
struct OptionsShown {
  std::optional<std::string> bgi;           // Text2
  std::optional<std::string> smtp, email, maxSize, passwordChar;
  std::optional<std::string> fontName;      // the preview's font and caption
  OptionBoxes boxes{};                      // checked where the stored Opt sets the position
  std::optional<std::string> fontSize;      // txtFSize
  std::optional<uint32_t> foreColor, backColor;  // the preview's colours
  std::optional<bool> splashChecked;
  std::optional<int> splashSeconds;         // the slider, 1 to 30
  std::string name;                         // txtName; "" for a missing Name
  bool tips = true;                         // chkTips: checked unless ShowTips is "0"
};
// Reads every value the dialog shows, each on its own.
OptionsShown ReadOptionsShown();

// The slider's whole seconds for a stored Splash of milliseconds: rounded to the nearest
// second, halves to the even one; nullopt for a value that is no whole number or falls
// outside 1 to 30 seconds.
std::optional<int> SplashSecondsFromText(const std::string& stored);
// lblSplash: "Duration of 1 second", "Duration of 8 seconds".
std::string SplashDurationText(int64_t seconds);

// What the controls hold when Apply or OK runs.
struct OptionsEntered {
  std::string bgi, fontName, passwordChar, fontSize, smtp, email, maxSize, name;
  uint32_t foreColor = 0, backColor = 0;
  OptionBoxes boxes{};
  bool splashChecked = true;
  int splashSeconds = 3;
  bool tips = true;
  std::string selectedFont;  // the font box's selected entry, for FontChange
};

// What Apply and OK change besides the settings: the main window and the styled windows.
class OptionsEffects {
 public:
  virtual ~OptionsEffects() = default;
  // The main window's background picture from `path`; "" clears it. Throws AppError when
  // the file is no picture that can be loaded.
  virtual void LoadBackgroundPicture(const std::string& path) = 0;
  virtual void SetPasswordMask(const std::string& mask) = 0;
  virtual void ShowBackgroundPicture(bool shown) = 0;
  virtual void FontChange(const std::string& fontName, const std::string& fontSize) = 0;
};

// Apply: writes the settings and applies them, in Apply's order; the dialog stays. OK: the
// same values in OK's order, without FontChange (the unload applies the font). A step that
// fails is logged as the dialog's ("frmOptions", "cmdApply" or "cmdOK") and ends the
// command: what was written before stays. Returns false then.
bool ApplyOptions(const OptionsEntered& entered, OptionsEffects& effects);
bool SaveOptionsForOk(const OptionsEntered& entered, OptionsEffects& effects);

}  // namespace kesrow
