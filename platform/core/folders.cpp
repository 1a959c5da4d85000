/*
 * Resolves the per-user folders: the home folder from $HOME or else the password database, and the
 * data and configuration folders from their XDG variables, falling back under home; each is
 * returned without trailing slashes.
 */
#include "platform/core/folders.h"

#include <pwd.h>
#include <unistd.h>

#include <cstdlib>
#include <vector>

namespace kesrow {
namespace {

// An XDG folder variable counts only when set to an absolute path.
std::string XdgFolder(const char* variable, const char* fallbackUnderHome) {
  const char* v = std::getenv(variable);
  // A relative or empty value falls back, so XDG_CONFIG_HOME=conf gives $HOME/.config; trailing
  // slashes then go, though "/" itself stays.
  std::string folder = (v && v[0] == '/') ? std::string(v) : HomeFolder() + fallbackUnderHome;
  while (folder.size() > 1 && folder.back() == '/') folder.pop_back();
  return folder;
}

}  // namespace

std::string HomeFolder() {
  const char* home = std::getenv("HOME");
  std::string folder;
  if (home && *home) {
    folder = home;
  } else {
    // sysconf gives -1 when there is no fixed limit, and 16384 bytes are used then.
    long n = ::sysconf(_SC_GETPW_R_SIZE_MAX);
    std::vector<char> buf(n > 0 ? static_cast<size_t>(n) : 16384);
    struct passwd pw{};
    struct passwd* found = nullptr;
    if (::getpwuid_r(::getuid(), &pw, buf.data(), buf.size(), &found) == 0 && found &&
        found->pw_dir && *found->pw_dir)
      folder = found->pw_dir;
    else
      folder = "/";
  }
  while (folder.size() > 1 && folder.back() == '/') folder.pop_back();
  return folder;
}

std::string WindowsFolder() { return XdgFolder("XDG_DATA_HOME", "/.local/share"); }

std::string XdgConfigHome() { return XdgFolder("XDG_CONFIG_HOME", "/.config"); }

std::string ConfigFolder() { return XdgConfigHome() + "/kesrow"; }

}  // namespace kesrow
