// Web pages of any shape into the HTTP reader, the two page parsers and a whole web-mail
// check: the reader gives exactly one result, whole or failed, however the bytes are cut;
// the parsers never crash and give only row addresses that may be sent; a check always
// ends, and every page it asks for has such an address.
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "fuzz/check.h"
#include "fuzz/fuzz_folder.h"
#include "store/globals.h"
#include "store/mailbox_store.h"
#include "tests/support/fake_socket.h"
#include "tests/support/fake_transfer_view.h"
#include "transfer/mail_transfer.h"
#include "transfer/reply_assembler.h"
#include "transfer/webmail.h"

namespace {

std::string Read(std::string_view in, bool pieces) {
  kesrow::ReplyAssembler a;
  std::optional<std::string> r;
  size_t i = 0;
  while (i < in.size() && !r) {
    size_t n = pieces ? 1 + static_cast<unsigned char>(in[i]) % 17 : in.size();
    a.Append(in.substr(i, n));
    i += n;
    r = a.Take(kesrow::ReplyKind::Http);
  }
  if (!r) {
    a.EndOfInput();
    r = a.Take(kesrow::ReplyKind::Http);
  }
  FUZZ_CHECK(r.has_value());
  FUZZ_CHECK(!a.Take(kesrow::ReplyKind::Http));
  return *r;
}

// Answers the login with the inbox bytes and every page request with the page bytes.
class Service final : public kesrow::test::FakeSocket::Server {
 public:
  std::string inbox, page;
  void Received(kesrow::test::FakeSocket& s, const std::string& bytes) override {
    if (bytes.starts_with("GET ")) {
      std::string_view target(bytes);
      target = target.substr(4, target.find(" HTTP/1.1") - 4);
      FUZZ_CHECK(kesrow::SafeMessageAddress(target));
      s.ServerSends(page);
    } else {
      s.ServerSends(inbox);
    }
    s.ServerCloses();
  }
};

std::string Ok(std::string_view body) {
  return "HTTP/1.1 200 OK\r\nContent-Length: " + std::to_string(body.size()) + "\r\n\r\n" + std::string(body);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static kesrow::fuzz::FuzzFolder folder("webmail", /*asDataFolder=*/true);
  std::string_view in(reinterpret_cast<const char*>(data), size);

  std::string whole = Read(in, false);
  FUZZ_CHECK(Read(in, true) == whole);
  FUZZ_CHECK(whole.starts_with("HTTP/1.") && whole.find("\r\n") != std::string::npos);

  kesrow::InboxPage inbox = kesrow::ParseInboxPage(in, "http://h/newmail.gif");
  FUZZ_CHECK(static_cast<int64_t>(inbox.rows.size()) <= inbox.count);
  for (const kesrow::InboxRow& r : inbox.rows) FUZZ_CHECK(kesrow::SafeMessageAddress(r.address));
  if (std::optional<kesrow::MsgRecord> m = kesrow::ParseMessagePage(in))
    FUZZ_CHECK(m->Header.find("\r\n\r\n") == std::string::npos);

  // A whole check: the input's first half is the inbox page, framed or not, the rest the
  // answer to every page request.
  size_t half = in.size() / 2;
  Service service;
  service.inbox = (size && (data[0] & 1)) ? std::string(in.substr(0, half)) : Ok(in.substr(0, half));
  service.page = (size && (data[0] & 2)) ? std::string(in.substr(half)) : Ok(in.substr(half));
  kesrow::test::FakeSocket socket;
  socket.server = &service;
  kesrow::test::FakeView view;
  view.serverText = kesrow::kWebMailHost;
  kesrow::MailTransfer transfer(view, socket);
  kesrow::WebMailCheck steps(transfer.Services(), view);
  transfer.SetWebMailCheck(&steps);
  transfer.cmdCheckMail_Click();
  socket.Pump(1'000'000);
  FUZZ_CHECK(!transfer.Busy());
  FUZZ_CHECK(socket.State() == kesrow::Socket::kClosed);
  for (const std::string& f : {kesrow::MessageFilePath(1), kesrow::IndexFilePath(1)}) kesrow::RemoveFile(f);
  kesrow::ForgetMessageFile(1);
  return 0;
}
