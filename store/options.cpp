#include "store/options.h"

#include "store/settings.h"

namespace kesrow {

bool OptionSet(std::string_view opt, Option position) {
  if (opt == "False") return false;
  size_t at = static_cast<size_t>(position);
  if (opt.size() < at) return false;
  char c = opt[at - 1];
  return c >= '1' && c <= '9';
}

bool StoredOption(Option position) { return OptionSet(ReadSetting("Opt"), position); }

}  // namespace kesrow
