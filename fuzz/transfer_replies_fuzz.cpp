// Server bytes of any shape into the reply framing and the POP3 and SMTP states (one SMTP
// server or two in one run): the framing hands out exactly the bytes that came in, in
// order, and a session never crashes, whatever the server says and however its bytes are
// cut.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>

#include "fuzz/check.h"
#include "fuzz/fuzz_folder.h"
#include "store/account_settings.h"
#include "store/globals.h"
#include "store/mailbox_store.h"
#include "store/settings.h"
#include "tests/support/fake_socket.h"
#include "tests/support/fake_transfer_view.h"
#include "transfer/mail_transfer.h"
#include "transfer/reply_assembler.h"

namespace {

// Two accounts with return addresses, the second with an outgoing server of its own.
bool WriteAccounts() {
  kesrow::WriteSetting("R1", "r@x.test");
  kesrow::WriteSetting("R2", "o@z.test");
  kesrow::WriteSetting("A2", "pop2.test, second.test:26");
  return true;
}

void Framing(std::string_view in) {
  using kesrow::ReplyKind;
  kesrow::ReplyAssembler a;
  std::string out;
  size_t k = 0;
  for (size_t i = 0; i < in.size(); i += 1 + (static_cast<unsigned char>(in[i]) % 13)) {
    a.Append(in.substr(i, 1 + (static_cast<unsigned char>(in[i]) % 13)));
    while (auto r = a.Take(static_cast<ReplyKind>(k++ % 4))) out += *r;
  }
  if (auto rest = a.Take(ReplyKind::Raw)) out += *rest;
  FUZZ_CHECK(out == in);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static kesrow::fuzz::FuzzFolder folder("transfer", /*asDataFolder=*/true);
  static const bool accounts = WriteAccounts();
  (void)accounts;
  std::string_view in(reinterpret_cast<const char*>(data), size);
  Framing(in);
  if (in.empty()) return 0;

  kesrow::test::FakeSocket socket;
  kesrow::test::FakeView view;
  kesrow::MailTransfer transfer(view, socket);
  kesrow::SendQueue.clear();
  bool smtp = in[0] & 1;
  bool twoServers = in[0] & 2;
  in.remove_prefix(1);
  if (smtp) {
    kesrow::SendQueue.push_back({{"a@x.test, b@y.test", 1, "s", "\r\nbody\r\n.\r\n"}, {}, 0});
    // A job of the account with a server of its own: the run goes on over a second connection.
    if (twoServers) kesrow::SendQueue.push_back({{"c@z.test", 2, "t", "\r\nsecond\r\n"}, {}, 0});
    transfer.StartSendSession(1);
  } else {
    transfer.cmdCheckMail_Click();
  }
  socket.Pump();
  // A NUL byte ends one arrival.
  size_t from = 0;
  while (from <= in.size()) {
    size_t nul = in.find('\0', from);
    std::string_view piece = in.substr(from, nul == std::string_view::npos ? std::string_view::npos : nul - from);
    if (!piece.empty()) socket.ServerSends(std::string(piece));
    socket.Pump(100000);
    if (nul == std::string_view::npos) break;
    from = nul + 1;
  }
  transfer.EndMailSession();
  FUZZ_CHECK(view.caption == "&Check Mail");
  FUZZ_CHECK(socket.State() == kesrow::Socket::kClosed);
  for (const std::string& f : {kesrow::MessageFilePath(1), kesrow::IndexFilePath(1)}) kesrow::RemoveFile(f);
  kesrow::ForgetMessageFile(1);
  kesrow::ClearOneStepMark(1);  // a check that ended out of step marks the server for the next input
  return 0;
}
