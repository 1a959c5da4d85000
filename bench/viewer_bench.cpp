// The viewer's logic on a large message: a 25 MB multipart message with an HTML text part
// and a base64 attachment of 18 MB (24 MB encoded). Open writes the part files and shows
// the HTML part; ShowPart describes the attachment; Extract decodes it to a file.
#include <benchmark/benchmark.h>
#include <sys/resource.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <string>

#include "mail/base64.h"
#include "store/globals.h"
#include "viewer/message_display.h"

namespace kesrow {
namespace {

// Builds `bytes` / 3 groups of four characters, with CR LF after every 19 groups (76-character
// lines). The generator has a fixed seed, so every run builds the same text. For 18 << 20 bytes
// that is 6291456 groups and 331129 line breaks, which the reserve above counts exactly.
std::string Base64Lines(size_t bytes) {
  const std::string_view a = kBase64Alphabet;
  std::string out;
  out.reserve(bytes / 3 * 4 + bytes / 57 * 2 + 8);
  uint32_t x = 12345;
  for (size_t i = 0; i < bytes / 3; ++i) {
    for (int k = 0; k < 4; ++k) {
      x = x * 1103515245u + 12345u;
      out.push_back(a[(x >> 16) & 63]);
    }
    if (i % 19 == 18) out += "\r\n";
  }
  return out;
}

// Built once and shared by both benchmarks, so building it is never timed: about 1 MB of
// quoted-printable HTML, then the base64 attachment.
MsgRecord& LargeMessage() {
  static MsgRecord m = [] {
    MsgRecord r;
    r.Subject = "Large";
    r.Header = "Content-Type: multipart/mixed; boundary=\"big-boundary\"";
    std::string html;
    while (html.size() < 1000000) html += "<p>Some text &amp; more =3D quoted</p>=\r\n";
    r.Body = "--big-boundary\r\nContent-Type: text/html\r\n"
             "Content-Transfer-Encoding: quoted-printable\r\n\r\n" + html +
             "\r\n--big-boundary\r\nContent-Type: application/octet-stream; name=\"big.bin\"\r\n"
             "Content-Transfer-Encoding: base64\r\n\r\n" + Base64Lines(18u << 20) +
             "\r\n--big-boundary--\r\n";
    return r;
  }();
  return m;
}

// One folder per process, named after the pid so that runs at the same time do not share one; main
// removes it after the benchmarks.
std::string Folder() {
  static std::string folder = [] {
    std::string f = std::filesystem::temp_directory_path().string() + "/kesrow-viewer-bench-" +
                    std::to_string(getpid()) + "/";
    std::filesystem::create_directories(f);
    return f;
  }();
  return folder;
}

void ReportPeak(benchmark::State& state) {
  struct rusage ru{};
  getrusage(RUSAGE_SELF, &ru);
  // `ru_maxrss` is in kilobytes on Linux, so dividing by 1024 gives MB.
  state.counters["peak_rss_MB"] = static_cast<double>(ru.ru_maxrss) / 1024.0;
  state.counters["message_MB"] = static_cast<double>(LargeMessage().Body.size()) / (1 << 20);
}

void BM_OpenLargeMessage(benchmark::State& state) {
  // Open writes the part files under DataFolder, so it must point at the bench folder first.
  DataFolder = Folder();
  MsgRecord& m = LargeMessage();
  for (auto _ : state) {
    MessageView view;
    // A fresh view on each pass, so every pass writes and parses the whole message again.
    view.Open(m, 0, 1, std::nullopt);
    benchmark::DoNotOptimize(view.display().body.text.data());
  }
  ReportPeak(state);
}
BENCHMARK(BM_OpenLargeMessage)->Unit(benchmark::kMillisecond);

void BM_ShowAndExtractAttachment(benchmark::State& state) {
  DataFolder = Folder();
  MessageView view;
  // Opened once, outside the timed loop, so only ShowPart and ExtractPart are measured; each pass
  // overwrites the same target file.
  view.Open(LargeMessage(), 0, 1, std::nullopt);
  std::string target = Folder() + "big.bin";
  for (auto _ : state) {
    BodyDisplay d = view.ShowPart(1);
    benchmark::DoNotOptimize(d.status);
    view.ExtractPart(1, target);
  }
  ReportPeak(state);
}
BENCHMARK(BM_ShowAndExtractAttachment)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace kesrow

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  std::filesystem::remove_all(kesrow::Folder());
  return 0;
}
