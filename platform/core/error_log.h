// The error log: one line per reported error in kesrow.log, and the same facts in a box.
#pragma once

#include <cstdint>
#include <string>

#include "platform/core/app_error.h"

namespace kesrow {

// Where LogError writes: DataFolder + "kesrow.log" once the loader ran, empty before.
extern std::string LogPath;

// Appends the line to LogPath (skipped when that cannot be done) and shows the error box.
// Never throws; always true.
bool LogError(const std::string& module, const std::string& subroutine, int64_t number,
              const std::string& description);
inline bool LogError(const std::string& module, const std::string& subroutine, const AppError& e) {
  return LogError(module, subroutine, e.number, e.description);
}

// Only the log line, no box; false when it could not be written. For a report whose box
// was shown before LogPath was known.
bool WriteErrorLine(const std::string& module, const std::string& subroutine, int64_t number,
                    const std::string& description);

// The fields after "Time: " of a log line and of the box: time, date, labels, number, text.
std::string ErrorFields(const std::string& module, const std::string& subroutine, int64_t number,
                        const std::string& description);

}  // namespace kesrow
