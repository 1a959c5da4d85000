// Points the settings store and the data folder of one test at fresh, empty folders.
#pragma once

#include <stdlib.h>

#include <string>

#include "tests/support/test_env.h"

namespace kesrow::test {

struct FreshFolders {
  std::string config, data;
};

inline FreshFolders UseFreshFolders() {
  FreshFolders f{MakeTempDir("config"), MakeTempDir("data")};
  setenv("XDG_CONFIG_HOME", f.config.c_str(), 1);
  setenv("XDG_DATA_HOME", f.data.c_str(), 1);
  return f;
}

}  // namespace kesrow::test
