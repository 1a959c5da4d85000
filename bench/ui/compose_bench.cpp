// Fills a composer window offscreen and presses Send through the window's own code:
//   compose_bench --to TEXT [--cc TEXT] [--subject TEXT] (--body TEXT | --body-file FILE |
//                 --rtf FILE) [--attach FILE]... [--signature N] [--encrypt KEY] [--queue]
//                 [--data DIR] [--from ADDR --name NAME] [--out FILE] [--outbox FILE]
//                 [--send HOST:PORT]
// --body gives the plain body as text (\n becomes a line break), --body-file as the bytes
// of a file, --rtf loads a rich-text file and turns rich text on. DIR is the data folder
// (its kradd.ini and signatures count; settings beside it in DIR/settings); a temporary one
// otherwise. --signature N turns the signature on with signature N of the list.
//
// Send hands the job to the real SMTP session. It runs against the server of --send, or
// against a recorder inside this program on loopback (nothing leaves the machine); the
// bytes the session put into DATA, dot-stuffing undone, go to --out (else stdout). In queue
// mode the copy is stored flagged "Q"; with --send, Send Queued Messages then sends it.
// --outbox writes the stored Outbox record (header, empty line, body). A stop at a check
// exits 1 with the box's text on stderr; exit 0 when the server accepted the message. The
// time from the press to the hand-over and the peak memory go to stderr.
#include <sys/resource.h>
#include <unistd.h>

#include <QApplication>
#include <QHostAddress>
#include <QTcpServer>
#include <QTcpSocket>
#include <chrono>
#include <cstdio>
#include <optional>
#include <string>
#include <vector>

#include "bench/ui/headless.h"
#include "composer/frmSend.h"
#include "platform/core/file_io.h"
#include "platform/forms/form.h"
#include "store/mailbox_store.h"
#include "store/msg_record.h"

namespace kesrow {
namespace {

int Usage() {
  std::fprintf(stderr,
               "usage: compose_bench --to TEXT [--cc TEXT] [--subject TEXT] (--body TEXT | "
               "--body-file FILE | --rtf FILE) [--attach FILE]... [--signature N] [--encrypt KEY] "
               "[--queue] [--data DIR] [--from ADDR --name NAME] [--out FILE] [--outbox FILE] "
               "[--send HOST:PORT]\n");
  return 2;
}

long PeakKiB() {
  rusage u{};
  getrusage(RUSAGE_SELF, &u);
  return u.ru_maxrss;
}

// Boxes to stderr; the Encrypt command's input box answers with the key.
class BenchPrompter final : public Prompter {
 public:
  std::string key;
  std::vector<std::string> boxes;
  MsgResult MsgBox(const std::string& text, MsgButtons, MsgIcon, const std::string&) override {
    boxes.push_back(text);
    std::fprintf(stderr, "box: %s\n", text.c_str());
    return MsgResult::Ok;
  }
  std::optional<std::string> InputBox(const std::string&, const std::string&, const std::string&,
                                      bool) override {
    return key;
  }
  std::optional<std::string> FileDialog(const FileDialogRequest&) override { return std::nullopt; }
  std::optional<uint32_t> ColorDialog(uint32_t) override { return std::nullopt; }
};

// A loopback SMTP server that accepts every message and keeps the bytes of each DATA.
class Recorder {
 public:
  Recorder() {
    server_.listen(QHostAddress::LocalHost, 0);
    QObject::connect(&server_, &QTcpServer::newConnection, [this] {
      QTcpSocket* s = server_.nextPendingConnection();
      auto buffer = std::make_shared<std::string>();
      auto inData = std::make_shared<bool>(false);
      s->write("220 recorder\r\n");
      QObject::connect(s, &QTcpSocket::readyRead, [this, s, buffer, inData] {
        QByteArray got = s->readAll();
        buffer->append(got.constData(), static_cast<size_t>(got.size()));
        for (;;) {
          if (*inData) {
            size_t end = buffer->find("\r\n.\r\n");
            if (buffer->compare(0, 3, ".\r\n") == 0) end = 0;  // an empty message
            if (end == std::string::npos) return;
            messages.push_back(Unstuff(buffer->substr(0, end == 0 ? 0 : end + 2)));
            buffer->erase(0, end == 0 ? 3 : end + 5);
            *inData = false;
            s->write("250 kept\r\n");
            continue;
          }
          size_t eol = buffer->find("\r\n");
          if (eol == std::string::npos) return;
          std::string line = buffer->substr(0, eol);
          buffer->erase(0, eol + 2);
          if (line.rfind("DATA", 0) == 0) {
            *inData = true;
            s->write("354 go on\r\n");
          } else if (line.rfind("QUIT", 0) == 0) {
            s->write("221 bye\r\n");
            s->disconnectFromHost();
          } else {
            s->write("250 ok\r\n");
          }
        }
      });
    });
  }
  std::string Address() const { return "127.0.0.1:" + std::to_string(server_.serverPort()); }
  std::vector<std::string> messages;

 private:
  static std::string Unstuff(const std::string& data) {
    std::string out;
    out.reserve(data.size());
    size_t at = 0;
    while (at < data.size()) {
      size_t eol = data.find("\r\n", at);
      size_t next = eol == std::string::npos ? data.size() : eol + 2;
      size_t from = data[at] == '.' ? at + 1 : at;
      out.append(data, from, next - from);
      at = next;
    }
    return out;
  }
  QTcpServer server_;
};

std::string Unescape(const std::string& text) {
  std::string out;
  for (size_t i = 0; i < text.size(); ++i) {
    if (text[i] == '\\' && i + 1 < text.size() && text[i + 1] == 'n') {
      out += "\r\n";
      ++i;
    } else {
      out += text[i];
    }
  }
  return out;
}

bool WriteOut(const std::string& path, const std::string& bytes) {
  if (path.empty()) return std::fwrite(bytes.data(), 1, bytes.size(), stdout) == bytes.size();
  return WriteFileAtomic(path, bytes);
}

int Run(QApplication& app, int argc, char** argv) {
  std::string to, cc, subject, body, bodyFile, rtf, data, from = "bench@example.org",
      name = "Kesrow Bench", out, outbox, send, key;
  std::vector<std::string> attach;
  int signature = -1;
  bool haveTo = false, haveBody = false, queue = false;
  for (int i = 1; i < argc; ++i) {
    std::string a = argv[i];
    if (a == "--queue") {
      queue = true;
      continue;
    }
    if (i + 1 >= argc) return Usage();
    std::string v = argv[++i];
    if (a == "--to") to = v, haveTo = true;
    else if (a == "--cc") cc = v;
    else if (a == "--subject") subject = v;
    else if (a == "--body") body = Unescape(v), haveBody = true;
    else if (a == "--body-file") bodyFile = v, haveBody = true;
    else if (a == "--rtf") rtf = v, haveBody = true;
    else if (a == "--attach") attach.push_back(v);
    else if (a == "--signature") signature = std::atoi(v.c_str());
    else if (a == "--encrypt") key = v;
    else if (a == "--data") data = v;
    else if (a == "--from") from = v;
    else if (a == "--name") name = v;
    else if (a == "--out") out = v;
    else if (a == "--outbox") outbox = v;
    else if (a == "--send") send = v;
    else return Usage();
  }
  if (!haveTo || !haveBody) return Usage();
  if (!bodyFile.empty() && !ReadWholeFile(bodyFile, body)) {
    std::fprintf(stderr, "cannot read %s\n", bodyFile.c_str());
    return 2;
  }
  std::string rtfText;
  if (!rtf.empty() && !ReadWholeFile(rtf, rtfText)) {
    std::fprintf(stderr, "cannot read %s\n", rtf.c_str());
    return 2;
  }
  if (data.empty()) {
    char tmpl[] = "/tmp/kesrow-compose-bench-XXXXXX";
    data = mkdtemp(tmpl);
  }
  bench::UseDataFolder(data);
  Recorder recorder;
  WriteSetting("A1", "pop.invalid, " + (send.empty() ? recorder.Address() : send));
  WriteSetting("R1", from);
  WriteSetting("N1", name);
  WriteSetting("Opt", std::string("0000000000"));

  bench::Session run(app, false);
  BenchPrompter prompter;
  prompter.key = key;
  SetPrompter(&prompter);
  struct Handed {
    SendJob job;
    std::string msgId;
    int64_t account = 0;
  };
  std::optional<Handed> handed;
  SetSendHandOver([&](const SendJob& job, const std::string& msgId, int64_t account) {
    handed = Handed{job, msgId, account};
  });
  SetComposerAccountSource([] { return int64_t{1}; });

  const int64_t before = GetTocLength(0);
  frmSend& w = forms::New<frmSend>();
  if (!rtf.empty()) {
    w.txtRecv.SetTextRTF(rtfText);
    w.Toolbar1.PerformClick(w.Toolbar1.Button("RTF"));
  } else {
    w.txtRecv.SetText(body);
  }
  w.txtTo.SetText(to);
  w.txtCC.SetText(cc);
  w.txtSubject.SetText(subject);
  w.Show();
  w.SetTag("1");
  if (signature >= 0) {
    w.Toolbar1.PerformClick(w.Toolbar1.Button("Signature"));
    w.cboSig.SetListIndex(signature);
  }
  if (!key.empty()) w.mnuEncrypt.PerformClick();
  body.clear();
  body.shrink_to_fit();
  rtfText.clear();
  rtfText.shrink_to_fit();

  const auto pressed = std::chrono::steady_clock::now();
  for (const std::string& file : attach) w.AddAttachment(file);
  const double attachSeconds = bench::Seconds(pressed);
  const auto sendPressed = std::chrono::steady_clock::now();
  if (queue)
    w.mnuQueue.PerformClick();
  else
    w.Toolbar1.PerformClick(w.Toolbar1.Button("Send"));
  const double sendSeconds = bench::Seconds(sendPressed);
  const bool closed = !w.IsLoaded();
  forms::CollectUnloadedForms();
  if (!closed) {
    for (const std::string& b : prompter.boxes) std::fprintf(stderr, "stopped: %s\n", b.c_str());
    return 1;
  }
  std::fprintf(stderr, "attach: %.3f s, send pressed to queued: %.3f s, peak memory: %ld KiB\n",
               attachSeconds, sendSeconds, PeakKiB());

  if (!outbox.empty()) {
    MsgRecord copy;
    if (GetTocLength(0) != before + 1 || ReadStoredMsg(0, before, copy) != ReadOutcome::Read ||
        !WriteOut(outbox, copy.Header + "\r\n\r\n" + copy.Body)) {
      std::fprintf(stderr, "the Outbox copy could not be read\n");
      return 1;
    }
  }

  // The session: the job handed over now, or the queued copy through Send Queued.
  if (handed) {
    QueueSendJob(handed->job, handed->msgId, "U");
    run.Run([&] { StartSendSession(handed->account); });
  } else if (queue && !send.empty()) {
    run.view.selected = 0;
    run.view.selectedText = " Outbox";
    run.view.rows = GetTocLength(0);
    run.Run([&] { run.transfer.mnuQueue_Click(); });
  } else {
    return 0;  // queued, nothing to send now
  }
  const bool accepted = SendResult == SendOk && run.prompter.boxes == 0;
  if (!accepted) {
    std::fprintf(stderr, "send ended with: %s\n", run.view.lastStatus.c_str());
    return 1;
  }
  if (send.empty()) {
    if (recorder.messages.size() != 1 || !WriteOut(out, recorder.messages[0])) return 1;
  }
  return 0;
}

}  // namespace
}  // namespace kesrow

int main(int argc, char** argv) {
  if (!getenv("QT_QPA_PLATFORM")) setenv("QT_QPA_PLATFORM", "offscreen", 1);
  QApplication app(argc, argv);
  int rc = kesrow::Run(app, argc, argv);
  kesrow::SetPrompter(nullptr);
  return rc;
}
