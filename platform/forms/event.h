// An event of a window or control: one handler, set by the window that owns the control.
// Firing with no handler does nothing.
#pragma once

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
    detail::DispatchScope scope;
    h(std::forward<Args>(args)...);
  }

 private:
  std::function<void(Args...)> handler_;
};

}  // namespace kesrow::forms
