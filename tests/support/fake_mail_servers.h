// Scripted POP3 and SMTP servers for the fake socket, driven by their state (messages,
// refusals, where to close or fall silent). A test that is about the exchange itself reads
// better as a Dialogue (tests/support/dialogue.h).
#pragma once

#include <cstdint>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "tests/support/fake_socket.h"
#include "transfer/protocol_text.h"

namespace kesrow::test {

// A POP3 server holding messages (their text with CR LF line ends).
class FakePop3 final : public FakeSocket::Server {
 public:
  std::vector<std::string> messages;
  std::vector<std::string> uidls;       // empty: "uid<number>"
  std::string password = "secret";
  bool refuseUidl = false;
  bool refuseUidlListing = false;       // "UIDL" without a number answered "-ERR"
  bool pipelining = false;              // named in the CAPA answer
  std::string capaExtra;                // further CAPA lines, each with its CR LF
  bool top = false;                     // TOP named in the CAPA answer and answered
  bool refuseTop = false;               // TOP named, but answered "-ERR"
  std::vector<int64_t> listSizes;       // LIST's sizes by message; empty: each message's size
  std::set<size_t> noId;                // left out of the id listing, and "UIDL n" refused
  size_t topLines = SIZE_MAX;           // TOP gives at most this many header lines (a cut header)
  std::set<size_t> unstuffed;           // sent without dot-stuffing (a "." line ends them early)
  std::map<size_t, size_t> answerAs;    // RETR n answered with message m's reply
  std::string closeAt;                  // a command (prefix) answered by closing
  std::string silentAt;                 // a command (prefix) never answered
  std::string greeting = "+OK ready\r\n";
  std::string retrStatus = "+OK %d octets";  // %d: the size
  std::vector<std::string> commands;    // in order, as received
  std::set<size_t> deleted;             // message numbers, taken at QUIT
  std::set<size_t> deletedAtQuit;

  void Connected(FakeSocket& s) override {
    reader_ = {};
    if (closeAt == "greeting") s.ServerCloses();
    else if (silentAt != "greeting") s.ServerSends(greeting);
  }
  void Received(FakeSocket& s, const std::string& bytes) override {
    for (const std::string& c : reader_.Feed(bytes)) {
      commands.push_back(c);
      if (!closeAt.empty() && c.rfind(closeAt, 0) == 0) {
        s.ServerCloses();
        continue;
      }
      if (!silentAt.empty() && c.rfind(silentAt, 0) == 0) continue;
      s.ServerSends(Answer(c));
    }
  }
  std::string Uidl(size_t n) const {
    return n - 1 < uidls.size() ? uidls[n - 1] : "uid" + std::to_string(n);
  }
  static std::string Retr(const std::string& msg, const std::string& statusFormat, bool stuff = true) {
    std::string data = stuff ? DotStuff(msg) : msg;
    if (!data.empty() && data.compare(data.size() - 2, 2, "\r\n") != 0) data += "\r\n";
    std::string status = statusFormat;
    size_t p = status.find("%d");
    if (p != std::string::npos) status.replace(p, 2, std::to_string(msg.size()));
    return status + "\r\n" + data + ".\r\n";
  }

 private:
  std::string Answer(const std::string& c) {
    auto arg = [&]() { return static_cast<size_t>(LeadingNumber(c.substr(c.find(' ') + 1))); };
    if (c.rfind("USER ", 0) == 0) return "+OK\r\n";
    if (c.rfind("PASS ", 0) == 0) return c.substr(5) == password ? "+OK logged in\r\n" : "-ERR wrong\r\n";
    if (c == "STAT") return "+OK " + std::to_string(messages.size()) + " 999\r\n";
    if (c == "CAPA")
      return std::string("+OK\r\nUSER\r\nUIDL\r\n") + (pipelining ? "PIPELINING\r\n" : "") +
             (top || refuseTop ? "TOP\r\n" : "") + capaExtra + ".\r\n";
    if (c.rfind("TOP ", 0) == 0) {
      size_t n = arg();
      if (!top || n < 1 || n > messages.size()) return "-ERR no\r\n";
      // The header and the empty line after it.
      const std::string& m = messages[n - 1];
      size_t end = m.find("\r\n\r\n");
      std::string header = end == std::string::npos ? m : m.substr(0, end + 4);
      size_t cut = 0;
      for (size_t lines = 0; lines < topLines && cut != std::string::npos; ++lines) {
        cut = header.find("\r\n", cut);
        if (cut != std::string::npos) cut += 2;
      }
      if (cut != std::string::npos) header.resize(cut);
      return Retr(header, "+OK top of message follows");
    }
    if (c == "LIST") {
      std::string out = "+OK " + std::to_string(messages.size()) + " messages\r\n";
      for (size_t i = 0; i < messages.size(); ++i)
        out += std::to_string(i + 1) + " " +
               std::to_string(i < listSizes.size() ? listSizes[i] : static_cast<int64_t>(messages[i].size())) + "\r\n";
      return out + ".\r\n";
    }
    if (c == "UIDL") {
      if (refuseUidl || refuseUidlListing) return "-ERR no\r\n";
      std::string out = "+OK\r\n";
      for (size_t i = 1; i <= messages.size(); ++i)
        if (!noId.contains(i)) out += std::to_string(i) + " " + Uidl(i) + "\r\n";
      return out + ".\r\n";
    }
    if (c.rfind("UIDL ", 0) == 0) {
      size_t n = arg();
      if (refuseUidl || n < 1 || n > messages.size() || noId.contains(n)) return "-ERR no\r\n";
      return "+OK " + std::to_string(n) + " " + Uidl(n) + "\r\n";
    }
    if (c.rfind("RETR ", 0) == 0) {
      size_t n = arg();
      if (n < 1 || n > messages.size()) return "-ERR no such message\r\n";
      if (auto as = answerAs.find(n); as != answerAs.end()) n = as->second;
      return Retr(messages[n - 1], retrStatus, !unstuffed.contains(n));
    }
    if (c == "NOOP") return "+OK\r\n";
    if (c.rfind("DELE ", 0) == 0) {
      deleted.insert(arg());
      return "+OK deleted\r\n";
    }
    if (c == "QUIT") {
      deletedAtQuit = deleted;
      return "+OK bye\r\n";
    }
    return "-ERR unknown\r\n";
  }
  LineReader reader_;
};

// An SMTP server that records each message with its envelope.
class FakeSmtp final : public FakeSocket::Server {
 public:
  struct Mail {
    std::string from;
    std::vector<std::string> to;
    std::string data;  // without dot-stuffing and without the end line
  };
  std::vector<Mail> received;
  std::vector<std::string> commands;
  std::string greeting = "220 fake ready\r\n";
  std::string heloReply = "250 fake\r\n";
  std::map<std::string, std::string> replies;  // command prefix -> reply instead of the usual
  std::string closeAt;                         // a command prefix answered by closing
  std::string silentAt;                        // never answered
  std::string endReply = "250 OK queued\r\n";  // to the end of data
  std::vector<std::string> endReplies;         // one per message, before endReply

  void Connected(FakeSocket& s) override {
    reader_ = {};
    inData_ = false;
    if (closeAt == "greeting") s.ServerCloses();
    else if (silentAt != "greeting") s.ServerSends(greeting);
  }
  void Received(FakeSocket& s, const std::string& bytes) override {
    if (inData_) {
      data_ += bytes;
      return EndOfData(s);
    }
    reader_.buffer() += bytes;
    for (;;) {
      size_t e = reader_.buffer().find("\r\n");
      if (e == std::string::npos) return;
      std::string c = reader_.buffer().substr(0, e);
      reader_.buffer().erase(0, e + 2);
      commands.push_back(c);
      if (!closeAt.empty() && c.rfind(closeAt, 0) == 0) return s.ServerCloses();
      if (!silentAt.empty() && c.rfind(silentAt, 0) == 0) continue;
      std::string reply = Answer(c);
      for (auto& [prefix, r] : replies)
        if (c.rfind(prefix, 0) == 0) reply = r;
      s.ServerSends(reply);
      if (c == "DATA" && reply.rfind("354", 0) == 0) {
        inData_ = true;
        data_ = reader_.buffer();
        reader_.buffer().clear();
        return EndOfData(s);
      }
    }
  }

 private:
  std::string Answer(const std::string& c) {
    if (c.rfind("HELO ", 0) == 0) return heloReply;
    if (c == "RSET") {
      current_ = {};
      return "250 OK\r\n";
    }
    if (c.rfind("MAIL FROM:", 0) == 0) {
      current_.from = c.substr(10);
      return "250 OK\r\n";
    }
    if (c.rfind("RCPT TO:", 0) == 0) {
      current_.to.push_back(c.substr(8));
      return "250 OK\r\n";
    }
    if (c == "DATA") return "354 go ahead\r\n";
    if (c == "QUIT") return "221 bye\r\n";
    return "500 what\r\n";
  }
  void EndOfData(FakeSocket& s) {
    size_t bodyLen, end;
    if (data_.rfind(".\r\n", 0) == 0) {
      bodyLen = 0;
      end = 3;
    } else {
      size_t e = data_.find("\r\n.\r\n");
      if (e == std::string::npos) return;
      bodyLen = e + 2;
      end = e + 5;
    }
    current_.data = UndoDotStuffing(data_.substr(0, bodyLen));
    std::string rest = data_.substr(end);
    received.push_back(current_);
    inData_ = false;
    commands.push_back("<end of data>");
    std::string reply = endReply;
    if (!endReplies.empty()) {
      reply = endReplies.front();
      endReplies.erase(endReplies.begin());
    }
    if (closeAt == "<end of data>") return s.ServerCloses();
    if (silentAt != "<end of data>") s.ServerSends(reply);
    if (!rest.empty()) Received(s, rest);
  }

  LineReader reader_;
  bool inData_ = false;
  std::string data_;
  Mail current_;
};

}  // namespace kesrow::test
