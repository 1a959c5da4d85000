#include "viewer/view.h"

#include <exception>
#include <memory>
#include <new>

#include "platform/core/app_error.h"

namespace kesrow {
namespace {
ViewerHost* host = nullptr;
size_t readAsideFrom = kReadAsideFrom;
constexpr int32_t kInternalError = 51;
}  // namespace

void SetViewerHost(ViewerHost* h) { host = h; }
void SetReadAsideFrom(size_t bytes) { readAsideFrom = bytes ? bytes : kReadAsideFrom; }

namespace {

// Runs one step of filling `window`; a failure shows the memory box or goes to the error
// log, and the half-filled window and its part files are discarded.
template <class Step>
void Guarded(ViewerWindow* window, Step step) {
  auto discard = [window] {
    if (window == nullptr) return;
    window->model().Close();
    window->Discard();
  };
  try {
    step();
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

// `owned`: the record is View's own (it is `msg`), and its body goes once the display is
// worked out, before the box is filled: a big message is then not held twice over. A big
// one is read aside, so that the window answers while it is.
void OpenViewer(const MsgRecord& msg, int64_t msgNumber, int64_t accountIndex, MsgRecord* owned) {
  std::optional<SearchHitMark> hit = TakeSearchHit();
  if (IsWebMailPlaceholder(msg.Body) || host == nullptr) return;
  ViewerWindow* window = nullptr;
  Guarded(nullptr, [&] { window = host->CreateViewer(); });
  if (window == nullptr) return;
  auto show = [window] {
    window->Fill(window->model().TakeDisplay());
    window->ShowAndFocus();
  };
  if (owned && (owned->Body.size() >= readAsideFrom ||
                owned->Header.size() >= readAsideFrom / kHeaderReadCost)) {
    auto record = std::make_shared<MsgRecord>(std::move(*owned));
    auto failure = std::make_shared<std::exception_ptr>();
    MessageView* model = &window->model();
    window->ReadAside(
        [=] {
          try {
            model->Open(*record, msgNumber, accountIndex, hit);
            std::string().swap(record->Body);
          } catch (...) {
            *failure = std::current_exception();
          }
        },
        [=] {
          Guarded(window, [&] {
            if (*failure) std::rethrow_exception(*failure);
            show();
          });
        });
    return;
  }
  Guarded(window, [&] {
    window->model().Open(msg, msgNumber, accountIndex, hit);
    if (owned) std::string().swap(owned->Body);
    show();
  });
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
