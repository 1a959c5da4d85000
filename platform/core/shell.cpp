/*
 * Starts external programs through posix_spawnp without waiting for them. Each started process id
 * is kept in started, and each StartProgram call first reaps those that have exited, so finished
 * children do not stay as zombies beyond the next start. ShellExecute builds the argument vector
 * for the opener, xdg-open unless SetShellOpener named another program, and hands it to
 * StartProgram; ShellOpen ignores the result.
 */
#include "platform/core/shell.h"

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>

#include <vector>

extern char** environ;

namespace kesrow {
namespace {

std::string opener;
std::vector<pid_t> started;  // reaped later, so finished openers leave no zombies

void ReapFinished() {
  for (size_t i = 0; i < started.size();) {
    int status = 0;
    pid_t r = ::waitpid(started[i], &status, WNOHANG);
    // An entry is dropped once reaped, or when ECHILD says it is no longer a waitable child; a
    // running child (result 0) stays.
    if (r == started[i] || (r < 0 && errno == ECHILD)) {
      // The last entry is moved into this slot and i is not advanced, so that entry is checked
      // next.
      started[i] = started.back();
      started.pop_back();
    } else {
      ++i;
    }
  }
}

bool LooksLikeAddress(const std::string& t) {
  // scheme ":" as in http:, mailto:, file:
  size_t colon = t.find(':');
  if (colon == std::string::npos || colon == 0) return false;
  for (size_t i = 0; i < colon; ++i) {
    char c = t[i];
    // The first character must be a letter; digits, '+', '-' and '.' count only after it, so
    // "-x:y" is not an address.
    bool ok = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') ||
              (i > 0 && ((c >= '0' && c <= '9') || c == '+' || c == '-' || c == '.'));
    if (!ok) return false;
  }
  return true;
}

}  // namespace

void SetShellOpener(const std::string& program) { opener = program; }

bool StartProgram(const std::vector<std::string>& args, const std::string& folder) {
  ReapFinished();
  // An empty argument list or program name fails before anything is spawned.
  if (args.empty() || args[0].empty()) return false;
  posix_spawn_file_actions_t actions;
  posix_spawnattr_t attr;
  posix_spawn_file_actions_init(&actions);
  posix_spawnattr_init(&attr);
  // The child reads standard input from /dev/null, not from this process's input.
  posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
  if (!folder.empty()) posix_spawn_file_actions_addchdir_np(&actions, folder.c_str());
  // The program starts with default signal handling and nothing blocked.
  sigset_t none, defaults;
  sigemptyset(&none);
  sigemptyset(&defaults);
  // Ignored signals stay ignored across exec, so SIGPIPE and SIGCHLD are set back to default in
  // the child.
  sigaddset(&defaults, SIGPIPE);
  sigaddset(&defaults, SIGCHLD);
  posix_spawnattr_setsigmask(&attr, &none);
  posix_spawnattr_setsigdefault(&attr, &defaults);
  posix_spawnattr_setflags(&attr, POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF);

  // The argument array needs char pointers to writable strings that outlive the spawn call, hence
  // the local copy.
  std::vector<std::string> copy = args;
  std::vector<char*> argv;
  for (std::string& a : copy) argv.push_back(a.data());
  argv.push_back(nullptr);
  pid_t pid = -1;
  // posix_spawnp returns an error number instead of setting errno; the id is kept only when it
  // succeeds.
  int rc = ::posix_spawnp(&pid, copy[0].c_str(), &actions, &attr, argv.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  posix_spawnattr_destroy(&attr);
  if (rc != 0) return false;
  started.push_back(pid);
  return true;
}

bool ShellExecute(const std::string& target, const std::string& folder) {
  if (target.empty()) return false;
  std::string arg = target;
  // "--help" is passed as "./--help".
  if (arg[0] == '-' && !LooksLikeAddress(arg)) arg = "./" + arg;
  return StartProgram({opener.empty() ? "xdg-open" : opener, arg}, folder);
}

void ShellOpen(const std::string& target, const std::string& folder) {
  (void)ShellExecute(target, folder);
}

}  // namespace kesrow
