/*
 * Splits the tips file into lines and keeps a 1-based index into them; LoadTips draws the first
 * tip, and CurrentTip maps the index back to a line.
 */
#include "startup/tips.h"

#include "platform/core/file_io.h"
#include "platform/core/random.h"

namespace kesrow {

bool TipList::LoadTips(const std::string& path) {
  if (path.empty() || !IsRegularFile(path)) return false;
  std::string text;
  if (!ReadWholeFile(path, text)) return false;
  size_t start = 0;
  while (start < text.size()) {
    size_t end = text.find_first_of("\r\n", start);
    if (end == std::string::npos) {
      tips_.push_back(text.substr(start));
      break;
    }
    tips_.push_back(text.substr(start, end - start));
    // CR LF counts as one line end: for "a\r\nb" start moves from 1 to 3. A final line end adds no
    // empty tip, but blank lines between others do.
    start = end + ((text[end] == '\r' && end + 1 < text.size() && text[end + 1] == '\n') ? 2 : 1);
  }
  ShowRandomTip();
  return true;
}

void TipList::ShowRandomTip() {
  current_ = tips_.empty() ? 1 : random().Below(static_cast<uint32_t>(tips_.size())) + 1;
}

const std::string* TipList::CurrentTip() const {
  if (tips_.empty() || current_ < 1 || current_ > tips_.size()) return nullptr;
  return &tips_[current_ - 1];
}

std::string TipsNotFoundText(const std::string& helpFolder) {
  return "That the " + helpFolder + kTipsFileName + " file was not found?";
}

}  // namespace kesrow
