// The update check's request, its reading of replies, and a check over the fake socket.
#include "accessories/update_check.h"

#include <gtest/gtest.h>

#include "platform/core/clock.h"
#include "tests/support/fake_prompter.h"
#include "tests/support/fake_socket.h"

namespace kesrow {
namespace {

// With port 80 the Host header is the bare name. With any other port, such as 8080, ":port" is
// appended.
TEST(UpdateRequest, CarriesTheBuildVersionAndEncodedSettings) {
  EXPECT_EQ(UpdateRequest("kesrow.example", 80, "Ann Lee", "False"),
            "GET /krupd.asp?build=23&version=0.80&name=Ann+Lee&ie4=False&email=False HTTP/1.1\r\n"
            "Host: kesrow.example\r\n\r\n");
  // The CR LF and the "X: y" in the name are percent-encoded, so they stay inside the query and
  // cannot start a header line.
  std::string r = UpdateRequest("127.0.0.1", 8080, "A&B=C #%+\r\nX: y", "a@b.example?x=1");
  EXPECT_EQ(r,
            "GET /krupd.asp?build=23&version=0.80&name=A%26B%3DC+%23%25%2B%0D%0AX%3A+y&ie4=False"
            "&email=a%40b.example%3Fx%3D1 HTTP/1.1\r\nHost: 127.0.0.1:8080\r\n\r\n");
  // The encoding is the shared FormUrlEncode's; here only the request's choice of "~".
  EXPECT_NE(UpdateRequest("h", 80, "az-._~*09\xE9", "").find("&name=az-._~%2A09%E9&"),
            std::string::npos);
}

TEST(UpdateReply, ItemsAndVerdict) {
  const std::string info = "INFO{general}\r\nINFO23{for you}";
  struct Case {
    const char* name;
    std::string reply;
    // An empty optional means the reply never gave that item.
    std::optional<std::string> build, version, note, verdict;
  } cases[] = {
      {"newer build", "BUILD{24}\r\nVERSION{0.80}\r\nINFO{x}\r\nEND", "24", "0.80", "x",
       "UPDATE AVAILABLE"},
      {"same build and version", "BUILD{23}VERSION{0.80}INFO{x}\r\nEND", "23", "0.80", "x",
       "NO UPDATE AVAILABLE"},
      {"greater version text", "BUILD{23}VERSION{0.9}INFO{x}\r\nEND", "23", "0.9", "x",
       "UPDATE AVAILABLE"},
      {"lower case words", "build{30}version{0.80}info{low}\r\nEND", "30", "0.80", "low",
       "UPDATE AVAILABLE"},
      {"own note wins", "BUILD{1}VERSION{0.1}" + info + "\r\nEND", "1", "0.1", "for you",
       "NO UPDATE AVAILABLE"},
      {"non-numeric build", "BUILD{2x4}VERSION{0.80}INFO{n}\r\nEND", "2x4", "0.80", "n",
       "NO UPDATE AVAILABLE"},
      {"thirty digits", "BUILD{" + std::string(30, '9') + "}VERSION{0.80}INFO{n}\r\nEND",
       std::string(30, '9'), "0.80", "n", "NO UPDATE AVAILABLE"},
      {"no version: stops there", "BUILD{24}INFO{n}\r\nEND", "24", {}, {}, "UPDATE AVAILABLE"},
      {"no closing brace", "BUILD{24\r\nEND", {}, {}, {}, {}},
      {"status line and an Info header",
       "HTTP/1.1 200 OK\r\nInfo: INFO23{header}\r\nContent-Length: 34\r\n\r\n"
       "BUILD{24}VERSION{1}INFO{body}\r\nEND",
       "24", "1", "body", "UPDATE AVAILABLE"},
      {"bare LF line ends", "HTTP/1.1 200 OK\nServer: x\n\nBUILD{24}VERSION{1}INFO{lf}\r\nEND", "24", "1", "lf",
       "UPDATE AVAILABLE"},
      {"a chunk still arriving", "HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\n"
                                 "40\r\nBUILD{24}VERSION{1}INFO{x}\r\nEND", "24", "1", "x", "UPDATE AVAILABLE"},
      {"chunked", "HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\n"
                  "7\r\nBUILD{2\r\n1a\r\n5}VERSION{0.80}INFO{joined\r\n8\r\n}\r\nEND\r\n0\r\n\r\n",
       "25", "0.80", "joined", "UPDATE AVAILABLE"},
  };
  // Each case checks which items were found and the verdict. "own note wins" shows INFO23 taking
  // the place of INFO for build 23. In "chunked", the pieces "BUILD{2" and "5}" join into build
  // 25.
  for (const Case& c : cases) {
    // A case without a head is the body of a plain 200 response.
    std::string reply = c.reply.starts_with("HTTP/") ? c.reply : "HTTP/1.1 200 OK\r\n\r\n" + c.reply;
    // An empty result means no answer at all, as opposed to an answer with missing items.
    std::optional<UpdateFindings> f = EvaluateUpdateReply(reply);
    ASSERT_TRUE(f) << c.name;
    EXPECT_EQ(f->build, c.build) << c.name;
    EXPECT_EQ(f->version, c.version) << c.name;
    EXPECT_EQ(f->note, c.note) << c.name;
    EXPECT_EQ(f->verdict, c.verdict) << c.name;
    // A reply counts as complete exactly when its note was found, since parsing stops at the first
    // missing item.
    EXPECT_EQ(f->complete, c.note.has_value()) << c.name;
  }
  // A 5000-character note is cut down to kUpdateNoteLimit characters.
  std::string longNote = "HTTP/1.1 200 OK\r\n\r\nBUILD{1}VERSION{1}INFO{" + std::string(5000, 'n') + "}\r\nEND";
  EXPECT_EQ(EvaluateUpdateReply(longNote)->note->size(), kUpdateNoteLimit);
}

// Only the body of a 200 response is an answer; before its end line there is none either.
TEST(UpdateReply, NoAnswerButA200BodyWithItsEndLine) {
  const std::string items = "BUILD{24}VERSION{1}INFO{x}\r\nEND";
  // None of these is an answer. The END line is missing or in lower case, there is no status line,
  // a status other than 200 or a version other than HTTP/1.x, an unreadable coding, items only in
  // the head, a truncated "HT", or a Content-Length of 3 that cuts the body short.
  for (const std::string& reply : std::vector<std::string>{std::string("HTTP/1.1 200 OK\r\n\r\nBUILD{24}VERSION{1}INFO{x}"),
                            "HTTP/1.1 200 OK\r\n\r\nBUILD{24}VERSION{1}INFO{x}\r\nend", items,
                            "HTTP/1.1 404 Not Found\r\n\r\n" + items, "HTTP/1.0 302 Found\r\n\r\n" + items,
                            "HTTP/1.1 200 OK\r\nContent-Encoding: gzip\r\n\r\n" + items,
                            "HTTP/2 200\r\n\r\n" + items,
                            std::string("HTTP/1.1 200 OK\r\nX: BUILD{24}\r\nEND"), std::string("HT"),
                            std::string("HTTP/1.1 200 OK\r\nContent-Length: 3\r\n\r\nBUILD{24}VERSION{1}INFO{x}"
                                        "\r\nEND")})
    EXPECT_FALSE(EvaluateUpdateReply(reply)) << reply;
}

// The view records every findings call and counts end and clear calls, so tests can assert how
// often each happened.
struct RecordingView final : UpdateCheckView {
  std::vector<UpdateFindings> shown;
  int ended = 0, cleared = 0;
  void ShowFindings(const UpdateFindings& f) override { shown.push_back(f); }
  void CheckEnded() override { ++ended; }
  void ClearResult() override { ++cleared; }
};

class UpdateCheckTest : public ::testing::Test {
 protected:
  // The clock stays fixed for the whole fixture and is released in the destructor, so timeouts
  // move only by AdvanceMs.
  UpdateCheckTest() { SetClock(&fixed); }
  ~UpdateCheckTest() override { SetClock(nullptr); }
  // The pump lets the fake socket connect and send the request before a test feeds any reply.
  void Start() {
    check.Check("127.0.0.1", 8080, "N", "e");
    socket.Pump();
  }
  FixedClock fixed{LocalTime{}};
  test::FakePrompter prompter;
  test::FakeSocket socket;
  RecordingView view;
  // The socket and view are declared above check, so both are constructed before check receives
  // references to them.
  UpdateCheck check{socket, view};
};

TEST_F(UpdateCheckTest, ReplyInPiecesIsCollectedAndEndsTheCheck) {
  // Each read hands over a single byte, so the check must gather the reply across many reads.
  socket.byteByByte = true;
  for (std::string reply : {std::string("HTTP/1.1 200 OK\r\n\r\nBUILD{24}VERSION{0.80}INFO23{x}\r\nEND\r\n"),
                            std::string("HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\n"
                                        "a\r\nBUILD{24}V\r\n1c\r\nERSION{0.80}INFO23{x}\r\nEND\r\n\r\n0\r\n\r\n")}) {
    // The view is reset for each reply. The socket and check are reused.
    view = RecordingView();
    Start();
    // What went over the socket is exactly the request UpdateRequest builds.
    EXPECT_EQ(socket.sent, UpdateRequest("127.0.0.1", 8080, "N", "e"));
    socket.ServerSends(reply);
    socket.Pump();
    ASSERT_FALSE(view.shown.empty()) << reply;
    EXPECT_EQ(view.shown.back().build, "24");
    EXPECT_EQ(view.shown.back().note, "x");
    EXPECT_EQ(view.ended, 1);
    EXPECT_FALSE(check.Running());
    // A finished check leaves the socket closed.
    EXPECT_EQ(socket.State(), Socket::kClosed);
    EXPECT_TRUE(prompter.shown.empty());
  }
}

TEST_F(UpdateCheckTest, AServerGoneBeforeTheRequestWentOutFailsTheCheck) {
  // The close arrived while the connect event waited: the socket is no longer connected.
  struct GoneAtOnce final : test::FakeSocket::Server {
    // The server closes during the connect event, so the request can never be sent.
    void Connected(test::FakeSocket& s) override {
      s.Close();
      s.ServerCloses();
    }
    void Received(test::FakeSocket&, const std::string&) override {}
  } gone;
  socket.server = &gone;
  EXPECT_NO_THROW(Start());
  // The close must be reported as a failed check with a message box, not thrown.
  EXPECT_EQ(prompter.MsgBoxTexts(), std::vector<std::string>{std::string(UpdateCheck::kFailure) +
                                                             "the server closed the connection"});
  EXPECT_FALSE(check.Running());
  EXPECT_EQ(view.ended, 1);
}

// Every failure shows a box saying what went wrong and clears what an earlier check showed
// ("=" begins a whole box text, anything else is a reason after kFailure).
TEST_F(UpdateCheckTest, FailuresShowABoxAndClearTheResult) {
  constexpr const char* kUnreadable = UpdateCheck::kUnreadable;
  constexpr const char* kItems = "BUILD{24}VERSION{1}INFO{body}\r\nEND\r\n0123456";
  enum class Then { Closes, FallsSilent, Nothing };
  struct Case {
    const char* name;
    std::string bytes;
    Then then;
    const char* reason;
  } cases[] = {
      {"without END", "HTTP/1.1 200 OK\r\n\r\nBUILD{24}VERSION{1}INFO{x}", Then::Closes,
       "the reply was incomplete"},
      {"not HTTP, whole", "BUILD{24}VERSION{1}INFO{x}\r\nEND\r\n", Then::Nothing, kUnreadable},
      {"not HTTP, no line end yet", "BUILD{24}", Then::Nothing, kUnreadable},
      {"a head cut mid-line", "HTTP/1.1 200 OK\r\nBUILD{24}VERS", Then::Closes, "the reply was incomplete"},
      {"a coding it cannot read", "HTTP/1.1 200 OK\r\nContent-Encoding: gzip\r\n\r\nBUILD{24}",
       Then::Nothing, kUnreadable},
      {"404", "HTTP/1.1 404 Not Found\r\nContent-Length: 43\r\n\r\n" + std::string(kItems), Then::Nothing,
       "=The update server answered 404 Not Found."},
      {"500 told at its head", "HTTP/1.1 500 Internal Server Error\r\n\r\n", Then::Nothing,
       "=The update server answered 500 Internal Server Error."},
      {"302 after an interim 100", "HTTP/1.1 100 Continue\r\n\r\nHTTP/1.1 302 Found\r\n"
       "Location: http://elsewhere/\r\n\r\n" + std::string(kItems), Then::Closes,
       "=The update server answered 302 Found."},
      {"a reason with control bytes, no reason", "HTTP/1.1 503 \x01\x7f\xe9x\r\n\r\n", Then::Nothing,
       "=The update server answered 503 ???x."},
      {"a bare status", "HTTP/1.0 418\r\n\r\n", Then::Nothing, "=The update server answered 418."},
      {"cut mid-item", "HTTP/1.1 200 OK\r\n\r\nBUILD{24}VERS", Then::Closes,
       "the reply was incomplete"},
      {"END without items", "HTTP/1.1 200 OK\r\n\r\nhello\r\nEND\r\n", Then::Closes,
       "the reply could not be read"},
      {"no items, then silence", "HTTP/1.1 200 OK\r\n\r\nhello", Then::FallsSilent,
       "the reply could not be read"},
      {"nothing, then silence", "", Then::FallsSilent, "no answer within 15 seconds"},
      {"nothing, then closed", "", Then::Closes,
       "the server closed the connection without answering"},
      {"too long", std::string(kUpdateReplyLimit + 1, 'x'), Then::Nothing,
       "the reply is larger than 64 KiB"},
  };
  // The view is not reset between cases. The clear count therefore grows by one per case, which
  // the check at the end of the loop relies on.
  for (const Case& c : cases) {
    prompter.shown.clear();
    Start();
    // Empty bytes mean the server sends nothing. Only the "then" step differs.
    if (!c.bytes.empty()) socket.ServerSends(c.bytes);
    if (c.then == Then::Closes) socket.ServerCloses();
    socket.Pump();
    // At 14999 ms the check is still waiting. One more millisecond reaches the 15-second silence
    // limit.
    if (c.then == Then::FallsSilent) {
      fixed.AdvanceMs(14'999);
      check.Tick();
      EXPECT_TRUE(check.Running()) << c.name;
      fixed.AdvanceMs(1);
      check.Tick();
    }
    // For example, "=The update server answered 418." becomes the box text "The update server
    // answered 418.", while "the reply was incomplete" follows kFailure.
    std::string box = c.reason[0] == '=' ? std::string(c.reason + 1)
                                         : std::string(UpdateCheck::kFailure) + c.reason;
    EXPECT_EQ(prompter.MsgBoxTexts(), std::vector<std::string>{box}) << c.name;
    EXPECT_FALSE(check.Running()) << c.name;
    EXPECT_EQ(view.cleared, &c - cases + 1) << c.name;
  }
  // No failing case ever hands findings to the view.
  EXPECT_TRUE(view.shown.empty());

  prompter.shown.clear();
  // A refused connection fails before any byte moves and adds one more clear.
  socket.refuseConnect = true;
  Start();
  EXPECT_EQ(prompter.MsgBoxTexts(),
            std::vector<std::string>{std::string(UpdateCheck::kFailure) +
                                     sck::ErrorText(sck::kConnectionRefused)});
  EXPECT_EQ(view.cleared, static_cast<int>(std::size(cases)) + 1);
}

// A server that keeps sending a byte now and then never falls silent; the check still ends a
// minute after it began.
TEST_F(UpdateCheckTest, ATricklingReplyEndsAtTheDeadline) {
  Start();
  socket.ServerSends("HTTP/1.1 200 OK\r\n\r\n");
  // A byte arrives each second, so the 15-second silence limit never fires. After 59 seconds the
  // check is still running.
  for (int second = 1; second < 60; ++second) {
    socket.ServerSends("x");
    socket.Pump();
    fixed.AdvanceMs(1000);
    check.Tick();
    ASSERT_TRUE(check.Running()) << second;
  }
  // The sixtieth second reaches the overall deadline counted from Start.
  fixed.AdvanceMs(1000);
  check.Tick();
  EXPECT_FALSE(check.Running());
  EXPECT_EQ(prompter.MsgBoxTexts(), std::vector<std::string>{std::string(UpdateCheck::kFailure) +
                                                             "no complete answer within 60 seconds"});
  EXPECT_EQ(view.cleared, 1);
}

TEST_F(UpdateCheckTest, ReplyMissingAnItemShowsWhatWasFoundAtTheClose) {
  Start();
  socket.ServerSends("HTTP/1.1 200 OK\r\n\r\nBUILD{24}VERSION{1}\r\nEND\r\n");
  socket.Pump();
  // END alone does not finish the check, because the INFO item is missing.
  EXPECT_TRUE(check.Running());
  socket.ServerCloses();
  socket.Pump();
  EXPECT_FALSE(check.Running());
  // At the close, the partial findings are shown without a failure box, with build 24 and no note.
  ASSERT_FALSE(view.shown.empty());
  EXPECT_EQ(view.shown.back().build, "24");
  EXPECT_FALSE(view.shown.back().note);
  EXPECT_TRUE(prompter.shown.empty());
}

}  // namespace
}  // namespace kesrow
