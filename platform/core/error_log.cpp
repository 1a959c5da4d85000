/*
 * Formats an error report as one text of time, date, module, subroutine, number and description.
 * WriteErrorLine appends it to the log at LogPath with a "Time: " prefix and a CRLF ending, and
 * LogError shows the same text in a critical message box. LogError writes the line first and then
 * shows the box, and swallows any exception from either, so a report never throws.
 */
#include "platform/core/error_log.h"

#include "platform/core/clock.h"
#include "platform/core/file_io.h"
#include "platform/core/prompter.h"

namespace kesrow {

std::string LogPath;

std::string ErrorFields(const std::string& module, const std::string& subroutine, int64_t number,
                        const std::string& description) {
  LocalTime now = clock().Now();
  // The log has always shown the low 16 bits as a signed number.
  auto shown = static_cast<int16_t>(static_cast<uint16_t>(static_cast<uint64_t>(number) & 0xFFFF));
  // The number shown is its low 16 bits read as signed: 65535 appears as -1, and 70000 (0x11170)
  // appears as 4464.
  return TimeText(now) + ", Date: " + DateText(now) + ", In Module: " + module +
         ", In Subroutine: " + subroutine + ", #" + std::to_string(shown) + " - " + description;
}

bool WriteErrorLine(const std::string& module, const std::string& subroutine, int64_t number,
                    const std::string& description) {
  try {
    // An empty LogPath gives false without touching the disk. The append does not fsync, and any
    // exception from building or appending the line becomes false.
    return !LogPath.empty() &&
           AppendToFile(LogPath,
                        "Time: " + ErrorFields(module, subroutine, number, description) + "\r\n",
                        /*sync=*/false);
  } catch (...) {
    return false;
  }
}

bool LogError(const std::string& module, const std::string& subroutine, int64_t number,
              const std::string& description) {
  // The box below is shown whatever happened to the file.
  WriteErrorLine(module, subroutine, number, description);
  try {
    prompter().MsgBox("ERROR! Debug info logged; Time: " +
                          ErrorFields(module, subroutine, number, description),
                      MsgButtons::Ok, MsgIcon::Critical, kAppTitle);
  } catch (...) {
  }
  return true;
}

}  // namespace kesrow
