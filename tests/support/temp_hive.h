// A settings hive of its own for one test, on a clock fixed at 02-03-2024 04:05:06, with the
// full-disk hook cleared afterwards. Construct it in a fixture (or a test) before any setting
// is read.
#pragma once

#include <memory>
#include <string>

#include "platform/core/clock.h"
#include "platform/core/file_io.h"
#include "platform/core/registry.h"
#include "tests/support/test_env.h"

namespace kesrow::test {

class TempHive {
 public:
  // The hive file is <new temp folder>/<leaf>.
  explicit TempHive(const std::string& leaf = "registry")
      : dir_(MakeTempDir()), path_(dir_ + "/" + leaf), clock_(FixedTime()) {
    SetHivePath(path_);
    SetClock(&clock_);
  }
  ~TempHive() {
    SetWriteFaultAfter(-1);
    SetClock(nullptr);
    SetHivePath("");
  }
  TempHive(const TempHive&) = delete;
  TempHive& operator=(const TempHive&) = delete;

  const std::string& dir() const { return dir_; }
  const std::string& path() const { return path_; }
  // The hive file's bytes ("" when missing).
  std::string Bytes() const {
    std::string s;
    ReadWholeFile(path_, s);
    return s;
  }

 private:
  static LocalTime FixedTime() {
    LocalTime t;
    t.year = 2024; t.month = 2; t.day = 3; t.hour = 4; t.minute = 5; t.second = 6;
    return t;
  }
  std::string dir_, path_;
  FixedClock clock_;
};

}  // namespace kesrow::test
