// Filters that copy and delete during a real check: a message whose copy is not made stays in
// the checked mailbox and leaves the server only from there.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include "store/ini_access.h"
#include "tests/support/dialogue.h"
#include "tests/support/transfer_fixture.h"

namespace kesrow::test {
namespace {

class FilterDeliveryTest : public TransferTest {
 protected:
  // Filter n: a subject keyword, a copy into `target`, and Delete.
  void MoveFilter(int n, const std::string& keyword, const std::string& target) {
    const std::string f = DataFolder + "krfilt.ini", s = "filt" + std::to_string(n);
    WriteIni(s, "keysubj0", keyword, f);
    WriteIni(s, "copyen", "1", f);
    WriteIni(s, "copyto", target, f);
    WriteIni(s, "delete", "1", f);
    WriteIni(s, "boolean", "True", f);
  }
  static std::string Subjects(const std::vector<MsgRecord>& stored) {
    std::string s;
    for (const MsgRecord& r : stored) s += r.Subject + " ";
    return s;
  }
};

TEST_F(FilterDeliveryTest, ACopyNotMadeKeepsTheMessageInTheCheckedMailbox) {
  WriteSetting("E2", "Archive");
  WriteSetting("E3", "Sorted");
  WriteSetting("Opt", "00000000");
  MoveFilter(0, "one", "2");    // its message file cannot be written
  MoveFilter(1, "two", "7");    // no such account
  MoveFilter(2, "three", "3");  // a move that works
  ASSERT_EQ(mkdir((DataFolder + "krmbx2.dat").c_str(), 0700), 0);
  Dialogue d(Script({{"S: +OK ready", "C: USER ann", "S: +OK", "C: PASS secret", "S: +OK in",
                      "C: CAPA", "S: -ERR", "C: STAT", "S: +OK 3 90", "C: LIST", "S: +OK", "S: ."},
                     // The status lines tell no size: after the first message each id is
                     // asked alone, and its reply proves the message before it.
                     {"C: UIDL", "S: +OK", "S: 1 u1", "S: 2 u2", "S: 3 u3", "S: .", "C: RETR 1", "S: +OK",
                      "S: Subject: one", "S: ", "S: a", "S: ."},
                     {"C: UIDL 2", "S: +OK 2 u2", "C: RETR 2", "S: +OK", "S: Subject: two",
                      "S: ", "S: b", "S: ."},
                     {"C: UIDL 3", "S: +OK 3 u3", "C: RETR 3", "S: +OK", "S: Subject: three",
                      "S: ", "S: c", "S: ."},
                     // Every message is on disk somewhere, so each leaves the server.
                     {"C: NOOP", "S: +OK", "C: DELE 1", "S: +OK", "C: DELE 2", "S: +OK", "C: DELE 3", "S: +OK",
                      "C: QUIT", "S: +OK bye"}}));
  Check(d);
  EXPECT_EQ(Subjects(Stored(1)), "one two ");
  EXPECT_EQ(GetTocLength(2), 0);
  EXPECT_EQ(Subjects(Stored(3)), "three ");
  const std::string log = Log();
  EXPECT_NE(log.find("Filter 0: a copy was not made, so the message was not deleted"),
            std::string::npos)
      << log;
  EXPECT_NE(log.find("Filter 1: the copy target \"7\" is not an account"), std::string::npos);
  EXPECT_NE(log.find("Filter 1: a copy was not made"), std::string::npos);
  EXPECT_EQ(log.find("Filter 2:"), std::string::npos);
  // The write that failed was shown; no message is said to stay on the server.
  EXPECT_EQ(Joined(prompter.Texts()).find("stay on the server"), std::string::npos);
}

}  // namespace
}  // namespace kesrow::test
