// The mailbox store at 100, 1,000, 10,000 and 30,000 messages of 2 KB: store (and a
// session's first store at 100,000), read, list and delete (one message, and many at once at 30,000), beside writing the same messages
// into a Maildir with one fsync each. Message files from 10,000 messages on (20 MB) lose
// records in place; 10,000 of 30,000 at once pass a quarter and rewrite the file. And a
// web-mail check's stores at 500, 4,000 and 16,000 rows.
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <map>
#include <random>
#include <string>
#include <vector>

#include "mail/message_record.h"
#include "platform/core/file_io.h"
#include "platform/core/memory.h"
#include "platform/core/profile.h"
#include "store/globals.h"
#include "store/mailbox_batch.h"
#include "store/mailbox_index.h"
#include "store/mailbox_store.h"
#include "transfer/webmail.h"

namespace kesrow {
namespace {

constexpr size_t kMessageSize = 2048;

std::string Root() {
  static std::string root = [] {
    const char* base = getenv("TMPDIR");
    std::string tmpl = std::string(base && *base ? base : "/tmp") + "/kesrow-bench-XXXXXX";
    if (!mkdtemp(tmpl.data())) std::abort();
    return tmpl;
  }();
  return root;
}

MsgRecord MessageOf(int64_t k) {
  MsgRecord m;
  m.From = "Sender " + std::to_string(k % 97) + " <s" + std::to_string(k % 97) + "@example.org>";
  m.Subject = "Message number " + std::to_string(k) + " about the weekly report";
  m.UIDL = "uidl-" + std::to_string(k);
  m.Header = "From: " + m.From + "\r\nTo: reader@example.org\r\nSubject: " + m.Subject +
             "\r\nDate: Mon, 1 Jun 1998 10:20:30 +0000\r\nMessage-ID: <" + std::to_string(k) +
             "@example.org>";
  size_t bodyLen = kMessageSize - m.Header.size() - 4;
  std::string line = "The quick brown fox jumps over the lazy dog " + std::to_string(k) + ".\r\n";
  while (m.Body.size() < bodyLen) m.Body += line;
  m.Body.resize(bodyLen);
  return m;
}

// A mailbox of `count` messages, written in the store's formats at once (storing them one
// by one would spend minutes in fsync), kept as a template folder per size.
std::string TemplateFolder(int64_t count, const char* flag) {
  static std::map<std::string, std::string> made;
  std::string key = std::to_string(count) + flag;
  if (auto it = made.find(key); it != made.end()) return it->second;
  std::string folder = Root() + "/template-" + key + "/";
  MakeDirectories(folder);
  std::string dat, idx;
  dat.reserve(static_cast<size_t>(count) * (kMessageSize + 18));
  for (int64_t k = 0; k < count; ++k) {
    MsgRecord m = MessageOf(k);
    std::string id = MsgID();
    std::string data = m.Header + "\r\n\r\n" + m.Body;
    dat += "\x05" + id + "\x06" + data;
    idx += "[Msg" + std::to_string(k) + "]\r\nSubject=" + m.Subject + "\r\nFlag=" + flag +
           "\r\nUIDL=" + m.UIDL + "\r\nMsgID=" + id + "\r\nMsgLen=" + std::to_string(data.size()) +
           "\r\nFrom=" + m.From + "\r\nDate=06-01-1998 10:20:30\r\n";
    if (k == 0) idx += "[Main]\r\n" + IndexLengthLine(count) + "\r\n";
  }
  WriteFileAtomic(folder + "krmbx1.dat", dat);
  WriteFileAtomic(folder + "krtoc1.ini", idx);
  made[key] = folder;
  return folder;
}

// A fresh copy of the template as DataFolder.
void UseCopyOf(int64_t count, const char* flag = "R") {
  static int copies = 0;
  std::string from = TemplateFolder(count, flag);
  std::string to = Root() + "/run-" + std::to_string(++copies) + "/";
  std::filesystem::remove_all(to);
  std::filesystem::copy(from, to);
  DataFolder = to;
  ForgetMessageFile(1);
  // The copy's pages go to disk now, not in the first fsync of the measured operations.
  sync();
}

void SizeArgs(benchmark::internal::Benchmark* b) {
  for (int64_t n : {100, 1000, 10000, 30000}) b->Arg(n);
  b->Unit(benchmark::kMicrosecond);
}

void BM_SaveMsg(benchmark::State& state) {
  UseCopyOf(state.range(0));
  MsgRecord m = MessageOf(999999);
  GetTocLength(1);
  for (auto _ : state) {
    if (!SaveMsg(1, GetTocLength(1), m)) state.SkipWithError("SaveMsg failed");
  }
}
BENCHMARK(BM_SaveMsg)->Apply(SizeArgs)->Iterations(1000);

void BM_GetMsg(benchmark::State& state) {
  int64_t count = state.range(0);
  UseCopyOf(count);
  std::mt19937 rng(1);
  MsgRecord m;
  GetMsg(1, 0, m);  // the first read learns the file
  for (auto _ : state) {
    if (!GetMsg(1, static_cast<int64_t>(rng() % static_cast<uint32_t>(count)), m))
      state.SkipWithError("GetMsg failed");
    benchmark::DoNotOptimize(m.Body.data());
  }
}
BENCHMARK(BM_GetMsg)->Apply(SizeArgs);

// GetMsg of unread messages: the Flag becomes "R" as well.
void BM_GetMsgUnread(benchmark::State& state) {
  int64_t count = state.range(0);
  UseCopyOf(count, "U");
  MsgRecord m;
  GetMsg(1, count - 1, m);  // the first read learns the files
  int64_t next = 0;
  for (auto _ : state) {
    GetMsg(1, next++ % count, m);
    benchmark::DoNotOptimize(m.Body.data());
  }
}
BENCHMARK(BM_GetMsgUnread)->Apply(SizeArgs)->Iterations(300);

// The first read after the files changed behind the store: the index is parsed and the
// message file scanned for its records once.
void BM_GetMsgFirstRead(benchmark::State& state) {
  int64_t count = state.range(0);
  UseCopyOf(count);
  MsgRecord m;
  for (auto _ : state) {
    state.PauseTiming();
    ForgetMessageFile(1);
    ForgetProfile(IndexFilePath(1));
    state.ResumeTiming();
    GetMsg(1, count / 2, m);
    benchmark::DoNotOptimize(m.Body.data());
  }
}
BENCHMARK(BM_GetMsgFirstRead)->Apply(SizeArgs)->Iterations(10);

// The first store of a session into a sound mailbox: the index is parsed once, and the
// message file is not read. "read" is the bytes read per store, beside the files' sizes.
void BM_FirstSaveMsg(benchmark::State& state) {
  UseCopyOf(state.range(0));
  MsgRecord m = MessageOf(999999);
  int64_t read = 0;
  for (auto _ : state) {
    state.PauseTiming();
    ForgetMessageFile(1);
    ForgetProfile(IndexFilePath(1));
    const int64_t before = BytesReadSoFar();
    state.ResumeTiming();
    if (!SaveMsg(1, GetTocLength(1), m)) state.SkipWithError("SaveMsg failed");
    state.PauseTiming();
    read += BytesReadSoFar() - before;
    state.ResumeTiming();
  }
  state.counters["read"] = benchmark::Counter(static_cast<double>(read) / state.iterations());
  state.counters["dat"] = static_cast<double>(StatFile(MessageFilePath(1)).size);
  state.counters["toc"] = static_cast<double>(StatFile(IndexFilePath(1)).size);
}
BENCHMARK(BM_FirstSaveMsg)
    ->Arg(10000)
    ->Arg(100000)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(5);

// What reading one message costs by itself: its bytes from the file.
void BM_ReadOneRecord(benchmark::State& state) {
  int64_t count = state.range(0);
  UseCopyOf(count);
  std::string path = MessageFilePath(1);
  std::mt19937 rng(1);
  std::string out;
  for (auto _ : state) {
    int64_t k = rng() % static_cast<uint32_t>(count);
    ReadFileRange(path, k * static_cast<int64_t>(kMessageSize + 18), kMessageSize + 18, out);
    benchmark::DoNotOptimize(out.data());
  }
}
BENCHMARK(BM_ReadOneRecord)->Apply(SizeArgs);

// What the message list reads: Subject, MsgLen, From, Flag and Date of every message.
void ListKeys(benchmark::State& state, bool cold) {
  int64_t count = state.range(0);
  UseCopyOf(count);
  std::string path = IndexFilePath(1);
  size_t total = 0;
  for (auto _ : state) {
    if (cold) {
      // A new stamp: the index is parsed again, as after a change behind the cache.
      state.PauseTiming();
      ForgetProfile(path);  // parsed again, as after a change behind the kept parse
      state.ResumeTiming();
    }
    int64_t n = GetTocLength(1);
    for (int64_t m = 0; m < n; ++m) {
      std::string s = "Msg" + std::to_string(m);
      total += ReadToc(s, "Subject", 1).size() + ReadToc(s, "MsgLen", 1).size() +
               ReadToc(s, "From", 1).size() + ReadToc(s, "Flag", 1).size() +
               ReadToc(s, "Date", 1).size();
    }
  }
  benchmark::DoNotOptimize(total);
}
void BM_ListKeysWarm(benchmark::State& state) { ListKeys(state, false); }
void BM_ListKeysCold(benchmark::State& state) { ListKeys(state, true); }
BENCHMARK(BM_ListKeysWarm)->Apply(SizeArgs);
BENCHMARK(BM_ListKeysCold)->Apply(SizeArgs);

// The same keys through ReadTocList: one stat and one walk of the kept parse.
void ListAtOnce(benchmark::State& state, bool cold) {
  int64_t count = state.range(0);
  UseCopyOf(count);
  std::string path = IndexFilePath(1);
  const std::vector<std::string> keys = {"Subject", "MsgLen", "From", "Flag", "Date"};
  size_t total = 0;
  for (auto _ : state) {
    if (cold) {
      state.PauseTiming();
      ForgetProfile(path);
      state.ResumeTiming();
    }
    total += ReadTocList(1, keys).size();
  }
  benchmark::DoNotOptimize(total);
}
void BM_ListAtOnceWarm(benchmark::State& state) { ListAtOnce(state, false); }
void BM_ListAtOnceCold(benchmark::State& state) { ListAtOnce(state, true); }
BENCHMARK(BM_ListAtOnceWarm)->Apply(SizeArgs);
BENCHMARK(BM_ListAtOnceCold)->Apply(SizeArgs);

void BM_DeleteMsg(benchmark::State& state) {
  int64_t count = state.range(0);
  UseCopyOf(count);
  for (auto _ : state) {
    if (DeleteMsg(1, GetTocLength(1) / 2) != DeleteOutcome::Removed)
      state.SkipWithError("DeleteMsg failed");
  }
}
BENCHMARK(BM_DeleteMsg)->Apply(SizeArgs)->Iterations(20);

// DeleteMsgs of `selected` messages spread evenly over the mailbox, on a fresh copy each
// time, with both files already known to the store (as after the list was filled).
void BM_DeleteMsgs(benchmark::State& state) {
  const int64_t count = state.range(0), selected = state.range(1);
  std::vector<int64_t> indexes;
  for (int64_t k = 0; k < selected; ++k) indexes.push_back(k * count / selected + count / (2 * selected));
  for (auto _ : state) {
    state.PauseTiming();
    UseCopyOf(count);
    MsgRecord m;
    ReadStoredMsg(1, 0, m);
    state.ResumeTiming();
    DeleteResult r = DeleteMsgs(1, indexes);
    if (r.outcome != DeleteOutcome::Removed || r.removed != selected)
      state.SkipWithError("DeleteMsgs failed");
  }
}
BENCHMARK(BM_DeleteMsgs)
    ->Args({30000, 1})
    ->Args({30000, 1000})
    ->Args({30000, 10000})
    ->Unit(benchmark::kMillisecond)
    ->Iterations(5);

// A web-mail check's stores into an empty mailbox: a placeholder for every row of the
// inbox page in one commit, then the fetched messages over their placeholders in the
// batches the check holds for a mailbox of that many entries, each batch one rewrite of
// the index. Linear when per_row stays the same.
void BM_WebMailStore(benchmark::State& state) {
  const int64_t rows = state.range(0);
  const HoldPolicy hold = WebMailCheck::HoldFor(rows);
  static int runs = 0;
  MsgRecord placeholder;
  placeholder.Body = "HM";
  std::vector<MsgRecord> pages;
  for (int64_t k = 0; k < 64; ++k) pages.push_back(MessageOf(k));
  for (auto _ : state) {
    state.PauseTiming();
    DataFolder = Root() + "/webmail-" + std::to_string(++runs) + "/";
    MakeDirectories(DataFolder);
    ForgetMessageFile(1);
    state.ResumeTiming();
    for (int64_t k = 0; k < rows; ++k) {
      placeholder.Subject = "Message number " + std::to_string(k);
      placeholder.UIDL = "/cgi-bin/getmsg?disk=1&msg=" + std::to_string(k);
      SaveMsgDeferred(1, placeholder);
    }
    if (!CommitDeferredSaves()) state.SkipWithError("placeholders not stored");
    std::vector<std::pair<int64_t, const MsgRecord*>> over;
    for (int64_t m = 0; m < rows; ++m) {
      over.emplace_back(m, &pages[static_cast<size_t>(m) % pages.size()]);
      if (!hold.Full(over.size()) && m + 1 < rows) continue;
      if (!SaveMsgsOver(1, over)) state.SkipWithError("SaveMsgsOver failed");
      over.clear();
    }
    state.PauseTiming();
    if (GetTocLength(1) != rows) state.SkipWithError("rows lost");
    std::filesystem::remove_all(DataFolder);
    state.ResumeTiming();
  }
  state.counters["per_row"] = benchmark::Counter(static_cast<double>(rows) * state.iterations(),
                                                 benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}
BENCHMARK(BM_WebMailStore)
    ->Arg(500)
    ->Arg(4000)
    ->Arg(16000)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(3);

// The same messages delivered into a Maildir: tmp/ file, fsync, rename into new/.
void BM_MaildirDeliver(benchmark::State& state) {
  int64_t count = state.range(0);
  static int runs = 0;
  std::string dir = Root() + "/maildir-" + std::to_string(++runs);
  for (const char* sub : {"/tmp", "/new", "/cur"}) MakeDirectories(dir + sub);
  std::string msg = MessageOf(1).Header + "\r\n\r\n" + MessageOf(1).Body;
  for (int64_t k = 0; k < count; ++k) {
    std::string name = dir + "/cur/" + std::to_string(k) + ".bench:2,S";
    int fd = open(name.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    if (write(fd, msg.data(), msg.size()) < 0) std::abort();
    close(fd);
  }
  sync();
  int64_t k = count;
  for (auto _ : state) {
    std::string leaf = std::to_string(k++) + ".bench";
    std::string tmp = dir + "/tmp/" + leaf;
    int fd = open(tmp.c_str(), O_WRONLY | O_CREAT | O_EXCL, 0600);
    if (fd < 0 || write(fd, msg.data(), msg.size()) < 0 || fsync(fd) != 0) std::abort();
    close(fd);
    if (rename(tmp.c_str(), (dir + "/new/" + leaf).c_str()) != 0) std::abort();
  }
  std::filesystem::remove_all(dir);
}
BENCHMARK(BM_MaildirDeliver)->Apply(SizeArgs)->Iterations(300);

}  // namespace
}  // namespace kesrow

int main(int argc, char** argv) {
  kesrow::KeepFreedMemoryForReuse();  // as the program does
  kesrow::NewLine = "\r\n";
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  std::filesystem::remove_all(kesrow::Root());
  return 0;
}
