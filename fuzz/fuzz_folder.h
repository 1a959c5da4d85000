// A fuzz target's own temporary folder, made once per run and removed at its end. Error
// boxes go to the silent prompter and no log grows from run to run; flushes are skipped,
// since a fuzz run has no power to lose.
#pragma once

#include <stdlib.h>

#include <cstdlib>
#include <filesystem>
#include <string>

#include "platform/core/error_log.h"
#include "platform/core/file_io.h"
#include "store/globals.h"

namespace kesrow::fuzz {

class FuzzFolder {
 public:
  // `name` tells the runs' folders apart in /tmp. With `asDataFolder` the folder also holds
  // the settings and is the program's DataFolder.
  FuzzFolder(const std::string& name, bool asDataFolder) {
    std::string tmpl = "/tmp/kesrow-fuzz-" + name + "-XXXXXX";
    const char* dir = mkdtemp(tmpl.data());
    if (!dir) std::abort();
    path_ = dir;
    if (asDataFolder) {
      setenv("XDG_CONFIG_HOME", dir, 1);
      DataFolder = path_ + "/";
    }
    LogPath.clear();
    SetSyncsStubbed(true);
  }
  ~FuzzFolder() {
    std::error_code ec;
    std::filesystem::remove_all(path_, ec);
  }
  FuzzFolder(const FuzzFolder&) = delete;
  FuzzFolder& operator=(const FuzzFolder&) = delete;

  const std::string& path() const { return path_; }

 private:
  std::string path_;
};

}  // namespace kesrow::fuzz
