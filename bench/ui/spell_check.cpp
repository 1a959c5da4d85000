// The spelling check on a word file and a text, through the real reader and the real
// Check Spelling logic. For each word marked red, in text order, one line: its byte offset,
// the word as looked up, and each suggestion the menu would list for it, best first, as its
// rounded percentage (uncapped) and the candidate. Timings go to standard error.
//
//   spell_check --dict FILE [--words LIST] --text FILE [--window] [--repeat K]
//
// --words first writes FILE from a list of one word a line with the shipped file's writer.
// --window runs the check as the composer's menu command; it needs the composer window.
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "composer/spelling.h"
#include "platform/core/file_io.h"

namespace {

using namespace kesrow;
using Clock = std::chrono::steady_clock;

double Ms(Clock::time_point a, Clock::time_point b) {
  return std::chrono::duration<double, std::milli>(b - a).count();
}

int Usage() {
  std::fprintf(stderr,
               "usage: spell_check --dict FILE [--words LIST] --text FILE [--window] "
               "[--repeat K]\n");
  return 2;
}

}  // namespace

int main(int argc, char** argv) {
  std::string dict, words, textPath;
  bool window = false;
  int repeat = 1;
  for (int i = 1; i < argc; ++i) {
    const std::string a = argv[i];
    auto next = [&]() -> const char* { return i + 1 < argc ? argv[++i] : nullptr; };
    const char* v = nullptr;
    if (a == "--dict" && (v = next())) dict = v;
    else if (a == "--words" && (v = next())) words = v;
    else if (a == "--text" && (v = next())) textPath = v;
    else if (a == "--repeat" && (v = next())) repeat = std::max(1, std::atoi(v));
    else if (a == "--window") window = true;
    else return Usage();
  }
  if (dict.empty() || textPath.empty()) return Usage();
  if (window) {
    std::fprintf(stderr, "spell_check: --window needs the composer window, not built yet\n");
    return 2;
  }

  if (!words.empty()) {
    std::string list;
    if (!ReadWholeFile(words, list)) {
      std::fprintf(stderr, "spell_check: cannot read %s\n", words.c_str());
      return 1;
    }
    if (!WriteFileAtomic(dict, WordFileFromWords(WordsOfList(list)))) {
      std::fprintf(stderr, "spell_check: cannot write %s\n", dict.c_str());
      return 1;
    }
  }

  std::string raw;
  if (!ReadWholeFile(textPath, raw)) {
    std::fprintf(stderr, "spell_check: cannot read %s\n", textPath.c_str());
    return 1;
  }
  std::string text;  // a bare LF counts as CR LF
  text.reserve(raw.size() + raw.size() / 16);
  for (size_t i = 0; i < raw.size(); ++i) {
    if (raw[i] == '\n' && (i == 0 || raw[i - 1] != '\r')) text += '\r';
    text += raw[i];
  }

  double load = 1e300, check = 1e300, suggestSum = 0, suggestMax = 0;
  size_t suggestCount = 0;
  CheckResult result;
  std::vector<std::vector<Suggestion>> suggestions;
  for (int r = 0; r < repeat; ++r) {
    const auto t0 = Clock::now();
    std::string bytes;
    if (!ReadWholeFile(dict, bytes)) {
      std::fprintf(stderr, "spell_check: cannot read %s\n", dict.c_str());
      return 1;
    }
    const WordFile file = WordFile::FromFileBytes(bytes);
    file.BuildLookUp();
    const auto t1 = Clock::now();
    result = CheckText(text, file);
    const auto t2 = Clock::now();
    load = std::min(load, Ms(t0, t1));
    check = std::min(check, Ms(t1, t2));
    suggestions.clear();
    for (const SpellSpan& s : result.spans) {
      if (s.color != SpanColor::Red) continue;
      const auto a = Clock::now();
      suggestions.push_back(SuggestWords(s.word, file));
      const double ms = Ms(a, Clock::now());
      suggestSum += ms;
      suggestMax = std::max(suggestMax, ms);
      ++suggestCount;
    }
  }

  size_t k = 0;
  for (const SpellSpan& s : result.spans) {
    if (s.color != SpanColor::Red) continue;
    std::string line = std::to_string(s.start) + " " + s.word;
    for (const Suggestion& g : suggestions[k]) line += " " + std::to_string(g.percent) + " " + g.word;
    std::printf("%s\n", line.c_str());
    ++k;
  }
  size_t wordCount = 0;
  for (const SpellSpan& s : result.spans) wordCount += s.word.empty() ? 0 : 1;
  std::fprintf(stderr,
               "load %.2f ms, check %.2f ms (%zu words, %zu red), suggestions %.3f ms a word "
               "on average, %.3f ms at most (best of %d)\n",
               load, check, wordCount, k, suggestCount ? suggestSum / suggestCount : 0.0,
               suggestMax, repeat);
  return 0;
}
