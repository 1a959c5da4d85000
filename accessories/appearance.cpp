/*
 * Turns stored settings into appearance values. ColorFromText and FontSizeFromText parse text
 * through NumberFromText and check its range. ReadAppearance gathers the steps FontChange applies,
 * and ReadLabelLook gathers the labels' look. In ReadAppearance an invalid colour or size goes to
 * ReportOnce, whose set of reported setting names lasts for the run until ResetAppearanceReports
 * clears it. ReadLabelLook drops invalid values without any report.
 */
#include "accessories/appearance.h"

#include <set>

#include "platform/core/app_error.h"
#include "platform/core/error_log.h"
#include "platform/core/value_text.h"
#include "store/options.h"
#include "store/settings.h"

namespace kesrow {
namespace {

// Built on first use and kept for the whole run; ReportOnce adds to it and ResetAppearanceReports
// empties it.
std::set<std::string>& Reported() {
  static std::set<std::string> reported;
  return reported;
}

// A bad stored value would otherwise show its box at every call, several times a start.
void ReportOnce(const std::string& setting, const std::string& value) {
  // The set is keyed by setting name, not value, so a second bad value for the same setting, even
  // a different one, is not logged again.
  if (!Reported().insert(setting).second) return;
  LogError("Mail", "FontChange", err::kTypeMismatch,
           "Type mismatch: " + setting + " \"" + value + "\" is skipped");
}

}  // namespace

std::optional<uint32_t> ColorFromText(const std::string& text) {
  auto v = NumberFromText(text);
  // The cast test rejects a fraction: 255.5 casts to 255 and fails. 16777215 (0xFFFFFF) passes,
  // while 16777216 and anything negative fail.
  if (!v || *v != static_cast<int64_t>(*v) || *v < 0 || *v > 0xFFFFFF) return std::nullopt;
  return static_cast<uint32_t>(*v);
}

std::optional<double> FontSizeFromText(const std::string& text) {
  auto v = NumberFromText(text);
  // Zero and negatives fail, 2048 passes and 2048.5 fails.
  if (!v || *v <= 0 || *v > 2048) return std::nullopt;
  return *v;
}

Appearance ReadAppearance(const std::string& fontSize) {
  Appearance a;
  std::string fore = ReadSetting("FontColor");
  if (IsSet(fore)) {
    a.foreColor = ColorFromText(fore);
    if (!a.foreColor) ReportOnce("FontColor", fore);
  }
  std::string back = ReadSetting("BackColor");
  // BackColor is tested only against "False", unlike FontColor's IsSet, so any other text reaches
  // ColorFromText and may be reported.
  if (back != "False") {
    a.backColor = ColorFromText(back);
    if (!a.backColor) ReportOnce("BackColor", back);
  }
  std::string opt = ReadSetting("Opt");
  // Opt text shorter than three characters leaves the styles step absent.
  if (opt != "False" && opt.size() >= 3) {
    a.styles = FontStyles{OptionSet(opt, Option::Bold), OptionSet(opt, Option::Italic),
                          OptionSet(opt, Option::Underline)};
  }
  std::string mask = ReadSetting("PMask");
  if (mask != "False") a.passwordChar = mask;
  a.storedFontName = ReadSetting("FontName");
  // An empty or "False" size skips the step without a report.
  if (!fontSize.empty() && fontSize != "False") {
    a.fontSize = FontSizeFromText(fontSize);
    if (!a.fontSize) ReportOnce("FontSize", fontSize);
  }
  return a;
}

LabelLook ReadLabelLook(NumberReading reading) {
  LabelLook look;
  if (std::string v = ReadSetting("FontColor"); IsSet(v)) look.foreColor = ColorFromText(v);
  if (std::string v = ReadSetting("BackColor"); IsSet(v)) look.backColor = ColorFromText(v);
  if (std::string v = ReadSetting("FontName"); IsSet(v)) look.fontName = v;
  if (std::string v = ReadSetting("FontSize"); IsSet(v)) {
    // CLibrary goes through RealFromText, with the same range of above 0 and at most 2048 checked
    // here instead of by FontSizeFromText.
    if (reading == NumberReading::Decimal) {
      look.fontSize = FontSizeFromText(v);
    } else if (auto size = RealFromText(v); size && *size > 0 && *size <= 2048) {
      look.fontSize = size;
    }
  }
  return look;
}

void ResetAppearanceReports() { Reported().clear(); }

}  // namespace kesrow
