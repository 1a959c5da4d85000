#include "mail/header.h"
#include "store/mailbox_search.h"

#include <algorithm>
#include <atomic>
#include <exception>
#include <future>
#include <memory>
#include <optional>
#include <system_error>
#include <thread>
#include <utility>
#include <vector>

#include "mail/message_reader.h"
#include "mail/message_record.h"
#include "platform/core/ascii.h"
#include "platform/core/prompter.h"
#include "platform/core/text_helpers.h"
#include "store/globals.h"
#include "store/mailbox_store.h"

namespace kesrow {
namespace {

ViewHandler viewHandler;

// 1-based position of `wanted` in text, 0 when absent; an empty `wanted` is found at 1 in
// any text but the empty one. With ignoreCase (`wanted` is in lower case then) letters
// match in either case, found in place rather than in a folded copy of the text.
size_t Position(std::string_view text, const std::string& wanted, bool ignoreCase) {
  if (text.empty()) return 0;
  if (wanted.empty()) return 1;
  size_t p = ignoreCase ? FindNoCase(text, wanted) : text.find(wanted);
  return p == std::string_view::npos ? 0 : p + 1;
}

// Where `wanted` stands in what the user reads of the message: in the text the viewer
// shows (0-based, the viewer selects it there), or only in a header field the viewer shows
// decoded (a hit with nothing to select in the body); nullopt for no hit. Never in the
// MIME structure, a transfer encoding or HTML markup.
struct ReadHit {
  size_t start = 0, length = 0;
};
std::optional<ReadHit> HitInRead(const MsgRecord& msg, const std::string& wanted,
                                 bool ignoreCase) {
  if (size_t p = Position(ReadMessageOf(msg).ShownText(), wanted, ignoreCase))
    return ReadHit{p - 1, wanted.size()};
  for (const std::string* field : {&msg.Subject, &msg.From, &msg.To})
    if (Position(DecodedField(*field), wanted, ignoreCase)) return ReadHit{};
  if (Position(msg.Date, wanted, ignoreCase)) return ReadHit{};
  return std::nullopt;
}

// Messages are read in order on the calling thread and judged in batches on several, as
// laying out each message's text is nearly all of a search and no message depends on
// another. Batches grow from a few messages, so a hit near the start opens at once.
// While one batch is judged, the next is read.
constexpr size_t kFirstBatch = 4, kMostBatch = 256;
constexpr size_t kBatchBytes = size_t{32} << 20;

unsigned SearchThreads() {
  return std::clamp(std::thread::hardware_concurrency(), 1u, 8u);
}

// Each message's hit; none is judged past the first hit found.
std::vector<std::optional<ReadHit>> JudgeBatch(const std::vector<MsgRecord>& batch,
                                               const std::string& wanted, bool ignoreCase) {
  std::vector<std::optional<ReadHit>> hits(batch.size());
  std::atomic<size_t> next{0}, firstHit{batch.size()};
  auto work = [&] {
    for (size_t k; (k = next.fetch_add(1)) < batch.size();) {
      if (k > firstHit.load()) continue;
      hits[k] = HitInRead(batch[k], wanted, ignoreCase);
      if (!hits[k]) continue;
      size_t seen = firstHit.load();
      while (k < seen && !firstHit.compare_exchange_weak(seen, k)) {
      }
    }
  };
  std::vector<std::future<void>> helpers;
  const size_t threads = std::min<size_t>(SearchThreads(), batch.size());
  try {
    for (size_t t = 1; t < threads; ++t) helpers.push_back(std::async(std::launch::async, work));
  } catch (const std::system_error&) {
    // No further thread to be had: this one judges what is left.
  }
  std::exception_ptr failed;
  try {
    work();
  } catch (...) {
    failed = std::current_exception();
  }
  for (std::future<void>& h : helpers) {
    try {
      h.get();
    } catch (...) {
      if (!failed) failed = std::current_exception();
    }
  }
  if (failed) std::rethrow_exception(failed);
  return hits;
}

}  // namespace

void SetViewHandler(ViewHandler handler) { viewHandler = std::move(handler); }

void CallView(const MsgRecord& msg, int64_t msgIndex, int64_t accountIndex) {
  if (viewHandler) viewHandler(msg, msgIndex, accountIndex);
}

void FindInMail(const std::string& text, bool ignoreCase, int64_t start, int64_t n,
                SearchDialog* dialog) {
  const int64_t length = n < 0 ? 0 : GetTocLength(n);
  if (start < 0 || start >= length) start = 0;
  const std::string wanted = ignoreCase ? LowerCase(text) : text;
  // The messages of a batch in order, with their numbers; read on this thread only (the
  // store's files and the password prompt are this thread's).
  struct Batch {
    std::vector<MsgRecord> msgs;
    std::vector<int64_t> numbers;
    bool gaveUp = false;
  };
  size_t most = kFirstBatch;
  int64_t i = start;
  auto readBatch = [&] {
    auto batch = std::make_unique<Batch>();
    size_t bytes = 0;
    for (; i < length && batch->msgs.size() < most && bytes < kBatchBytes; ++i) {
      MsgRecord msg;
      // Read without marking: only the message opened as the hit becomes read.
      ReadOutcome read = ReadMsg(n, i, msg, /*markRead=*/false);
      // Giving up the password once ends the search instead of asking at every message.
      if (read == ReadOutcome::GaveUp) {
        batch->gaveUp = true;
        break;
      }
      if (read != ReadOutcome::Read) continue;
      bytes += msg.Header.size() + msg.Body.size();
      batch->msgs.push_back(std::move(msg));
      batch->numbers.push_back(i);
    }
    most = std::min(most * 2, kMostBatch);
    return batch;
  };
  using Hits = std::vector<std::optional<ReadHit>>;
  auto startJudging = [&](const Batch& b) -> std::future<Hits> {
    auto judge = [&wanted, ignoreCase, &b] { return JudgeBatch(b.msgs, wanted, ignoreCase); };
    try {
      return std::async(std::launch::async, judge);
    } catch (const std::system_error&) {
      return std::async(std::launch::deferred, judge);  // no thread to be had: judged here
    }
  };

  for (std::unique_ptr<Batch> batch = readBatch(); batch;) {
    // This batch is judged while the next one is read.
    std::future<Hits> judging = startJudging(*batch);
    std::unique_ptr<Batch> next = !batch->gaveUp && i < length ? readBatch() : nullptr;
    const Hits hits = judging.get();
    size_t k = 0;
    while (k < hits.size() && !hits[k]) ++k;
    if (k == hits.size()) {
      batch = std::move(next);
      continue;
    }
    const std::optional<ReadHit>& hit = hits[k];
    const MsgRecord& msg = batch->msgs[k];
    i = batch->numbers[k];
    SearchHitStart = hit->start;
    SearchHitLength = hit->length;
    SearchHitIgnoreCase = ignoreCase;
    SearchHit = -1;
    if (dialog && i + 2 <= dialog->StartAtRowCount()) dialog->SelectStartAtRow(i + 1);
    const std::string section = SectionName(i);
    if (ReadToc(section, "Flag", n) == "U") WriteToc(section, "Flag", "R", n);
    CallView(msg, i, n);
    if (dialog) dialog->Activate();
    return;
  }
  prompter().MsgBox("String not found in current scope", MsgButtons::Ok);
}

}  // namespace kesrow
