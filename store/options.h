// The option string Opt: ten flags, each "0" or "1", position 1 first. Every reader of a
// flag goes through here, so that all of them count a position the same way.
#pragma once

#include <array>
#include <cstddef>
#include <string>
#include <string_view>

namespace kesrow {

// The positions, counted from 1 as the setting's users name them.
enum class Option : size_t {
  AutoRetrieve = 1,   // stored and reloaded only
  CheckOnStart = 2,   // stored and reloaded only
  Bold = 3,           // the main window's captions and buttons
  Italic = 4,
  Underline = 5,
  NoBackground = 6,   // the main window's background picture hidden at start
  Signature = 7,      // a new composer starts with the signature on
  LeaveOnServer = 8,  // no DELE after a download
  NoProgress = 9,     // the floating progress window stays hidden
  Rtf = 10,           // a new composer starts in rich text
};

// A position counts as set when the text is long enough to hold it and its character
// there is a digit of 1 or more. "False" (the missing setting) and the empty text set
// nothing; neither does a shorter text.
bool OptionSet(std::string_view opt, Option position);

// The same for the stored setting Opt.
bool StoredOption(Option position);

// The ten flags, position 1 first, as they are stored: "0" or "1" each, always ten.
using OptionBoxes = std::array<bool, 10>;
std::string AssembleOptions(const OptionBoxes& boxes);
// What each position of `opt` says by the rule above.
OptionBoxes OptionsFromText(std::string_view opt);

}  // namespace kesrow
