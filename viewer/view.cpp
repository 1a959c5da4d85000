#include "viewer/view.h"

#include <new>

#include "platform/core/app_error.h"

namespace kesrow {
namespace {
ViewerHost* host = nullptr;
constexpr int32_t kInternalError = 51;
}  // namespace

void SetViewerHost(ViewerHost* h) { host = h; }

namespace {

// `owned`: the record is View's own (it is `msg`), and its body goes once the display is
// worked out, before the box is filled: a big message is then not held twice over.
void OpenViewer(const MsgRecord& msg, int64_t msgNumber, int64_t accountIndex, MsgRecord* owned) {
  std::optional<SearchHitMark> hit = TakeSearchHit();
  if (IsWebMailPlaceholder(msg.Body) || host == nullptr) return;
  ViewerWindow* window = nullptr;
  // A window that is never shown takes its part files with it.
  auto discard = [&window] {
    if (window == nullptr) return;
    window->model().Close();
    window->Discard();
  };
  try {
    window = host->CreateViewer();
    if (window == nullptr) return;
    MessageView& model = window->model();
    model.Open(msg, msgNumber, accountIndex, hit);
    if (owned) std::string().swap(owned->Body);
    window->Fill(model.TakeDisplay());
    window->ShowAndFocus();
    return;
  } catch (const AppError& e) {
    discard();
    ReportViewFailure(e);
  } catch (const std::bad_alloc&) {
    discard();
    ReportViewFailure(AppError(err::kOutOfMemory, "Out of memory"));
  } catch (const std::exception& e) {
    discard();
    ReportViewFailure(AppError(kInternalError, e.what()));
  }
}

int64_t HostAccount() { return host ? host->CurrentAccountIndex() : 0; }

}  // namespace

void View(const MsgRecord& msg, int64_t msgNumber) {
  OpenViewer(msg, msgNumber, HostAccount(), nullptr);
}

void View(const MsgRecord& msg, int64_t msgNumber, int64_t accountIndex) {
  OpenViewer(msg, msgNumber, accountIndex, nullptr);
}

void View(MsgRecord&& msg, int64_t msgNumber) {
  OpenViewer(msg, msgNumber, HostAccount(), &msg);
}

void View(MsgRecord&& msg, int64_t msgNumber, int64_t accountIndex) {
  OpenViewer(msg, msgNumber, accountIndex, &msg);
}

}  // namespace kesrow
