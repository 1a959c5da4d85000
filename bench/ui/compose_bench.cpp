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
// The bytes the SMTP session puts into DATA for the message (before dot-stuffing) go to
// --out, else stdout; without --send nothing connects. --send HOST:PORT also sends it
// through the real SMTP session. In queue mode the copy is stored flagged "Q" and no bytes
// are written; with --send, Send Queued Messages then sends it. --outbox writes the stored
// Outbox record (header, empty line, body). A stop at a check exits 1 with the box's text
// on stderr; with --send, exit 0 when the server accepted the message. The time from the
// press to the hand-over and the peak memory go to stderr.
#include <sys/resource.h>
#include <unistd.h>

#include <QApplication>
#include <chrono>
#include <cstdio>
#include <optional>
#include <string>
#include <vector>

#include "bench/ui/headless.h"
#include "composer/frmSend.h"
#include "mail/message_record.h"
#include "platform/core/file_io.h"
#include "platform/core/random.h"
#include "platform/forms/form.h"
#include "store/mailbox_store.h"
#include "transfer/smtp_message.h"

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
  WriteSetting("A1", "pop.invalid, " + (send.empty() ? std::string("smtp.invalid") : send));
  WriteSetting("R1", from);
  WriteSetting("N1", name);
  WriteSetting("Opt", std::string("0000000000"));

  bench::Session run(app, false);
  // Boxes go to stderr; the Encrypt command's input box answers with the key.
  bench::StderrPrompter prompter;
  prompter.inputAnswer = key;
  SetPrompter(&prompter);
  struct Handed {
    SendJob job;
    std::string msgId;
    int64_t account = 0;
  };
  std::optional<Handed> handed;
  SetSendHandOver([&](SendJob job, const std::string& msgId, int64_t account) {
    handed = Handed{std::move(job), msgId, account};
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
    for (const std::string& b : prompter.texts) std::fprintf(stderr, "stopped: %s\n", b.c_str());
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

  // The message's bytes, as the session makes them; then the session itself.
  if (handed) {
    SmtpMessageContext c;
    c.now = clock().Now();
    c.host = "localhost";
    c.randomPart = random().Next();
    c.sender = from;
    c.senderName = name;
    if (!WriteOut(out, SmtpMessageData(handed->job, c))) return 1;
    if (send.empty()) return 0;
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
  const bool accepted = run.transfer.SendResult() == SendOk && run.prompter.boxes == 0;
  if (!accepted) std::fprintf(stderr, "send ended with: %s\n", run.view.lastStatus.c_str());
  return accepted ? 0 : 1;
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
