// The editor's load, save and delete on real files, each result read back by the engine.
#include "transfer/filter_file.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <functional>

#include "mail/message_record.h"
#include "platform/core/file_io.h"
#include "platform/core/profile.h"
#include "store/globals.h"
#include "tests/support/test_env.h"
#include "transfer/filter_engine.h"

namespace kesrow {
namespace {

// Returns the filter file as stored, so expected texts can be compared byte for byte.
std::string FileText() {
  std::string s;
  ReadWholeFile(FilterFile(), s);
  return s;
}

// ASSERT_TRUE in a void helper stops only this helper, not the calling test.
void WriteFileText(const std::string& text) { ASSERT_TRUE(WriteFileAtomic(FilterFile(), text)); }

// andMode defaults to true because a saved filter writes "boolean=True" for AND.
FilterDef Keywords(FilterList list, std::vector<std::string> words, bool andMode = true) {
  FilterDef f;
  f.keywords[list] = std::move(words);
  f.andMode = andMode;
  return f;
}

MsgRecord Message(const std::string& subject, const std::string& body = "") {
  MsgRecord m;
  m.Subject = subject;
  m.Body = body;
  m.From = "Ann <a@x.test>";
  m.To = "sales@x.test";
  m.Header = "Subject: " + subject;
  return m;
}

class FilterFileTest : public ::testing::Test {
 protected:
  void SetUp() override { Fresh(); }
  // Turns off the injected write fault and drops every kept profile parse, so the next test reads
  // its files from disk.
  void TearDown() override {
    SetWriteFaultAfter(-1);
    ForgetAllProfiles();
  }
  static void Fresh() { DataFolder = test::MakeTempDir("filters") + "/"; }
};

TEST_F(FilterFileTest, SaveWritesTheKeysInOrderAndTheEngineAppliesThem) {
  FilterDef f = Keywords(ListTo, {"a@x", "sales"});
  f.keywords[ListBody] = {"hello world"};
  f.copyen = true;
  f.copyto = "2";
  ASSERT_TRUE(SaveFilter(0, f));
  // Only lists that have words are written, body before to. Then come the flags as 0 or 1, the
  // text values, areply and boolean.
  EXPECT_EQ(FileText(),
            "[filt0]\r\nkeybody0=hello world\r\nkeyto0=a@x\r\nkeyto1=sales\r\nplayen=0\r\n"
            "txtalen=0\r\ndelete=0\r\nmoveen=0\r\ncopyen=1\r\nplayfle=\r\ntxtaltxt=\r\n"
            "moveto=\r\ncopyto=2\r\nareply=0\r\nboolean=True\r\n");
  EXPECT_EQ(LoadFilter(0), f);
  MsgRecord m = Message("x", "Hello World");
  EXPECT_EQ(MatchFilter(m, 0), MatchMiss);  // AND: the To value lacks a@x
  m.To = "Sales <A@X>";
  EXPECT_EQ(MatchFilter(m, 0), MatchHit);
}

TEST_F(FilterFileTest, ValuesRoundTripAsTheEngineReadsThem) {
  struct Case {
    const char* name;
    FilterDef filter;
    MsgRecord hit, miss;
  };
  // A leading blank, quote marks and a trailing tab survive save and load unchanged. In OR mode "
  // world" hits "hello world" but not "helloworld".
  FilterDef quoted = Keywords(ListSubject, {" world", "'", "\"x\"", "tab\t"}, false);
  quoted.txtaltxt = "  Look here ";
  quoted.playfle = "'/tmp/a b.wav'";
  quoted.txtalen = quoted.areply = true;
  FilterDef orAcrossLists = Keywords(ListSubject, {"nope"}, false);
  orAcrossLists.keywords[ListFrom] = {"a@x.test"};
  orAcrossLists.deleteMessage = orAcrossLists.moveen = true;
  orAcrossLists.moveto = "1";
  MsgRecord otherSender = Message("");
  otherSender.From = "b@y.test";
  const Case cases[] = {
      {"blanks and quote marks kept", quoted, Message("hello world"), Message("helloworld")},
      {"a blank keyword does not end its list", Keywords(ListBody, {" ", "b"}),
       Message("", "a b"), Message("", "ab")},
      {"OR across lists", orAcrossLists, Message(""), otherSender},
  };
  for (const Case& c : cases) {
    Fresh();
    ASSERT_TRUE(SaveFilter(0, c.filter)) << c.name;
    EXPECT_EQ(LoadFilter(0), c.filter) << c.name;
    EXPECT_EQ(MatchFilter(c.hit, 0), MatchHit) << c.name;
    EXPECT_EQ(MatchFilter(c.miss, 0), MatchMiss) << c.name;
  }
}

TEST_F(FilterFileTest, LoadReadsAsTheEngine) {
  struct Case {
    const char* name;
    const char* text;  // nullptr: no file
    FilterDef want;
  };
  // From the third case's text: names match without case, "false" means OR, "yes" is no flag, and
  // " x " loads trimmed as "x".
  FilterDef flags = Keywords(ListBody, {"a"}, false);
  flags.deleteMessage = true;
  flags.copyto = "x";
  const Case cases[] = {
      {"no file", nullptr, FilterDef{}},
      {"no boolean is AND; a list ends at its first missing key",
       "[filt0]\r\nkeybody0=a\r\nkeybody2=c\r\n", Keywords(ListBody, {"a"})},
      {"names without case; a flag is only \"1\"",
       "[FILT0]\r\nKeyBody0=a\r\nBoolean=false\r\nplayen=yes\r\ndelete=1\r\ncopyto= x \r\n", flags},
  };
  for (const Case& c : cases) {
    Fresh();
    if (c.text) WriteFileText(c.text);
    EXPECT_EQ(LoadFilter(0), c.want) << c.name;
  }
}

TEST_F(FilterFileTest, AFilterWithoutKeywordsIsPassedOverNotTheEnd) {
  FilterDef soundOnly;
  soundOnly.playen = true;
  soundOnly.playfle = "a.wav";
  ASSERT_TRUE(SaveFilter(0, soundOnly));
  ASSERT_TRUE(SaveFilter(1, Keywords(ListSubject, {"hi"})));
  // Filter 0 has no keywords, so it is a miss rather than the end, and filter 1 is still reached.
  EXPECT_EQ(MatchFilter(Message("hi"), 0), MatchMiss);
  EXPECT_EQ(MatchFilter(Message("hi"), 1), MatchHit);
}

TEST_F(FilterFileTest, AShortenedListDoesNotReadBackItsOldKeywords) {
  WriteFileText(
      "[filt0]\r\nkeybody0=a\r\nkeybody1=b\r\nkeybody2=c\r\nKEYBODY3=d\r\nkeybody7=e\r\n"
      "keybody01=f\r\nkeyto0=g\r\n");
  // Saving one keyword blanks every stale keyword name the engine reads, in any case, past a gap
  // and in other lists. A blanked keybody1 then ends the list, so "a" alone must match.
  ASSERT_TRUE(SaveFilter(0, Keywords(ListBody, {"a"})));
  EXPECT_EQ(LoadFilter(0), Keywords(ListBody, {"a"}));
  EXPECT_EQ(MatchFilter(Message("", "a"), 0), MatchHit);  // AND: b, c, ... would miss
  std::string text = FileText();
  for (const char* emptied : {"keybody1=\r\n", "keybody2=\r\n", "KEYBODY3=\r\n", "keybody7=\r\n",
                              "keyto0=\r\n"})
    EXPECT_NE(text.find(emptied), std::string::npos) << emptied;
  // "keybody01" is not a name the engine reads, so it is left as it was.
  EXPECT_NE(text.find("keybody01=f\r\n"), std::string::npos);  // never read by anyone

  ASSERT_TRUE(SaveFilter(0, Keywords(ListBody, {"a", "x"})));
  EXPECT_EQ(LoadFilter(0), Keywords(ListBody, {"a", "x"}));
}

TEST_F(FilterFileTest, DeleteCurrent) {
  const std::string emptied =
      "playen=\r\ntxtalen=\r\ndelete=\r\nmoveen=\r\ncopyen=\r\nplayfle=\r\ntxtaltxt=\r\n"
      "moveto=\r\ncopyto=\r\nareply=\r\n";
  const std::string abc =
      "[filt0]\r\nkeybody0=a\r\n[filt1]\r\nkeybody0=b\r\n[filt2]\r\nkeybody0=c\r\n";
  struct Case {
    const char* name;
    std::string before;  // "" : no file
    int64_t n;
    FilterDef shown;
    std::string after;
  };
  const Case cases[] = {
      {"the filters behind move down", abc, 1, Keywords(ListBody, {"b"}),
       "[filt0]\r\nkeybody0=a\r\n[filt1]\r\nkeybody0=c\r\n"},
      {"the last one stays as [deleted], its shown keys emptied", abc, 2,
       Keywords(ListBody, {"c"}),
       "[filt0]\r\nkeybody0=a\r\n[filt1]\r\nkeybody0=b\r\n[deleted]\r\nkeybody0=\r\n" + emptied},
      {"[filt1] in a value stays",
       "[filt0]\r\ntxtaltxt=see [filt1]\r\nkeybody0=a\r\n[filt1]\r\nkeybody0=b\r\n", 1,
       Keywords(ListBody, {"b"}),
       "[filt0]\r\ntxtaltxt=see [filt1]\r\nkeybody0=a\r\n[deleted]\r\nkeybody0=\r\n" + emptied},
      {"a gap ends the renumbering",
       "[filt0]\r\nkeybody0=a\r\n[filt1]\r\nkeybody0=b\r\n[filt3]\r\nkeybody0=d\r\n", 0,
       Keywords(ListBody, {"a"}), "[filt0]\r\nkeybody0=b\r\n[filt3]\r\nkeybody0=d\r\n"},
      {"headers without case; an earlier [deleted] goes too",
       "[filt0]\r\nkeybody0=a\r\n[deleted]\r\nx=\r\n[FILT1]\r\nkeybody0=b\r\n [filt2] \r\n"
       "keybody0=c\r\n",
       1, FilterDef{}, "[filt0]\r\nkeybody0=a\r\n[filt1]\r\nkeybody0=c\r\n"},
      {"a number past the end leaves an emptied [deleted]", "[filt0]\r\nkeybody0=a\r\n", 3,
       FilterDef{}, "[filt0]\r\nkeybody0=a\r\n[deleted]\r\n" + emptied},
      {"no file yet", "", 0, FilterDef{}, "[deleted]\r\n" + emptied},
  };
  for (const Case& c : cases) {
    Fresh();
    if (!c.before.empty()) WriteFileText(c.before);
    // Parsing the file first makes the checks below prove that DeleteFilter refreshes the kept
    // parse and does not leave a stale one behind.
    ReadProfile(FilterFile());  // the kept parse must follow the rewrite
    ASSERT_TRUE(DeleteFilter(c.n, c.shown)) << c.name;
    EXPECT_EQ(FileText(), c.after) << c.name;
    std::vector<FilterDef> kept, fresh;
    // The four filters read through the kept parse must equal those read after forgetting it.
    for (int64_t i = 0; i < 4; ++i) kept.push_back(LoadFilter(i));
    ForgetAllProfiles();
    for (int64_t i = 0; i < 4; ++i) fresh.push_back(LoadFilter(i));
    EXPECT_EQ(kept, fresh) << c.name;
  }
  // What moved down is what the engine applies under its new number.
  Fresh();
  WriteFileText(abc);
  // Deleting filt0 moves "b" to 0 and "c" to 1, and the emptied [deleted] section is no filter.
  ASSERT_TRUE(DeleteFilter(0, FilterDef{}));
  EXPECT_EQ(MatchFilter(Message("", "c"), 1), MatchHit);
  EXPECT_EQ(MatchFilter(Message("", "c"), 2), MatchEnd);
}

TEST_F(FilterFileTest, AFailedWriteLeavesTheFileAsItWas) {
  const std::string before = "[filt0]\r\nkeybody0=a\r\n[filt1]\r\nkeybody0=b\r\n";
  struct Case {
    const char* name;
    std::function<void()> spoil;
  };
  const Case cases[] = {
      {"read-only file", [] { ::chmod(FilterFile().c_str(), 0444); }},
      {"full disk", [] { SetWriteFaultAfter(0); }},
      {"no data folder", [] { DataFolder += "gone/"; }},
      {"the filter file is a folder",
       [] {
         DataFolder += "sub/";
         MakeDirectories(FilterFile());
       }},
  };
  for (const Case& c : cases) {
    Fresh();
    WriteFileText(before);
    const std::string folder = DataFolder;
    c.spoil();
    EXPECT_FALSE(SaveFilter(0, Keywords(ListBody, {"x"}))) << c.name;
    EXPECT_FALSE(DeleteFilter(0, Keywords(ListBody, {"a"}))) << c.name;
    // The fault and the folder are restored before reading back, so the check reads the original
    // file.
    SetWriteFaultAfter(-1);
    DataFolder = folder;
    EXPECT_EQ(FileText(), before) << c.name;
    // A failed save or delete leaves the file unchanged and leaves the kept parse unchanged as
    // well.
    EXPECT_EQ(LoadFilter(0), Keywords(ListBody, {"a"})) << c.name;
  }
}

}  // namespace
}  // namespace kesrow
