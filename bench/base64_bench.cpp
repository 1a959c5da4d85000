// Base64Decode on a few megabytes of mail-shaped base64 (CR LF after every 76 characters),
// and the encoder in the composer's lines on the same sizes of raw bytes.
#include <benchmark/benchmark.h>

#include <string>

#include "mail/base64.h"
#include "platform/core/random.h"

namespace {

std::string MailBase64(size_t bytes) {
  kesrow::SequenceRandom rng(1);
  std::string raw = rng.Bytes(bytes);
  std::string text;
  text.reserve(bytes * 4 / 3 + bytes / 38 + 8);
  size_t column = 0;
  for (size_t i = 0; i + 3 <= raw.size(); i += 3) {
    auto b = [&](size_t k) { return static_cast<unsigned char>(raw[i + k]); };
    unsigned v = (b(0) << 16) | (b(1) << 8) | b(2);
    for (int s = 18; s >= 0; s -= 6) text += kesrow::kBase64Alphabet[(v >> s) & 63];
    column += 4;
    if (column == 76) {
      text += "\r\n";
      column = 0;
    }
  }
  return text;
}

void BM_Base64Decode(benchmark::State& state) {
  const std::string text = MailBase64(static_cast<size_t>(state.range(0)));
  for (auto _ : state) {
    std::string out = kesrow::Base64Decode(text);
    benchmark::DoNotOptimize(out.data());
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(text.size()));
}
BENCHMARK(BM_Base64Decode)->Arg(1 << 20)->Arg(4 << 20)->Arg(16 << 20);

// Bytes per second of input.
void BM_Base64Encode(benchmark::State& state) {
  kesrow::SequenceRandom rng(2);
  const std::string raw = rng.Bytes(static_cast<size_t>(state.range(0)));
  for (auto _ : state) {
    std::string out = kesrow::EncodeBase64(raw, kesrow::Base64Lines::Mail, [](int) {});
    benchmark::DoNotOptimize(out.data());
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(raw.size()));
}
BENCHMARK(BM_Base64Encode)->Arg(1 << 20)->Arg(4 << 20)->Arg(16 << 20);

}  // namespace

BENCHMARK_MAIN();
