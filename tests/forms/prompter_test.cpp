/*
 * Tests three things: Windows-style file filters turn into Qt name filters, form code asks its
 * questions through a scripted prompter that answers from queues, and the real QtPrompter dialogs
 * return the expected answers. For the real dialogs, WhenOpen registers a scripted user action
 * that runs on the next dialog of that type as it opens. Each WhenOpen therefore has to come
 * before the call that opens its dialog.
 */
#include "platform/forms/qt_prompter.h"

#include "platform/forms/controls.h"
#include "tests/forms/forms_fixture.h"
#include "tests/support/fake_prompter.h"
#include "tests/support/test_env.h"

namespace kesrow::test {
namespace {

using namespace kesrow::forms;

TEST(QtFileFilter, WindowsFiltersBecomeQtFilters) {
  // In each case, a "*.*" pattern becomes "*", patterns split at ";" have their blanks trimmed,
  // and a trailing empty pair is dropped. A description that already has parentheses still gets
  // its pattern list appended, as in the "Rich Text" case.
  struct Case {
    const char* windows;
    const char* qt;
  } cases[] = {
      {"All Files (*.*)|*.*|Sound Files (*.wav)|*.wav",
       "All Files (*);;Sound Files (*.wav)"},
      {"Pictures|*.bmp;*.jpg; *.gif", "Pictures (*.bmp *.jpg *.gif)"},
      {"Text (*.txt)|*.txt|", "Text (*.txt)"},
      {"Rich Text (*.rtf)|*.rtf;*.doc", "Rich Text (*.rtf) (*.rtf *.doc)"},
      {"", ""},
  };
  // Streaming the input names the failing case in the output.
  for (const auto& c : cases) EXPECT_EQ(QtFileFilter(c.windows).toStdString(), c.qt) << c.windows;
}

// A window that asks, as the account commands do; the scripted prompter answers.
class frmAsk : public Form {
 public:
  // cmdRemove sets the caption only on an Ok answer. cmdAdd sets it only when InputBox yields a
  // value, so an empty optional leaves the caption alone.
  frmAsk() {
    cmdRemove.Click = [this] {
      if (prompter().MsgBox("Delete selected user?", MsgButtons::OkCancel) == MsgResult::Ok)
        lblState.SetCaption("removed");
    };
    cmdAdd.Click = [this] {
      if (auto name = prompter().InputBox("Name of new entry?", "Add User")) lblState.SetCaption(*name);
    };
  }
  CommandButton cmdRemove{*this, "&Remove"};
  CommandButton cmdAdd{*this, "&Add"};
  Label lblState{*this};
};

using PrompterTest = FormsTest;

TEST_F(PrompterTest, WindowsAskTheScriptedPrompterAndNoBoxWaits) {
  // This has to exist before the clicks; its queued answers are used up in order.
  FakePrompter boxes;
  frmAsk& f = Single<frmAsk>();
  f.cmdRemove.PerformClick();  // no answer queued: Cancel
  EXPECT_EQ(f.lblState.Caption(), "");
  boxes.msgAnswers = {MsgResult::Ok};
  f.cmdRemove.PerformClick();
  EXPECT_EQ(f.lblState.Caption(), "removed");
  boxes.inputAnswers = {std::string("Work")};
  f.cmdAdd.PerformClick();
  EXPECT_EQ(f.lblState.Caption(), "Work");
  // Texts records every question asked, including the one answered by the default Cancel, so the
  // remove question appears twice.
  EXPECT_EQ(boxes.Texts(), (std::vector<std::string>{"Delete selected user?", "Delete selected user?",
                                                     "Name of new entry?"}));
  EXPECT_EQ(boxes.shown[2].title, "Add User");
}

}  // namespace
}  // namespace kesrow::test

// The real boxes, answered by a scripted user as soon as they open.
#include <QAbstractButton>
#include <QColorDialog>
#include <QFileDialog>
#include <QInputDialog>
#include <QLineEdit>
#include <QMessageBox>

namespace kesrow::test {
namespace {

TEST(QtPrompterBoxes, MessageBoxesGiveTheWindowsAnswers) {
  forms::QtPrompter p;
  // Clicking the No button must come back as MsgResult::No, not as a raw Qt button code.
  WhenOpen<QMessageBox>([](QMessageBox* b) { b->button(QMessageBox::No)->click(); });
  EXPECT_EQ(p.MsgBox("Save?", MsgButtons::YesNoCancel, MsgIcon::Question, "Kesrow Mail"),
            MsgResult::No);
  WhenOpen<QMessageBox>([](QMessageBox* b) {
    // Plain text format makes the markup in a server reply show as written rather than render as
    // bold.
    EXPECT_EQ(b->textFormat(), Qt::PlainText);
    EXPECT_EQ(b->text().toStdString(), "-ERR <b>bad</b>");
    b->reject();  // Esc or the close box
  });
  EXPECT_EQ(p.MsgBox("-ERR <b>bad</b>", MsgButtons::OkCancel, MsgIcon::None, "Kesrow Mail"),
            MsgResult::Cancel);
  WhenOpen<QMessageBox>([](QMessageBox* b) { b->button(QMessageBox::Retry)->click(); });
  EXPECT_EQ(p.MsgBox("?", MsgButtons::AbortRetryIgnore, MsgIcon::Critical, "t"), MsgResult::Retry);
}

TEST(QtPrompterBoxes, InputBoxesHideTypingWhenAskedAndCancelGivesNothing) {
  forms::QtPrompter p;
  WhenOpen<QInputDialog>([](QInputDialog* d) {
    // Passing true as the last argument masks the typing; the accepted value comes back as UTF-8
    // bytes.
    EXPECT_EQ(d->textEchoMode(), QLineEdit::Password);
    d->setTextValue(QString::fromUtf8("k\u00E9y"));
    d->accept();
  });
  EXPECT_EQ(p.InputBox("Key?", "Kesrow Mail", "", true), "k\xC3\xA9y");
  WhenOpen<QInputDialog>([](QInputDialog* d) {
    EXPECT_EQ(d->textValue().toStdString(), "old");
    d->reject();
  });
  // A rejected input box gives an empty optional, which is distinct from an accepted empty string.
  EXPECT_EQ(p.InputBox("Rename to what?", "Rename User", "old", false), std::nullopt);
}

TEST(QtPrompterBoxes, FileDialogsTakeFiltersAndTheOverwriteQuestion) {
  forms::QtPrompter p;
  FileDialogRequest r;
  r.save = true;
  r.title = "Save";
  r.filter = "Text (*.txt)|*.txt|All Files (*.*)|*.*";
  r.initialDir = TestRoot();
  r.fileName = "note.txt";
  // The dialog must ask before overwriting, and the "*.*" filter arrives as "*".
  WhenOpen<QFileDialog>([](QFileDialog* d) {
    EXPECT_EQ(d->acceptMode(), QFileDialog::AcceptSave);
    EXPECT_FALSE(d->testOption(QFileDialog::DontConfirmOverwrite));
    EXPECT_EQ(d->nameFilters(), (QStringList{"Text (*.txt)", "All Files (*)"}));
    d->reject();
  });
  EXPECT_EQ(p.FileDialog(r), std::nullopt);

  WhenOpen<QColorDialog>([](QColorDialog* d) {
    EXPECT_EQ(d->currentColor(), QColor(0, 128, 0));
    EXPECT_EQ(d->windowTitle(), "Select a Colour");
    d->setCurrentColor(QColor(255, 0, 0));
    d->accept();
  });
  // Colours are 0x00BBGGRR numbers: 0x00008000 opens as (0,128,0), and a chosen red of (255,0,0)
  // comes back as 0x000000FF.
  EXPECT_EQ(p.ColorDialog(0x00008000, "Select a Colour"), 0x000000FFu);
}

}  // namespace
}  // namespace kesrow::test
