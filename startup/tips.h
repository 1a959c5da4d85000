// The tips of the tip of the day: one tip per line of the tips file in the help folder.
#pragma once

#include <string>
#include <vector>

namespace kesrow {

inline constexpr const char* kTipsFileName = "Kesrow.tips";

// The tips of the day, as the tip window keeps them while it is open.
class TipList {
 public:
  // Appends every line of the file (ended by CR LF, CR or LF; the last needs no end) to the
  // list, then draws a tip. False for an empty path or a file that cannot be read.
  bool LoadTips(const std::string& path);
  // Draws the current tip at random, 1 to the number of tips, each as likely.
  void ShowRandomTip();
  // The current tip; nullptr while the list is empty.
  const std::string* CurrentTip() const;

  const std::vector<std::string>& tips() const { return tips_; }
  size_t current() const { return current_; }

 private:
  std::vector<std::string> tips_;
  size_t current_ = 0;  // 1-based
};

// The sentence shown under "Did you know..." when the file is missing.
std::string TipsNotFoundText(const std::string& helpFolder);

}  // namespace kesrow
