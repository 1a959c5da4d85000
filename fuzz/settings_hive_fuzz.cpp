// A settings hive file of any shape: it loads, or is moved aside as damaged and never
// overwritten; and once loaded, a write rewrites it into a file that loads again, with the
// value written and every value read before it as they were.
#include <stdlib.h>

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "fuzz/check.h"
#include "fuzz/fuzz_folder.h"
#include "platform/core/ascii.h"
#include "platform/core/file_io.h"
#include "platform/core/registry.h"
#include "store/globals.h"
#include "store/settings.h"

namespace {

using namespace kesrow;

struct Setup {
  kesrow::fuzz::FuzzFolder folder{"hive", /*asDataFolder=*/false};
  std::string path = folder.path() + "/registry";
};

struct Probe {
  RegHandle root;
  std::string key, name;
};

// Key paths and value names as the input spells them (only plain ones: no escapes), so
// that the reads below often find something.
std::vector<Probe> ProbesOf(std::string_view text) {
  std::vector<Probe> out{{HKEY_LOCAL_MACHINE, kSettingsKey, "Opt"}};
  std::string key;
  RegHandle root = 0;
  size_t pos = 0;
  while (pos < text.size() && out.size() < 16) {
    size_t end = text.find('\n', pos);
    std::string_view line = text.substr(pos, end == std::string_view::npos ? end : end - pos);
    pos = end == std::string_view::npos ? text.size() : end + 1;
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    for (auto [number, name] : {std::pair{HKEY_LOCAL_MACHINE, std::string_view("[HKEY_LOCAL_MACHINE")},
                                std::pair{HKEY_CURRENT_USER, std::string_view("[HKEY_CURRENT_USER")}}) {
      if (line.starts_with(name) && line.size() > name.size() && line.back() == ']') {
        root = number;
        std::string_view rest = line.substr(name.size(), line.size() - name.size() - 1);
        key.assign(rest.starts_with('\\') ? rest.substr(1) : rest);
      }
    }
    if (root && line.size() > 2 && line[0] == '"') {
      size_t close = line.find('"', 1);
      std::string_view name = line.substr(1, close == std::string_view::npos ? 0 : close - 1);
      if (name.find('\\') == std::string_view::npos && key.find('%') == std::string::npos)
        out.push_back({root, key, std::string(name)});
    }
  }
  return out;
}

// The value's type and bytes, or the result code when it cannot be read.
std::pair<long, std::string> Query(const Probe& p) {
  RegHandle h = 0;
  long rc = RegOpenKey(p.root, p.key, &h);
  if (rc != ERROR_SUCCESS) return {rc, ""};
  uint32_t type = 0, size = 0;
  rc = RegQueryValueEx(h, p.name, &type, nullptr, &size);
  std::string bytes;
  if (rc == ERROR_SUCCESS) {
    bytes.resize(size);
    uint32_t got = size;
    rc = RegQueryValueEx(h, p.name, &type, bytes.data(), &got);
    FUZZ_CHECK(rc != ERROR_SUCCESS || got == size);
    bytes = std::to_string(type) + ":" + bytes;
  }
  RegCloseKey(h);
  return {rc, bytes};
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static Setup setup;
  std::string_view text(reinterpret_cast<const char*>(data), size);
  std::error_code ec;
  for (const auto& e : std::filesystem::directory_iterator(setup.folder.path(), ec))
    std::filesystem::remove(e.path(), ec);
  if (!WriteFileAtomic(setup.path, text)) std::abort();
  SetHivePath(setup.path);

  const HiveState state = HiveCheck();
  FUZZ_CHECK(state.status != HiveStatus::Missing);
  const std::vector<Probe> probes = ProbesOf(text);
  std::vector<std::pair<long, std::string>> before;
  for (const Probe& p : probes) before.push_back(Query(p));
  const std::string opt = ReadSetting("Opt");

  if (state.status == HiveStatus::Damaged) {
    // Kept aside whole; the program goes on with an empty hive.
    std::string aside;
    FUZZ_CHECK(!state.asidePath.empty() && ReadWholeFile(state.asidePath, aside) && aside == text);
    for (const auto& b : before) FUZZ_CHECK(b.first != ERROR_SUCCESS || b.second.empty());
  }

  // A write, with a name and bytes taken from the input, then the file loaded afresh.
  const Probe written{HKEY_LOCAL_MACHINE, kSettingsKey,
                      size ? std::string(text.substr(0, std::min<size_t>(size, 9))) : "x"};
  const std::string value(text.substr(size / 2));
  RegHandle h = 0;
  FUZZ_CHECK(RegCreateKey(written.root, written.key, &h) == ERROR_SUCCESS);
  FUZZ_CHECK(RegSetValueEx(h, written.name, REG_SZ, value.data(),
                           static_cast<uint32_t>(value.size())) == ERROR_SUCCESS);
  RegCloseKey(h);
  SetHivePath(setup.path);
  FUZZ_CHECK(HiveCheck().status == HiveStatus::Ok);
  FUZZ_CHECK(Query(written) == std::make_pair(ERROR_SUCCESS, "1:" + value));
  if (state.status == HiveStatus::Ok) {
    for (size_t i = 0; i < probes.size(); ++i)
      if (!EqualNoCase(probes[i].name, written.name)) FUZZ_CHECK(Query(probes[i]) == before[i]);
    FUZZ_CHECK(EqualNoCase(written.name, "Opt") || ReadSetting("Opt") == opt);
  }
  return 0;
}
