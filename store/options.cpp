/*
 * Reads and writes the Opt string of flags: OptionSet tests one position counted from 1,
 * StoredOption applies it to the stored setting, and the other two convert between text and ten
 * booleans.
 */
#include "store/options.h"

#include "store/settings.h"

namespace kesrow {

bool OptionSet(std::string_view opt, Option position) {
  if (opt == "False") return false;
  size_t at = static_cast<size_t>(position);
  // Position 1 reads opt[0], so a text of exactly `at` characters still holds the position.
  if (opt.size() < at) return false;
  char c = opt[at - 1];
  return c >= '1' && c <= '9';
}

bool StoredOption(Option position) { return OptionSet(ReadSetting("Opt"), position); }

std::string AssembleOptions(const OptionBoxes& boxes) {
  std::string opt;
  for (bool set : boxes) opt += set ? '1' : '0';
  return opt;
}

OptionBoxes OptionsFromText(std::string_view opt) {
  OptionBoxes boxes{};
  for (size_t i = 0; i < boxes.size(); ++i) boxes[i] = OptionSet(opt, static_cast<Option>(i + 1));
  return boxes;
}

}  // namespace kesrow
