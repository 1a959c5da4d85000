// One key at a time of the program's INI files (mailbox indexes, filter file, address book).
// Neither routine shows or logs anything; a refused write leaves the file as it was.
#pragma once

#include <string>

#include "store/any_value.h"

namespace kesrow {

// The key's value, at most 999 characters; "" when the file, section or key is missing.
std::string ReadIni(const std::string& section, const std::string& key, const std::string& file);
// Writes the value as text; CR, LF and NUL in it become blanks, so text from a mail can never
// forge a key or a section line.
void WriteIni(const std::string& section, const std::string& key, const AnyValue& value,
              const std::string& file);

}  // namespace kesrow
