// What the composer window shows that does not need the window: its caption and the lists
// it refills each time it becomes active.
#pragma once

#include <string>
#include <vector>

namespace kesrow {

// "subject, recipients" when both are given, else whichever is, else "".
std::string ComposerCaption(const std::string& subject, const std::string& recipients);

// The address book's nicknames (keys Nick0, Nick1, ... of section [Index] of `addressBook`),
// up to the first that is empty or "False".
std::vector<std::string> ReadNicknames(const std::string& addressBook);

// The signature names Sig0 .. Sig<NSig - 1>, as stored (a missing one reads "False"). When
// Sig0 or NSig is not set, one signature "Standard" is stored first. An NSig that is not a
// whole number from 1 to 1000 counts as 1.
std::vector<std::string> ReadSignatureNames();

// A recipient box's text after text was dropped on it: the text alone in an empty box,
// else appended after ", ".
std::string WithDroppedRecipients(const std::string& current, const std::string& dropped);

}  // namespace kesrow
