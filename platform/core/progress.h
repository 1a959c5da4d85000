// A progress bar as the logic sees it. The main window supplies its bar; until then, and
// in tests that need none, a bar that does nothing stands in.
#pragma once

namespace kesrow {

class ProgressView {
 public:
  virtual ~ProgressView() = default;
  virtual void Show() {}
  virtual void Set(int /*percent 0-100*/) {}
  virtual void Hide() {}
};

// The main window's progress bar.
ProgressView& mainBar();
void SetMainBar(ProgressView* bar);  // nullptr restores the silent one

// Shows a bar for its lifetime and hides it again however the scope is left.
class ShownProgress {
 public:
  explicit ShownProgress(ProgressView& bar) : bar_(bar) { bar_.Show(); }
  ~ShownProgress() { bar_.Hide(); }
  ShownProgress(const ShownProgress&) = delete;
  ShownProgress& operator=(const ShownProgress&) = delete;
 private:
  ProgressView& bar_;
};

}  // namespace kesrow
