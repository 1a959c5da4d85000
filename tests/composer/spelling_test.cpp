// The spelling checker on a temporary data folder: the word file's sections, Add and Remove,
// the check's spans and the suggestions' scores.
#include "composer/spelling.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include "platform/core/file_io.h"
#include "store/globals.h"
#include "tests/support/test_env.h"

namespace kesrow {
namespace {

using Words = std::vector<std::string>;

// The look-up as the word file's readers of old did it: 1-based positions, the end searched
// from p + 4. Gives the section's text, or nullopt when it is missing.
std::optional<std::string> LiteralLookup(const std::string& line, int length) {
  size_t p = 1;
  for (int i = 0; i < 19 - length; ++i) {
    const size_t at = line.find(' ', p);  // from position p + 1
    if (at == std::string::npos) return std::nullopt;
    p = at + 1;
  }
  const size_t from = p + 3;  // position p + 4
  size_t e = from <= line.size() ? line.find(' ', from) : std::string::npos;
  e = e == std::string::npos ? line.size() + 1 : e + 1;
  std::string s = line.substr(p - 1, e - p);
  while (!s.empty() && s.front() == ' ') s.erase(0, 1);
  while (!s.empty() && s.back() == ' ') s.pop_back();
  return s;
}

class SpellingTest : public ::testing::Test {
 protected:
  void SetUp() override {
    saved_ = DataFolder;
    DataFolder = test::MakeTempDir("spell") + "/";
    SetShippedWordFile("");
  }
  void TearDown() override {
    SetShippedWordFile("");
    DataFolder = saved_;
  }
  static void Store(const Words& words) { WriteFileAtomic(WordFilePath(), WordFileFromWords(words)); }
  static std::string File() {
    std::string s;
    ReadWholeFile(WordFilePath(), s);
    return s;
  }
  static std::string Sec(int length) {
    const WordFile f = WordFile::FromFileBytes(File());
    const std::string* s = f.Section(length);
    return s ? *s : "<missing>";
  }
  std::string saved_;
};

// Every length 19 .. 3 once and two words of 2, as a file that meets the conditions.
Words Minimal() {
  Words w;
  for (int len = 19; len >= 2; --len) w.push_back(std::string(len, static_cast<char>('a' + len)));
  w.push_back("ox");
  return w;
}

TEST_F(SpellingTest, SectionsSplitAtBlanksAgreeWithTheLiteralLookUpAndToleratePartialLines) {
  Words words = Minimal();
  words.insert(words.end(), {"helo", "word", "a", "i"});
  const std::string line = WordFileFromWords(words).substr(0, WordFileFromWords(words).size() - 2);
  const WordFile f = WordFile::FromLine(line);
  for (int len = 1; len <= 19; ++len) {
    ASSERT_TRUE(f.Section(len)) << len;
    EXPECT_EQ(*f.Section(len), LiteralLookup(line, len)) << len;
  }
  EXPECT_EQ(*f.Section(4), "eeeeheloword");
  EXPECT_EQ(*f.Section(1), "ai");
  EXPECT_EQ(f.Line(), line);

  // Fewer blanks: the sections behind the last one are missing. An empty line still has the
  // first section; what follows a 19th blank stays as it was.
  EXPECT_EQ(WordFile::FromLine("").Section(18), nullptr);
  EXPECT_NE(WordFile::FromLine("").Section(19), nullptr);
  EXPECT_EQ(WordFile::FromLine(std::string(5, ' ')).Section(13), nullptr);
  const std::string longer = std::string(18, ' ') + "ab cd";
  EXPECT_EQ(*WordFile::FromLine(longer).Section(1), "ab");
  EXPECT_EQ(WordFile::FromLine(longer).Line(), longer);
  // Every CR LF goes, wherever it stands, also one that a removal brings together; a CR or
  // LF alone stays. So the line never holds a CR LF, and what is written reads back as it was.
  struct Case {
    std::string bytes, line;
  } cases[] = {
      {"ab\r\ncd\r\n", "abcd"}, {"\r\r\n\n", ""},   {"a\r\r\r\n\n\nb", "ab"},
      {"a\r\r\n", "a\r"},       {"\n\ra\n\r", "\n\ra\n\r"},
  };
  for (const Case& c : cases) {
    const WordFile file = WordFile::FromFileBytes(c.bytes);
    EXPECT_EQ(file.Line(), c.line) << c.bytes.size();
    EXPECT_EQ(WordFile::FromFileBytes(file.FileBytes()).Line(), c.line) << c.bytes.size();
  }
}

TEST_F(SpellingTest, AddAndRemoveOnTheEdgesOfTheSelection) {
  Words words = Minimal();
  words.insert(words.end(), {"colour", "word"});
  struct Case {
    const char* name;
    bool add;
    std::string sel;
    WordEdit edit;
    int length;          // the section to look at
    std::string section;  // its text afterwards
  };
  const std::string s6 = std::string(6, 'g') + "colour";
  const Case cases[] = {
      {"present word", true, "word", WordEdit::Unchanged, 4, "eeeeword"},
      {"19 characters", true, "abcdefghijklmnopqrs", WordEdit::Changed, 19,
       std::string(19, 't') + "abcdefghijklmnopqrs"},
      {"one character", true, "x", WordEdit::Changed, 1, "x"},
      {"20 characters", true, std::string(20, 'q'), WordEdit::Beep, 19, std::string(19, 't')},
      {"20 characters removed", false, std::string(20, 'q'), WordEdit::Unchanged, 19,
       std::string(19, 't')},
      {"word and line break", true, "wort\r\n", WordEdit::Changed, 4, "eeeewordwort"},
      {"word and line break removed", false, "word\r\n", WordEdit::Changed, 4, "eeee"},
      {"word, blank, line break", true, " wort \r\n", WordEdit::Changed, 4, "eeeewordwort"},
      {"word, blank, line break removed", false, "word \r\n", WordEdit::Beep, 4, "eeeeword"},
      {"inner blank", true, "wo rd", WordEdit::Beep, 5, "fffff"},
      {"empty", false, "  ", WordEdit::Beep, 4, "eeeeword"},
      {"other case is added", true, "Colour", WordEdit::Changed, 6, s6 + "Colour"},
      {"other case is not removed", false, "Colour", WordEdit::Unchanged, 6, s6},
      {"absent", false, "wort", WordEdit::Unchanged, 4, "eeeeword"},
  };
  for (const Case& c : cases) {
    Store(words);
    const WordEdit got = c.add ? AddSelectedWord(c.sel).edit : RemoveSelectedWord(c.sel);
    EXPECT_EQ(got, c.edit) << c.name;
    EXPECT_EQ(Sec(c.length), c.section) << c.name;
    EXPECT_TRUE(File().ends_with("\r\n")) << c.name;
  }

  // Removing from a section with capitals stores that whole section in lower case.
  words.push_back("Bright");
  words.push_back("purple");
  Store(words);
  EXPECT_EQ(RemoveSelectedWord("purple"), WordEdit::Changed);
  EXPECT_EQ(Sec(6), "ggggggcolourbright");
}

TEST_F(SpellingTest, ASectionEmptiedByRemoveStaysInPlaceForTheNextAdd) {
  Store(Minimal());
  const std::string w19(19, 't');
  EXPECT_EQ(RemoveSelectedWord(w19), WordEdit::Changed);
  EXPECT_EQ(Sec(19), "");
  EXPECT_EQ(Sec(18), std::string(18, 's'));  // the next section is still the next
  EXPECT_EQ(RemoveSelectedWord("ox"), WordEdit::Changed);
  EXPECT_EQ(RemoveSelectedWord("cc"), WordEdit::Changed);
  EXPECT_EQ(Sec(2), "");
  EXPECT_EQ(AddSelectedWord("is").edit, WordEdit::Changed);
  EXPECT_EQ(AddSelectedWord(w19).edit, WordEdit::Changed);
  EXPECT_EQ(Sec(2), "is");
  EXPECT_EQ(Sec(19), w19);
  const std::string file = File();
  EXPECT_EQ(std::count(file.begin(), file.end(), ' '), 18);
}

TEST_F(SpellingTest, AMissingFileForEachCommandAndTheShippedCopy) {
  // Nothing shipped: Add makes a file with every section, the others report and stop.
  EXPECT_EQ(RemoveSelectedWord("word"), WordEdit::NoFile);
  EXPECT_TRUE(CheckSpelling("some text").noFile);
  EXPECT_TRUE(SuggestForSelection("word").noFile);
  EXPECT_FALSE(FileExists(WordFilePath()));
  const AddResult a = AddSelectedWord("word");
  EXPECT_TRUE(a.createdFile);
  EXPECT_EQ(a.edit, WordEdit::Changed);
  EXPECT_EQ(File(), std::string(15, ' ') + "word" + std::string(3, ' ') + "\r\n");
  EXPECT_FALSE(AddSelectedWord("other").createdFile);

  // A shipped file is copied over and the command goes on with it.
  RemoveFile(WordFilePath());
  const std::string shipped = DataFolder + "shipped.dat";
  WriteFileAtomic(shipped, WordFileFromWords({"hello", "help"}));
  SetShippedWordFile(shipped);
  const CheckResult c = CheckSpelling("hello helo");
  EXPECT_FALSE(c.noFile);
  EXPECT_EQ(c.spans, (std::vector<SpellSpan>{{0, 5, SpanColor::Black, "hello"}, {6, 4, SpanColor::Red, "helo"}}));
  EXPECT_EQ(File(), WordFileFromWords({"hello", "help"}));
  EXPECT_EQ(AddSelectedWord("helo").createdFile, false);

  // A word file that cannot be read (a folder in its place) is never replaced.
  RemoveFile(WordFilePath());
  MakeDirectories(WordFilePath());
  EXPECT_EQ(AddSelectedWord("helo").edit, WordEdit::Unchanged);
  EXPECT_EQ(RemoveSelectedWord("help"), WordEdit::NoFile);
  EXPECT_TRUE(IsDirectory(WordFilePath()));
}

TEST_F(SpellingTest, TheCheckBlanksTheCopyWithoutMovingAnything) {
  const std::string text = "Re: \"(co-op)\" the end...\r\nit's\tx=y p.m. ;) and she";
  const std::string copy = BlankForCheck(text);
  EXPECT_EQ(copy.size(), text.size());
  // ")" goes before ";)" is looked for, so the wink loses only its right half.
  EXPECT_EQ(copy, "Re:      op       end          x y      ;      she");
  EXPECT_EQ(BlankForCheck("some-\r\nthing"), "some|||thing");
}

TEST_F(SpellingTest, TheCheckColoursEachWordByTheFirstRuleThatApplies) {
  const WordFile f = WordFile::FromFileBytes(
      WordFileFromWords({"hello", "word", "operate", "something", "well", "known", "mcdonald"}));
  struct Case {
    std::string text;
    std::vector<SpellSpan> spans;
  };
  using S = SpellSpan;
  constexpr auto B = SpanColor::Black, R = SpanColor::Red;
  const std::string long20(20, 'z');
  const Case cases[] = {
      {"Hello NASA CDs 3rd e.g $5 hello",
       {{0, 5, B, "Hello"}, {6, 4, B, "NASA"}, {11, 3, B, "CDs"}, {15, 3, B, "3rd"},
        {19, 3, B, "e.g"}, {23, 2, B, "$5"}, {26, 5, B, "hello"}}},
      {"hELLO McDonald wurd", {{0, 5, R, "hELLO"}, {6, 8, R, "McDonald"}, {15, 4, R, "wurd"}}},
      {"word?! word.", {{0, 5, R, "word?"}, {7, 4, B, "word"}}},
      {"co-operate", {{3, 7, B, "operate"}}},
      {"well-  known well- known",
       {{0, 12, R, "well-  known"}, {13, 5, R, "well-"}, {19, 5, B, "known"}}},
      {"ok some-\r\nthing", {{0, 2, R, "ok"}, {3, 9, B, "something"}}},
      {long20 + " wurd", {{0, 20, SpanColor::BlackIfRed, long20}, {21, 4, R, "wurd"}}},
      {"a, HTTP ftp: www.x.org fTP http. iS",
       {{0, 1, B, "a"}, {3, 4, B, "HTTP"}, {8, 3, B, "ftp"}, {13, 9, B, "www.x.org"},
        {23, 3, B, "fTP"}, {27, 4, B, "http"}, {33, 2, B, "iS"}}},
  };
  for (const Case& c : cases) {
    const CheckResult r = CheckText(c.text, f);
    EXPECT_FALSE(r.nothing) << c.text;
    EXPECT_EQ(r.spans, c.spans) << c.text;
  }
  EXPECT_TRUE(CheckText("(...)", f).nothing);
  EXPECT_TRUE(CheckText("", f).nothing);
  // A missing section marks red.
  EXPECT_EQ(CheckText("abc", WordFile::FromLine("")).spans, (std::vector<S>{{0, 3, R, "abc"}}));
}

TEST_F(SpellingTest, SuggestionsAreScoredAndOrderedExactly) {
  Words words = Minimal();
  words.insert(words.end(), {"help", "hell", "hero", "hello", "hem"});
  const WordFile f = WordFile::FromFileBytes(WordFileFromWords(words));
  const std::vector<Suggestion> helo = SuggestWords("helo", f);
  EXPECT_EQ(helo, (std::vector<Suggestion>{
                      {"hero", 79}, {"help", 79}, {"hello", 75}, {"hell", 62}, {"hem", 50}}));
  EXPECT_EQ(helo[0].Caption(), "79%\thero");

  // The word itself, all letters different: 104, shown as 99.
  const WordFile w = WordFile::FromFileBytes(WordFileFromWords({"word", "wore"}));
  const std::vector<Suggestion> word = SuggestWords("word", w);
  ASSERT_EQ(word.size(), 2u);
  EXPECT_EQ(word[0], (Suggestion{"word", 104}));
  EXPECT_EQ(word[0].Caption(), "99%\tword");
  EXPECT_TRUE(SuggestWords("Word", w).empty());  // the prefix is compared exactly

  // Equal percentages: the discovery numbers compare as text, the greater first, and only
  // fifteen are taken.
  Words many;
  for (char c = 'a'; c <= 'l'; ++c) many.push_back(std::string("zz") + c);
  const WordFile m = WordFile::FromFileBytes(WordFileFromWords(many));
  const std::vector<Suggestion> zz = SuggestWords("zzy", m);
  std::string order;
  for (const Suggestion& s : zz) order += s.word.back();
  EXPECT_EQ(order, "jihgfedclkba");  // 9 .. 2, 10, 11, 1, 0
  many.insert(many.end(), {"zzm", "zzn", "zzo", "zzp"});
  EXPECT_EQ(SuggestWords("zzy", WordFile::FromFileBytes(WordFileFromWords(many))).size(), 15u);
}

TEST_F(SpellingTest, TheSelectionDecidesThePlaceholderAndWhatIsReplaced) {
  Store({"helo", "help"});
  EXPECT_EQ(SuggestForSelection("").placeholder, kNoTextSelected);
  for (const std::string& sel : {std::string(20, 'h'), std::string("he lo"), std::string(" \r\n")}) {
    const SuggestResult r = SuggestForSelection(sel);
    EXPECT_EQ(r.placeholder, kNoSuggestions);
    EXPECT_TRUE(r.items.empty());
  }
  EXPECT_EQ(SuggestForSelection(" helo\r\n").items.size(), 2u);
  EXPECT_EQ(SuggestionTarget(" helo \r\n"), (std::pair<size_t, size_t>{1, 4}));
  EXPECT_EQ(SuggestionTarget("helo"), (std::pair<size_t, size_t>{0, 4}));
}

// The file the build writes beside the program (build/app), found from this test's place.
std::string ShippedFileOfTheBuild() {
  char buf[4096];
  const ssize_t n = readlink("/proc/self/exe", buf, sizeof buf - 1);
  if (n <= 0) return {};
  return DirName(DirName(std::string(buf, static_cast<size_t>(n)))) + "/app/spell.dat";
}

TEST_F(SpellingTest, TheShippedFileMeetsTheConditionsAndReadsAsTheLiteralLookUpReadsIt) {
  std::string bytes;
  ASSERT_TRUE(ReadWholeFile(ShippedFileOfTheBuild(), bytes)) << ShippedFileOfTheBuild();
  EXPECT_EQ(WordFileFault(bytes), "");
  const std::string line = bytes.substr(0, bytes.size() - 2);
  const WordFile f = WordFile::FromFileBytes(bytes);
  for (int len = 1; len <= 19; ++len) EXPECT_EQ(*f.Section(len), LiteralLookup(line, len)) << len;
  EXPECT_EQ(f.Section(1)->size(), 26u);
  EXPECT_EQ(f.Section(2)->size() / 2, 112u);
  EXPECT_EQ(f.Section(19)->size() / 19, 30u);
  EXPECT_TRUE(f.HoldsLowered("colour") || f.HoldsLowered("color"));
}

TEST_F(SpellingTest, TheShippedListKeepsPlainLowerCaseWordsOnceAndTheChecksRefuseBadFiles) {
  EXPECT_EQ(SelectShippedWords("a\nA\nit's\r\ncafé\nx-ray\n\n" + std::string(20, 'z') +
                               "\n" + std::string(19, 'z') + "\na\nb"),
            (Words{"a", "it's", std::string(19, 'z'), "b"}));
  const std::string good = WordFileFromWords(Minimal());
  EXPECT_EQ(WordFileFault(good), "");
  Words oneTwo = Minimal();
  oneTwo.pop_back();
  Words noThree = Minimal();
  noThree.erase(noThree.begin() + 16);
  std::string broken = good;
  broken.insert(3, "x");
  for (const auto& [bytes, fault] : std::vector<std::pair<std::string, std::string>>{
           {good.substr(0, good.size() - 2), "the file does not end with CR LF"},
           {"a\r\n" + good, "the file holds more than one line"},
           {" " + good, "the line does not hold 18 blanks"},
           {WordFileFromWords(oneTwo), "the section of length 2 holds fewer than two words"},
           {WordFileFromWords(noThree), "the section of length 3 is empty"},
           {broken, "the section of length 19 does not hold whole words"}})
    EXPECT_EQ(WordFileFault(bytes), fault);
}

}  // namespace
}  // namespace kesrow
