// The lines of the server-id files: how each reader takes the lines it has always met, the
// older forms included, and what the writers give.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/core/file_io.h"
#include "store/globals.h"
#include "store/server_ids.h"
#include "tests/support/test_env.h"

namespace kesrow::test {
namespace {

const std::string kProof(64, 'a');

enum class File { OneId, Dropped, Kept };

// What a reader took of one file's text: "size id" for each line it read ("id" alone for
// a one-id file), each followed by "|".
std::string Reading(File file, const std::string& text) {
  std::string r;
  switch (file) {
    case File::OneId: {
      const std::string path = MakeTempDir("ids") + "/krgone1.txt";
      EXPECT_TRUE(WriteFileAtomic(path, text));
      std::vector<std::string> ids;
      EXPECT_TRUE(ReadIdLines(path, ids));
      for (const std::string& id : ids) r += id + "|";
      break;
    }
    case File::Dropped:
      for (const DroppedId& d : DroppedIdLines(text)) {
        EXPECT_EQ(d.proof, kProof);
        r += std::to_string(d.size) + " " + d.id + "|";
      }
      break;
    case File::Kept:
      // The "=" form also shows its proof's first character and its records.
      for (const KeptId& k : KeptIdLines(text)) {
        r += std::to_string(k.size) + " " + k.id;
        if (k.located) {
          r += " =" + k.proof.substr(0, 1);
          for (const std::string& m : k.records) r += " " + m;
        }
        r += "|";
      }
      break;
  }
  return r;
}

// Old and new lines of every file: each reader keeps its own rule; all of them end a line
// at LF, a CR before it no part of the line, and take a last line without LF.
TEST(ServerIdsTest, LinesOldAndNew) {
  struct Case {
    File file;
    std::string text;
    std::string read;
  };
  const Case cases[] = {
      // One id a line (krgone, and an older program's krdrop).
      {File::OneId, "u1\r\nu2\nu3", "u1|u2|u3|"},
      // Blanks are taken off first, then a CR that ends what they leave: blanks before the
      // CR stay.
      {File::OneId, "  u1  \n", "u1|"},
      {File::OneId, "  u1  \r\n", "u1  |"},
      {File::OneId, " u1 \r \n", "u1 |"},
      {File::OneId, "\r\n   \n\n", ""},
      {File::OneId, "id with blanks\r\n", "id with blanks|"},
      // krdropped: one exact form; no older line (an id alone, blanks in it) is taken for it.
      {File::Dropped, "120 " + kProof + " id with blanks \r\n", "120 id with blanks |"},
      {File::Dropped, "- " + kProof + " \"q\"\n", "-1 \"q\"|"},
      {File::Dropped, "123456789012345 " + kProof + " x", "123456789012345 x|"},
      {File::Dropped, "1234567890123456 " + kProof + " x\r\n", ""},  // a size past 15 digits
      {File::Dropped, "abc\r\n12 abc\r\na b c\r\n~sha256:" + kProof + "\r\n", ""},
      {File::Dropped, "12 " + kProof + "\r\n", ""},                      // no id
      {File::Dropped, "12 " + std::string(64, 'A') + " x\r\n", ""},      // not lower-case hex
      {File::Dropped, "-1 " + kProof + " x\r\n", ""},
      {File::Dropped, " " + kProof + " x\r\n", ""},                      // no size
      {File::Dropped, "12 " + kProof.substr(1) + " x\r\n", ""},
      {File::Dropped, "12 " + kProof + " a\rb\r\n", ""},                  // a CR inside the id
      // krkeep: "size id"; a size it cannot read is none, and the id is all after the blank.
      {File::Kept, "120 u1\r\n- u2\nabc u3\r\n", "120 u1|-1 u2|-1 u3|"},
      {File::Kept, "1234567890123456 u1\r\n 12\r\n", "-1 u1|-1 12|"},
      {File::Kept, "12 id with blanks ", "12 id with blanks |"},
      {File::Kept, "u1\r\n12 \r\n\r\n", ""},
      // The "=" form: size, proof, records, then the id (all the rest); one not in it is read
      // by the older rule.
      {File::Kept, "= 120 " + kProof + " AAAA,B+/b id with blanks\r\n= - - - u2\n", "120 id with blanks =a AAAA B+/b|-1 u2 =|"},
      {File::Kept, "= 12 " + kProof.substr(1) + " - u1\r\n", "-1 12 " + kProof.substr(1) + " - u1|"},
      {File::Kept, "= 12 - AAAA,,B u1\r\n= 12 - - \r\n", "-1 12 - AAAA,,B u1|-1 12 - - |"},
  };
  for (const Case& c : cases) EXPECT_EQ(Reading(c.file, c.text), c.read) << c.text;
}

TEST(ServerIdsTest, WrittenLinesReadBack) {
  const DroppedId full{120, kProof, "id with blanks "};
  EXPECT_EQ(DroppedIdLine(full), "120 " + kProof + " id with blanks \r\n");
  EXPECT_EQ(DroppedIdLine({-1, kProof, "x"}), "- " + kProof + " x\r\n");
  EXPECT_EQ(Reading(File::Dropped, DroppedIdLine(full) + DroppedIdLine({-1, kProof, "x"})),
            "120 id with blanks |-1 x|");
  EXPECT_EQ(KeptIdLine(7, "a b"), "7 a b\r\n");
  EXPECT_EQ(KeptIdLine(-1, "u"), "- u\r\n");
  EXPECT_EQ(Reading(File::Kept, KeptIdLine(7, "a b") + KeptIdLine(-1, "u")), "7 a b|-1 u|");
  KeptId located{7, "a b", true, kProof, {"AAAA", "BBBB"}, {}};
  EXPECT_EQ(KeptIdLine(located), "= 7 " + kProof + " AAAA,BBBB a b\r\n");
  EXPECT_EQ(KeptIdLine({-1, "u", true, {}, {}, {}}), "= - - - u\r\n");
  EXPECT_EQ(Reading(File::Kept, KeptIdLine(located)), "7 a b =a AAAA BBBB|");
  EXPECT_EQ(IdLines({{"u1", 2}}), "u1\r\nu1\r\n");
  EXPECT_EQ(IdLines({{"u1", 0}}), "");
}

// A size changes in place: the first equal line only, every other byte as it was.
TEST(ServerIdsTest, ResizedDroppedLines) {
  const DroppedId full{120, kProof, "id with blanks "};
  const std::string text = "junk line\r\n" + DroppedIdLine(full) + DroppedIdLine({7, kProof, "y"}) + DroppedIdLine(full);
  EXPECT_EQ(ResizedDroppedLines(text, {{full, 130}}),
            "junk line\r\n" + DroppedIdLine({130, kProof, "id with blanks "}) + DroppedIdLine({7, kProof, "y"}) +
                DroppedIdLine(full));
  // A line ended by LF alone is written anew with CR LF only when it changes.
  const std::string bare = "7 " + kProof + " y\n120 " + kProof + " id with blanks \n";
  EXPECT_EQ(ResizedDroppedLines(bare, {{full, -1}}), "7 " + kProof + " y\n" + DroppedIdLine({-1, kProof, full.id}));
}

// Kept lines leave or change size one at a time, each in its own form; other bytes stay.
TEST(ServerIdsTest, KeptLinesRemovedAndResized) {
  const std::string text = "junk\r\n12 u1\r\n= 12 - AAAA u1\n12 u1\r\n";
  const std::vector<KeptId> lines = KeptIdLines(text);
  ASSERT_EQ(lines.size(), 3u);
  EXPECT_EQ(KeptLinesWithout(text, {lines[0], lines[1]}), "junk\r\n12 u1\r\n");
  EXPECT_EQ(KeptLinesWithout(text, {}), text);
  EXPECT_EQ(ResizedKeptLines(text, {{lines[0], 30}, {lines[1], -1}}), "junk\r\n30 u1\r\n= - - AAAA u1\r\n12 u1\r\n");
  EXPECT_EQ(KeptIdLineText(lines[1]), "= 12 - AAAA u1");
}

// The kept-id file loses the lines the reader does not want; those it keeps stay as written,
// each with CR LF.
TEST(ServerIdsTest, KeptIdsPruned) {
  DataFolder = MakeTempDir("kept") + "/";
  ASSERT_TRUE(WriteFileAtomic(KeptUidlFilePath(1), "abc u1\nx gone\r\n12 u2"));
  std::vector<KeptId> kept;
  EXPECT_TRUE(ReadKeptIds(1, [](const KeptId& k) { return k.id != "gone"; }, kept));
  ASSERT_EQ(kept.size(), 2u);
  EXPECT_EQ(kept[1].size, 12);
  std::string text;
  ASSERT_TRUE(ReadWholeFile(KeptUidlFilePath(1), text));
  EXPECT_EQ(text, "abc u1\r\n12 u2\r\n");
  // Nothing pruned: the file is not written.
  ASSERT_TRUE(WriteFileAtomic(KeptUidlFilePath(1), "abc u1\n"));
  EXPECT_TRUE(ReadKeptIds(1, [](const KeptId&) { return true; }, kept));
  ASSERT_TRUE(ReadWholeFile(KeptUidlFilePath(1), text));
  EXPECT_EQ(text, "abc u1\n");
  EXPECT_TRUE(AppendKeptId(1, -1, "u3"));
  ASSERT_TRUE(ReadWholeFile(KeptUidlFilePath(1), text));
  EXPECT_EQ(text, "abc u1\n- u3\r\n");
}

}  // namespace
}  // namespace kesrow::test
