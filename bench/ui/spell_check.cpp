// The spelling check on a word file and a text, through the real reader and the real
// Check Spelling logic. For each word marked red, in text order, one line: its byte offset,
// the word as looked up, and each suggestion the menu would list for it, best first, as its
// rounded percentage (uncapped) and the candidate. Timings go to standard error.
//
//   spell_check --dict FILE [--words LIST] --text FILE [--window [--settle]] [--repeat K]
//
// --words first writes FILE from a list of one word a line with the shipped file's writer.
// --window also runs the check as the composer's menu command in an offscreen composer,
// with FILE copied into a data folder of its own, and fails unless the red ranges read back
// from the body are the logic's spans. --settle first lets the shown composer lay its whole
// text out, as a window the user has been reading does, so that the command's time holds
// the relayout of what it colours.
#include <stdlib.h>

#include <QApplication>
#include <QTextBlock>
#include <QTextDocument>
#include <QTextLayout>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "bench/ui/headless.h"
#include "composer/frmSend.h"
#include "composer/spelling.h"
#include "platform/core/file_io.h"
#include "platform/forms/form.h"

namespace {

using namespace kesrow;
using Steady = std::chrono::steady_clock;

double Ms(Steady::time_point a, Steady::time_point b) {
  return std::chrono::duration<double, std::milli>(b - a).count();
}

// The menu command on `text` in an offscreen composer; false when the body's marks differ
// from the logic's red spans. `ms` is the command's time, reading the file included.
bool CheckInWindow(const std::string& dictBytes, const std::string& text,
                   const CheckResult& logic, bool settle, double& ms) {
  char tmpl[] = "/tmp/kesrow-spell-check-XXXXXX";
  const char* dir = mkdtemp(tmpl);
  if (!dir) return false;
  bench::UseDataFolder(dir);
  SetShippedWordFile("");
  if (!WriteFileAtomic(WordFilePath(), dictBytes)) return false;
  bench::StderrPrompter prompter;
  SetPrompter(&prompter);
  frmSend& w = forms::New<frmSend>();
  w.txtRecv.SetText(text);
  w.Show();
  if (settle) {
    // The layout runs in steps on a timer; it is through once the last paragraph has lines.
    const QTextDocument* doc = w.txtRecv.NativeDocument();
    const auto until = Steady::now() + std::chrono::seconds(10);
    while (doc->lastBlock().layout()->lineCount() == 0 && Steady::now() < until)
      QCoreApplication::processEvents(QEventLoop::AllEvents | QEventLoop::WaitForMoreEvents);
  }
  const auto t0 = Steady::now();
  w.mnuCheckSpell.PerformClick();
  ms = Ms(t0, Steady::now());
  bool same = prompter.boxes == 0 && w.txtRecv.Text() == text;
  std::vector<forms::RichTextBox::MarkRange> red;
  for (const SpellSpan& s : logic.spans)
    if (s.color == SpanColor::Red) red.push_back({s.start, s.length});
  const std::vector<forms::RichTextBox::MarkRange> marks = w.txtRecv.Marks();
  if (marks != red) {
    size_t i = 0;
    while (i < marks.size() && i < red.size() && marks[i] == red[i]) ++i;
    std::fprintf(stderr, "spell_check: mark %zu: the body differs from the logic\n", i);
    same = false;
  }
  w.Unload();
  forms::CollectUnloadedForms();
  SetPrompter(nullptr);
  return same;
}

int Usage() {
  std::fprintf(stderr,
               "usage: spell_check --dict FILE [--words LIST] --text FILE [--window [--settle]] "
               "[--repeat K]\n");
  return 2;
}

}  // namespace

int main(int argc, char** argv) {
  if (!getenv("QT_QPA_PLATFORM")) setenv("QT_QPA_PLATFORM", "offscreen", 1);
  QApplication app(argc, argv);
  std::string dict, words, textPath;
  bool window = false, settle = false;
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
    else if (a == "--settle") settle = true;
    else return Usage();
  }
  if (dict.empty() || textPath.empty()) return Usage();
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
    const auto t0 = Steady::now();
    std::string bytes;
    if (!ReadWholeFile(dict, bytes)) {
      std::fprintf(stderr, "spell_check: cannot read %s\n", dict.c_str());
      return 1;
    }
    const WordFile file = WordFile::FromFileBytes(bytes);
    file.BuildLookUp();
    const auto t1 = Steady::now();
    result = CheckText(text, file);
    const auto t2 = Steady::now();
    load = std::min(load, Ms(t0, t1));
    check = std::min(check, Ms(t1, t2));
    suggestions.clear();
    for (const SpellSpan& s : result.spans) {
      if (s.color != SpanColor::Red) continue;
      const auto a = Steady::now();
      suggestions.push_back(SuggestWords(s.word, file));
      const double ms = Ms(a, Steady::now());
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
  double windowMs = -1;
  if (window) {
    std::string bytes;
    if (!ReadWholeFile(dict, bytes)) return 1;
    for (int r = 0; r < repeat; ++r) {
      double ms = 0;
      if (!CheckInWindow(bytes, text, result, settle, ms)) {
        std::fprintf(stderr, "spell_check: the window's red ranges are not the logic's spans\n");
        return 1;
      }
      windowMs = windowMs < 0 ? ms : std::min(windowMs, ms);
    }
  }
  size_t wordCount = 0;
  for (const SpellSpan& s : result.spans) wordCount += s.word.empty() ? 0 : 1;
  std::fprintf(stderr,
               "load %.2f ms, check %.2f ms (%zu words, %zu red), suggestions %.3f ms a word "
               "on average, %.3f ms at most (best of %d)\n",
               load, check, wordCount, k, suggestCount ? suggestSum / suggestCount : 0.0,
               suggestMax, repeat);
  if (window) std::fprintf(stderr, "window: Check Spelling %.2f ms, reading the file included\n", windowMs);
  return 0;
}
