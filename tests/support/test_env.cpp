/*
 * Before main() runs, a static object makes a private temporary root with config and data folders
 * under TMPDIR (or /tmp). It points HOME and the XDG folders there and fixes TZ to UTC. It
 * registers a gtest environment that deletes the root after the run unless KESROW_KEEP_TEST_FILES
 * is set. MakeTempDir then makes per-test folders beneath that root.
 */
#include "tests/support/test_env.h"

#include <gtest/gtest.h>
#include <stdlib.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <string>

namespace kesrow::test {
namespace {

std::string root;

class TempHomeEnvironment final : public ::testing::Environment {
 public:
  void TearDown() override {
    std::error_code ec;
    if (!root.empty() && !getenv("KESROW_KEEP_TEST_FILES")) std::filesystem::remove_all(root, ec);
  }
};

// Runs before main(): a static initialiser, so fixtures of any test see the folders.
struct Init {
  Init() {
    const char* base = getenv("TMPDIR");
    std::string tmpl = std::string(base && *base ? base : "/tmp") + "/kesrow-test-XXXXXX";
    // mkdtemp rewrites the XXXXXX in place, hence the writable std::string; if no folder can be
    // made, the process exits with status 2 before any test runs.
    if (!mkdtemp(tmpl.data())) {
      std::perror("mkdtemp");
      std::exit(2);
    }
    root = tmpl;
    std::filesystem::create_directories(root + "/config");
    std::filesystem::create_directories(root + "/data");
    setenv("HOME", root.c_str(), 1);
    setenv("XDG_CONFIG_HOME", (root + "/config").c_str(), 1);
    setenv("XDG_DATA_HOME", (root + "/data").c_str(), 1);
    // tzset makes the C library take the new TZ at once, so local-time formatting in every test is
    // in UTC.
    setenv("TZ", "UTC", 1);
    tzset();
    ::testing::AddGlobalTestEnvironment(new TempHomeEnvironment);
  }
} init;

}  // namespace

const std::string& TestRoot() { return root; }

std::string MakeTempDir(const std::string& stem) {
  std::string tmpl = root + "/" + stem + "-XXXXXX";
  if (!mkdtemp(tmpl.data())) return {};
  return tmpl;
}

}  // namespace kesrow::test
