// The main window as the transfer sees it, its progress bar and window, and the sound
// output, recording what the transfer does to them.
#pragma once

#include <string>
#include <vector>

#include "platform/core/progress.h"
#include "platform/core/sound.h"
#include "transfer/feedback.h"
#include "transfer/mail_transfer.h"

namespace kesrow::test {

// The transfer's main window, progress window and sound output, each replaced by a fake that
// answers from public fields and records what the transfer does. FakeView returns the fields set
// by the test for every read and stores every setter call, keeping status captions and bar values
// as ordered lists. FakeBar and FakeSound register themselves globally for their lifetime. The bar
// writes its percents into a FakeView, so one view holds both. FakeProgressWindow tracks whether
// the window exists, counting shows and unloads.
class FakeView final : public TransferView {
 public:
  std::string serverText = "pop.test";
  std::string user = "ann";
  std::string password = "secret";
  int64_t selected = 1;
  std::string selectedText = " Mine";
  int64_t rows = 0;
  std::string caption = "&Check Mail";
  bool checkMailEnabled = true;
  bool wait = false;
  std::string mainCaption;
  bool accountListEnabled = false;
  int fills = 0;
  struct Stored {
    int64_t mailbox, first, count;
    // Defaulted equality lets a test compare the whole list of MessagesStored calls with one
    // expected vector.
    bool operator==(const Stored&) const = default;
  };
  std::vector<Stored> stored;  // MessagesStored calls, in order
  std::vector<ReplyDraft> drafts;
  int interval = 0;
  std::string clock, date;
  std::vector<std::string> statuses;
  std::vector<int> progress;  // the values of the main window's bar

  std::string ServerText() override { return serverText; }
  std::string UserText() override { return user; }
  std::string PasswordText() override { return password; }
  int64_t SelectedAccount() override { return selected; }
  std::string SelectedAccountText() override { return selectedText; }
  int64_t MessageRowCount() override { return rows; }
  void SetCheckMailCaption(const std::string& c) override { caption = c; }
  void SetCheckMailEnabled(bool e) override { checkMailEnabled = e; }
  void SetWaitCursor(bool w) override { wait = w; }
  void SetMainCaption(const std::string& c) override { mainCaption = c; }
  void EnableAccountList() override { accountListEnabled = true; }
  void FillMsgList() override { ++fills; }
  void MessagesStored(int64_t mailbox, int64_t first, int64_t count) override {
    stored.push_back({mailbox, first, count});
  }
  void ShowReplyDraft(const ReplyDraft& d) override { drafts.push_back(d); }
  int IntervalValue() override { return interval; }
  void SetClockPanels(const std::string& c, const std::string& d) override {
    clock = c;
    date = d;
  }
  void SetStatusCaption(const std::string& t) override { statuses.push_back(t); }
  // The latest status caption, or an empty string when none was ever set.
  std::string Status() const { return statuses.empty() ? std::string() : statuses.back(); }
};

// The main window's progress bar, recording into the view.
class FakeBar final : public ProgressView {
 public:
  // Registered as the main bar only while this object lives, so it must outlive the transfer it
  // watches.
  explicit FakeBar(FakeView& v) : view_(v) { SetMainBar(this); }
  ~FakeBar() override { SetMainBar(nullptr); }
  void Set(int percent) override { view_.progress.push_back(percent); }

 private:
  FakeView& view_;
};

class FakeProgressWindow final : public ProgressWindow {
 public:
  bool exists = false, visible = false;
  // bar stays -1 until SetBar is first called.
  int shows = 0, unloads = 0, bar = -1;
  std::string caption;
  // Every call except Unload marks the window as existing, so even asking whether it is visible
  // counts as loading it.
  bool IsVisible() override {
    exists = true;
    return visible;
  }
  void Show() override {
    exists = visible = true;
    ++shows;
  }
  void SetCaption(const std::string& t) override {
    exists = true;
    caption = t;
  }
  void SetBar(int p) override {
    exists = true;
    bar = p;
  }
  // Only an existing window is counted: Show, Unload, Unload gives unloads 1.
  void Unload() override {
    if (exists) ++unloads;
    exists = visible = false;
  }
};

class FakeSound final : public SoundOutput {
 public:
  // The count WaveDeviceCount reports to the transfer.
  int devices = 1;
  std::vector<std::string> played;
  FakeSound() { SetSoundOutput(this); }
  ~FakeSound() override { SetSoundOutput(nullptr); }
  int WaveDeviceCount() override { return devices; }
  void PlayAsync(const std::string& path) override { played.push_back(path); }
};

}  // namespace kesrow::test
