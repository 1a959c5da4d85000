// The first start: when the settings hold no Outbox name yet, a full set of defaults is
// written, the default appearance applied and the setup wizard shown.
#pragma once

#include <string>
#include <utility>
#include <vector>

#include "store/globals.h"  // PlaceholderServer

namespace kesrow {

// The placeholder address of the defaults: reserved, it can never reach a real person.
inline constexpr const char* PlaceholderAddress = "you@example.com";

// The values a first start writes, in the order they are written. Some names come twice;
// the later value is the one that stays.
const std::vector<std::pair<std::string, std::string>>& FirstRunDefaults();

// What the first start needs of the windows.
class FirstStartWindows {
 public:
  virtual ~FirstStartWindows() = default;
  // FontChange with "Arial" and "8"; it runs the main window's load, still hidden.
  virtual void ApplyDefaultAppearance() = 0;
  // The setup wizard, modal; returns when it is closed.
  virtual void ShowSetupWizard() = 0;
};

enum class FirstStartResult {
  NotFirstStart,  // the settings name an Outbox (or cannot be read): nothing done
  Done,           // defaults written, appearance applied, wizard shown and closed
  EndProgram,     // the settings could not be created: the box was shown, end at once
};

// The main window's creation hook. A settings store that exists but cannot be read is not
// a first start: writing defaults over it would destroy the user's settings.
FirstStartResult RunFirstStartCheck(FirstStartWindows& windows);

}  // namespace kesrow
