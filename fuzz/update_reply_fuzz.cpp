// Update server replies of any shape into the reply reader, the item search and a whole
// update check: the findings do not depend on how the bytes are cut, hold together (a
// verdict with a build, a complete reply with every item, a bounded note), and a check
// always ends once the server closes.
#include <cstdint>
#include <string>
#include <string_view>

#include "accessories/update_check.h"
#include "fuzz/check.h"
#include "tests/support/fake_prompter.h"
#include "tests/support/fake_socket.h"

namespace {

struct View final : kesrow::UpdateCheckView {
  int ended = 0;
  void ShowFindings(const kesrow::UpdateFindings& f) override {
    FUZZ_CHECK(f.build.has_value() == f.verdict.has_value());
    FUZZ_CHECK(!f.version || f.build);
    FUZZ_CHECK(f.complete == f.note.has_value());
    FUZZ_CHECK(!f.note || (f.version && f.note->size() <= kesrow::kUpdateNoteLimit));
    if (f.verdict) FUZZ_CHECK(*f.verdict == "UPDATE AVAILABLE" || *f.verdict == "NO UPDATE AVAILABLE");
  }
  void CheckEnded() override { ++ended; }
  void ClearResult() override {}
};

bool Same(const std::optional<kesrow::UpdateFindings>& a, const std::optional<kesrow::UpdateFindings>& b) {
  if (a.has_value() != b.has_value()) return false;
  return !a || (a->build == b->build && a->version == b->version && a->note == b->note &&
                a->verdict == b->verdict && a->complete == b->complete);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::string_view in(reinterpret_cast<const char*>(data), size);
  static kesrow::test::FakePrompter prompter;  // every failure box answered at once
  prompter.shown.clear();

  std::optional<kesrow::UpdateFindings> whole = kesrow::EvaluateUpdateReply(std::string(in));
  View view;
  if (whole) view.ShowFindings(*whole);
  kesrow::UpdateReply pieces;
  for (size_t i = 0; i < in.size();) {
    size_t n = 1 + static_cast<unsigned char>(in[i]) % 11;
    pieces.Add(in.substr(i, n));
    i += n;
  }
  FUZZ_CHECK(pieces.Size() == in.size());
  FUZZ_CHECK(Same(kesrow::EvaluateUpdateText(pieces.Text()), whole));

  // A whole check: a NUL byte ends one arrival, then the server closes.
  kesrow::test::FakeSocket socket;
  kesrow::UpdateCheck check(socket, view);
  check.Check("127.0.0.1", 8080, "N", "e");
  socket.Pump();
  size_t from = 0;
  while (from <= in.size() && socket.State() == kesrow::Socket::kConnected) {
    size_t nul = in.find('\0', from);
    std::string_view piece = in.substr(from, nul == std::string_view::npos ? std::string_view::npos : nul - from);
    if (!piece.empty()) socket.ServerSends(std::string(piece));
    socket.Pump();
    if (nul == std::string_view::npos) break;
    from = nul + 1;
  }
  socket.ServerCloses();
  socket.Pump();
  FUZZ_CHECK(!check.Running());
  FUZZ_CHECK(view.ended == 1);
  FUZZ_CHECK(prompter.shown.size() <= 1);
  return 0;
}
