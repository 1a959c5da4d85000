// Control arrays: elements of one kind that share a name and handlers and differ by their
// Index. The element made with the window exists from the start; Load adds elements at run
// time, each taking the look of the lowest element (controls start hidden, menu items take
// its visibility and stand in number order in the same menu); Unload removes them again.
//
//   ControlArray<Menu, Menu> mnuSep2{mnuMove};            // element 0 under mnuMove
//   mnuSep2.SetUp([this](Menu& m) { m.Click = [this, &m] { mnuSep2_Click(m.Index()); }; });
//   mnuSep2.Load(1).SetCaption(" Outbox");
#pragma once

#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "platform/forms/form.h"
#include "platform/forms/form_internal.h"
#include "platform/core/app_error.h"

namespace kesrow::forms {

template <class T, class P = Container>
class ControlArray {
 public:
  explicit ControlArray(P& parent, int firstIndex = 0) : parent_(parent), first_(firstIndex) {
    auto e = std::make_unique<T>(parent_);
    e->SetArrayIndex(firstIndex);
    items_.emplace(firstIndex, std::move(e));
  }

  // AppError 340 when there is no element `index`.
  T& operator[](int index) const {
    auto it = items_.find(index);
    if (it == items_.end())
      throw AppError(340, "Control array element '" + std::to_string(index) + "' doesn't exist");
    return *it->second;
  }
  bool Exists(int index) const { return items_.count(index) != 0; }
  int Count() const { return static_cast<int>(items_.size()); }
  int LBound() const { return items_.begin()->first; }
  int UBound() const { return items_.rbegin()->first; }

  // A new element `index`; AppError 360 when it exists already.
  T& Load(int index) {
    if (Exists(index)) throw AppError(360, "Object already loaded");
    auto e = std::make_unique<T>(parent_);
    T& element = *e;
    element.SetArrayIndex(index);
    element.CopyDesignFrom(*items_.begin()->second);
    auto next = items_.upper_bound(index);
    T* after = next == items_.end() ? nullptr : next->second.get();
    T* before = next == items_.begin() ? nullptr : std::prev(next)->second.get();
    element.PlaceInArray(before, after);
    items_.emplace(index, std::move(e));
    if (setUp_) setUp_(element);
    return element;
  }

  // Removes element `index` (its object is deleted once no handler runs, or with the array
  // when the window goes first). The element made with the window cannot be removed
  // (AppError 362); a missing one gives AppError 340.
  void Unload(int index) {
    if (index == first_) throw AppError(362, "Can't unload controls created at design time");
    auto it = items_.find(index);
    if (it == items_.end())
      throw AppError(340, "Control array element '" + std::to_string(index) + "' doesn't exist");
    std::unique_ptr<T> gone = std::move(it->second);
    items_.erase(it);
    gone->DetachFromArray();
    unloaded_->push_back(std::move(gone));
    // The array owns what waits: an element outliving its window would reach into freed
    // parents when it is finally deleted.
    detail::DeleteWhenIdle([waiting = std::weak_ptr(unloaded_)] {
      if (auto w = waiting.lock()) {
        auto doomed = std::move(*w);  // the list is whole again while its elements go
      }
    });
  }

  // Runs `setUp` on every element now and on each one loaded later (wiring its events).
  void SetUp(std::function<void(T&)> setUp) {
    setUp_ = std::move(setUp);
    for (auto& [i, e] : items_) setUp_(*e);
  }

  template <class F>
  void ForEach(F&& f) const {
    for (auto& [i, e] : items_) f(*e);
  }

 private:
  P& parent_;
  int first_;
  std::map<int, std::unique_ptr<T>> items_;
  std::shared_ptr<std::vector<std::unique_ptr<T>>> unloaded_ =
      std::make_shared<std::vector<std::unique_ptr<T>>>();
  std::function<void(T&)> setUp_;
};

}  // namespace kesrow::forms
