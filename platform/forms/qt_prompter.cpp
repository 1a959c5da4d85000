/*
 * Implements the prompter with modal Qt dialogs run by exec(), each owned by the active window and
 * kept from quitting the program when it closes. Text comes in as the program's byte strings and
 * goes through the qt_text conversions. MsgBox maps its button set to Qt standard buttons and the
 * button clicked back to a result. InputBox, FileDialog and ColorDialog return nullopt unless the
 * dialog is accepted. QtFileFilter turns a bar-separated name|pattern list into Qt's form, and
 * FileDialog splits that same string again to pick a filter by its 1-based index.
 */
#include "platform/forms/qt_prompter.h"

#include <QApplication>
#include <QColorDialog>
#include <QDir>
#include <QFileDialog>
#include <QInputDialog>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QStringList>

#include "platform/forms/qt_text.h"
#include "platform/forms/units.h"

namespace kesrow::forms {
namespace {

// QApplication::activeWindow is null when none of the program's windows is active, and the dialog
// then has no owner.
QWidget* Owner() { return QApplication::activeWindow(); }

// A box shown while every window is hidden (a start in the tray) must not end the program
// when it closes.
void KeepRunning(QWidget* dialog) { dialog->setAttribute(Qt::WA_QuitOnClose, false); }

// Splits on ';', trims each part and joins them with blanks, with "*.*" as "*": " *.txt;*.*" gives
// "*.txt *". Empty parts are skipped, so an empty input gives an empty result.
QString Pattern(const std::string& windowsPattern) {
  QStringList out;
  for (const QString& p : ToQString(windowsPattern).split(';', Qt::SkipEmptyParts)) {
    QString t = p.trimmed();
    out << (t == "*.*" ? QStringLiteral("*") : t);
  }
  return out.join(' ');
}

}  // namespace

QString QtFileFilter(const std::string& filter) {
  QStringList parts;
  size_t start = 0;
  std::vector<std::string> fields;
  // The `<=` keeps a field after a trailing bar and gives one empty field for an empty filter:
  // "A|*.a|" gives "A", "*.a" and "".
  while (start <= filter.size()) {
    size_t bar = filter.find('|', start);
    if (bar == std::string::npos) bar = filter.size();
    fields.push_back(filter.substr(start, bar - start));
    start = bar + 1;
  }
  // Fields are taken as name-pattern pairs in order; a last field without a partner is dropped,
  // and so is an entry whose pattern comes out empty.
  for (size_t i = 0; i + 1 < fields.size(); i += 2) {
    QString name = ToQString(fields[i]).trimmed();
    QString pattern = Pattern(fields[i + 1]);
    if (pattern.isEmpty()) continue;
    // Qt takes the patterns from the last pair of brackets of an entry: a name that shows
    // its own patterns there shows Qt's in their place.
    int open = static_cast<int>(name.lastIndexOf('('));
    // The text between the last brackets is compared after the same conversion, so "All (*.*)"
    // with pattern "*.*" becomes "All (*)", not "All (*.*) (*)".
    if (open >= 0 && name.endsWith(')') &&
        Pattern(FromQString(name.mid(open + 1, name.size() - open - 2))) == pattern)
      name = name.left(open).trimmed();
    parts << name + " (" + pattern + ")";
  }
  return parts.join(";;");
}

MsgResult QtPrompter::MsgBox(const std::string& text, MsgButtons buttons, MsgIcon icon,
                             const std::string& title) {
  QMessageBox box(Owner());
  KeepRunning(&box);
  box.setTextFormat(Qt::PlainText);  // the text may quote a server's reply
  box.setText(ToQString(text, LineBreaks::Join));
  box.setWindowTitle(ToQString(title));
  switch (icon) {
    case MsgIcon::Critical: box.setIcon(QMessageBox::Critical); break;
    case MsgIcon::Question: box.setIcon(QMessageBox::Question); break;
    case MsgIcon::Exclamation: box.setIcon(QMessageBox::Warning); break;
    case MsgIcon::Information: box.setIcon(QMessageBox::Information); break;
    case MsgIcon::None: break;
  }
  struct Choice {
    QMessageBox::StandardButton button;
    MsgResult result;
  };
  std::vector<Choice> choices;
  switch (buttons) {
    case MsgButtons::Ok: choices = {{QMessageBox::Ok, MsgResult::Ok}}; break;
    case MsgButtons::OkCancel:
      choices = {{QMessageBox::Ok, MsgResult::Ok}, {QMessageBox::Cancel, MsgResult::Cancel}};
      break;
    case MsgButtons::AbortRetryIgnore:
      choices = {{QMessageBox::Abort, MsgResult::Abort},
                 {QMessageBox::Retry, MsgResult::Retry},
                 {QMessageBox::Ignore, MsgResult::Ignore}};
      break;
    case MsgButtons::YesNoCancel:
      choices = {{QMessageBox::Yes, MsgResult::Yes},
                 {QMessageBox::No, MsgResult::No},
                 {QMessageBox::Cancel, MsgResult::Cancel}};
      break;
    case MsgButtons::YesNo:
      choices = {{QMessageBox::Yes, MsgResult::Yes}, {QMessageBox::No, MsgResult::No}};
      break;
    case MsgButtons::RetryCancel:
      choices = {{QMessageBox::Retry, MsgResult::Retry}, {QMessageBox::Cancel, MsgResult::Cancel}};
      break;
  }
  QMessageBox::StandardButtons set;
  for (auto& c : choices) set |= c.button;
  box.setStandardButtons(set);
  // The first button is the default: Ok, Abort, Yes or Retry.
  box.setDefaultButton(choices.front().button);
  // Esc answers as closing the box does: the cancelling button, or the only one.
  if (choices.size() == 1) box.setEscapeButton(choices.front().button);
  for (auto& c : choices)
    if (c.result == MsgResult::Cancel) box.setEscapeButton(c.button);
  box.exec();
  // The clicked button is matched against the button Qt made for each standard button to find the
  // result.
  auto* clicked = box.clickedButton();
  for (auto& c : choices)
    if (clicked == box.button(c.button)) return c.result;
  // Closed some other way: the escape answer, else the last button (No, Cancel, Ignore).
  for (auto& c : choices)
    if (box.escapeButton() == box.button(c.button)) return c.result;
  return choices.back().result;
}

std::optional<std::string> QtPrompter::InputBox(const std::string& prompt,
                                                const std::string& title,
                                                const std::string& defaultText, bool hidden) {
  QInputDialog dialog(Owner());
  KeepRunning(&dialog);
  dialog.setInputMode(QInputDialog::TextInput);
  dialog.setWindowTitle(ToQString(title));
  dialog.setLabelText(ToQString(prompt, LineBreaks::Join));
  dialog.setTextValue(ToQString(defaultText));
  dialog.setTextEchoMode(hidden ? QLineEdit::Password : QLineEdit::Normal);
  // The dialog's labels show the prompt and title as plain text, for the same reason as the
  // message box.
  for (QLabel* l : dialog.findChildren<QLabel*>()) l->setTextFormat(Qt::PlainText);
  if (dialog.exec() != QDialog::Accepted) return std::nullopt;
  return FromQString(dialog.textValue());
}

std::optional<std::string> QtPrompter::FileDialog(const FileDialogRequest& r) {
  const QString filter = QtFileFilter(r.filter);
  QFileDialog dialog(Owner(), ToQString(r.title), PathToQString(r.initialDir), filter);
  KeepRunning(&dialog);
  dialog.setAcceptMode(r.save ? QFileDialog::AcceptSave : QFileDialog::AcceptOpen);
  dialog.setFileMode(r.save ? QFileDialog::AnyFile : QFileDialog::ExistingFile);
  dialog.setOption(QFileDialog::DontConfirmOverwrite, !r.confirmOverwrite);
  QStringList filters = filter.split(";;", Qt::SkipEmptyParts);
  // The index counts the converted entries, so an entry dropped for an empty pattern shifts later
  // ones; 0 or an index past the end leaves Qt's own choice.
  if (r.filterIndex >= 1 && r.filterIndex <= filters.size())
    dialog.selectNameFilter(filters[r.filterIndex - 1]);
  if (!r.fileName.empty()) dialog.selectFile(PathToQString(r.fileName));
  if (dialog.exec() != QDialog::Accepted) return std::nullopt;
  QStringList files = dialog.selectedFiles();
  // An accepted dialog with nothing selected is answered as a cancel.
  if (files.isEmpty()) return std::nullopt;
  // Qt's forward slashes become native separators, and the name is then encoded to the platform's
  // file-name bytes.
  return PathFromQString(QDir::fromNativeSeparators(files.front()));
}

std::optional<uint32_t> QtPrompter::ColorDialog(uint32_t initial, const std::string& title) {
  QColorDialog dialog(ColorFromNumber(initial), Owner());
  KeepRunning(&dialog);
  // An empty title keeps the dialog's own title.
  if (!title.empty()) dialog.setWindowTitle(ToQString(title));
  if (dialog.exec() != QDialog::Accepted) return std::nullopt;
  return NumberFromColor(dialog.selectedColor());
}

}  // namespace kesrow::forms
