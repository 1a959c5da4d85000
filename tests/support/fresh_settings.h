// A settings hive, XDG_CONFIG_HOME and XDG_DATA_HOME of their own for one test. Make it a
// member of the fixture, so it is in place before any setting is read.
#pragma once

#include <stdlib.h>

#include <string>

#include "store/settings.h"
#include "tests/support/temp_hive.h"
#include "tests/support/test_env.h"

namespace kesrow::test {

class FreshFolders {
 public:
  FreshFolders() : config(MakeTempDir("config")), data(MakeTempDir("data")) {
    setenv("XDG_CONFIG_HOME", config.c_str(), 1);
    setenv("XDG_DATA_HOME", data.c_str(), 1);
  }
  std::string config, data;
  TempHive hive;
};

// The settings key, as the first start makes it.
inline bool CreateSettingsKey() {
  auto key = CreateKey(HKEY_LOCAL_MACHINE, kSettingsKey);
  if (key) CloseKey(*key);
  return key.has_value();
}

}  // namespace kesrow::test
