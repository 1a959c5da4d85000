// Find in Emails over a mailbox of 10,000 messages in the shapes today's mail comes in
// (plain 7 bit, quoted-printable UTF-8, a base64 text + HTML alternative, HTML only; 2 to
// 200 KB, log-uniform), for a word no message holds, so every message is read. Beside it
// in the same run: a plain byte search (memmem) over the same message file, read from the
// disk cache. The goal is Find at most 10 times the byte search; the ratio is printed last.
//   find_bench [--benchmark_filter=...]   KESROW_FIND_MESSAGES=n for a smaller mailbox
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <stdlib.h>
#include <string.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <map>
#include <random>
#include <string>
#include <vector>

#include "mail/base64.h"
#include "mail/quoted_printable.h"
#include "platform/core/file_io.h"
#include "store/globals.h"
#include "store/mailbox_index.h"
#include "store/mailbox_search.h"
#include "store/mailbox_store.h"

namespace kesrow {
namespace {

constexpr const char* kAbsent = "zebrafish";

int64_t MessageCount() {
  const char* n = getenv("KESROW_FIND_MESSAGES");
  return n && *n ? std::max(1L, atol(n)) : 10000;
}

std::string Root() {
  static std::string root = [] {
    const char* base = getenv("TMPDIR");
    std::string tmpl = std::string(base && *base ? base : "/tmp") + "/kesrow-find-XXXXXX";
    if (!mkdtemp(tmpl.data())) std::abort();
    return tmpl + "/";
  }();
  return root;
}

// Running text of everyday words, some of them with letters past ASCII, in lines of about
// 70 characters; `size` bytes.
std::string Prose(std::mt19937& rng, size_t size) {
  static const char* const kWords[] = {
      "the",     "invoice", "meeting", "report",    "for",    "M\xc3\xa4rz", "and",
      "table",   "please",  "find",    "attached",  "Gr\xc3\xbc\xc3\x9f" "e", "with",
      "weekly",  "numbers", "budget",  "K\xc3\xb6ln", "team",  "review",  "draft",
      "schedule", "thanks", "regards", "customer",  "order",  "delivery", "price"};
  std::uniform_int_distribution<size_t> pick(0, std::size(kWords) - 1);
  std::string out;
  out.reserve(size + 80);
  size_t line = 0;
  while (out.size() < size) {
    const char* w = kWords[pick(rng)];
    out += w;
    line += strlen(w);
    if (line > 68) {
      out += "\r\n";
      line = 0;
    } else {
      out += ' ';
      ++line;
    }
  }
  out.resize(size);
  return out;
}

std::string Html(std::mt19937& rng, size_t size) {
  std::string out = "<html><head><style>td { font-family: Arial; width: 100px }</style></head>"
                    "<body><table width=\"100%\"><tr><td>";
  while (out.size() < size) {
    out += "<p style=\"margin:0\"><font color=\"#333333\">" + Prose(rng, 400) +
           "</font></p>\r\n";
  }
  return out + "</td></tr></table></body></html>\r\n";
}

// Header and body of message k in one of four shapes.
std::pair<std::string, std::string> MessageOf(int64_t k, std::mt19937& rng) {
  std::uniform_real_distribution<double> logSize(std::log(2048.0), std::log(200.0 * 1024));
  const size_t size = static_cast<size_t>(std::exp(logSize(rng)));
  std::string header = "From: Sender " + std::to_string(k % 97) + " <s" + std::to_string(k % 97) +
                       "@example.org>\r\nTo: reader@example.org\r\nSubject: Report " +
                       std::to_string(k) + "\r\nDate: Mon, 1 Jun 2026 10:20:30 +0000\r\n"
                       "MIME-Version: 1.0\r\n";
  std::string body;
  switch (k % 4) {
    case 0:
      header += "Content-Type: text/plain; charset=us-ascii";
      body = Prose(rng, size);
      for (char& c : body)
        if (static_cast<unsigned char>(c) >= 128) c = 'e';
      break;
    case 1:
      header += "Content-Type: text/plain; charset=utf-8\r\n"
                "Content-Transfer-Encoding: quoted-printable";
      body = EncodeQuotedPrintable(Prose(rng, size * 9 / 10));
      break;
    case 2: {
      header += "Content-Type: multipart/alternative; boundary=\"b1\"";
      std::string text = Prose(rng, size * 3 / 10);
      std::string html = Html(rng, size * 4 / 10);
      body = "--b1\r\nContent-Type: text/plain; charset=utf-8\r\n"
             "Content-Transfer-Encoding: base64\r\n\r\n" +
             EncodeBase64(text, Base64Lines::Mail) +
             "\r\n--b1\r\nContent-Type: text/html; charset=utf-8\r\n"
             "Content-Transfer-Encoding: base64\r\n\r\n" +
             EncodeBase64(html, Base64Lines::Mail) + "\r\n--b1--\r\n";
      break;
    }
    default:
      header += "Content-Type: text/html; charset=utf-8\r\nContent-Transfer-Encoding: 8bit";
      body = Html(rng, size);
      break;
  }
  return {header, body};
}

// The mailbox written in the store's formats at once (storing one by one costs fsyncs).
void MakeMailbox() {
  static bool made = false;
  if (made) return;
  made = true;
  DataFolder = Root();
  std::mt19937 rng(29);
  std::string dat, idx;
  const int64_t count = MessageCount();
  for (int64_t k = 0; k < count; ++k) {
    auto [header, body] = MessageOf(k, rng);
    std::string id = MsgID();
    std::string data = header + "\r\n\r\n" + body;
    dat += "\x05" + id + "\x06" + data;
    idx += "[Msg" + std::to_string(k) + "]\r\nSubject=Report " + std::to_string(k) +
           "\r\nFlag=R\r\nUIDL=u" + std::to_string(k) + "\r\nMsgID=" + id +
           "\r\nMsgLen=" + std::to_string(data.size()) + "\r\nFrom=s@example.org\r\n";
    if (k == 0) idx += "[Main]\r\n" + IndexLengthLine(count) + "\r\n";
  }
  WriteFileAtomic(DataFolder + "krmbx1.dat", dat);
  WriteFileAtomic(DataFolder + "krtoc1.ini", idx);
  fprintf(stderr, "mailbox: %lld messages, %.1f MB\n", static_cast<long long>(count),
          dat.size() / 1e6);
}

std::map<std::string, double> seconds;  // per benchmark, per iteration

void BM_FindInMail(benchmark::State& state) {
  MakeMailbox();
  int views = 0;
  SetViewHandler([&](const MsgRecord&, int64_t, int64_t) { ++views; });
  for (auto _ : state) FindInMail(kAbsent, state.range(0) != 0, 0, 1, nullptr);
  if (views != 0) state.SkipWithError("the absent word was found");
  state.SetLabel(state.range(0) ? "ignore case" : "case counts");
}
BENCHMARK(BM_FindInMail)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->MinTime(2);

// As a search tool reads a file: 1 MiB pieces into one buffer, each piece searched with
// the word's length less one byte of the piece before it.
void BM_ByteSearch(benchmark::State& state) {
  MakeMailbox();
  const std::string path = DataFolder + "krmbx1.dat";
  const size_t overlap = strlen(kAbsent) - 1;
  std::vector<char> buffer(overlap + (1 << 20));
  for (auto _ : state) {
    int fd = open(path.c_str(), O_RDONLY);
    if (fd < 0) return state.SkipWithError("cannot open the message file");
    size_t kept = 0;
    const void* hit = nullptr;
    for (;;) {
      ssize_t got = read(fd, buffer.data() + kept, buffer.size() - kept);
      if (got <= 0) break;
      size_t have = kept + static_cast<size_t>(got);
      hit = memmem(buffer.data(), have, kAbsent, strlen(kAbsent));
      if (hit) break;
      kept = std::min(overlap, have);
      memmove(buffer.data(), buffer.data() + have - kept, kept);
    }
    close(fd);
    benchmark::DoNotOptimize(hit);
  }
}
BENCHMARK(BM_ByteSearch)->Unit(benchmark::kMillisecond)->MinTime(2);

class RatioReporter : public benchmark::ConsoleReporter {
 public:
  void ReportRuns(const std::vector<Run>& runs) override {
    for (const Run& r : runs)
      if (!r.error_occurred && r.iterations > 0)
        seconds[r.run_name.function_name + (r.run_name.args.empty() ? "" : "/" + r.run_name.args)] =
            r.real_accumulated_time / static_cast<double>(r.iterations);
    ConsoleReporter::ReportRuns(runs);
  }
};

}  // namespace
}  // namespace kesrow

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  kesrow::RatioReporter reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  fflush(stdout);
  auto& s = kesrow::seconds;
  auto bytes = s.find("BM_ByteSearch");
  if (bytes != s.end() && bytes->second > 0)
    for (const char* find : {"BM_FindInMail/0", "BM_FindInMail/1"})
      if (auto f = s.find(find); f != s.end())
        printf("%s / byte search: %.1fx (goal at most 10x)\n", find, f->second / bytes->second);
  benchmark::Shutdown();
}
