// What the composer window shows that does not need the window.
#pragma once

#include <string>
#include <vector>

namespace kesrow {

// "subject, recipients" when both are given, else whichever is, else "".
std::string ComposerCaption(const std::string& subject, const std::string& recipients);

// A recipient box's text after text was dropped on it: the text alone in an empty box,
// else appended after ", ".
std::string WithDroppedRecipients(const std::string& current, const std::string& dropped);

// What closing a composer would lose: its recipients, subject, body text and attachments.
// Closing asks only when the user changed something since the window opened
// (`MayDropTypedWork`): a reply that was opened and closed untouched loses nothing the user
// wrote.
struct ComposerContent {
  std::string to, cc, subject, body;
  std::vector<std::string> attachments;  // as the attachment list shows them
  bool operator==(const ComposerContent&) const = default;
};

// The question a composer asks before it closes with work in it; Yes closes.
inline constexpr const char* kDiscardMessageText = "Discard this message?";

}  // namespace kesrow
