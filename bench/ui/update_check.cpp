// One update check with the real socket control, as Check for Update runs it.
//   update_check --url http://HOST:PORT/ [--name N] [--email E]
// Prints the request, then the latest version, build, note and verdict as the window would
// show them. Exits 0 when the check ended without a failure, else 1 with the failure text.
#include <QCoreApplication>
#include <QTimer>

#include <cstdio>

#include "accessories/update_check.h"
#include "bench/ui/headless.h"
#include "platform/forms/winsock.h"

using namespace kesrow;

namespace {

class QuitView final : public UpdateCheckView {
 public:
  UpdateFindings shown;
  void ShowFindings(const UpdateFindings& f) override {
    if (f.build) shown.build = f.build;
    if (f.verdict) shown.verdict = f.verdict;
    if (f.version) shown.version = f.version;
    if (f.note) shown.note = f.note;
  }
  void CheckEnded() override { QTimer::singleShot(0, [] { QCoreApplication::quit(); }); }
  void ClearResult() override { shown = {}; }
};

}  // namespace

int main(int argc, char** argv) {
  std::string url = bench::Arg(argc, argv, "--url");
  const std::string scheme = "http://";
  size_t colon = url.rfind(':');
  if (url.compare(0, scheme.size(), scheme) != 0 || colon < scheme.size()) {
    std::fprintf(stderr, "usage: update_check --url http://HOST:PORT/ [--name N] [--email E]\n");
    return 2;
  }
  std::string host = url.substr(scheme.size(), colon - scheme.size());
  int32_t port = std::stoi(url.substr(colon + 1));
  std::string name = bench::Arg(argc, argv, "--name", "False");
  std::string email = bench::Arg(argc, argv, "--email", "False");

  QCoreApplication app(argc, argv);
  bench::StderrPrompter boxes;  // a failure is a box: its text goes to standard error
  SetPrompter(&boxes);
  forms::Winsock socket;
  QuitView view;
  UpdateCheck check(socket, view);
  QTimer watch;
  QObject::connect(&watch, &QTimer::timeout, [&] { check.Tick(); });
  watch.start(250);
  std::fputs(UpdateRequest(host, port, name, email).c_str(), stdout);
  QTimer::singleShot(0, [&] { check.Check(host, port, name, email); });
  app.exec();
  SetPrompter(nullptr);
  if (boxes.boxes > 0) return 1;
  auto item = [](const std::optional<std::string>& v) { return v ? v->c_str() : "(none)"; };
  std::printf("latest version: %s\n", item(view.shown.version));
  std::printf("build: %s\n", item(view.shown.build));
  std::printf("note: %s\n", item(view.shown.note));
  std::printf("verdict: %s\n", view.shown.verdict ? view.shown.verdict->c_str() : "UNCHECKED");
  return 0;
}
