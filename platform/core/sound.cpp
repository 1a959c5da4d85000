/*
 * Picks one installed command-line player, once, from what the machine offers: a sound server or
 * an ALSA playback device. Each sound is then a child process started with that player. A new
 * sound terminates the one before it, and terminated children wait in a list until later calls
 * reap them without blocking. sound() hands out the installed output, or this player when none is
 * installed.
 */
#include "platform/core/sound.h"

#include <dirent.h>
#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <stdlib.h>
#include <sys/wait.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "platform/core/file_io.h"

extern char** environ;

namespace kesrow {
namespace {

// Checks each PATH entry in turn, or /usr/bin:/bin when PATH is unset, and returns the first
// executable regular file with that name. Empty entries are skipped, and "" means none was found.
std::string FindProgram(const std::string& name) {
  const char* path = getenv("PATH");
  std::string p = path ? path : "/usr/bin:/bin";
  size_t from = 0;
  while (from <= p.size()) {
    size_t colon = p.find(':', from);
    std::string dir = p.substr(from, colon == std::string::npos ? std::string::npos : colon - from);
    if (!dir.empty()) {
      std::string full = dir + "/" + name;
      if (access(full.c_str(), X_OK) == 0 && IsRegularFile(full)) return full;
    }
    if (colon == std::string::npos) break;
    from = colon + 1;
  }
  return {};
}

// A sound server counts as running when PULSE_SERVER is non-empty, or when a PulseAudio or
// PipeWire socket exists under XDG_RUNTIME_DIR.
bool HasSoundServer() {
  if (const char* s = getenv("PULSE_SERVER"); s && *s) return true;
  const char* run = getenv("XDG_RUNTIME_DIR");
  if (!run || !*run) return false;
  std::string r = run;
  return FileExists(r + "/pulse/native") || FileExists(r + "/pipewire-0");
}

bool HasAlsaPlaybackDevice() {
  DIR* d = opendir("/dev/snd");
  if (!d) return false;
  bool found = false;
  while (dirent* e = readdir(d)) {
    std::string n = e->d_name;
    // Only names that start with pcmC and end in p count.
    if (n.rfind("pcmC", 0) == 0 && !n.empty() && n.back() == 'p') found = true;
  }
  closedir(d);
  return found;
}

// Plays through the first command-line player that can reach a device.
class PlayerSound final : public SoundOutput {
 public:
  int WaveDeviceCount() override {
    Choose();
    return player_.empty() ? 0 : 1;
  }

  void PlayAsync(const std::string& path) override {
    Choose();
    Reap();
    if (player_.empty()) return;
    // The sound still playing is terminated and kept for reaping, even when the new file then
    // turns out to be missing.
    if (playing_ > 0) {
      kill(playing_, SIGTERM);
      finished_.push_back(playing_);
      playing_ = -1;
    }
    // There is no default sound to fall back on: a file that is not there plays nothing.
    if (!IsRegularFile(path)) return;
    posix_spawn_file_actions_t fa;
    posix_spawn_file_actions_init(&fa);
    // The player's output and errors go to /dev/null.
    posix_spawn_file_actions_addopen(&fa, 1, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addopen(&fa, 2, "/dev/null", O_WRONLY, 0);
    std::vector<std::string> args{player_};
    if (quietFlag_) args.push_back("-q");
    args.push_back(path);
    std::vector<char*> argv;
    for (auto& a : args) argv.push_back(a.data());
    argv.push_back(nullptr);
    pid_t pid = -1;
    // When the spawn fails, playing_ stays -1, so no later call kills or waits for anything.
    if (posix_spawn(&pid, player_.c_str(), &fa, nullptr, argv.data(), environ) == 0) playing_ = pid;
    posix_spawn_file_actions_destroy(&fa);
  }

  ~PlayerSound() override {
    if (playing_ > 0) finished_.push_back(playing_);
    Reap();
  }

 private:
  // Runs once. With a sound server it tries paplay, then pw-play. When there is no server, or
  // neither player is installed, it uses aplay if an ALSA playback device exists. Only aplay is
  // given -q.
  void Choose() {
    if (chosen_) return;
    chosen_ = true;
    if (HasSoundServer()) {
      for (const char* p : {"paplay", "pw-play"}) {
        player_ = FindProgram(p);
        if (!player_.empty()) return;
      }
    }
    if (HasAlsaPlaybackDevice()) {
      player_ = FindProgram("aplay");
      quietFlag_ = !player_.empty();
    }
  }

  // Never blocks (WNOHANG). A child still running stays in finished_; one that has exited, or can
  // no longer be waited for, is dropped.
  void Reap() {
    if (playing_ > 0 && waitpid(playing_, nullptr, WNOHANG) == playing_) playing_ = -1;
    std::vector<pid_t> left;
    for (pid_t p : finished_)
      if (waitpid(p, nullptr, WNOHANG) == 0) left.push_back(p);
    finished_ = left;
  }

  bool chosen_ = false;
  bool quietFlag_ = false;
  std::string player_;
  pid_t playing_ = -1;
  std::vector<pid_t> finished_;
};

PlayerSound& systemSound() {
  static PlayerSound s;
  return s;
}
SoundOutput* current = nullptr;

}  // namespace

// The installed output is not owned, so it must stay alive while it is current.
SoundOutput& sound() { return current ? *current : systemSound(); }
void SetSoundOutput(SoundOutput* s) { current = s; }

}  // namespace kesrow
