// Opening a file or web address with the desktop's default application.
#pragma once

#include <string>
#include <vector>

namespace kesrow {

// Starts the desktop opener (xdg-open) on `target` with an argument vector, never through a
// shell, in `folder` when one is given; does not wait for it. A relative file name that
// begins with "-" is passed as "./name" so the opener cannot read it as an option.
// True when the opener was started.
bool ShellExecute(const std::string& target, const std::string& folder = {});

// Opens a file or web address with the desktop's default application, in `folder` when
// one is given. Whether anything opened is not examined.
void ShellOpen(const std::string& target, const std::string& folder = {});

// Starts argv[0] with these arguments, never through a shell, in `folder` when one is given,
// with standard input from /dev/null; does not wait for it. A program name without "/" is
// looked for on PATH. True when it was started.
bool StartProgram(const std::vector<std::string>& argv, const std::string& folder = {});

// Tests: the program started in place of xdg-open ("" restores it).
void SetShellOpener(const std::string& program);

}  // namespace kesrow
