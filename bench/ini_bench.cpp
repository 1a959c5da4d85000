// INI speed on a mailbox index of 30,000 messages: one key read from the unchanged file,
// the first read (a full parse), the append of one message's section, and a one-key rewrite.
#include <benchmark/benchmark.h>
#include <stdlib.h>

#include <filesystem>
#include <string>
#include <vector>

#include "platform/core/file_io.h"
#include "platform/core/profile.h"
#include "store/ini_access.h"

namespace {

constexpr int kMessages = 30000;

// A folder of its own for the benchmark's files, removed at exit.
struct BenchFolder {
  std::string path;
  BenchFolder() {
    const char* base = getenv("TMPDIR");
    std::string tmpl = std::string(base && *base ? base : "/tmp") + "/kesrow-bench-XXXXXX";
    // mkdtemp replaces XXXXXX with unique characters and creates the folder.
    if (mkdtemp(tmpl.data())) path = tmpl;
  }
  ~BenchFolder() {
    std::error_code ec;
    // The error_code overload keeps a failed removal at exit from throwing out of the destructor.
    if (!path.empty()) std::filesystem::remove_all(path, ec);
  }
};

BenchFolder& Folder() {
  // A function-local static is created on first use and destroyed at program exit, after every
  // benchmark has run, taking all the files with it.
  static BenchFolder f;
  return f;
}

// krtoc-like: [Main] Length, then [Msg<M>] with the keys the mailbox store writes.
std::string MakeIndex(const std::string& name) {
  // Each benchmark passes its own name, so no benchmark reads a file that another has changed.
  std::string path = Folder().path + "/" + name;
  std::string text = "[Main]\r\nLength=" + std::to_string(kMessages) + "\r\n";
  for (int m = 0; m < kMessages; ++m) {
    std::string n = std::to_string(m);
    text += "[Msg" + n + "]\r\nSubject=Re: the quarterly report, draft " + n +
            "\r\nFlag=R\r\nUIDL=1a2b3c4d5e6f" + n + "\r\nMsgID=AbCdEfGhIjKlMnOp\r\nMsgLen=" +
            std::to_string(2000 + m) + "\r\nFrom=Somebody Else <somebody@example.org>\r\n"
            "Date=03-27-1999 14:05:09\r\n";
  }
  kesrow::WriteFileAtomic(path, text);
  return path;
}

void BM_ReadOneKeyUnchanged(benchmark::State& state) {
  static const std::string file = MakeIndex("read.ini");
  // Parsing once here means the loop measures reads of an already parsed file only.
  kesrow::ReadIni("Msg0", "Flag", file);  // the first read parses
  int m = 0;
  for (auto _ : state) {
    std::string v = kesrow::ReadIni("Msg" + std::to_string(m), "Subject", file);
    benchmark::DoNotOptimize(v);
    // 7919 is prime and does not divide 30000, so the steps visit all 30000 sections before
    // repeating, in scattered order: 0, 7919, 15838, 23757, 1676.
    m = (m + 7919) % kMessages;
  }
  state.counters["file_MB"] = static_cast<double>(kesrow::StatFile(file).size) / 1e6;
}
BENCHMARK(BM_ReadOneKeyUnchanged);

void BM_FirstReadParsesWholeFile(benchmark::State& state) {
  static const std::string file = MakeIndex("parse.ini");
  for (auto _ : state) {
    // Forgetting the profile makes every iteration parse the whole file again before reading its
    // last section.
    kesrow::ForgetProfile(file);
    std::string v = kesrow::ReadIni("Msg29999", "Subject", file);
    benchmark::DoNotOptimize(v);
  }
}
BENCHMARK(BM_FirstReadParsesWholeFile)->Unit(benchmark::kMillisecond);

void AppendSections(benchmark::State& state, bool sync) {
  // Not static: each call rebuilds the file, so sections appended on an earlier run do not pile
  // up.
  std::string file = MakeIndex(sync ? "append-sync.ini" : "append.ini");
  // The first parse happens here, before the parse count is taken.
  kesrow::ReadIni("Main", "Length", file);
  // New sections are numbered from 30000, past the existing ones.
  int m = kMessages;
  uint64_t parses = kesrow::ProfileParseCount();
  for (auto _ : state) {
    std::string n = std::to_string(m++);
    std::vector<std::pair<std::string, std::string>> keys{
        {"Subject", "New message " + n}, {"Flag", "U"}, {"UIDL", "uidl" + n},
        {"MsgID", "AbCdEfGhIjKlMnOp"},   {"MsgLen", "1234"}, {"From", "a@example.org"},
        {"Date", "03-27-1999 14:05:09"}};
    bool ok = kesrow::AppendProfileSection(file, "Msg" + n, keys, sync);
    benchmark::DoNotOptimize(ok);
  }
  // The number of parses the appends caused, taken as the difference in ProfileParseCount across
  // the loop.
  state.counters["reparses"] = static_cast<double>(kesrow::ProfileParseCount() - parses);
}
void BM_AppendSectionSynced(benchmark::State& state) { AppendSections(state, true); }
void BM_AppendSectionUnsynced(benchmark::State& state) { AppendSections(state, false); }
BENCHMARK(BM_AppendSectionSynced)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_AppendSectionUnsynced)->Unit(benchmark::kMicrosecond);

void BM_WriteOneKeyRewritesFile(benchmark::State& state) {
  static const std::string file = MakeIndex("write.ini");
  int i = 0;
  // Alternating R and U makes every write change the stored value.
  for (auto _ : state) kesrow::WriteIni("Msg15000", "Flag", (i++ & 1) ? "R" : "U", file);
}
BENCHMARK(BM_WriteOneKeyRewritesFile)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
