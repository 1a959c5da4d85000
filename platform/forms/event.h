// An event of a window or control: one handler, set by the window that owns the control.
// Firing with no handler does nothing.
#pragma once

#include <exception>
#include <functional>
#include <utility>

namespace kesrow::forms {

namespace detail {
// Counts the event handlers running; unloaded windows are deleted only when none runs.
struct DispatchScope {
  DispatchScope();
  ~DispatchScope();
  DispatchScope(const DispatchScope&) = delete;
  DispatchScope& operator=(const DispatchScope&) = delete;
};
bool HandlerRunning();  // some handler is running now
// True for the outermost handler of an event that Qt delivers. An exception leaving that
// handler is stopped there, before it unwinds through Qt's own frames, which are not built
// to clean up after one (the event's data would leak).
bool StopsEscapes();
// The one last-resort catch list: logs and shows whatever was thrown (an AppError with its
// number, any other kind as error 5), labelled "Application" and `where`. Never throws.
void ReportEscaped(std::exception_ptr escaped, const char* where = "EventHandler");
}  // namespace detail

template <class... Args>
class Event {
 public:
  Event() = default;
  Event(const Event&) = delete;
  Event& operator=(const Event&) = delete;

  Event& operator=(std::function<void(Args...)> handler) {
    handler_ = std::move(handler);
    return *this;
  }
  explicit operator bool() const { return static_cast<bool>(handler_); }

  // A copy runs, so a handler may replace itself while it runs.
  void operator()(Args... args) const {
    if (!handler_) return;
    auto h = handler_;
    const bool stops = detail::StopsEscapes();
    detail::DispatchScope scope;
    if (!stops) return h(std::forward<Args>(args)...);
    try {
      h(std::forward<Args>(args)...);
    } catch (...) {
      detail::ReportEscaped(std::current_exception());
    }
  }

 private:
  std::function<void(Args...)> handler_;
};

}  // namespace kesrow::forms
