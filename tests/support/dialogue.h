// A server for the fake socket that plays a transcript written in the test:
//
//   Dialogue d({"S: +OK ready", "C: USER ann", "S: +OK", "C: PASS secret", ...});
//
// "S: text" is a line the server sends (CR LF is added); "S: <close>" closes the
// connection. "C: text" is the line the client must send next; a "*" in it stands for any
// run of characters (e.g. a random part). The server's lines up to the next C: line go out
// together, so the socket's cuts split them as any other server bytes. A client line that
// differs, or comes after the last line, fails the test and the server falls silent.
#pragma once

#include <gtest/gtest.h>

#include <initializer_list>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "tests/support/fake_socket.h"

namespace kesrow::test {

// Pieces of a transcript joined in order: a block of lines several dialogues share, between
// lines of their own.
inline std::vector<std::string> Script(std::initializer_list<std::vector<std::string>> pieces) {
  std::vector<std::string> out;
  for (const auto& p : pieces) out.insert(out.end(), p.begin(), p.end());
  return out;
}

class Dialogue final : public FakeSocket::Server {
 public:
  Dialogue(std::initializer_list<std::string> lines) : Dialogue(std::vector<std::string>(lines)) {}
  explicit Dialogue(std::vector<std::string> lines) : lines_(std::move(lines)) {
    for (const std::string& l : lines_)
      if (!IsServer(l) && !IsClient(l)) ADD_FAILURE() << "a dialogue line is neither S: nor C: \"" << l << "\"";
  }

  // Plays the transcript again from its first line (for the next connection).
  void Rewind() {
    next_ = 0;
    broken_ = false;
    reader_ = {};
  }

  void Connected(FakeSocket& s) override {
    reader_ = {};
    Answer(s);
  }
  void Received(FakeSocket& s, const std::string& bytes) override {
    for (const std::string& line : reader_.Feed(bytes)) {
      if (broken_) return;
      if (next_ >= lines_.size() || !IsClient(lines_[next_])) {
        broken_ = true;
        ADD_FAILURE() << "the client sent \"" << line << "\" after the dialogue's last line "
                      << (next_ == 0 ? std::string("(none)") : "\"" + lines_[next_ - 1] + "\"");
        return;
      }
      const std::string& want = lines_[next_];
      if (!Matches(Text(want), line)) {
        broken_ = true;
        ADD_FAILURE() << "dialogue line " << next_ + 1 << ": expected \"" << want
                      << "\", the client sent \"C: " << line << "\"";
        return;
      }
      ++next_;
      Answer(s);
    }
  }

  // True when every line was played and the client sent nothing more than its lines.
  bool Done() const { return !broken_ && next_ == lines_.size() && reader_.Pending().empty(); }
  // The lines not reached (and bytes the client left without a line end), for a message.
  std::string Rest() const {
    std::string out;
    for (size_t i = next_; i < lines_.size(); ++i) out += lines_[i] + "\n";
    if (!reader_.Pending().empty()) out += "(client, unfinished) " + reader_.Pending() + "\n";
    return out;
  }

 private:
  static bool IsServer(std::string_view l) { return l.substr(0, 2) == "S:"; }
  static bool IsClient(std::string_view l) { return l.substr(0, 2) == "C:"; }
  // The line without "S:" / "C:" and the blank after it.
  static std::string Text(std::string_view l) {
    return std::string(l.substr(l.size() > 2 && l[2] == ' ' ? 3 : 2));
  }
  static bool Matches(std::string_view want, std::string_view got) {
    size_t star = want.find('*');
    if (star == std::string_view::npos) return want == got;
    if (got.substr(0, star) != want.substr(0, star)) return false;
    // The shortest run that lets the rest match.
    for (size_t from = star; from <= got.size(); ++from)
      if (Matches(want.substr(star + 1), got.substr(from))) return true;
    return false;
  }
  // Sends the server's lines that come next, as one piece.
  void Answer(FakeSocket& s) {
    std::string bytes;
    while (next_ < lines_.size() && IsServer(lines_[next_])) {
      std::string t = Text(lines_[next_++]);
      if (t == "<close>") {
        if (!bytes.empty()) s.ServerSends(bytes);
        s.ServerCloses();
        return;
      }
      bytes += t + "\r\n";
    }
    if (!bytes.empty()) s.ServerSends(bytes);
  }

  std::vector<std::string> lines_;
  size_t next_ = 0;
  bool broken_ = false;
  LineReader reader_;
};

}  // namespace kesrow::test
