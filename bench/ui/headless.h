// A main window without a screen for the driver programs: the real transfer code, the
// real socket control and the real store, with the window's controls as plain values.
#pragma once

#include <stdlib.h>
#include <sys/resource.h>

#include <QCoreApplication>
#include <QTimer>

#include <chrono>
#include <filesystem>
#include <functional>
#include <cstdio>
#include <optional>
#include <string>
#include <vector>

#include "platform/core/file_io.h"
#include "platform/core/prompter.h"
#include "platform/forms/winsock.h"
#include "store/globals.h"
#include "store/mailbox_store.h"
#include "store/settings.h"
#include "transfer/mail_transfer.h"
#include "transfer/webmail.h"

namespace kesrow::bench {

class HeadlessView final : public TransferView {
 public:
  std::string serverText, user, password;
  int64_t selected = 1;
  std::string selectedText = " Bench";
  int64_t rows = 0;
  std::string caption = "&Check Mail";
  std::string lastStatus;
  bool completed = false;  // "Task Completed" was shown
  bool verbose = false;
  std::function<void()> onIdle;

  std::string ServerText() override { return serverText; }
  std::string UserText() override { return user; }
  std::string PasswordText() override { return password; }
  int64_t SelectedAccount() override { return selected; }
  std::string SelectedAccountText() override { return selectedText; }
  int64_t MessageRowCount() override { return rows; }
  void SetCheckMailCaption(const std::string& c) override {
    caption = c;
    if (c == "&Check Mail" && onIdle) onIdle();
  }
  void SetCheckMailEnabled(bool) override {}
  void SetWaitCursor(bool) override {}
  void SetMainCaption(const std::string&) override {}
  void EnableAccountList() override {}
  void FillMsgList() override {}
  void MessagesStored(int64_t, int64_t, int64_t) override {}
  void ShowReplyDraft(const ReplyDraft& d) override {
    std::fprintf(stderr, "reply draft to %s: %s\n", d.to.c_str(), d.subject.c_str());
  }
  int IntervalValue() override { return 0; }
  void SetClockPanels(const std::string&, const std::string&) override {}
  void SetStatusCaption(const std::string& t) override {
    lastStatus = t;
    if (t == "Task Completed") completed = true;
    if (verbose) std::fprintf(stderr, "status: %s\n", t.c_str());
  }
};

// Boxes go to standard error and are answered OK; file dialogs answer with the paths given
// (none: cancelled).
class StderrPrompter final : public Prompter {
 public:
  int boxes = 0;
  std::vector<std::string> texts;  // of the boxes shown, in order
  std::optional<std::string> openAnswer, saveAnswer, inputAnswer;
  MsgResult MsgBox(const std::string& text, MsgButtons, MsgIcon, const std::string&) override {
    ++boxes;
    texts.push_back(text);
    std::fprintf(stderr, "box: %s\n", text.c_str());
    return MsgResult::Ok;
  }
  std::optional<std::string> InputBox(const std::string&, const std::string&, const std::string&,
                                      bool) override {
    return inputAnswer;
  }
  std::optional<std::string> FileDialog(const FileDialogRequest& r) override {
    return r.save ? saveAnswer : openAnswer;
  }
  std::optional<uint32_t> ColorDialog(uint32_t, const std::string&) override { return std::nullopt; }
};

// Takes "--name value" and "--flag" arguments.
inline std::string Arg(int argc, char** argv, const std::string& name, const std::string& def = {}) {
  for (int i = 1; i + 1 < argc; ++i)
    if (argv[i] == name) return argv[i + 1];
  return def;
}
inline bool Flag(int argc, char** argv, const std::string& name) {
  for (int i = 1; i < argc; ++i)
    if (argv[i] == name) return true;
  return false;
}

// The data folder of the run, with its own settings beside it, so that a driver never
// touches the settings of the person running it. A relative folder is made absolute first:
// the settings would otherwise go to the user's own, as a relative XDG_CONFIG_HOME is ignored.
inline void UseDataFolder(const std::string& given) {
  const std::string dir = std::filesystem::absolute(given).lexically_normal().string();
  MakeDirectories(dir);
  std::string settings = dir + "/settings";
  MakeDirectories(settings);
  setenv("XDG_CONFIG_HOME", settings.c_str(), 1);
  DataFolder = WithTrailingSlash(dir);
  LogPath = DataFolder + "kesrow.log";
  NewLine = "\r\n";
  if (auto key = CreateKey(HKEY_LOCAL_MACHINE, kSettingsKey)) CloseKey(*key);
  WriteSetting("E0", "Outbox");
  WriteSetting("E1", "Bench");
}

// The window, the socket and the transfer of one run, with the one-second tick for the
// timeouts; Run() starts the transfer and returns when it has ended.
class Session {
 public:
  Session(QCoreApplication& app, bool verbose)
      : app_(app), transfer(view, socket), webMail(transfer.Services(), view) {
    transfer.SetWebMailCheck(&webMail);
    view.verbose = verbose;
    SetPrompter(&prompter);
    InstallTransfer(&transfer);
    SetFeedbackTargets(&view, nullptr);
    QObject::connect(&tick_, &QTimer::timeout, [this] { transfer.CheckTimeouts(); });
    tick_.start(1000);
    view.onIdle = [this] { QTimer::singleShot(0, &app_, &QCoreApplication::quit); };
  }
  ~Session() {
    SetFeedbackTargets(nullptr, nullptr);
    InstallTransfer(nullptr);
    SetPrompter(nullptr);
  }
  void Run(std::function<void()> start) {
    QTimer::singleShot(0, std::move(start));
    app_.exec();
  }

 private:
  QCoreApplication& app_;  // first: the members below use it

 public:
  HeadlessView view;
  StderrPrompter prompter;
  forms::Winsock socket;
  MailTransfer transfer;
  WebMailCheck webMail;

 private:
  QTimer tick_;
};

inline double Seconds(std::chrono::steady_clock::time_point since) {
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - since).count();
}

// The process's CPU time so far, user and system, every thread: what the client itself
// spent, which a busy machine or a slow peer sways less than the time taken.
inline double CpuSeconds() {
  rusage u{};
  getrusage(RUSAGE_SELF, &u);
  auto s = [](const timeval& t) { return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_usec) / 1e6; };
  return s(u.ru_utime) + s(u.ru_stime);
}

}  // namespace kesrow::bench
