// Checks of one account against a FakePop3 that keeps its mailbox between them, as a real
// server does: what each check sent, and the messages it deleted taken off the server.
#pragma once

#include <cstddef>
#include <string>
#include <vector>

#include "tests/support/transfer_fixture.h"

namespace kesrow::test {

inline constexpr const char* kPop3Login = "USER ann|PASS secret|CAPA|STAT|LIST|";

// "subject/id " for each message stored.
inline std::string Subjects(const std::vector<MsgRecord>& stored) {
  std::string s;
  for (const MsgRecord& r : stored) s += r.Subject + "/" + r.UIDL + " ";
  return s;
}

// What the stored record holds for a message as the server had it.
inline std::string AsStored(std::string text) {
  while (text.size() >= 2 && text.compare(text.size() - 2, 2, "\r\n") == 0) text.resize(text.size() - 2);
  size_t p = text.find("\r\n\r\n");
  return p == std::string::npos ? text + "\r\n\r\n" : text;
}
inline std::string Record(const MsgRecord& r) { return r.Header + "\r\n\r\n" + r.Body; }

// A message as an mbox-backed server gives it once it was read: its status fields added.
inline std::string Read(const std::string& m) {
  const size_t end = m.find("\r\n\r\n");
  return m.substr(0, end) + "\r\nStatus: RO\r\nX-UID: 7\r\nContent-Length: 5" + m.substr(end);
}

// The commands that fetch, judge or delete, in order: with PIPELINING the witness may stand
// elsewhere, but these stay the same.
inline std::string Essential(const std::string& commands) {
  std::string out;
  size_t pos = 0;
  while (pos < commands.size()) {
    const size_t e = commands.find('|', pos);
    const std::string c = commands.substr(pos, e - pos);
    pos = e == std::string::npos ? commands.size() : e + 1;
    if (c.rfind("UIDL", 0) != 0 && c != "NOOP") out += c + "|";
  }
  return out;
}

class Pop3ChecksTest : public TransferTest {
 protected:
  std::string Commands() { return Joined(pop.commands); }
  // One check; its commands as one at a time, or with PIPELINING (pop.pipelining) those
  // that fetch, judge or delete.
  void ExpectCheck(const std::string& expected) {
    const std::string got = CheckNow();
    if (pop.pipelining) EXPECT_EQ(Essential(got), Essential(expected)) << got;
    else EXPECT_EQ(got, expected);
  }
  // One check against the server as it now stands; the commands it sent after the login.
  std::string CheckNow() {
    pop.commands.clear();
    pop.deleted.clear();
    pop.deletedAtQuit.clear();
    Check();
    const std::string all = Commands();
    return all.rfind(kPop3Login, 0) == 0 ? all.substr(std::string(kPop3Login).size()) : "(login) " + all;
  }
  void LeaveOnServer(bool on) { WriteSetting("Opt", on ? "00000001" : "00000000"); }
  // The messages the last check deleted leave the server, as a server that kept its word.
  void Purge() {
    for (auto it = pop.deletedAtQuit.rbegin(); it != pop.deletedAtQuit.rend(); ++it) {
      const auto at = static_cast<std::ptrdiff_t>(*it - 1);
      pop.messages.erase(pop.messages.begin() + at);
      pop.uidls.erase(pop.uidls.begin() + at);
      if (!pop.listSizes.empty()) pop.listSizes.erase(pop.listSizes.begin() + at);
    }
  }
  void Add(const std::string& subject, const std::string& id) {
    pop.messages.push_back("Subject: " + subject + "\r\n\r\nnew\r\n");
    pop.uidls.push_back(id);
    if (!pop.listSizes.empty()) pop.listSizes.push_back(static_cast<int64_t>(pop.messages.back().size()));
  }
};

}  // namespace kesrow::test
