/*
 * Loads the options dialog's settings into OptionsShown and writes OptionsEntered back with its
 * side effects. Stored treats "False" and failed reads as missing. Apply and OK take the same step
 * closures from StepsFor and run them in different orders through RunSteps. RunSteps stops at the
 * first exception and logs it, keeping any earlier writes.
 */
#include "accessories/options_dialog.h"

#include <functional>
#include <vector>

#include "accessories/appearance.h"
#include "platform/core/app_error.h"
#include "platform/core/error_log.h"
#include "platform/core/value_text.h"
#include "store/settings.h"

namespace kesrow {
namespace {

// A stored value that is there, or nullopt for a missing one or a read that failed.
std::optional<std::string> Stored(const std::string& name) {
  try {
    std::string value = ReadSetting(name);
    // The text "False" counts as missing, and so does any exception thrown by the read.
    if (value == "False") return std::nullopt;
    return value;
  } catch (...) {
    return std::nullopt;
  }
}

// Runs the command's steps in order; the first that throws is logged and ends it.
bool RunSteps(const char* subroutine, const std::vector<std::function<void()>>& steps) {
  try {
    for (const auto& step : steps) step();
    return true;
  } catch (const AppError& e) {
    LogError("frmOptions", subroutine, e);
  } catch (const std::exception& e) {
    // Any other standard exception is logged under the invalid-procedure-call code, with its
    // message.
    LogError("frmOptions", subroutine, err::kInvalidProcedureCall, e.what());
  }
  return false;
}

std::string SplashMilliseconds(const OptionsEntered& e) {
  // An unchecked box stores "0". Otherwise the seconds become milliseconds, so 8 gives "8000"; the
  // 64-bit multiply cannot overflow.
  return e.splashChecked ? std::to_string(int64_t{e.splashSeconds} * 1000) : "0";
}

}  // namespace

std::optional<int> SplashSecondsFromText(const std::string& stored) {
  std::optional<int64_t> ms = WholeNumberFromText(stored);
  // Negative values are rejected before dividing, because % gives a negative remainder for them.
  if (!ms || *ms < 0) return std::nullopt;
  int64_t seconds = *ms / 1000, rest = *ms % 1000;
  // Rounds half to even: 2500 stays 2, 3500 becomes 4, 2501 becomes 3. 400 rounds to 0 and is
  // rejected below.
  if (rest > 500 || (rest == 500 && seconds % 2 == 1)) ++seconds;
  if (seconds < 1 || seconds > 30) return std::nullopt;
  return static_cast<int>(seconds);
}

std::string SplashDurationText(int64_t seconds) {
  return "Duration of " + std::to_string(seconds) + (seconds == 1 ? " second" : " seconds");
}

OptionsShown ReadOptionsShown() {
  OptionsShown shown;
  shown.bgi = Stored("BGI");
  shown.smtp = Stored("smtp");
  shown.email = Stored("email");
  shown.maxSize = Stored("MaxSize");
  shown.passwordChar = Stored("PMask");
  shown.fontName = Stored("FontName");
  // A damaged or older Opt: what it cannot give stays unchecked, as designed.
  if (std::optional<std::string> opt = Stored("Opt")) shown.boxes = OptionsFromText(*opt);
  shown.fontSize = Stored("FontSize");
  if (std::optional<std::string> fore = Stored("FontColor")) shown.foreColor = ColorFromText(*fore);
  if (std::optional<std::string> back = Stored("BackColor")) shown.backColor = ColorFromText(*back);
  // An empty Splash leaves both splash controls as designed. "0" unchecks the box, and any other
  // value checks it, though the slider stays as it is if the seconds are out of range.
  if (std::optional<std::string> splash = Stored("Splash"); splash && !splash->empty()) {
    if (*splash == "0") {
      shown.splashChecked = false;
    } else {
      shown.splashChecked = true;
      shown.splashSeconds = SplashSecondsFromText(*splash);
    }
  }
  shown.name = Stored("Name").value_or("");
  // Only "0" unchecks the tips box; a missing ShowTips leaves it checked.
  shown.tips = Stored("ShowTips").value_or("") != "0";
  return shown;
}

namespace {

// The steps Apply and OK share, each one write (or effect); the two commands differ only in
// their order and in FontChange.
struct SaveSteps {
  std::function<void()> bgi, fontName, mask, foreColor, backColor, fontSize, smtp, opt, maxSize,
      email, fontChange, picture, tips, splash, name;
};

SaveSteps StepsFor(const OptionsEntered& e, OptionsEffects& fx) {
  // Each write step holds its own copy of the value.
  auto write = [](const char* name, std::string value) {
    return [name, value = std::move(value)] { WriteSetting(name, value); };
  };
  SaveSteps s;
  // The other closures capture e and fx by reference, so both must outlive the steps; ApplyOptions
  // and SaveOptionsForOk run them inside the same call.
  s.bgi = [&] {
    WriteSetting("BGI", e.bgi);
    // LoadBackgroundPicture may throw, and then the remaining steps do not run.
    if (e.bgi != "False") fx.LoadBackgroundPicture(e.bgi);
  };
  s.fontName = write("FontName", e.fontName);
  s.mask = [&] {
    // An empty mask is neither written nor applied.
    if (e.passwordChar.empty()) return;
    WriteSetting("PMask", e.passwordChar);
    fx.SetPasswordMask(e.passwordChar);
  };
  s.foreColor = write("FontColor", std::to_string(e.foreColor));
  s.backColor = write("BackColor", std::to_string(e.backColor));
  s.fontSize = write("FontSize", e.fontSize);
  s.smtp = write("smtp", e.smtp);
  s.opt = write("Opt", AssembleOptions(e.boxes));
  s.maxSize = write("MaxSize", e.maxSize);
  s.email = write("email", e.email);
  s.fontChange = [&] { fx.FontChange(e.selectedFont, e.fontSize); };
  s.picture = [&] {
    // Option positions start at 1, so one is taken off for the index. The picture shows while the
    // no-background box is unchecked.
    fx.ShowBackgroundPicture(!e.boxes[static_cast<size_t>(Option::NoBackground) - 1]);
  };
  s.tips = write("ShowTips", e.tips ? "1" : "0");
  s.splash = write("Splash", SplashMilliseconds(e));
  s.name = write("Name", e.name);
  return s;
}

}  // namespace

bool ApplyOptions(const OptionsEntered& e, OptionsEffects& fx) {
  SaveSteps s = StepsFor(e, fx);
  // Apply runs fontChange as its eleventh step.
  return RunSteps("cmdApply", {s.bgi, s.fontName, s.mask, s.foreColor, s.backColor, s.fontSize,
                               s.smtp, s.opt, s.maxSize, s.email, s.fontChange, s.picture, s.tips,
                               s.splash, s.name});
}

bool SaveOptionsForOk(const OptionsEntered& e, OptionsEffects& fx) {
  SaveSteps s = StepsFor(e, fx);
  // OK moves tips and splash ahead of opt and leaves out fontChange.
  return RunSteps("cmdOK", {s.bgi, s.fontName, s.mask, s.foreColor, s.backColor, s.fontSize,
                            s.smtp, s.tips, s.splash, s.opt, s.maxSize, s.email, s.picture,
                            s.name});
}

}  // namespace kesrow
