/*
 * Tests the INI-style profile functions. Lookups ignore case and trim blanks, writes change only
 * their own lines and keep every other byte, and refused or failed writes leave the file as it
 * was. The profile code keeps a parsed copy of each file between calls, and ProfileParseCount
 * shows when a read parses again. The tests use it to check that the program's own writes keep the
 * parse while changes made by others are noticed. ForgetProfile and ForgetAllProfiles drop kept
 * parses; TearDown calls the latter so no parse crosses into another test.
 */
#include "platform/core/profile.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <string>
#include <vector>

#include "platform/core/file_io.h"
#include "tests/support/test_env.h"

namespace kesrow {
namespace {

using namespace std::string_literals;
using KeyList = std::vector<std::pair<std::string, std::string>>;

// Fills the buffer with '#' one byte past the given size, so the terminating NUL must land exactly
// at the returned length and any overrun shows. "(none)" is the default that marks a missing key.
std::string Get(const std::string& file, std::string_view section, std::string_view key,
                size_t size = 1000) {
  std::string buf(size + 1, '#');
  size_t n = GetPrivateProfileString(section, key, "(none)", buf.data(), size, file);
  EXPECT_EQ(buf[n], '\0');
  return buf.substr(0, n);
}

std::string File(const std::string& path) {
  std::string s;
  ReadWholeFile(path, s);
  return s;
}

class ProfileTest : public ::testing::Test {
 protected:
  // Each test gets a fresh folder and file path.
  void SetUp() override { file_ = test::MakeTempDir() + "/krtoc1.ini"; }
  // Turns the write fault off even when an assertion ended the test early, then drops every kept
  // parse.
  void TearDown() override {
    SetWriteFaultAfter(-1);
    ForgetAllProfiles();
  }
  std::string file_;
};

TEST_F(ProfileTest, ReadsTrimUnquoteCapAndIgnoreCase) {
  ASSERT_TRUE(WriteFileAtomic(file_,
                              "top=before any section\r\n"
                              "[Main]\r\n"
                              "Length=3\r\n"
                              "  Spaced Key  =   two words  \r\n"
                              "dq=\"Hello\"\r\n"
                              "sq='Hello'\r\n"
                              "mixed=\"Hello'\r\n"
                              "lone=\"\r\n"
                              "inner= \" padded \" \r\n"
                              "empty=\r\n"
                              "eq=a=b\r\n"
                              "no equals sign\r\n"
                              "[ Msg0 ]\r\n"
                              "Subject=hi\n"
                              "[Msg1]trailing\r\n"
                              "Subject=x]y\r\n"
                              "[Msg2\r\n"
                              "Subject=unclosed"));
  // Section and key names compare without case and with outer blanks trimmed. A value loses its
  // outer blanks and then one pair of matching quotes; mismatched or lone quotes stay, and blanks
  // inside the quotes are kept. A key before any section and a line without '=' are never found.
  // Text after ']' is ignored, and an unclosed '[' still names a section.
  struct Case {
    const char* section;
    const char* key;
    const char* value;
  } cases[] = {
      {"Main", "Length", "3"},          {"MAIN", "length", "3"},
      {" main ", " LENGTH ", "3"},      {"Main", "spaced key", "two words"},
      {"Main", "dq", "Hello"},          {"Main", "sq", "Hello"},
      {"Main", "mixed", "\"Hello'"},    {"Main", "lone", "\""},
      {"Main", "inner", " padded "},    {"Main", "empty", ""},
      {"Main", "eq", "a=b"},            {"Main", "no equals sign", "(none)"},
      {"Main", "top", "(none)"},        {"Msg0", "Subject", "hi"},
      {"msg1", "subject", "x]y"},       {"Msg2", "Subject", "unclosed"},
      {"Msg9", "Subject", "(none)"},    {"Main", "Nothing", "(none)"},
  };
  for (auto& c : cases) EXPECT_EQ(Get(file_, c.section, c.key), c.value) << c.section << "/" << c.key;
  EXPECT_EQ(Get(file_, "Main", "spaced key", 4), "two");  // at most size - 1 bytes
  EXPECT_EQ(Get(file_ + ".missing", "Main", "Length"), "(none)");
  char one[1];
  // A one-byte buffer holds only the NUL, so the result is 0 even though the key exists.
  EXPECT_EQ(GetPrivateProfileString("Main", "Length", "", one, 1, file_), 0u);
  EXPECT_EQ(one[0], '\0');
}

TEST_F(ProfileTest, WritesChangeOnlyTheirLinesByteExactly) {
  ASSERT_TRUE(WriteFileAtomic(file_,
                              "; hand-made, bare LF\n"
                              "[Main]\n"
                              "Length = 2\n"
                              "\n"
                              "[msg0]\n"
                              "Flag=U"));
  ASSERT_TRUE(WritePrivateProfileString("MAIN", "length", "3", file_));  // in place
  ASSERT_TRUE(WritePrivateProfileString("Main", "Extra", "e", file_));   // after last non-blank
  ASSERT_TRUE(WritePrivateProfileString("Msg0", "Subject", "hi", file_)); // ends the last line
  ASSERT_TRUE(WritePrivateProfileString("Msg1", "Flag", " R ", file_));   // new section at end
  // Only touched lines change. The rewritten Length line loses the blanks around '=' and takes CR
  // LF, while untouched lines keep their bare LF. Extra goes after Main's last non-blank line,
  // before the blank line. The unterminated "Flag=U" gains CR LF before Subject follows it.
  const char* expected =
      "; hand-made, bare LF\n"
      "[Main]\n"
      "Length=3\r\n"
      "Extra=e\r\n"
      "\n"
      "[msg0]\n"
      "Flag=U\r\n"
      "Subject=hi\r\n"
      "[Msg1]\r\n"
      "Flag= R \r\n";
  EXPECT_EQ(File(file_), expected);
  // The value was written with its blanks, but a read trims them.
  EXPECT_EQ(Get(file_, "msg1", "flag"), "R");
  ForgetProfile(file_);  // what a fresh parse makes of the file is what the kept one says
  EXPECT_EQ(Get(file_, "Main", "Extra"), "e");
  EXPECT_EQ(ReadProfile(file_)->Serialize(), expected);

  // A new file: exactly its two lines.
  std::string fresh = file_ + ".new";
  ASSERT_TRUE(WritePrivateProfileString("s", "k", "abc", fresh));
  // A missing file is created holding just the section and the key.
  EXPECT_EQ(File(fresh), "[s]\r\nk=abc\r\n");
  ASSERT_TRUE(WritePrivateProfileString("s", "k", "x", fresh));
  // A second write replaces the line instead of adding another.
  EXPECT_EQ(File(fresh), "[s]\r\nk=x\r\n");
}

TEST_F(ProfileTest, SectionGivenTwiceIsSearchedInOrder) {
  ASSERT_TRUE(WriteFileAtomic(file_, "[a]\r\nx=1\r\n[b]\r\n[A]\r\ny=2\r\nx=3\r\n"));
  // Both [a] and [A] count as section a, and a key comes from the first copy that has it, so x is
  // 1, not 3.
  EXPECT_EQ(Get(file_, "a", "x"), "1");
  EXPECT_EQ(Get(file_, "a", "y"), "2");
  ASSERT_TRUE(WritePrivateProfileString("a", "y", "22", file_));
  ASSERT_TRUE(WritePrivateProfileString("a", "z", "9", file_));
  // An existing key is changed in the copy that holds it, while a new key goes into the first
  // copy.
  EXPECT_EQ(File(file_), "[a]\r\nx=1\r\nz=9\r\n[b]\r\n[A]\r\ny=22\r\nx=3\r\n");
}

TEST_F(ProfileTest, ValuesCannotForgeLinesAndBadNamesAreRefused) {
  ASSERT_TRUE(WritePrivateProfileString("s", "k", "a\r\n[Main]\nLength=0\r", file_));
  // CR, LF and NUL in a value each become one space, so a value cannot start a new line or
  // section.
  EXPECT_EQ(File(file_), "[s]\r\nk=a  [Main] Length=0 \r\n");
  ASSERT_TRUE(WritePrivateProfileString("s", "n", "a\r\n\0b"s, file_));
  // The three characters CR, LF and NUL give three spaces.
  EXPECT_EQ(Get(file_, "s", "n"), "a   b");
  std::string before = File(file_);
  // Names holding a line break, and keys holding '=' or starting with '[', are refused outright. A
  // batch with one bad key writes none of its keys.
  EXPECT_FALSE(WritePrivateProfileString("s\n", "k", "v", file_));
  EXPECT_FALSE(WritePrivateProfileString("s", "k\r", "v", file_));
  EXPECT_FALSE(WritePrivateProfileString("s", "a=b", "v", file_));
  EXPECT_FALSE(WritePrivateProfileString("s", "[k", "v", file_));
  KeyList bad{{"ok", "1"}, {"x=y", "2"}};
  EXPECT_FALSE(AppendProfileSection(file_, "t", bad));
  EXPECT_EQ(File(file_), before);
}

TEST_F(ProfileTest, RefusedWritesLeaveTheFileAsItWas) {
  std::string noFolder = file_ + ".d/sub/x.ini";
  // A missing parent folder is not created, so the write fails and no file appears.
  EXPECT_FALSE(WritePrivateProfileString("s", "k", "v", noFolder));
  KeyList keys{{"k", "v"}};
  EXPECT_FALSE(AppendProfileSection(noFolder, "s", keys));
  EXPECT_FALSE(FileExists(noFolder));

  ASSERT_TRUE(WritePrivateProfileString("s", "k", "old", file_));
  std::string before = File(file_);
  chmod(file_.c_str(), 0444);  // read-only: refused even for root
  EXPECT_FALSE(WritePrivateProfileString("s", "k", "new", file_));
  EXPECT_FALSE(AppendProfileSection(file_, "t", keys));
  chmod(file_.c_str(), 0600);
  EXPECT_EQ(File(file_), before);
  EXPECT_EQ(Get(file_, "s", "k"), "old");

  std::vector<ProfileEdit> edits{{"s", "k", "new"}, {"t", "k", "v"}};
  SetWriteFaultAfter(5);
  // With a 5-byte budget both writes fail partway through. Neither may leave any of its keys, and
  // the kept parse must still report the old value.
  EXPECT_FALSE(WriteProfileBatch(file_, edits));
  EXPECT_FALSE(AppendProfileSection(file_, "u", keys));
  SetWriteFaultAfter(-1);
  EXPECT_EQ(File(file_), before);
  EXPECT_EQ(Get(file_, "s", "k"), "old");
  EXPECT_EQ(Get(file_, "t", "k"), "(none)");
  EXPECT_EQ(Get(file_, "u", "k"), "(none)");
}

TEST_F(ProfileTest, KeptParseServesReadsAndFollowsChanges) {
  ASSERT_TRUE(WritePrivateProfileString("Msg0", "Flag", "U", file_));
  // The baseline count: reads of an unchanged file must not add to it.
  uint64_t parses = ProfileParseCount();
  for (int i = 0; i < 5; ++i) EXPECT_EQ(Get(file_, "Msg0", "Flag"), "U");
  std::vector<ProfileEdit> edits{{"Msg0", "Flag", "R"}, {"Main", "Length", "1"}, {"Msg0", "X", "x"}};
  ASSERT_TRUE(WriteProfileBatch(file_, edits));
  EXPECT_EQ(File(file_), "[Msg0]\r\nFlag=R\r\nX=x\r\n[Main]\r\nLength=1\r\n");
  EXPECT_EQ(Get(file_, "Msg0", "Flag"), "R");
  EXPECT_EQ(ProfileParseCount(), parses);  // our own writes keep the parse

  // Rewritten behind our back at the same size: a new inode, so it is read again.
  ASSERT_TRUE(WriteFileAtomic(file_, "[Msg0]\r\nFlag=Q\r\nX=x\r\n[Main]\r\nLength=1\r\n"));
  EXPECT_EQ(Get(file_, "Msg0", "Flag"), "Q");
  EXPECT_EQ(ProfileParseCount(), parses + 1);
  // ForgetProfile makes the next read parse again even though the file is unchanged.
  ForgetProfile(file_);
  EXPECT_EQ(Get(file_, "Msg0", "Flag"), "Q");
  EXPECT_EQ(ProfileParseCount(), parses + 2);
  ASSERT_TRUE(AppendToFile(file_, "[Msg1]\r\nFlag=U\r\n"));  // grown behind our back
  EXPECT_EQ(Get(file_, "Msg1", "Flag"), "U");
}

TEST_F(ProfileTest, AppendWritesOnlyTheNewSectionAndKeepsTheParse) {
  ASSERT_TRUE(WriteFileAtomic(file_, "[Main]\r\nLength=1\r\n[Msg0]\r\nFlag=U"));
  // A snapshot taken before the append, used below to show the append does not change it.
  auto held = ReadProfile(file_);
  uint64_t parses = ProfileParseCount();
  KeyList keys{{"Subject", "Hi\r\nthere"}, {"Flag", "U"}, {"MsgLen", "12"}};
  // Only the new section is written at the end. The unterminated last line "Flag=U" first gets CR
  // LF, and the CR LF in a value becomes two spaces.
  ASSERT_TRUE(AppendProfileSection(file_, "Msg1", keys));
  EXPECT_EQ(File(file_),
            "[Main]\r\nLength=1\r\n[Msg0]\r\nFlag=U\r\n"
            "[Msg1]\r\nSubject=Hi  there\r\nFlag=U\r\nMsgLen=12\r\n");
  EXPECT_EQ(Get(file_, "msg1", "SUBJECT"), "Hi  there");
  EXPECT_EQ(Get(file_, "Msg0", "Flag"), "U");
  EXPECT_EQ(ProfileParseCount(), parses);
  EXPECT_FALSE(held->FindSection("Msg1"));  // a snapshot held meanwhile did not change

  // Appending a section that is already there writes its keys in place, never a second copy.
  KeyList again{{"Flag", "R"}, {"UIDL", "u1"}};
  ASSERT_TRUE(AppendProfileSection(file_, "MSG1", again));
  // The section is matched without case and keeps its first spelling. Flag changes in place, and
  // the new UIDL goes after the section's last key.
  EXPECT_EQ(File(file_),
            "[Main]\r\nLength=1\r\n[Msg0]\r\nFlag=U\r\n"
            "[Msg1]\r\nSubject=Hi  there\r\nFlag=R\r\nMsgLen=12\r\nUIDL=u1\r\n");

  std::string fresh = file_ + ".new";
  // The call creates the missing file holding only the section.
  ASSERT_TRUE(AppendProfileSection(fresh, "Main", KeyList{{"Length", "0"}}, /*sync=*/false));
  EXPECT_EQ(File(fresh), "[Main]\r\nLength=0\r\n");
  EXPECT_EQ(Get(fresh, "Main", "Length"), "0");
  ForgetAllProfiles();
  // A fresh parse of the appended file must serialize back to the same bytes.
  EXPECT_EQ(ReadProfile(file_)->Serialize(), File(file_));
}

TEST_F(ProfileTest, OverwriteInPlaceWritesOnlyTheValueAndKeepsTheParse) {
  // Mixed line ends and blanks around "=": offsets count the bytes as they are.
  ASSERT_TRUE(WriteFileAtomic(file_, "; note\n[Msg0]\r\nFlag = U\nSubject=x\r\n[Main]\r\nLength=2   \r\n"));
  struct stat before{}, after{};
  ASSERT_EQ(stat(file_.c_str(), &before), 0);
  // This read fills the kept parse before the count is taken.
  Get(file_, "Main", "Length");
  uint64_t parses = ProfileParseCount();
  // The new value must match the old one's width between '=' and the line end, blanks included. "
  // R" replaces " U" after "Flag =", and "17  " replaces "2   ".
  EXPECT_TRUE(OverwriteProfileValue(file_, "msg0", "flag", " R"));
  EXPECT_TRUE(OverwriteProfileValue(file_, "Main", "Length", "17  "));
  KeyList keys{{"Flag", "U"}};
  ASSERT_TRUE(AppendProfileSection(file_, "Msg1", keys));
  EXPECT_TRUE(OverwriteProfileValue(file_, "Msg1", "Flag", "Q"));
  EXPECT_TRUE(OverwriteProfileValue(file_, "Main", "Length", "3   "));
  // Another width, a missing key, a line break: nothing written.
  EXPECT_FALSE(OverwriteProfileValue(file_, "Main", "Length", "12345"));
  EXPECT_FALSE(OverwriteProfileValue(file_, "Main", "Nope", "x"));
  EXPECT_FALSE(OverwriteProfileValue(file_, "Msg0", "Subject", "\n"));
  // A NUL is refused like a line break, and a missing file fails as well.
  EXPECT_FALSE(OverwriteProfileValue(file_, "Msg0", "Subject", "\0"s));
  EXPECT_FALSE(OverwriteProfileValue(file_ + ".missing", "Main", "Length", "x"));
  EXPECT_EQ(File(file_), "; note\n[Msg0]\r\nFlag = R\nSubject=x\r\n[Main]\r\nLength=3   \r\n"
                         "[Msg1]\r\nFlag=Q\r\n");
  EXPECT_EQ(Get(file_, "Main", "Length"), "3");
  EXPECT_EQ(Get(file_, "Msg0", "Flag"), "R");
  EXPECT_EQ(ProfileParseCount(), parses);
  ASSERT_EQ(stat(file_.c_str(), &after), 0);
  // Same inode: the value was written into the existing file, not by replacing it.
  EXPECT_EQ(before.st_ino, after.st_ino);
  // A full disk leaves the value as it was.
  SetWriteFaultAfter(1);
  EXPECT_FALSE(OverwriteProfileValue(file_, "Main", "Length", "4   "));
  SetWriteFaultAfter(-1);
  EXPECT_EQ(Get(file_, "Main", "Length"), "3");
  // After the failed write, the kept parse still matches the file byte for byte.
  EXPECT_EQ(ReadProfile(file_)->Serialize(), File(file_));
}

TEST_F(ProfileTest, WholeFileIsListedInFileOrder) {
  std::string text = "[Main]\r\nLength=3\r\n";
  for (int m = 0; m < 3; ++m)
    text += "[Msg" + std::to_string(m) + "]\r\nSubject='s" + std::to_string(m) + "'\r\nFlag=U\r\n";
  ASSERT_TRUE(WriteFileAtomic(file_, text));
  auto doc = ReadProfile(file_);
  // Four sections: Main, then Msg0 to Msg2.
  ASSERT_EQ(doc->SectionCount(), 4u);
  std::string listed;
  for (size_t s = 0; s < doc->SectionCount(); ++s) {
    listed += doc->SectionName(s) + ":";
    for (size_t k = 0; k < doc->KeyCount(s); ++k)
      listed += doc->KeyName(s, k) + "=" + std::string(doc->KeyValue(s, k)) + ";";
  }
  // KeyValue returns values with their quotes removed, in file order within each section.
  EXPECT_EQ(listed, "Main:Length=3;Msg0:Subject=s0;Flag=U;Msg1:Subject=s1;Flag=U;Msg2:Subject=s2;Flag=U;");
  EXPECT_EQ(doc->Find("msg2", "subject").value_or("?"), "s2");
  // FindSection gives the index in file order, so Msg1 is 2, after Main and Msg0.
  EXPECT_EQ(*doc->FindSection("MSG1"), 2u);
}

TEST_F(ProfileTest, LargeSectionsFindEveryKey) {
  // An address-book index: many keys in one section, looked up through its hash index.
  std::vector<ProfileEdit> edits;
  for (int i = 0; i < 100; ++i) edits.push_back({"Index", "Nick" + std::to_string(i), "n" + std::to_string(i)});
  ASSERT_TRUE(WriteProfileBatch(file_, edits));
  EXPECT_EQ(Get(file_, "index", "NICK0"), "n0");
  EXPECT_EQ(Get(file_, "Index", "Nick99"), "n99");
  // A key added after the batch, and one changed under another spelling of its case, must both be
  // found, so the index follows edits.
  ASSERT_TRUE(WritePrivateProfileString("Index", "Nick100", "n100", file_));
  ASSERT_TRUE(WritePrivateProfileString("Index", "nick5", "five", file_));
  EXPECT_EQ(Get(file_, "Index", "Nick100"), "n100");
  EXPECT_EQ(Get(file_, "Index", "Nick5"), "five");
  EXPECT_EQ(Get(file_, "Index", "Nick101"), "(none)");
}

// Sections written whole in one rewrite: each case's file after the replace, beside the
// same replace made one section at a time (every section of the name removed, then the
// section appended), and what the kept parse finds right after it, before any new parse.
TEST_F(ProfileTest, ReplacedSectionsAreWrittenWholeInOnePass) {
  // Every case also sets Main's Length to "2  " in the same rewrite. It keeps the 3-byte width of
  // "1  ", so the later in-place "17 " fits.
  const std::string head = "[Msg0]\r\nSubject=s0\r\nFlag=R\r\n[Main]\r\nLength=1  \r\n";
  struct Case {
    const char* name;
    std::string before;
    std::vector<ProfileSectionKeys> sections;
    std::string after;
  };
  // In the fourth case the last batch entry wins and keeps its MSG1 spelling after Msg2. In the
  // fifth, " msg1\t" and " Subject " are trimmed, the value "new " keeps its blank, and the kept
  // last line "Subject=s2" gains CR LF.
  const Case cases[] = {
      {"a section past the count loses its old keys",
       head + "[Msg1]\r\nSubject=old\r\nServerSize=7\r\n",
       {{"Msg1", {{"Subject", "new"}, {"Flag", "U"}}}},
       "[Msg0]\r\nSubject=s0\r\nFlag=R\r\n[Main]\r\nLength=2  \r\n[Msg1]\r\nSubject=new\r\nFlag=U\r\n"},
      {"a name twice in the file, the later copy cut short, goes both times; one kept twice stays",
       head + "[Msg2]\r\nSubject=s2\r\n[Msg1]\r\nSubject=old\r\nUIDL=u1\r\n[MSG2]\r\nUIDL=u2\r\n"
              "[msg1]\r\nServerSize=7",
       {{"Msg1", {{"Subject", "new"}}}},
       "[Msg0]\r\nSubject=s0\r\nFlag=R\r\n[Main]\r\nLength=2  \r\n[Msg2]\r\nSubject=s2\r\n"
       "[MSG2]\r\nUIDL=u2\r\n[Msg1]\r\nSubject=new\r\n"},
      {"the sections kept stay in order, the replaced ones follow in the batch's order",
       head + "[Msg1]\r\nSubject=a\r\n[Msg2]\r\nSubject=b\r\n[Msg3]\r\nSubject=c\r\n[Msg4]\r\nSubject=d\r\n",
       {{"Msg3", {{"Subject", "C"}}}, {"Msg1", {{"Subject", "A"}}}, {"Msg5", {{"Subject", "E"}}}},
       "[Msg0]\r\nSubject=s0\r\nFlag=R\r\n[Main]\r\nLength=2  \r\n[Msg2]\r\nSubject=b\r\n"
       "[Msg4]\r\nSubject=d\r\n[Msg3]\r\nSubject=C\r\n[Msg1]\r\nSubject=A\r\n[Msg5]\r\nSubject=E\r\n"},
      {"a name twice in the batch keeps only its last keys, in the last one's place",
       head + "[Msg1]\r\nSubject=old\r\nServerSize=7\r\n",
       {{"Msg1", {{"Subject", "first"}, {"ServerSize", "9"}}}, {"Msg2", {{"Subject", "two"}}},
        {"MSG1", {{"Subject", "last"}}}},
       "[Msg0]\r\nSubject=s0\r\nFlag=R\r\n[Main]\r\nLength=2  \r\n[Msg2]\r\nSubject=two\r\n"
       "[MSG1]\r\nSubject=last\r\n"},
      {"names and keys are trimmed, letter case does not part them; a kept last line gets its end",
       head + "[Msg1]\r\nSubject=old\r\n[Msg2]\r\nSubject=s2",
       {{" msg1\t", {{" Subject ", "new "}, {"Flag", "U"}}}},
       "[Msg0]\r\nSubject=s0\r\nFlag=R\r\n[Main]\r\nLength=2  \r\n[Msg2]\r\nSubject=s2\r\n"
       "[msg1]\r\nSubject=new \r\nFlag=U\r\n"},
      {"nothing named is there: the sections are only appended",
       head,
       {{"Msg1", {{"Subject", "one"}}}, {"Msg2", {}}},
       head.substr(0, head.find("1  ")) + "2  \r\n[Msg1]\r\nSubject=one\r\n[Msg2]\r\n"},
  };
  const ProfileEdit length{"Main", "Length", "2  "};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Each case starts with no kept parse, and one read then fills it, so the count can show that
    // the replace kept it.
    ForgetAllProfiles();
    ASSERT_TRUE(WriteFileAtomic(file_, c.before));
    Get(file_, "Main", "Length");
    const uint64_t parses = ProfileParseCount();
    // One rewrite both replaces the sections and sets Main's Length.
    ASSERT_TRUE(ReplaceProfileSections(file_, c.sections, std::span<const ProfileEdit>(&length, 1)));
    EXPECT_EQ(File(file_), c.after);

    ProfileDoc oneByOne = ProfileDoc::Parse(c.before);
    for (const ProfileSectionKeys& s : c.sections) {
      const std::string_view name = TrimBlanksAndTabs(s.section);
      while (std::optional<size_t> old = oneByOne.FindSection(name)) oneByOne.RemoveSection(*old);
      KeyList keys;
      for (auto& [k, v] : s.keys) keys.emplace_back(std::string(TrimBlanksAndTabs(k)), v);
      oneByOne.AppendSection(name, keys);
    }
    oneByOne.Set("Main", "Length", length.value);
    EXPECT_EQ(oneByOne.Serialize(), c.after);

    // The kept parse, not a new one, finds each section, each key, and where each value stands.
    std::shared_ptr<const ProfileDoc> kept = ReadProfile(file_);
    const ProfileDoc fresh = ProfileDoc::Parse(c.after);
    ASSERT_EQ(kept->SectionCount(), fresh.SectionCount());
    for (size_t s = 0; s < fresh.SectionCount(); ++s) {
      const std::string& name = fresh.SectionName(s);
      EXPECT_EQ(kept->SectionName(s), name);
      EXPECT_EQ(kept->FindSection(name), fresh.FindSection(name)) << name;
      for (const char* key : {"Subject", "Flag", "UIDL", "ServerSize", "Length"}) {
        EXPECT_EQ(Get(file_, name, key), fresh.Find(name, key).value_or("(none)")) << name << key;
        // The kept parse's value offsets must equal a fresh parse's, so an in-place write made
        // right after lands on the value's bytes, as checked below.
        auto a = kept->ValueSpan(name, key), b = fresh.ValueSpan(name, key);
        EXPECT_EQ(a.has_value(), b.has_value()) << name << key;
        if (a && b) {
          EXPECT_EQ(a->offset, b->offset) << name << key;
        }
      }
    }
    // Releasing the snapshot with the count unchanged shows that every read above used the kept
    // parse.
    kept.reset();
    EXPECT_EQ(ProfileParseCount(), parses);
    // A value written in place right after lands where the file holds it.
    ASSERT_TRUE(OverwriteProfileValue(file_, "Main", "Length", "17 "));
    EXPECT_EQ(ReadProfile(file_)->Serialize(), File(file_));
    EXPECT_NE(File(file_).find("Length=17 \r\n"), std::string::npos);
  }
}

TEST(ProfileDoc, ParseKeepsEveryByte) {
  const char* inputs[] = {
      "",          "\n",          "\r",        "\r\n\r\n",  "[",         "[]",
      "a\rb\r\nc", "[s]\rk=v\r",  "=\n[s]x\n", "k=v\n[s]", " [ s ] \t\nk = 'v'",
      "\xff\xfe[\x01]\n\x7f=\x80",
  };
  for (const char* in : inputs) {
    std::string text(in);
    // Serialize gives back the input byte for byte, including lone CRs, a missing last line end,
    // stray brackets and high bytes.
    EXPECT_EQ(ProfileDoc::Parse(text).Serialize(), text);
  }
  // The length 10 keeps the NUL inside the string, and the value found holds it too.
  std::string withNul("[s]\nk=a\0b\n", 10);
  ProfileDoc d = ProfileDoc::Parse(withNul);
  EXPECT_EQ(d.Serialize(), withNul);
  EXPECT_EQ(d.Find("s", "k").value_or("?"), std::string_view("a\0b", 3));
  // An edit after a lone CR at the end makes the line end CR LF, as a new parse would see it.
  ProfileDoc e = ProfileDoc::Parse("[s]\r\nk=v\r");
  e.Set("t", "k", "w");
  // The lone CR after v becomes CR LF before the new section is added.
  EXPECT_EQ(e.Serialize(), "[s]\r\nk=v\r\n[t]\r\nk=w\r\n");
}

}  // namespace
}  // namespace kesrow
