/*
 * Composes the composer window's caption and the text a recipient box holds after a drop, joining
 * parts with ", ".
 */
#include "composer/composer_window.h"

namespace kesrow {

std::string ComposerCaption(const std::string& subject, const std::string& recipients) {
  if (!subject.empty() && !recipients.empty()) return subject + ", " + recipients;
  return subject.empty() ? recipients : subject;
}

std::string WithDroppedRecipients(const std::string& current, const std::string& dropped) {
  return current.empty() ? dropped : current + ", " + dropped;
}

}  // namespace kesrow
