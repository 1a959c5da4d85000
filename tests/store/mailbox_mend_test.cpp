// The steps of the mend, each on a value: the judgement of an index at a glance, the holes a
// walk of its sections finds, and the one text that tells the damage.
#include <gtest/gtest.h>

#include <cerrno>
#include <string>
#include <vector>

#include "platform/core/app_error.h"
#include "platform/core/file_io.h"
#include "platform/core/profile.h"
#include "store/mailbox_mend.h"
#include "tests/store/mailbox_fixture.h"

namespace kesrow {
namespace {

using Verdict = IndexJudgement::Verdict;

// Which indexes are passed without a walk: a sound shape once its parse was walked (or
// [Main] alone), a count ahead of its sections while the surplus it was found quiet with
// holds, and an empty mailbox; everything else is walked.
TEST(MendStepsTest, JudgeIndex) {
  const std::string datPath = test::MakeTempDir("judge") + "/krmbx1.dat";
  struct Case {
    const char* name;
    std::optional<std::string> length;
    size_t sections;  // [Main] among them
    bool lastPresent, walked;
    std::optional<int64_t> quietSurplus;
    int64_t indexSize, datSize;  // -1: no message file
    Verdict verdict;
    int64_t surplus;  // sections beyond the count; all of them when there is no count
  };
  const Case cases[] = {
      {"[Main] alone, read anew", "0", 1, false, false, std::nullopt, 20, -1, Verdict::Sound, 1},
      {"sound, walked", "3", 4, true, true, std::nullopt, 90, 300, Verdict::Sound, 1},
      {"sound, read anew", "3", 4, true, false, std::nullopt, 90, 300, Verdict::Look, 1},
      {"the last section missing", "3", 4, false, true, std::nullopt, 90, 300, Verdict::Look, 1},
      {"count ahead, quiet at this surplus", "9", 4, false, true, -5, 90, 300, Verdict::Quiet, -5},
      {"count ahead, quiet at another surplus", "9", 4, false, true, -4, 90, 300, Verdict::Look, -5},
      {"count ahead, quiet but read anew", "9", 4, false, false, -5, 90, 300, Verdict::Look, -5},
      {"no index", std::nullopt, 0, false, false, std::nullopt, -1, -1, Verdict::Empty, 0},
      {"an empty index", std::nullopt, 0, false, false, std::nullopt, 0, 300, Verdict::Empty, 0},
      {"no count, no sections, a message file", std::nullopt, 0, false, false, std::nullopt, 40, 300,
       Verdict::Look, 0},
      {"a count that is no number", " 3x", 4, true, true, 4, 90, 300, Verdict::Look, 4},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    RemoveFile(datPath);
    if (c.datSize >= 0) {
      ASSERT_TRUE(WriteFileAtomic(datPath, std::string(static_cast<size_t>(c.datSize), 'x')));
    }
    IndexShape shape;
    shape.exists = c.indexSize >= 0;
    shape.size = c.indexSize;
    shape.length = c.length;
    shape.sections = c.sections;
    shape.lastPresent = c.lastPresent;
    const IndexJudgement j = JudgeIndex(shape, c.walked, c.quietSurplus, datPath);
    EXPECT_EQ(j.verdict, c.verdict);
    EXPECT_EQ(j.surplus, c.surplus);
  }
}

class MendHolesTest : public test::MailboxTest {
 protected:
  static std::string Section(int64_t m, const std::string& id) {
    return "[Msg" + std::to_string(m) + "]\r\nMsgID=" + id + "\r\nMsgLen=10\r\n";
  }
  static IndexHoles Holes(const std::string& text) {
    const std::string path = IndexFilePath(1);
    EXPECT_TRUE(WriteFileAtomic(path, text));
    ForgetProfile(path);
    const IndexShape shape = ShapeOfIndex(path);
    return ListHoles(path, MessageFilePath(1), shape.length ? TocLengthFromText(*shape.length) : std::nullopt,
                     shape.size);
  }
};

// A lost count is taken from the sections within a commit of those present (a stray far
// beyond stays past it); a section naming an earlier one's record, or without a usable
// MsgID, leaves a hole; a count ahead of its sections stands.
TEST_F(MendHolesTest, ListHoles) {
  const std::string a = "ABCDEFGHIJKLMNOA", b = "ABCDEFGHIJKLMNOB", c = "ABCDEFGHIJKLMNOC";
  struct Case {
    const char* name;
    std::string index;
    bool lengthSound;
    int64_t length;
    std::vector<int64_t> holes, seconds;
  };
  const Case cases[] = {
      {"no count, a stray", Section(0, a) + Section(1, b) + Section(3, c) + Section(5000, "ABCDEFGHIJKLMNOD"),
       false, 4, {2}, {}},
      {"a second section, an id cut short", "[Main]\r\n" + IndexLengthLine(4) + "\r\n" + Section(0, a) +
           Section(1, a) + Section(2, "ABC") + Section(3, c),
       true, 4, {1, 2}, {1}},
      {"a count ahead", "[Main]\r\n" + IndexLengthLine(5) + "\r\n" + Section(0, a) + Section(1, b), true, 5,
       {2, 3, 4}, {}},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.name);
    const IndexHoles h = Holes(k.index);
    EXPECT_EQ(h.lengthSound, k.lengthSound);
    EXPECT_EQ(h.length, k.length);
    EXPECT_EQ(h.holes, k.holes);
    EXPECT_EQ(h.seconds, k.seconds);
  }
}

// The text names each finding once, numbers in runs, and a write that failed.
TEST(MendStepsTest, DamageText) {
  MendReport report;
  report.n = 2;
  report.path = "/d/krtoc2.ini";
  report.shape.exists = true;
  report.newLength = 8;
  IndexHoles found;
  found.present = 6;
  found.seconds = {3, 4, 5, 7};
  Relisted relisted;
  EXPECT_EQ(DamageText(report, found, relisted),
            "The index /d/krtoc2.ini of mailbox 2 is damaged: its message count could not be read; messages "
            "3-5, 7 named the same record as an earlier message. The count was set to 8; new messages are "
            "stored after them");

  report.shape.length = "12";
  report.written = false;
  report.error = ENOSPC;
  found.seconds.clear();
  relisted.ownIds = 1;
  relisted.sections.resize(3);
  relisted.numbers = {0, 1, 6};
  const std::string text = DamageText(report, found, relisted);
  for (const std::string& part :
       {std::string("damaged: its message count (12) does not fit the 6 message sections it holds; 1 records of the "
        "message file carried the identifier of an earlier record and were given their own; 3 messages of "
        "the message file had no entry and are listed again as messages 0-1, 6, marked read;"),
        std::string(" (the index could not be written: ") + ErrorFromErrno(ENOSPC).description + ")"})
    EXPECT_NE(text.find(part), std::string::npos) << text;

  report.shape.exists = false;
  report.shape.length.reset();
  EXPECT_NE(DamageText(report, found, relisted).find("damaged: the file is missing; 1 records"), std::string::npos);
}

}  // namespace
}  // namespace kesrow
