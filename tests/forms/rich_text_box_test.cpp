#include <QApplication>
#include <QClipboard>
#include <QDropEvent>
#include <QEventLoop>
#include <QKeyEvent>
#include <QMimeData>
#include <QPlainTextEdit>
#include <QScrollBar>
#include <QTextBlock>
#include <QTextDocument>
#include <QTextEdit>
#include <QTextLayout>
#include <QTimer>
#include <QUrl>
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "platform/core/rtf_reader.h"
#include "platform/core/rtf_writer.h"
#include "platform/core/screen_text.h"
#include "platform/forms/rich_doc_qt.h"
#include "platform/forms/rich_text_box.h"
#include "platform/forms/units.h"
#include "platform/core/app_error.h"
#include "tests/forms/forms_fixture.h"
#include "tests/support/test_env.h"

namespace kesrow {
// Readable failures.
void PrintTo(const CharFormat& f, std::ostream* os) {
  *os << "{" << f.fontName << " " << f.halfPoints << " #" << std::hex << f.color << std::dec
      << (f.bold ? " b" : "") << (f.italic ? " i" : "") << (f.underline ? " u" : "") << "}";
}
void PrintTo(const TextRun& r, std::ostream* os) {
  *os << "\"" << r.text << "\"";
  PrintTo(r.format, os);
}
}  // namespace kesrow

namespace kesrow::test {
namespace {

using namespace kesrow::forms;

class frmRich : public Form {
 public:
  frmRich() {
    txtRecv.Move(0, 0, 6000, 4000);
    txtRecv.SetFontName("DejaVu Sans");
    txtRecv.SetFontSize(10);
    txtRecv.Change = [this] { events.push_back("Change"); };
    txtRecv.SelChange = [this] {
      events.push_back("SelChange " + std::to_string(txtRecv.SelStart()) + "," +
                       std::to_string(txtRecv.SelLength()));
    };
  }
  RichTextBox txtRecv{*this};
  std::vector<std::string> events;
};

class RichTextBoxTest : public FormsTest {
 protected:
  void SetUp() override { f = &New<frmRich>(); }
  void TearDown() override {
    SetPrintSink(nullptr);
    FormsTest::TearDown();
  }
  RichTextBox& box() { return f->txtRecv; }
  void Key(int key, Qt::KeyboardModifiers mods = Qt::NoModifier, const QString& text = {}) {
    QKeyEvent press(QEvent::KeyPress, key, mods, text);
    QApplication::sendEvent(box().Native(), &press);
    QKeyEvent release(QEvent::KeyRelease, key, mods, text);
    QApplication::sendEvent(box().Native(), &release);
  }
  void Type(const std::string& ascii) {
    for (char c : ascii) Key(QChar(c).toUpper().unicode(), Qt::NoModifier, QString(QChar(c)));
  }
  // The native selection in screen positions.
  void NativeSelect(int anchor, int position) {
    QTextCursor c = box().Native()->textCursor();
    c.setPosition(anchor);
    c.setPosition(position, QTextCursor::KeepAnchor);
    box().Native()->setTextCursor(c);
  }
  frmRich* f = nullptr;
};

CharFormat Fmt(std::string font, int half, uint32_t color = 0, bool b = false, bool i = false,
               bool u = false) {
  return CharFormat{std::move(font), half, color, b, i, u};
}

Paragraph Para(ParaAlign a, std::vector<TextRun> runs, CharFormat mark) {
  return Paragraph{a, std::move(runs), std::move(mark)};
}

// Documents of every shape the box must carry exactly.
std::vector<std::pair<std::string, RichDoc>> Documents() {
  CharFormat base = Fmt("DejaVu Sans", 20);
  CharFormat serif = Fmt("DejaVu Serif", 21, 0x00FF0000, true);
  CharFormat mono = Fmt("Liberation Mono", 48, 0x00008000, false, true, true);
  CharFormat red = Fmt("DejaVu Sans", 20, 255, false, false, true);
  std::vector<std::pair<std::string, RichDoc>> docs;
  docs.push_back({"empty", RichDoc{{Para(ParaAlign::Left, {}, base)}}});
  docs.push_back(
      {"one plain run", RichDoc{{Para(ParaAlign::Left, {{"Hello world", base}}, base)}}});
  docs.push_back({"runs of every attribute",
                  RichDoc{{Para(ParaAlign::Left,
                                {{"plain ", base}, {"serif bold", serif}, {" mono", mono},
                                 {" red underlined", red}, {"\tafter tab", base}},
                                base)}}});
  docs.push_back({"alignments and marks",
                  RichDoc{{Para(ParaAlign::Right, {{"right", base}}, serif),
                           Para(ParaAlign::Center, {{"centre", mono}}, mono),
                           Para(ParaAlign::Left, {}, Fmt("DejaVu Serif", 40, 0x123456, true)),
                           Para(ParaAlign::Center, {}, red),
                           Para(ParaAlign::Left, {{"last", base}}, base)}}});
  docs.push_back({"characters beyond ASCII",
                  RichDoc{{Para(ParaAlign::Left,
                                {{"caf\xC3\xA9 \xE2\x82\xAC \xE6\x97\xA5\xE6\x9C\xAC ", base},
                                 {"\xF0\x9F\x98\x80 {braces} \\back", serif}},
                                base)}}});
  docs.push_back({"trailing empty paragraphs",
                  RichDoc{{Para(ParaAlign::Left, {{"text", base}}, base),
                           Para(ParaAlign::Left, {}, base), Para(ParaAlign::Left, {}, serif)}}});
  docs.push_back({"half-point sizes and extremes",
                  RichDoc{{Para(ParaAlign::Left,
                                {{"tiny", Fmt("DejaVu Sans", 1)},
                                 {"huge", Fmt("DejaVu Sans", kMaxHalfPoints, 0xFFFFFF)},
                                 {"odd", Fmt("DejaVu Sans", 17)}},
                                Fmt("DejaVu Sans", 17))}}});
  return docs;
}

// ---------------------------------------------------------------- the bridge and TextRTF

TEST_F(RichTextBoxTest, DocumentsRoundTripExactlyThroughTheBoxAndItsRtf) {
  CharFormat defaults = box().DefaultFormat();
  for (const auto& [name, doc] : Documents()) {
    SCOPED_TRACE(name);
    QTextDocument q;
    FillQTextDocument(q, doc, defaults);
    EXPECT_EQ(DocFromQTextDocument(q, defaults), Normalized(doc));

    box().SetDocument(doc);
    EXPECT_EQ(box().Document(), Normalized(doc));
    EXPECT_EQ(box().Text(), PlainText(doc));

    std::string rtf = WriteRtf(doc);
    box().SetText("something else");
    box().SetTextRTF(rtf);
    EXPECT_EQ(box().Document(), Normalized(doc));
    EXPECT_EQ(box().TextRTF(), rtf);
  }
}

TEST_F(RichTextBoxTest, AnEmptyFontNameMeansTheDefaultFont) {
  RichDoc doc{{Para(ParaAlign::Left, {{"x", Fmt("", 30)}}, Fmt("", 30))}};
  box().SetDocument(doc);
  EXPECT_EQ(box().Document().paragraphs[0].runs[0].format.fontName, "DejaVu Sans");
}

TEST_F(RichTextBoxTest, TextIsNeverReadAsMarkup) {
  const std::string markup = "<b>bold</b> &amp; <img src=x> {\\rtf1 not at the start}";
  box().SetText(markup);
  EXPECT_EQ(box().Text(), markup);
  RichDoc doc = box().Document();
  ASSERT_EQ(doc.paragraphs.size(), 1u);
  ASSERT_EQ(doc.paragraphs[0].runs.size(), 1u);
  EXPECT_EQ(doc.paragraphs[0].runs[0].text, markup);
  EXPECT_EQ(doc.paragraphs[0].runs[0].format, box().DefaultFormat());

  box().SetTextRTF("<html><body><b>x</b></body></html>");  // not RTF: plain text
  EXPECT_EQ(box().Text(), "<html><body><b>x</b></body></html>");
  EXPECT_EQ(box().SelBold(), false);

  box().SetSelText("<i>y</i>");
  EXPECT_EQ(box().Text(), "<i>y</i><html><body><b>x</b></body></html>");
  EXPECT_EQ(box().Native()->document()->toPlainText().toStdString(), box().Text());
}

TEST_F(RichTextBoxTest, RtfSetWithLeadingBlanksIsReadAndOtherRtfTakesTheDefaults) {
  box().SetTextRTF("\r\n  {\\rtf1\\ansi {\\b bold} plain\\par}");
  RichDoc doc = box().Document();
  CharFormat d = box().DefaultFormat();
  CharFormat bold = d;
  bold.bold = true;
  ASSERT_EQ(doc.paragraphs.size(), 1u);
  EXPECT_EQ(doc.paragraphs[0].runs, (std::vector<TextRun>{{"bold", bold}, {" plain", d}}));
}

// ---------------------------------------------------------------- positions in bytes

TEST_F(RichTextBoxTest, SelectionCountsBytesWithCrLfAsTwo) {
  // CR LF, UTF-8 (two, three and four bytes), Windows-1252 bytes and a lone LF.
  const std::string text =
      "ab\r\ncaf\xC3\xA9 \xE2\x82\xAC\r\n\xE9t\xE9 \xF0\x9F\x98\x80!\nend";
  box().SetText(text);
  EXPECT_EQ(box().Text(), text);  // exactly the bytes set

  struct Case {
    size_t start, length;
    std::string selected;
  } cases[] = {
      {0, 2, "ab"},
      {2, 2, "\r\n"},
      {1, 4, "b\r\nc"},
      {7, 2, "\xC3\xA9"},
      {10, 3, "\xE2\x82\xAC"},
      {15, 3, "\xE9t\xE9"},
      {19, 4, "\xF0\x9F\x98\x80"},
      {23, 2, "!\n"},
      {0, text.size(), text},
      {23, 100, text.substr(23)},  // cut at the end
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.start);
    box().SetSelStart(c.start);
    box().SetSelLength(c.length);
    EXPECT_EQ(box().SelStart(), c.start);
    EXPECT_EQ(box().SelLength(), c.selected.size());
    EXPECT_EQ(box().SelText(), c.selected);
  }

  box().SetSelStart(3);  // between CR and LF: the line break's start
  EXPECT_EQ(box().SelStart(), 2u);
  box().SetSelStart(8);  // inside a UTF-8 sequence
  EXPECT_EQ(box().SelStart(), 7u);
  box().SetSelStart(10'000);
  EXPECT_EQ(box().SelStart(), text.size());
  EXPECT_EQ(box().SelLength(), 0u);
}

// A long text of words, line breaks of every form, and characters of one to four bytes.
std::string MixedLongText() {
  std::string text;
  const char* bits[] = {"word ", "\r\n", "\xC3\xA9", "\xE9", "\xF0\x9F\x98\x80", "\r", "\n",
                          "\xE2\x82\xAC", "x"};
  unsigned seed = 7;
  while (text.size() < 40'000) {
    seed = seed * 1103515245 + 12345;
    text += bits[(seed >> 16) % 9];
  }
  return text;
}

TEST_F(RichTextBoxTest, PositionsInALongTextMatchTheScreenRules) {
  const std::string text = MixedLongText();
  box().SetText(text);
  ASSERT_EQ(box().Text(), text);
  int screenLen = box().Native()->document()->characterCount() - 1;
  for (int p = 0; p <= screenLen; p += 97) {
    NativeSelect(p, p);
    ASSERT_EQ(box().SelStart(), BytePosFromScreenPos(text, p, LineBreaks::Join)) << p;
  }
  for (size_t b = 0; b <= text.size(); b += 89) {
    box().SetSelStart(b);
    ASSERT_EQ(size_t(box().Native()->textCursor().position()),
              ScreenPosFromBytePos(text, b, LineBreaks::Join))
        << b;
  }
}

TEST_F(RichTextBoxTest, TypedTextComesBackAsUtf8WithCrLf) {
  box().SetText("\xE9t\xE9");  // Windows-1252
  box().SetSelStart(3);
  Key(Qt::Key_Return, Qt::NoModifier, "\r");
  Key(Qt::Key_Return, Qt::ShiftModifier, "\r");  // Shift+Enter breaks the paragraph here
  Key(Qt::Key_Eacute, Qt::NoModifier, QString(QChar(0xE9)));
  EXPECT_EQ(box().Text(), "\xC3\xA9t\xC3\xA9\r\n\r\n\xC3\xA9");
  EXPECT_EQ(box().SelStart(), box().Text().size());
  EXPECT_EQ(box().Document().paragraphs.size(), 3u);
}

TEST_F(RichTextBoxTest, AUnicodeParagraphSeparatorIsALineBreak) {
  // The document cannot hold the character: it breaks the paragraph there.
  box().SetText("a\xE2\x80\xA9" "b");
  EXPECT_EQ(box().Text(), "a\r\nb");
  box().SetSelStart(3);
  EXPECT_EQ(box().SelStart(), 3u);
  EXPECT_EQ(box().Document().paragraphs.size(), 2u);
}

TEST_F(RichTextBoxTest, TheTextStaysCurrentThroughEveryKindOfEdit) {
  box().SetText("alpha beta\r\ngamma");
  auto check = [&](const char* step) {
    SCOPED_TRACE(step);
    std::string shown = FromQString(box().Native()->document()->toPlainText(), LineBreaks::Join);
    EXPECT_EQ(box().Text(), shown);
  };
  box().SetSelStart(6);
  box().SetSelLength(4);
  box().SetSelBold(true);
  check("format");
  Type("xy");
  check("typed over the selection");
  Key(Qt::Key_Backspace);
  Key(Qt::Key_Home, Qt::ControlModifier);
  Key(Qt::Key_Delete);
  check("deleted");
  box().Native()->undo();
  check("undo");
  box().SetSelStart(3);
  box().SetSelLength(10);
  box().SetSelText("1\r\n2\r\n3");
  check("replaced across paragraphs");
  box().Native()->selectAll();
  box().SetSelColor(255);
  check("coloured all");
  QApplication::clipboard()->setText("pasted\nlines");
  box().SetSelStart(0);
  box().Native()->paste();
  check("pasted");
  EXPECT_EQ(box().Text().rfind("pasted\r\nlines", 0), 0u);
}

// ---------------------------------------------------------------- events

TEST_F(RichTextBoxTest, SelChangeFiresForEveryMoveByCodeOrUserAndChangeForText) {
  box().SetText("one two three");
  f->events.clear();
  // A command that walks the text word by word raises SelChange once per word.
  for (size_t start : {0u, 4u, 8u}) {
    box().SetSelStart(start);
    box().SetSelLength(3);
  }
  // The caret already stood at 0: the first move is the selection of "one".
  EXPECT_EQ(f->events, (std::vector<std::string>{"SelChange 0,3", "SelChange 4,0",
                                                 "SelChange 4,3", "SelChange 8,0",
                                                 "SelChange 8,3"}));
  f->events.clear();
  box().SetSelStart(8);
  box().SetSelStart(8);  // no change: no event
  box().SetSelBold(true);
  box().SetSelColor(255);
  Key(Qt::Key_Right);
  EXPECT_EQ(f->events, (std::vector<std::string>{"SelChange 8,0", "SelChange 9,0"}));

  f->events.clear();
  Type("x");
  EXPECT_EQ(f->events, (std::vector<std::string>{"Change", "SelChange 10,0"}));

  f->events.clear();
  box().SetText(box().Text());  // the same text: the selection is new, the text is not
  EXPECT_EQ(f->events, (std::vector<std::string>{"SelChange 0,0"}));
  f->events.clear();
  box().SetText("other");
  box().SetTextRTF("{\\rtf1 rich\\par}");
  EXPECT_EQ(f->events, (std::vector<std::string>{"Change", "SelChange 0,0", "Change",
                                                 "SelChange 0,0"}));
  f->events.clear();
  box().SetSelStart(4);
  box().SetSelText("er");
  EXPECT_EQ(f->events, (std::vector<std::string>{"SelChange 4,0", "Change", "SelChange 6,0"}));
}

// ---------------------------------------------------------------- formatting

TEST_F(RichTextBoxTest, FormattingTheSelectionGivesTheRightRuns) {
  box().SetText("Hello brave world");
  CharFormat d = box().DefaultFormat();
  box().SetSelStart(6);
  box().SetSelLength(5);
  box().SetSelBold(true);
  box().SetSelItalic(true);
  box().SetSelUnderline(true);
  box().SetSelColor(255);
  box().SetSelFontName("DejaVu Serif");
  box().SetSelFontSize(14.5);
  CharFormat brave{"DejaVu Serif", 29, 255, true, true, true};
  std::vector<TextRun> runs{{"Hello ", d}, {"brave", brave}, {" world", d}};
  EXPECT_EQ(box().Document().paragraphs.at(0).runs, runs);
  EXPECT_EQ(ReadRtf(box().TextRTF(), d).paragraphs.at(0).runs, runs);

  EXPECT_EQ(box().SelBold(), true);
  EXPECT_EQ(box().SelColor(), 255u);
  EXPECT_EQ(box().SelFontName(), "DejaVu Serif");
  EXPECT_EQ(box().SelFontSize(), 14.5);

  // Part of the selection formatted: no single value.
  box().SetSelStart(4);
  box().SetSelLength(4);
  EXPECT_EQ(box().SelBold(), std::nullopt);
  EXPECT_EQ(box().SelItalic(), std::nullopt);
  EXPECT_EQ(box().SelUnderline(), std::nullopt);
  EXPECT_EQ(box().SelColor(), std::nullopt);
  EXPECT_EQ(box().SelFontName(), std::nullopt);
  EXPECT_EQ(box().SelFontSize(), std::nullopt);
  EXPECT_EQ(box().SelAlignment(), 0);

  // Taking the bold off a part splits the run.
  box().SetSelStart(8);
  box().SetSelLength(3);
  box().SetSelBold(false);
  CharFormat ave = brave;
  ave.bold = false;
  EXPECT_EQ(box().Document().paragraphs.at(0).runs,
            (std::vector<TextRun>{{"Hello ", d}, {"br", brave}, {"ave", ave}, {" world", d}}));
}

TEST_F(RichTextBoxTest, WithNothingSelectedTheFormatIsForTheTextTypedNext) {
  box().SetText("ab");
  box().SetSelStart(1);
  box().SetSelBold(true);
  box().SetSelColor(0x00FF00);
  EXPECT_EQ(box().SelBold(), true);
  EXPECT_EQ(box().SelColor(), 0x00FF00u);
  Type("x");
  CharFormat d = box().DefaultFormat();
  CharFormat x = d;
  x.bold = true;
  x.color = 0x00FF00;
  EXPECT_EQ(box().Document().paragraphs.at(0).runs,
            (std::vector<TextRun>{{"a", d}, {"x", x}, {"b", d}}));

  // An empty paragraph takes the format as its mark at once.
  box().SetText("a\r\n\r\nb");
  box().SetSelStart(3);
  box().SetSelFontSize(20);
  EXPECT_EQ(box().Document().paragraphs.at(1).mark.halfPoints, 40);
  EXPECT_EQ(box().SelFontSize(), 20);
}

TEST_F(RichTextBoxTest, AlignmentIsPerParagraph) {
  box().SetText("one\r\ntwo\r\nthree");
  box().SetSelStart(5);  // in "two"
  box().SetSelAlignment(2);
  EXPECT_EQ(box().SelAlignment(), 2);
  box().SetSelStart(0);
  box().SetSelLength(6);  // "one", its line break and the start of "two"
  EXPECT_EQ(box().SelAlignment(), std::nullopt);
  box().SetSelLength(5);  // "one" and its line break only: paragraph one alone
  EXPECT_EQ(box().SelAlignment(), 0);
  box().SetSelStart(0);
  box().SetSelLength(box().Text().size());
  box().SetSelAlignment(1);
  std::vector<ParaAlign> aligns;
  for (const Paragraph& p : box().Document().paragraphs) aligns.push_back(p.align);
  EXPECT_EQ(aligns, (std::vector<ParaAlign>{ParaAlign::Right, ParaAlign::Right, ParaAlign::Right}));
  EXPECT_NE(box().TextRTF().find("\\qr"), std::string::npos);
}

TEST_F(RichTextBoxTest, InvalidFormatValuesRaise380AndChangeNothing) {
  box().SetText("abc");
  box().Native()->selectAll();
  std::string before = box().TextRTF();
  auto expect380 = [](auto fn) {
    try {
      fn();
      ADD_FAILURE() << "no error";
    } catch (const AppError& e) {
      EXPECT_EQ(e.number, 380);
    }
  };
  expect380([&] { box().SetSelAlignment(3); });
  expect380([&] { box().SetSelAlignment(-1); });
  expect380([&] { box().SetSelFontSize(0); });
  expect380([&] { box().SetSelFontSize(-4); });
  expect380([&] { box().SetSelFontSize(NAN); });
  expect380([&] { box().SetSelFontSize(1639); });
  expect380([&] { box().SetSelFontName(""); });
  EXPECT_EQ(box().TextRTF(), before);
}

TEST_F(RichTextBoxTest, SelTextTakesTheFormatAtTheSelectionStart) {
  CharFormat d = box().DefaultFormat();
  CharFormat bold = d;
  bold.bold = true;
  box().SetDocument(RichDoc{{Para(ParaAlign::Center, {{"AAA", bold}, {"BBB", d}}, d)}});
  box().SetSelStart(0);
  box().SetSelText("Banner\r\n\r\n");  // as the print banner goes in
  EXPECT_EQ(box().SelStart(), 10u);
  RichDoc doc = box().Document();
  ASSERT_EQ(doc.paragraphs.size(), 3u);
  EXPECT_EQ(doc.paragraphs[0].runs, (std::vector<TextRun>{{"Banner", bold}}));
  EXPECT_EQ(doc.paragraphs[2].runs, (std::vector<TextRun>{{"AAA", bold}, {"BBB", d}}));
  EXPECT_EQ(doc.paragraphs[0].align, ParaAlign::Center);

  box().SetSelStart(13);  // "BB" of the plain run
  box().SetSelLength(2);
  box().SetSelText("x");
  EXPECT_EQ(box().Document().paragraphs[2].runs, (std::vector<TextRun>{{"AAA", bold}, {"xB", d}}));

  box().SetText("caf\xE9 ok");  // Windows-1252 bytes stay exact around a replacement
  box().SetSelStart(5);
  box().SetSelLength(2);
  box().SetSelText("\xE9t\xE9");
  EXPECT_EQ(box().Text(), "caf\xE9 \xE9t\xE9");
}

TEST_F(RichTextBoxTest, TheBoxFontAndForeColorAreTheDefaultFormat) {
  box().SetFontName("DejaVu Serif");
  box().SetFontSize(12);
  box().SetForeColor(0x0000FF);
  CharFormat d{"DejaVu Serif", 24, 0x0000FF, false, false, false};
  EXPECT_EQ(box().DefaultFormat(), d);
  // An empty box starts typing in it.
  EXPECT_EQ(box().SelFontName(), "DejaVu Serif");
  EXPECT_EQ(box().SelColor(), 0x0000FFu);
  Type("a");
  EXPECT_EQ(box().Document().paragraphs[0].runs, (std::vector<TextRun>{{"a", d}}));
  box().SetText("b");
  EXPECT_EQ(box().Document(), DocFromPlainText("b", d));
}

// ---------------------------------------------------------------- the lock

TEST_F(RichTextBoxTest, ALockedBoxRefusesTypingPasteAndDropsButNotCode) {
  box().SetLocked(true);
  box().SetText("fixed");
  f->events.clear();
  box().SetSelStart(5);
  Type("x");
  Key(Qt::Key_Backspace);
  QApplication::clipboard()->setText("pasted");
  box().Native()->paste();
  EXPECT_EQ(box().Text(), "fixed");
  EXPECT_EQ(std::count(f->events.begin(), f->events.end(), "Change"), 0);

  // The selection still moves with the keys.
  Key(Qt::Key_Left, Qt::ShiftModifier);
  EXPECT_EQ(box().SelStart(), 4u);
  EXPECT_EQ(box().SelLength(), 1u);

  box().SetSelBold(true);
  box().SetSelText("ED");  // takes the bold of the "d" it replaces
  EXPECT_EQ(box().Text(), "fixeED");
  EXPECT_EQ(box().Document().paragraphs[0].runs.back().text, "ED");
  EXPECT_EQ(box().Document().paragraphs[0].runs.back().format.bold, true);
  box().SetLocked(false);
  Type("y");
  EXPECT_EQ(box().Text(), "fixeEDy");
}

// ---------------------------------------------------------------- printing

// The text of a PDF file, by pdftotext when it is installed.
std::optional<std::string> PdfText(const std::string& pdf) {
  if (std::system("command -v pdftotext >/dev/null 2>&1") != 0) return std::nullopt;
  std::string out = pdf + ".txt";
  std::string cmd = "pdftotext '" + pdf + "' '" + out + "'";
  EXPECT_EQ(std::system(cmd.c_str()), 0) << cmd;
  std::ifstream in(out);
  std::stringstream ss;
  ss << in.rdbuf();
  return ss.str();
}

TEST_F(RichTextBoxTest, SelPrintPrintsTheSelectionOrTheWholeContent) {
  std::string dir = MakeTempDir("print");
  box().SetText("Hello brave world\r\nsecond line");
  box().SetSelStart(6);
  box().SetSelLength(5);
  PdfPrintSink selection(dir + "/sel.pdf");
  box().SelPrint(selection);

  box().SetSelStart(0);
  SetPrintSink(std::make_shared<PdfPrintSink>(dir + "/all.pdf"));
  box().SelPrint();  // on the current sink

  for (const char* name : {"/sel.pdf", "/all.pdf"}) {
    std::error_code ec;
    EXPECT_GT(std::filesystem::file_size(dir + name, ec), 0u) << name;
    EXPECT_FALSE(ec) << name;
  }
  auto sel = PdfText(dir + "/sel.pdf");
  auto all = PdfText(dir + "/all.pdf");
  if (sel && all) {
    EXPECT_NE(sel->find("brave"), std::string::npos) << *sel;
    EXPECT_EQ(sel->find("Hello"), std::string::npos) << *sel;
    EXPECT_NE(all->find("Hello brave world"), std::string::npos) << *all;
    EXPECT_NE(all->find("second line"), std::string::npos) << *all;
  }
}

TEST_F(RichTextBoxTest, APrintThatCannotBeMadeRaisesPrinterError) {
  box().SetText("x");
  PdfPrintSink nowhere(MakeTempDir("print") + "/missing/folder/out.pdf");
  try {
    box().SelPrint(nowhere);
    ADD_FAILURE() << "no error";
  } catch (const AppError& e) {
    EXPECT_EQ(e.number, 482);
  }
}

// ---------------------------------------------------------------- drag and drop

void Drop(QWidget* target, QMimeData* data) {
  QPoint at(20, 10);
  QDragEnterEvent enter(at, Qt::CopyAction | Qt::MoveAction, data, Qt::LeftButton, Qt::NoModifier);
  QApplication::sendEvent(target, &enter);
  QDropEvent drop(QPointF(at), Qt::CopyAction | Qt::MoveAction, data, Qt::LeftButton,
                  Qt::NoModifier);
  QApplication::sendEvent(target, &drop);
}

TEST_F(RichTextBoxTest, DropsFromOutsideReachTheHandlerWithTextAndFiles) {
  std::vector<DropData> drops;
  box().OLEDragDrop = [&](const DropData& d) { drops.push_back(d); };
  box().SetLocked(true);
  box().SetText("body");
  QMimeData data;
  data.setText("https://example.org/a\r\nsecond");
  data.setUrls({QUrl::fromLocalFile("/tmp/one file.txt"), QUrl::fromLocalFile("/tmp/t\xC3\xA9.pdf"),
                QUrl("https://example.org/")});
  Drop(box().Native()->viewport(), &data);
  ASSERT_EQ(drops.size(), 1u);
  EXPECT_EQ(drops[0].text, "https://example.org/a\r\nsecond");
  EXPECT_EQ(drops[0].files, (std::vector<std::string>{"/tmp/one file.txt", "/tmp/t\xC3\xA9.pdf"}));
  EXPECT_EQ(box().Text(), "body");  // the handler decides; nothing is inserted
}

TEST_F(RichTextBoxTest, WithoutAHandlerDroppedTextGoesInAsPlainTextUnlessLocked) {
  box().SetText("body");
  QMimeData data;
  data.setHtml("<b>bold</b>");
  data.setText("dropped");
  Drop(box().Native()->viewport(), &data);
  EXPECT_NE(box().Text().find("dropped"), std::string::npos);
  EXPECT_EQ(box().Text().find("bold"), std::string::npos);
  for (const Paragraph& p : box().Document().paragraphs)
    for (const TextRun& r : p.runs) EXPECT_FALSE(r.format.bold) << r.text;

  box().SetText("body");
  box().SetLocked(true);
  Drop(box().Native()->viewport(), &data);
  EXPECT_EQ(box().Text(), "body");
}

TEST_F(RichTextBoxTest, DraggingTheSelectionOutCarriesItsPlainText) {
  f->Show();
  box().SetLocked(true);  // as the viewer's body: a locked box still gives its text away
  box().SetText("drag these words please");
  box().SetSelStart(5);
  box().SetSelLength(11);  // "these words"
  std::vector<std::string> started;
  box().OLEStartDrag = [&](std::string& data) { started.push_back(data); };

  // Copying is no drag, and carries plain text only.
  box().Native()->copy();
  EXPECT_TRUE(started.empty());
  const QMimeData* copied = QApplication::clipboard()->mimeData();
  EXPECT_EQ(copied->text(), "these words");
  EXPECT_FALSE(copied->hasHtml());

  QWidget* vp = box().Native()->viewport();
  QRect r = box().Native()->cursorRect();  // the caret stands at the end of the selection
  QPoint inside(r.center().x() - 10, r.center().y());
  QMouseEvent press(QEvent::MouseButtonPress, inside, vp->mapToGlobal(inside), Qt::LeftButton,
                    Qt::LeftButton, Qt::NoModifier);
  QApplication::sendEvent(vp, &press);
  QPoint away = inside + QPoint(0, 5 * QApplication::startDragDistance());
  QMouseEvent move(QEvent::MouseMove, away, vp->mapToGlobal(away), Qt::NoButton, Qt::LeftButton,
                   Qt::NoModifier);
  QApplication::sendEvent(vp, &move);
  QMouseEvent release(QEvent::MouseButtonRelease, away, vp->mapToGlobal(away), Qt::LeftButton,
                      Qt::NoButton, Qt::NoModifier);
  QApplication::sendEvent(vp, &release);
  EXPECT_EQ(started, (std::vector<std::string>{"these words"}));
  EXPECT_EQ(box().Text(), "drag these words please");
}

}  // namespace
}  // namespace kesrow::test

namespace kesrow::test {
namespace {

TEST_F(RichTextBoxTest, RangeColoursCountBytesOfTextAndLeaveTheSelectionAlone) {
  // Two-byte and three-byte characters and CR LF before the ranges.
  const std::string text = "caf\xC3\xA9 one\r\n\xE2\x82\xAC two\r\nthree";
  box().SetText(text);
  box().SetSelStart(2);
  box().SetSelLength(3);
  f->events.clear();
  const size_t one = text.find("one"), two = text.find("two"), three = text.find("three");
  box().SetRangeColors({{one, 3, 255}, {two, 7, 255}, {0, 5, 0x00FF00}});
  EXPECT_EQ(f->events, std::vector<std::string>{});
  EXPECT_EQ(box().SelStart(), 2u);
  EXPECT_EQ(box().SelLength(), 3u);
  EXPECT_EQ(box().Text(), text);

  EXPECT_EQ(box().RangeColor(one, 3), 255u);
  EXPECT_EQ(box().RangeColor(two, 7), 255u);  // "two", the line break and "th"
  EXPECT_EQ(box().RangeColor(three + 2, 3), 0u);
  EXPECT_EQ(box().RangeColor(0, 5), 0x00FF00u);
  EXPECT_EQ(box().RangeColor(one - 1, 4), std::nullopt);
  EXPECT_EQ(box().RangeColor(one, 0), std::nullopt);
  // The same ranges read through the selection.
  box().SetSelStart(two);
  box().SetSelLength(7);
  EXPECT_EQ(box().SelColor(), 255u);

  // One edit: a single undo takes all of it back.
  box().NativeDocument()->undo();
  EXPECT_EQ(box().RangeColor(one, 3), 0u);
  EXPECT_EQ(box().RangeColor(0, 5), 0u);
  EXPECT_EQ(box().Text(), text);
}

// Ranges in text order find their places from the range before: each must still land where
// the screen rules put its bytes, also when it starts inside a character, goes back, or
// runs past the end.
TEST_F(RichTextBoxTest, RangeColoursInALongTextLandOnTheirCharacters) {
  const std::string text = MixedLongText();
  box().SetText(text);
  std::vector<RichTextBox::ColorRange> ranges;
  for (size_t b = 3; b + 11 < text.size(); b += 301) ranges.push_back({b, 11, 255});
  ranges.push_back({150, 5000, 0x00FF00});
  ranges.push_back({text.size() - 5, 100, 0xFF0000});
  box().SetRangeColors(ranges);
  ASSERT_EQ(box().Text(), text);

  const QTextDocument& doc = *box().NativeDocument();
  std::vector<uint32_t> want(doc.characterCount(), 0);
  for (const RichTextBox::ColorRange& r : ranges) {
    const size_t s = ScreenPosFromBytePos(text, r.start, LineBreaks::Join);
    const size_t e =
        ScreenPosFromBytePos(text, std::min(r.start + r.length, text.size()), LineBreaks::Join);
    std::fill(want.begin() + s, want.begin() + e, r.color);
  }
  int wrong = 0, first = -1;
  for (QTextBlock b = doc.begin(); b.isValid(); b = b.next()) {
    for (auto it = b.begin(); !it.atEnd(); ++it) {
      const QTextFragment frag = it.fragment();
      const uint32_t color = NumberFromColor(frag.charFormat().foreground().color());
      for (int p = frag.position(); p < frag.position() + frag.length(); ++p) {
        if (want[p] == color) continue;
        if (first < 0) first = p;
        ++wrong;
      }
    }
  }
  EXPECT_EQ(wrong, 0) << "first at screen position " << first;
}

}  // namespace
}  // namespace kesrow::test

namespace kesrow::test {
namespace {

// ---------------------------------------------------------------- long lines

// What the document shows, with the shown breaks of a long line left out.
struct Shown {
  QString text;
  int longest = 0;  // the longest paragraph of the document
  std::vector<int> afterBreaks;  // document positions of the paragraphs after shown breaks
};

Shown ReadShown(const QTextDocument& doc) {
  Shown s;
  for (QTextBlock b = doc.begin(); b.isValid(); b = b.next()) {
    if (b != doc.begin()) {
      if (AfterShownBreak(b))
        s.afterBreaks.push_back(b.position());
      else
        s.text += u'\n';
    }
    s.text += b.text();
    s.longest = std::max(s.longest, b.length() - 1);
  }
  return s;
}

// The byte position in `text` of document position `at` (the breaks before it are no text).
size_t BytesAt(const std::string& text, const Shown& s, int at) {
  const size_t breaks = std::upper_bound(s.afterBreaks.begin(), s.afterBreaks.end(), at) - s.afterBreaks.begin();
  return BytePosFromScreenPos(text, at - breaks, LineBreaks::Join);
}

// The start of the character that holds byte `at`.
size_t CharStart(const std::string& text, size_t at) {
  return BytePosFromScreenPos(text, ScreenPosFromBytePos(text, at, LineBreaks::Join),
                              LineBreaks::Join);
}

// A line of words and one with no blank in it, of characters of one to four bytes, between
// short lines; every stretch of it reads differently, so that a search finds one place.
std::string LongLines() {
  std::string words, solid;
  for (int i = 0; words.size() < 12'000; ++i)
    words += (i % 7 == 3 ? "caf\xC3\xA9" : "w") + std::to_string(i) + " ";
  for (int i = 0; solid.size() < 24'000; ++i)
    solid += std::to_string(i) + "\xF0\x9F\x98\x80\xE9\xE2\x82\xAC";
  return "short\r\n" + words + "\r\n" + solid + "\r\nend";
}

// An everyday long paragraph keeps its shown breaks far apart; only a line past a
// megabyte takes the short pieces Qt's step-wise layout needs.
TEST_F(RichTextBoxTest, OnlyAVeryLongLineTakesShortPieces) {
  std::string everyday, huge;
  while (everyday.size() < 3'000) everyday += "word ";
  while (huge.size() < static_cast<size_t>(kVeryLongLine) + 10) huge += "word ";
  box().SetText(everyday);
  Shown s = ReadShown(*box().NativeDocument());
  EXPECT_EQ(s.afterBreaks.size(), 1u);
  EXPECT_GT(s.longest, kVeryLongLineMax);
  box().SetText(huge);
  s = ReadShown(*box().NativeDocument());
  EXPECT_LE(s.longest, kVeryLongLineMax);
  EXPECT_EQ(box().Text(), huge);
}

// Shown breaks stand in no byte position: selections, searches and colours across them
// read and land on the bytes as stored.
TEST_F(RichTextBoxTest, ALongLineIsShownWithShownBreaksAndReadBackExactly) {
  const std::string text = LongLines();
  box().SetText(text);
  EXPECT_EQ(box().Text(), text);
  const Shown s = ReadShown(*box().NativeDocument());
  ASSERT_GT(s.afterBreaks.size(), 10u);
  EXPECT_LE(s.longest, kShownLineMax);
  EXPECT_EQ(box().Document().paragraphs.size(), 4u);

  const QTextDocument& doc = *box().NativeDocument();
  for (int at : s.afterBreaks) {
    SCOPED_TRACE(at);
    const size_t b = BytesAt(text, s, at);
    // Set by code: from inside the character before the break to inside one after it.
    box().SetSelStart(b - 1);
    const size_t start = box().SelStart();
    EXPECT_EQ(start, CharStart(text, b - 1));
    box().SetSelLength(b - start + 4);
    const size_t end = CharStart(text, b + 4);
    EXPECT_EQ(box().SelLength(), end - start);
    EXPECT_EQ(box().SelText(), text.substr(start, end - start));
    // Selected by the user over the break itself.
    int from = at - 3, to = at + 2;
    while (doc.characterAt(from).isLowSurrogate()) --from;
    while (doc.characterAt(to).isLowSurrogate()) ++to;
    NativeSelect(from, to);
    EXPECT_EQ(box().SelStart(), BytesAt(text, s, from));
    EXPECT_EQ(box().SelText(),
              text.substr(BytesAt(text, s, from), BytesAt(text, s, to) - BytesAt(text, s, from)));
    // A search in Text and the selection of what it found.
    const size_t ns = CharStart(text, b - 12), ne = CharStart(text, b + 12);
    const std::string needle = text.substr(ns, ne - ns);
    ASSERT_EQ(box().Text().find(needle), ns);
    box().SetSelStart(ns);
    box().SetSelLength(needle.size());
    EXPECT_EQ(box().SelText(), needle);
    // Colours over the break, and none beside them.
    box().SetRangeColors({{start, end - start, 255}});
    EXPECT_EQ(box().RangeColor(start, end - start), 255u);
    EXPECT_EQ(box().RangeColor(end, 4), 0u);
    EXPECT_EQ(box().RangeColor(start - 1, 1), 0u);
  }
  EXPECT_EQ(box().Text(), text);
  EXPECT_EQ(ReadShown(*box().NativeDocument()).afterBreaks, s.afterBreaks);  // colouring kept them
}

TEST_F(RichTextBoxTest, ALongRtfParagraphIsShownWithShownBreaksAndReadBackExactly) {
  const CharFormat base = Fmt("DejaVu Sans", 20), bold = Fmt("DejaVu Serif", 24, 0xFF, true);
  std::string plain, strong;
  for (int i = 0; plain.size() < 3'000; ++i) plain += "p" + std::to_string(i) + " ";
  for (int i = 0; strong.size() < 7'000; ++i) strong += std::to_string(i) + "\xE2\x82\xAC";
  const RichDoc doc{{Para(ParaAlign::Left, {{"before", base}}, base),
                     Para(ParaAlign::Right, {{plain, base}, {strong, bold}, {plain, base}}, bold),
                     Para(ParaAlign::Center, {{"after", base}}, base)}};
  box().SetTextRTF(WriteRtf(doc));
  EXPECT_EQ(box().Document(), Normalized(doc));
  EXPECT_EQ(box().TextRTF(), WriteRtf(doc));
  const std::string text = "before\r\n" + plain + strong + plain + "\r\nafter";
  EXPECT_EQ(box().Text(), text);
  const Shown s = ReadShown(*box().NativeDocument());
  ASSERT_GT(s.afterBreaks.size(), 3u);
  EXPECT_LE(s.longest, kShownLineMax);

  // Across a break inside the bold run: the run's format and bytes.
  const size_t in = CharStart(text, text.find(strong) + 2'000);
  const size_t length = CharStart(text, in + 3'000) - in;
  box().SetSelStart(in);
  box().SetSelLength(length);
  EXPECT_EQ(box().SelStart(), in);
  EXPECT_EQ(box().SelText(), text.substr(in, length));
  EXPECT_EQ(box().SelBold(), true);
  EXPECT_EQ(box().RangeColor(in, length), 0xFFu);
  EXPECT_EQ(box().RangeColor(text.find(strong) - 1, 2), std::nullopt);
  // A paragraph's alignment is the whole line's, set from any paragraph of it.
  EXPECT_EQ(box().SelAlignment(), 1);
  box().SetSelStart(text.size() - 8);
  box().SetSelAlignment(0);
  box().SetSelStart(text.find(plain) + 100);
  EXPECT_EQ(box().SelAlignment(), 0);
  RichDoc want = Normalized(doc);
  want.paragraphs[1].align = ParaAlign::Left;
  EXPECT_EQ(box().Document(), want);
  EXPECT_EQ(box().Text(), text);
}

// Typing, deleting, breaking the line and pasting near the shown breaks change the bytes
// exactly as the same keys would in a short line; no break ever reaches Text or the document.
TEST_F(RichTextBoxTest, EditsInALongLineKeepItsExactBytes) {
  std::string text;
  for (int i = 0; text.size() < 9'000; ++i) text += "w" + std::to_string(i) + " ";
  box().SetText(text);
  QTextDocument& doc = *box().NativeDocument();
  auto check = [&](const char* step, const std::string& want) {
    SCOPED_TRACE(step);
    EXPECT_EQ(box().Text(), want);
    const Shown s = ReadShown(doc);
    EXPECT_EQ(box().Text(), FromQString(s.text, LineBreaks::Join));
    EXPECT_EQ(box().Document().paragraphs.size(),
              size_t(std::count(want.begin(), want.end(), '\n')) + 1);
  };
  const Shown s = ReadShown(doc);
  ASSERT_GE(s.afterBreaks.size(), 3u);
  const int at = s.afterBreaks[0];
  const size_t b = BytesAt(text, s, at);  // every character is one byte here

  box().SetSelStart(b);
  Type("xy");
  check("typed at the break", text.substr(0, b) + "xy" + text.substr(b));
  Key(Qt::Key_Backspace);
  Key(Qt::Key_Backspace);
  check("typed and taken back", text);

  NativeSelect(at, at);  // after the break: Backspace takes the character before it
  Key(Qt::Key_Backspace);
  std::string want = text.substr(0, b - 1) + text.substr(b);
  check("backspace over the break", want);
  box().SetText(text);
  NativeSelect(at - 1, at - 1);  // before the break: Delete takes the character after it
  Key(Qt::Key_Delete);
  check("delete over the break", text.substr(0, b) + text.substr(b + 1));

  box().SetText(text);
  box().SetSelStart(b);
  Key(Qt::Key_Return, Qt::NoModifier, "\r");
  Type("z");
  check("line broken at the break", text.substr(0, b) + "\r\nz" + text.substr(b));

  box().SetText(text);
  NativeSelect(at - 5, at + 5);
  Key(Qt::Key_Delete);
  check("selection over the break deleted", text.substr(0, b - 4) + text.substr(b + 5));
  box().Native()->undo();
  check("and undone", text);
  box().Native()->redo();
  box().Native()->undo();
  check("redone and undone", text);

  // A paragraph between two shown breaks emptied by the user, typed into and broken: that break is the user's.
  const Shown again = ReadShown(doc);
  const int from = again.afterBreaks[0], to = again.afterBreaks[1] - 1;
  const size_t emptiedStart = BytesAt(text, again, from), emptiedEnd = BytesAt(text, again, to);
  NativeSelect(from, to);
  Key(Qt::Key_Delete);
  Type("ab");
  Key(Qt::Key_Return, Qt::NoModifier, "\r");
  Type("c");
  check("emptied paragraph broken",
        text.substr(0, emptiedStart) + "ab\r\nc" + text.substr(emptiedEnd));

  // A long line pasted gets shown breaks too.
  box().SetText("[]");
  QApplication::clipboard()->setText(ToQString(text));
  box().SetSelStart(1);
  box().Native()->paste();
  check("pasted", "[" + text + "]");
  EXPECT_LE(ReadShown(doc).longest, kShownLineMax + 1);  // "]" joins the last paragraph
  box().SetSelStart(1);
  box().SetSelLength(text.size());
  box().SetSelText(text + text);
  check("set over the selection", "[" + text + text + "]");
  EXPECT_LE(ReadShown(doc).longest, kShownLineMax + 1);
}

// Where two big texts first differ, "" when they are the same (a failure's diff of
// megabytes would not end).
std::string FirstDifference(const std::string& got, const std::string& want) {
  if (got == want) return "";
  size_t at = std::mismatch(got.begin(), got.begin() + std::min(got.size(), want.size()),
                            want.begin()).first - got.begin();
  return "at " + std::to_string(at) + " of " + std::to_string(got.size()) + "/" +
         std::to_string(want.size()) + ": \"" + got.substr(at, 20) + "\" for \"" +
         want.substr(at, 20) + "\"";
}

// A big text of short lines (a message of megabytes) is packed into few paragraphs and kept
// as its bytes alone: it still reads back whole and exactly, positions land on its bytes,
// its document has one paragraph a line, and edits change it as in a small text.
TEST_F(RichTextBoxTest, ABigTextOfShortLinesIsPackedAndReadBackWhole) {
  std::string text;
  for (int i = 0; text.size() < static_cast<size_t>(kPackLinesFrom) + 4'000; ++i) {
    text += std::to_string(i) + (i % 5 == 0 ? " caf\xC3\xA9 \xE9" : " line") + "\r\n";
    if (i % 97 == 0) text += "\r\n";  // an empty line
  }
  text += LongLines();  // a long line among them keeps its shown breaks
  const size_t lines = std::count(text.begin(), text.end(), '\n') + 1;
  box().SetText(text);
  EXPECT_EQ(FirstDifference(box().Text(), text), "");
  EXPECT_EQ(FirstDifference(std::string(box().TextView()), text), "");
  const QTextDocument& doc = *box().NativeDocument();
  EXPECT_LT(static_cast<size_t>(doc.blockCount()), lines / 10);
  EXPECT_LE(ReadShown(doc).longest, kShownLineMax);
  EXPECT_EQ(box().Document().paragraphs.size(), lines);
  const std::string asUtf8 = BytesFromScreen(ScreenFromBytes(text, LineBreaks::Join), LineBreaks::Join);
  EXPECT_EQ(FirstDifference(PlainText(box().Document()), asUtf8), "");

  // Across a packed line break, in bytes of the text.
  const size_t at = text.find("\r\n500 ") + 2;
  box().SetSelStart(at - 5);
  box().SetSelLength(12);
  EXPECT_EQ(box().SelStart(), at - 5);
  EXPECT_EQ(box().SelText(), text.substr(at - 5, 12));
  // An edit there keeps the other bytes as they are; typed text makes it all UTF-8, as in a
  // small text.
  box().SetSelText("[x]");
  std::string want = text.substr(0, at - 5) + "[x]" + text.substr(at + 7);
  EXPECT_EQ(FirstDifference(box().Text(), want), "");
  box().SetSelStart(at - 5);
  Type("ab");
  want.insert(at - 5, "ab");
  EXPECT_EQ(FirstDifference(box().Text(),
                            BytesFromScreen(ScreenFromBytes(want, LineBreaks::Join), LineBreaks::Join)),
            "");
  EXPECT_EQ(box().Document().paragraphs.size(), lines - 1);
}

// A big read-only plain text shows in the plain view, which lays out only what it shows; the
// box's calls, the user's selection and Copy work on it as on the editor.
TEST_F(RichTextBoxTest, ABigReadOnlyTextShowsInThePlainViewWholeAndSelectable) {
  SetPlainViewFrom(static_cast<size_t>(kPackLinesFrom));
  std::string text;
  for (int i = 0; text.size() < static_cast<size_t>(kPackLinesFrom) * 2; ++i)
    text += std::to_string(i) + (i % 5 == 0 ? " caf\xC3\xA9 \xE9" : " line") + "\r\n";
  text += LongLines();
  box().SetLocked(true);
  box().SetText(text);
  ASSERT_TRUE(box().ShowsPlainView());
  auto* view = box().Native()->findChild<QPlainTextEdit*>();
  ASSERT_NE(view, nullptr);
  EXPECT_EQ(view->document(), box().NativeDocument());
  EXPECT_EQ(FirstDifference(box().Text(), text), "");
  EXPECT_EQ(FirstDifference(std::string(box().TextView()), text), "");

  // A selection in bytes of the text (Find's) is the view's, and Copy carries its text.
  const size_t at = text.find("\r\n50000 ") + 2;
  box().SetSelStart(at - 4);
  box().SetSelLength(13);
  EXPECT_EQ(box().SelText(), text.substr(at - 4, 13));
  EXPECT_EQ(view->textCursor().selectedText().size(), 12);  // CR LF is one line break
  view->copy();
  EXPECT_EQ(FromQString(QApplication::clipboard()->text(), LineBreaks::Join), text.substr(at - 4, 13));
  // The user's own selection reads back through the box; typing changes nothing.
  view->selectAll();
  EXPECT_EQ(box().SelStart(), 0u);
  EXPECT_EQ(box().SelLength(), text.size());
  for (QEvent::Type t : {QEvent::KeyPress, QEvent::KeyRelease}) {
    QKeyEvent key(t, Qt::Key_X, Qt::NoModifier, "x");
    QApplication::sendEvent(view, &key);
  }
  EXPECT_EQ(FirstDifference(box().Text(), text), "");

  // The view's scroll bar is the one that shows, and the view covers the box at any size:
  // the editor's own would show its stale range and scroll nothing.
  f->Show();
  QApplication::processEvents();
  auto shownAt = [&](QPoint p) { return box().Native()->childAt(p); };
  const QPoint barPoint(box().Native()->width() - 3, box().Native()->height() / 2);
  EXPECT_EQ(shownAt(barPoint), view->verticalScrollBar()) << "the editor's bar stands over the view's";
  box().Native()->resize(box().Native()->width() + 120, box().Native()->height() + 80);
  QApplication::processEvents();
  EXPECT_EQ(view->geometry(), box().Native()->rect());
  // Ctrl+End shows the end, with the bar's handle there too.
  for (QEvent::Type t : {QEvent::KeyPress, QEvent::KeyRelease}) {
    QKeyEvent key(t, Qt::Key_End, Qt::ControlModifier);
    QApplication::sendEvent(view, &key);
  }
  EXPECT_EQ(view->verticalScrollBar()->value(), view->verticalScrollBar()->maximum());

  // Unlocked, the text is the editor's again, as is a small or rich content.
  box().SetLocked(false);
  EXPECT_FALSE(box().ShowsPlainView());
  EXPECT_EQ(box().Native()->verticalScrollBarPolicy(), Qt::ScrollBarAsNeeded);
  EXPECT_EQ(FirstDifference(box().Text(), text), "");
  EXPECT_TRUE(box().NativeDocument()->lastBlock().isValid());
  box().SetLocked(true);
  box().SetText(text);
  ASSERT_TRUE(box().ShowsPlainView());
  box().SetText("small");
  EXPECT_FALSE(box().ShowsPlainView());
  EXPECT_EQ(box().Text(), "small");
  SetPlainViewFrom(0);
}

// A text filled in steps goes in from the event loop; what reads it meanwhile gets the whole
// text, what edits it first fills in the rest, and a new content ends the fill unannounced.
TEST_F(RichTextBoxTest, ATextFilledInStepsGoesInFromTheEventLoopAndAnEditWaitsForIt) {
  SetFillInSteps(4000, 1000);
  std::string text;
  for (int i = 0; text.size() < 12000; ++i) text += "row " + std::to_string(i) + " caf\xC3\xA9\r\n";
  std::vector<std::string> done;
  std::vector<int> progress;
  box().FillDone = [&](bool whole) { done.push_back(whole ? "whole" : "failed"); };
  box().FillProgress = [&](int p) { progress.push_back(p); };

  box().SetLocked(true);
  box().SetTextInSteps("small");
  EXPECT_FALSE(box().Filling());
  EXPECT_EQ(box().Text(), "small");

  f->events.clear();
  box().SetTextInSteps(text);
  ASSERT_TRUE(box().Filling());
  EXPECT_TRUE(box().ShowsPlainView());
  EXPECT_TRUE(box().TextView() == text);
  for (int turns = 0; box().Filling() && turns < 100; ++turns) Pump();
  EXPECT_FALSE(box().Filling());
  EXPECT_EQ(done, std::vector<std::string>{"whole"});
  EXPECT_GE(progress.size(), 5u);
  EXPECT_TRUE(std::is_sorted(progress.begin(), progress.end()));
  EXPECT_EQ(f->events, (std::vector<std::string>{"Change", "SelChange 0,0"}));
  EXPECT_EQ(FirstDifference(box().Text(), text), "");
  box().SetSelStart(text.size() - 11);
  box().SetSelLength(9);
  EXPECT_EQ(box().SelText(), text.substr(text.size() - 11, 9));
  EXPECT_TRUE(box().Locked());

  // A selection mid-fill is in the part filled so far; an edit fills in the rest first.
  done.clear();
  box().SetTextInSteps(text + "end");
  Pump();
  box().SetSelStart(4);
  box().SetSelLength(3);
  EXPECT_EQ(box().SelText(), text.substr(4, 3));
  box().SetRangeColors({{0, 3, 255}});
  EXPECT_FALSE(box().Filling());
  EXPECT_EQ(FirstDifference(box().Text(), text + "end"), "");
  EXPECT_EQ(box().RangeColor(0, 3), 255u);
  EXPECT_TRUE(done.empty());

  // A new content mid-fill is the box's, whole; the old fill says nothing more.
  box().SetTextInSteps(text);
  Pump();
  box().SetText("new");
  for (int turns = 0; turns < 20; ++turns) Pump();
  EXPECT_EQ(box().Text(), "new");
  EXPECT_TRUE(done.empty());
  box().SetTextInSteps(text);
  box().SetTextInSteps(text + "again");
  for (int turns = 0; box().Filling() && turns < 100; ++turns) Pump();
  EXPECT_EQ(done, std::vector<std::string>{"whole"});
  EXPECT_EQ(FirstDifference(box().Text(), text + "again"), "");
  SetFillInSteps(0, 0);
}

// Typing, a paste and a drop while a box fills, as the user gives them; true when the box
// took any of them.
bool TakesInput(RichTextBox& b) {
  const std::string before = b.Text();
  QTextEdit* edit = b.Native();
  for (QEvent::Type t : {QEvent::KeyPress, QEvent::KeyRelease}) {
    QKeyEvent key(t, Qt::Key_X, Qt::NoModifier, "x");
    QApplication::sendEvent(edit, &key);
  }
  QApplication::clipboard()->setText("pasted");
  edit->paste();
  QMimeData data;
  data.setText("dropped");
  QDropEvent drop(QPointF(5, 5), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
  QApplication::sendEvent(edit->viewport(), &drop);
  return b.Text() != before;
}

// An editable box fills in the editor, each piece laid out as it goes in, and takes no input
// until the text is all in; a lock set meanwhile applies at the end.
TEST_F(RichTextBoxTest, AnEditableBoxFillsInStepsReadOnlyUntilTheTextIsIn) {
  SetFillInSteps(4000, 1000);
  f->Show();
  Pump();
  std::string text;
  for (int i = 0; text.size() < 12000; ++i) text += "row " + std::to_string(i) + " caf\xC3\xA9\r\n";
  std::vector<bool> done;
  box().FillDone = [&](bool whole) { done.push_back(whole); };
  box().SetLocked(false);
  box().SetTextInSteps(text);
  ASSERT_TRUE(box().Filling());
  EXPECT_FALSE(box().ShowsPlainView());
  EXPECT_TRUE(box().TextView() == text);
  Pump();
  ASSERT_TRUE(box().Filling());
  EXPECT_FALSE(TakesInput(box()));
  EXPECT_FALSE(box().Locked());
  for (int turns = 0; box().Filling() && turns < 100; ++turns) Pump();
  ASSERT_EQ(done, std::vector<bool>{true});
  EXPECT_EQ(FirstDifference(box().Text(), text), "");
  const QTextDocument* doc = box().NativeDocument();
  EXPECT_GT(doc->lastBlock().layout()->lineCount(), 0) << "the last piece is not laid out";
  EXPECT_EQ(box().SelStart(), 0u);
  box().SetSelStart(0);
  EXPECT_TRUE(TakesInput(box()));

  box().SetTextInSteps(text);
  box().SetLocked(true);
  EXPECT_TRUE(box().Filling());
  for (int turns = 0; box().Filling() && turns < 100; ++turns) Pump();
  EXPECT_TRUE(box().Locked());
  EXPECT_FALSE(TakesInput(box()));
  EXPECT_EQ(FirstDifference(box().Text(), text), "");
  SetFillInSteps(0, 0);
}

// A big RTF document is read as it goes in and ends as SetTextRTF shows it; meanwhile the
// text is what is in so far, and whatever reads it as a document first fills in the rest.
TEST_F(RichTextBoxTest, ABigRtfDocumentFillsInStepsAsSetTextRtfShowsIt) {
  SetFillInSteps(4000, 1000);
  RichDoc doc;
  for (int i = 0; i < 400; ++i) {
    Paragraph p;
    p.align = static_cast<ParaAlign>(i % 3);
    CharFormat bold = box().DefaultFormat(), red = bold;
    bold.bold = true;
    red.color = 255;
    p.runs = {{"row " + std::to_string(i) + " ", box().DefaultFormat()}, {"bold", bold},
              {" caf\xC3\xA9 ", red}};
    p.mark = red;
    doc.paragraphs.push_back(p);
  }
  const std::string rtf = "\r\n" + WriteRtf(doc);
  ASSERT_GT(rtf.size(), 12000u);
  box().SetTextRTF(rtf);
  const RichDoc whole = box().Document();
  const std::string text = box().Text();

  std::vector<bool> done;
  std::vector<int> progress;
  box().FillDone = [&](bool w) { done.push_back(w); };
  box().FillProgress = [&](int p) { progress.push_back(p); };
  box().SetText("old");
  box().SetLocked(true);
  f->events.clear();
  box().SetTextRTFInSteps(rtf);
  ASSERT_TRUE(box().Filling());
  EXPECT_FALSE(box().ShowsPlainView());
  Pump();
  ASSERT_TRUE(box().Filling());
  const std::string part = box().Text();
  EXPECT_FALSE(part.empty());
  EXPECT_EQ(text.compare(0, part.size(), part), 0) << "not the beginning of the text";
  for (int turns = 0; box().Filling() && turns < 200; ++turns) Pump();
  ASSERT_EQ(done, std::vector<bool>{true});
  EXPECT_GE(progress.size(), 5u);
  EXPECT_TRUE(std::is_sorted(progress.begin(), progress.end()));
  EXPECT_EQ(box().Document(), whole);
  EXPECT_EQ(FirstDifference(box().Text(), text), "");
  EXPECT_GE(std::count(f->events.begin(), f->events.end(), "Change"), 2);
  box().SetSelStart(text.find("row 399"));
  box().SetSelLength(7);
  EXPECT_EQ(box().SelText(), "row 399");

  // The rest at once for a document read, without FillDone; a new content ends it.
  done.clear();
  box().SetTextRTFInSteps(rtf);
  Pump();
  EXPECT_EQ(box().Document(), whole);
  EXPECT_FALSE(box().Filling());
  box().SetTextRTFInSteps(rtf);
  Pump();
  box().SetText("new");
  for (int turns = 0; turns < 20; ++turns) Pump();
  EXPECT_EQ(box().Text(), "new");
  EXPECT_TRUE(done.empty());

  // A small document goes in at once, as does any text that is no RTF (plain, then, in steps).
  box().SetTextRTFInSteps(WriteRtf(DocFromPlainText("short", box().DefaultFormat())));
  EXPECT_FALSE(box().Filling());
  EXPECT_EQ(box().Text(), "short");
  box().SetTextRTFInSteps(text);
  EXPECT_TRUE(box().Filling());
  EXPECT_TRUE(box().ShowsPlainView());
  EXPECT_TRUE(box().TextView() == text);
  SetFillInSteps(0, 0);
}

// The slices of a fill leave room for the timers between them, in the event loop as it runs.
TEST_F(RichTextBoxTest, TimersRunBetweenTheSlicesOfAFill) {
  std::string text;
  for (int i = 0; text.size() < (size_t{4} << 20); ++i) text += "row " + std::to_string(i) + "\r\n";
  SetFillInSteps(4000, 256 << 10);
  int slices = 0, ticks = 0;
  QEventLoop loop;
  box().FillProgress = [&](int) { ++slices; };
  box().FillDone = [&](bool) { loop.quit(); };
  QTimer tick;
  tick.setInterval(1);
  QObject::connect(&tick, &QTimer::timeout, [&] { ++ticks; });
  tick.start();
  box().SetLocked(true);
  box().SetTextInSteps(text);
  QTimer::singleShot(20000, &loop, &QEventLoop::quit);  // a fill that never ends fails below
  loop.exec();
  EXPECT_FALSE(box().Filling());
  EXPECT_GE(slices, 10);
  EXPECT_GE(ticks, slices - 1);
  SetFillInSteps(0, 0);
}

}  // namespace
}  // namespace kesrow::test
