// The rich-text box: formatted text a window shows or edits, over a QTextEdit.
//
// - Text is the program's bytes (platform/core/screen_text.h); line breaks read back as
//   CR LF, and positions (SelStart, SelLength) count bytes of Text with CR LF as two. Text
//   that was set reads back as exactly those bytes until the text itself is changed.
// - Nothing set through Text, SelText or a drop is ever read as markup; TextRTF reads RTF
//   with our own reader (platform/core/rtf_reader.h) and any other text as plain text.
// - Formatting reads give std::nullopt ("no single value") when the selection mixes values.
// - SelChange fires after every change of the selection or caret, by the user or by code;
//   Change after every change of the text (not of its formatting).
// - Locked: the content and selection show and can be selected and copied, but the user
//   cannot type, paste or drop into it; code still sets anything.
// - A line longer than a few thousand characters is split at shown breaks (rich_doc_qt.h):
//   the screen's only; Text, positions and the document never see them. Qt's layout of a
//   paragraph costs the square of its length: a line past 2,000 characters (500 past a
//   megabyte) is cut so, and the char-format mark kAfterShownBreak is their only record.
// - A text of a megabyte or more is filled a piece at a time, its short lines packed into
//   paragraphs of up to 2,000 characters (a line separator between them reads back as a
//   line break), and the box keeps it as its bytes alone until an edit needs the screen
//   text: Qt keeps a few hundred bytes for every laid-out paragraph. A read-only plain text
//   of kPlainViewFrom or more, or of kFillInStepsFrom or more given to SetTextInSteps, shows
//   in the plain view; unlocking such a box refills the editor.
// - Three position spaces: bytes of Text (SelStart, SelLength, ColorRange, CharPos::byte,
//   bytes_); screen positions, UTF-16 units of screen_ without the shown breaks
//   (CharPos::screen, Select); document positions, Qt's, which count each shown break as a
//   character (SelRange, DocRange, RangeValue, shownBreaks_, ContentsChanged).
//   ScreenFromDoc/DocFromScreen and ScreenFromByte/ByteFromScreen convert between them.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/core/rich_doc.h"
#include "platform/forms/control.h"
#include "platform/forms/drop_data.h"
#include "platform/forms/qt_text.h"

class QTextCursor;
class QTextEdit;
class QTextCharFormat;
class QTextDocument;
class QTimer;

namespace kesrow::forms {

// Where SelPrint prints. Print raises AppError 482 "Printer error" when it cannot.
class PrintSink {
 public:
  virtual ~PrintSink() = default;
  virtual void Print(QTextDocument& doc) = 0;
};

// The system's default printer, without a dialog.
class DefaultPrinterSink : public PrintSink {
 public:
  void Print(QTextDocument& doc) override;
};

// A PDF file (tests, and anything that wants a printed copy on disk).
class PdfPrintSink : public PrintSink {
 public:
  explicit PdfPrintSink(std::string path) : path_(std::move(path)) {}
  void Print(QTextDocument& doc) override;

 private:
  std::string path_;
};

// The sink SelPrint() prints on: the default printer unless another is set (tests set a
// PdfPrintSink so that nothing reaches a real printer). nullptr restores the default.
void SetPrintSink(std::shared_ptr<PrintSink> sink);
PrintSink& CurrentPrintSink();

class RichTextWidget;
class PlainTextView;

// A read-only plain text of this many bytes or more is shown by a plain view that lays out
// only the lines it shows (the editor lays out every paragraph, and its heights overflow
// past some two million lines); the box's calls work on it as on the editor.
inline constexpr size_t kPlainViewFrom = size_t{32} << 20;
// So is one of a megabyte or more with this many lines.
inline constexpr size_t kPlainViewLines = 1'000'000;
// The size in force (tests lower it); 0 restores kPlainViewFrom.
void SetPlainViewFrom(size_t bytes);
// SetTextInSteps and SetTextRTFInSteps fill a text of this many bytes or more a slice of
// kFillSlice bytes (whole lines of a plain text) at a time from the event loop; a smaller one
// goes in at once, as SetText and SetTextRTF do.
inline constexpr size_t kFillInStepsFrom = size_t{8} << 20;
inline constexpr size_t kFillSlice = size_t{1} << 20;
// The sizes in force (tests lower them); 0 restores the constant.
void SetFillInSteps(size_t fromBytes, size_t sliceBytes);

class RichTextBox : public Control {
 public:
  explicit RichTextBox(Container& c);
  ~RichTextBox() override;

  // --- the whole content
  std::string Text() const;
  // The same without a copy; valid until the content changes.
  std::string_view TextView() const;
  void SetText(std::string text);             // replaces the content, in the default format
  // The same for a text that may be big: one of kFillInStepsFrom bytes or more returns at
  // once, and the text goes in a slice at a time from the event loop (a locked box shows it
  // in the plain view, an unlocked one in the editor), FillProgress telling the share done,
  // FillDone(true) firing once it is all in (FillDone(false): there was no memory for it,
  // and the box is empty). Change fires as it begins, SelChange as it ends. While it fills,
  // the box takes no typing (the lock set meanwhile applies at the end), Text gives the
  // whole new text, positions and the selection are those of the part filled so far, and a
  // call that changes the content or its format, or reads it as a document, first fills in
  // the rest at once; a new content (SetText, SetTextRTF, SetDocument, or another fill) or
  // the window's unloading ends the fill without FillDone.
  void SetTextInSteps(std::string text);
  // The same for rich text: an RTF document of kFillInStepsFrom bytes or more is read as it
  // goes in, so Text and positions are those of what is in so far, and Change fires with
  // each slice too; a smaller one is SetTextRTF, any other text SetTextInSteps.
  void SetTextRTFInSteps(std::string text);
  bool Filling() const { return fill_ != nullptr; }
  std::string TextRTF() const;                // an RTF document of the content
  void SetTextRTF(const std::string& text);   // RTF shows formatted, anything else as Text
  RichDoc Document() const;
  void SetDocument(const RichDoc& doc);

  // --- the selection, in bytes of Text()
  size_t SelStart() const;
  void SetSelStart(size_t start);  // empties the selection; past the end means the end
  size_t SelLength() const;
  void SetSelLength(size_t length);  // from SelStart, cut at the end of the text
  std::string SelText() const;
  // Replaces the selection by text (as plain text) in the format found at the selection's
  // start; the caret then stands after it.
  void SetSelText(const std::string& text);

  // --- the selection's format (of the text typed next when nothing is selected); a read
  // gives std::nullopt when the selection mixes values. Invalid values raise AppError 380.
  std::optional<bool> SelBold() const;
  void SetSelBold(bool on);
  std::optional<bool> SelItalic() const;
  void SetSelItalic(bool on);
  std::optional<bool> SelUnderline() const;
  void SetSelUnderline(bool on);
  std::optional<int> SelAlignment() const;  // 0 left, 1 right, 2 centre
  void SetSelAlignment(int alignment);
  std::optional<uint32_t> SelColor() const;  // 0x00BBGGRR: 255 red, 0 black
  void SetSelColor(uint32_t color);
  // Colours of ranges in bytes of Text(), cut at its end. Neither moves the selection or
  // fires SelChange; a list is one edit (one step of undo). A read gives std::nullopt for
  // an empty range or one of mixed colours.
  struct ColorRange {
    size_t start = 0, length = 0;
    uint32_t color = 0;
  };
  std::optional<uint32_t> RangeColor(size_t start, size_t length) const;
  void SetRangeColors(const std::vector<ColorRange>& ranges);
  // --- marks over the text (a spelling check's): ranges in bytes of Text() drawn with a
  // red wavy underline, never part of the document. Text, TextRTF, Document, printing and
  // undo do not see them, and the formatting under them stays as it is. They move with the
  // text as it is edited; new content (SetText, SetTextRTF, SetDocument) comes without any.
  struct MarkRange {
    size_t start = 0, length = 0;
    bool operator==(const MarkRange&) const = default;
  };
  void SetMarks(const std::vector<MarkRange>& ranges);  // replaces every mark; text order
  std::vector<MarkRange> Marks() const;                  // text order, empty ones left out
  // Removes the marks that overlap the range (with length 0: that hold the position).
  void ClearMarks(size_t start, size_t length);

  std::optional<std::string> SelFontName() const;
  void SetSelFontName(const std::string& name);  // "" is invalid
  std::optional<double> SelFontSize() const;     // points, in steps of a half point
  void SetSelFontSize(double points);            // 0.5 to 1638 (rounded to half points)

  // --- the read-only lock
  bool Locked() const { return locked_; }
  void SetLocked(bool on);

  // Prints the selection, or the whole content when nothing is selected.
  void SelPrint();
  void SelPrint(PrintSink& sink);

  // The format of text set through Text: the box's font and ForeColor (black by default).
  CharFormat DefaultFormat() const;

  QTextEdit* Native() const;
  // Whether the content shows in the plain view (kPlainViewFrom).
  bool ShowsPlainView() const;
  QTextDocument* NativeDocument() const;

  Event<> Change;
  Event<> SelChange;
  // The user starts dragging the selection out; the data is the selected text (plain
  // text), which the handler may change.
  Event<std::string&> OLEStartDrag;
  // Text or files dropped from outside the box. Without a handler, an unlocked box inserts
  // dropped text at the drop point (as plain text) and ignores files.
  Event<const DropData&> OLEDragDrop;
  Event<int> FillProgress;  // percent of a SetTextInSteps text filled in
  Event<bool> FillDone;

 protected:
  void ApplyForeColor(const QColor& c) override;
  void FontChanged() override;
  void OnFormUnloaded() override;

 private:
  friend class RichTextWidget;
  friend class PlainTextView;

  // Program changes: the text cache is kept up to date, and Change and SelChange fire
  // once at the end of the outermost one.
  class Programmatic;
  struct PosIndex;
  // A character start in Text and where it stands on the screen.
  struct CharPos {
    size_t byte = 0, screen = 0;
  };

  void ContentsChanged(int position, int removed, int added);
  void CursorMoved();
  void ReportChanges();
  void RebuildScreen();
  const std::string& Bytes() const;
  const PosIndex& Index() const;
  size_t ScreenFromByte(size_t bytePos) const;
  // The same, walking on from `at` (a character start) when it lies before bytePos and past
  // the nearest checkpoint; `at` becomes the start of the character found.
  size_t ScreenFromByte(size_t bytePos, CharPos& at) const;
  CharPos WalkTo(CharPos from, size_t bytePos) const;
  size_t ByteFromScreen(size_t screenPos) const;
  size_t ScreenFromDoc(int docPos) const;
  int DocFromScreen(size_t screenPos, bool rangeEnd = false) const;
  void Select(size_t anchorUnits, size_t positionUnits);
  void SetPlainContent(std::string bytes);
  // A plain content being filled in: SetPlainContent's steps, which SetTextInSteps spreads
  // over turns of the event loop.
  struct Filler;
  std::unique_ptr<Filler> BeginPlainContent(std::string& bytes, bool inSteps);
  // Fills in pieces until `all` or the text is in; true once it is.
  bool FillPieces(Filler& f, bool all);
  bool FillRtfPieces(Filler& f, bool all);  // the same for an RTF document
  void EndPlainContent(Filler& f, const QString& shown);
  void EndRtfContent(Filler& f);
  void ReadFilledBytes(Filler& f);
  void StartFill(std::unique_ptr<Filler> f);
  static size_t FillPosition(const Filler& f);  // bytes of the text or document read
  void ScheduleSlice();
  void FillSlice();
  void FinishFill();  // the rest of a fill at once
  void CancelFill();  // the fill ends here; the box is left empty
  bool TakesNoInput() const { return locked_ || fill_ != nullptr; }  // paste, drop
  // The cursor of the view that shows the content.
  QTextCursor Cursor() const;
  void SetCursor(const QTextCursor& c);
  void UsePlainView(bool on);  // with the document empty or about to be emptied
  void ShowPlainView();        // once the plain view's document is filled
  void FitPlainView();         // the shown plain view covers the editor
  // The screen text: a big plain content keeps none until an edit needs it (EnsureScreen).
  qsizetype ScreenSize() const { return screenLazy_ ? lazyScreenSize_ : screen_.size(); }
  void EnsureScreen();
  void ResetIfEmpty();
  // Text typed next must not carry a shown break's mark into a paragraph the user breaks.
  void DropShownBreakFromTyping();
  // The selection in document positions.
  std::pair<int, int> SelRange() const;
  template <class T, class Get>
  std::optional<T> SelValue(Get get) const;
  template <class T, class Get>
  std::optional<T> RangeValue(Get get, int s, int e) const;  // document positions, s < e
  std::pair<int, int> DocRange(size_t start, size_t length, CharPos& at) const;
  void MergeSel(const QTextCharFormat& f);
  QTextCharFormat FormatAtSelStart() const;

  RichTextWidget* edit_;
  PlainTextView* plainView_ = nullptr;  // made for the first big read-only text
  bool plainShown_ = false;
  bool locked_ = false;
  bool foreSet_ = false;
  uint32_t fore_ = 0;
  int depth_ = 0;
  bool filling_ = false;
  bool textChanged_ = false;
  bool selMoved_ = false;
  std::pair<int, int> lastSel_{-1, -1};  // anchor, position as last reported
  ShownText shown_{LineBreaks::Join};
  QString screen_;  // the shown text, '\n' between paragraphs; current unless screenLazy_
  // screen_ is not kept: it is what shown_'s bytes show as, lazyScreenSize_ units long.
  bool screenLazy_ = false;
  qsizetype lazyScreenSize_ = 0;
  // Where the shown breaks stand, in order: an index of the kAfterShownBreak marks, read from
  // the document for each changed range only, so that a keystroke costs no whole-document walk.
  std::vector<int> shownBreaks_;
  mutable bool bytesDirty_ = true;
  mutable bool bytesAsSet_ = false;  // the bytes are shown_'s, as set: bytes_ holds none
  mutable std::string bytes_;
  mutable std::unique_ptr<PosIndex> index_;
  uint64_t screenRebuilds_ = 0;  // RebuildScreen calls, so that a reader of screen_ sees one
  std::unique_ptr<Filler> fill_;  // a SetTextInSteps text not yet all in
  QTimer* sliceTimer_ = nullptr;  // the fill's next slice (the editor owns it)
};

}  // namespace kesrow::forms
