// What the composer window shows that does not need the window.
#pragma once

#include <string>

namespace kesrow {

// "subject, recipients" when both are given, else whichever is, else "".
std::string ComposerCaption(const std::string& subject, const std::string& recipients);

// A recipient box's text after text was dropped on it: the text alone in an empty box,
// else appended after ", ".
std::string WithDroppedRecipients(const std::string& current, const std::string& dropped);

}  // namespace kesrow
