// Where the program's files live on this platform.
#pragma once

#include <string>

namespace kesrow {

// $HOME, else the password database's home folder, else "/".
std::string HomeFolder();
// The folder the data folder defaults into (the "Windows folder"): $XDG_DATA_HOME when it is
// an absolute path, else ~/.local/share. No trailing "/".
std::string WindowsFolder();
// $XDG_CONFIG_HOME when it is an absolute path, else ~/.config. No trailing "/".
std::string XdgConfigHome();
// The program's configuration folder, home of the settings hive: $XDG_CONFIG_HOME/kesrow
// (absolute paths only), else ~/.config/kesrow. No trailing "/".
std::string ConfigFolder();

}  // namespace kesrow
