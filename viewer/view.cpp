#include "viewer/view.h"

#include <new>

#include "platform/core/app_error.h"

namespace kesrow {
namespace {
ViewerHost* host = nullptr;
constexpr int32_t kInternalError = 51;
}  // namespace

void SetViewerHost(ViewerHost* h) { host = h; }

void View(const MsgRecord& msg, int64_t msgNumber) {
  View(msg, msgNumber, host ? host->CurrentAccountIndex() : 0);
}

void View(const MsgRecord& msg, int64_t msgNumber, int64_t accountIndex) {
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
    window->Fill(model.display());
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

}  // namespace kesrow
