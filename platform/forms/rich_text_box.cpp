#include "platform/forms/rich_text_box.h"

#include <QApplication>
#include <QContextMenuEvent>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QFile>
#include <QKeyEvent>
#include <QMimeData>
#include <QPrinter>
#include <QPlainTextDocumentLayout>
#include <QPlainTextEdit>
#include <QPrinterInfo>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextDocumentFragment>
#include <QTextEdit>
#include <QTimer>
#include <QUrl>
#include <algorithm>
#include <chrono>
#include <cmath>
#include <functional>
#include <new>
#include <optional>

#include "platform/core/rtf_reader.h"
#include "platform/core/rtf_writer.h"
#include "platform/forms/drop_target.h"
#include "platform/forms/form_internal.h"
#include "platform/forms/qt_text.h"
#include "platform/forms/rich_doc_qt.h"
#include "platform/forms/units.h"
#include "platform/core/app_error.h"

namespace kesrow::forms {

// ---------------------------------------------------------------- printing

namespace {

[[noreturn]] void PrinterError() { throw AppError(482, "Printer error"); }

void PrintOn(QPrinter& printer, QTextDocument& doc) {
  doc.print(&printer);
  if (printer.printerState() == QPrinter::Error) PrinterError();
}

std::shared_ptr<PrintSink>& SinkSlot() {
  static std::shared_ptr<PrintSink> sink;
  return sink;
}

}  // namespace

void DefaultPrinterSink::Print(QTextDocument& doc) {
  QPrinterInfo info = QPrinterInfo::defaultPrinter();
  if (info.isNull()) PrinterError();
  QPrinter printer(info, QPrinter::HighResolution);
  if (!printer.isValid()) PrinterError();
  PrintOn(printer, doc);
}

void PdfPrintSink::Print(QTextDocument& doc) {
  QPrinter printer(QPrinter::HighResolution);
  printer.setOutputFormat(QPrinter::PdfFormat);
  printer.setOutputFileName(PathToQString(path_));
  PrintOn(printer, doc);
  if (!QFile::exists(printer.outputFileName())) PrinterError();
}

void SetPrintSink(std::shared_ptr<PrintSink> sink) { SinkSlot() = std::move(sink); }

PrintSink& CurrentPrintSink() {
  static DefaultPrinterSink systemDefault;
  if (auto& s = SinkSlot()) return *s;
  return systemDefault;
}

// ---------------------------------------------------------------- the widget

class RichTextWidget final : public QTextEdit {
 public:
  explicit RichTextWidget(RichTextBox* box) : box_(box) {
    setAcceptRichText(false);
    setTabChangesFocus(true);
  }

 protected:
  // Copies and drags carry plain text only.
  QMimeData* createMimeDataFromSelection() const override {
    std::string data = box_->SelText();
    if (inMouseMove_) {  // the editor starts a drag of the selection
      dragFragment_ = QTextDocumentFragment(textCursor());
      box_->OLEStartDrag(data);
    }
    auto* m = new QMimeData;
    m->setText(ToQString(data, LineBreaks::Join));
    return m;
  }

  bool canInsertFromMimeData(const QMimeData* source) const override {
    return !box_->TakesNoInput() && (internalDrop_ || source->hasText());
  }

  // Pasted and dropped text goes in as plain text in the format typed text takes; a move
  // inside the box keeps the moved text's formatting.
  void insertFromMimeData(const QMimeData* source) override {
    if (box_->TakesNoInput()) return;
    QTextCursor c = textCursor();
    if (internalDrop_ && dragFragment_) {
      c.insertFragment(*dragFragment_);
    } else if (source->hasText()) {
      const QTextCharFormat format = WithoutShownBreak(c.charFormat());
      c.beginEditBlock();
      c.removeSelectedText();
      InsertShownText(c, ToQString(FromQString(source->text(), LineBreaks::Join), LineBreaks::Join),
                      format);
      c.endEditBlock();
    } else {
      return;
    }
    setTextCursor(c);
    ensureCursorVisible();
  }

  void keyPressEvent(QKeyEvent* e) override {
    const bool enter = e->key() == Qt::Key_Return || e->key() == Qt::Key_Enter;
    if (enter) box_->DropShownBreakFromTyping();
    // A shown break is not text: the key deletes the character
    // on its far side.
    QTextCursor c = textCursor();
    if (!c.hasSelection() && e->key() == Qt::Key_Backspace && c.atBlockStart() &&
        AfterShownBreak(c.block())) {
      c.setPosition(c.position() - 1);
      setTextCursor(c);
    } else if (!c.hasSelection() && e->key() == Qt::Key_Delete && c.atBlockEnd() &&
               AfterShownBreak(c.block().next())) {
      c.setPosition(c.position() + 1);
      setTextCursor(c);
    }
    // Shift+Enter's line separator would be a character the document model has no place for.
    if (enter && (e->modifiers() & Qt::ShiftModifier)) {
      QKeyEvent plain(e->type(), e->key(), e->modifiers() & ~Qt::ShiftModifier, e->text(),
                      e->isAutoRepeat(), static_cast<ushort>(e->count()));
      QTextEdit::keyPressEvent(&plain);
      e->setAccepted(plain.isAccepted());
      return;
    }
    QTextEdit::keyPressEvent(e);
  }

  // The box has no menu of its own: a window that wants one pops it up from MouseUp.
  void contextMenuEvent(QContextMenuEvent* e) override { e->ignore(); }

  // The plain view covers the editor whatever its size.
  void resizeEvent(QResizeEvent* e) override {
    QTextEdit::resizeEvent(e);
    box_->FitPlainView();
  }

  void mouseMoveEvent(QMouseEvent* e) override {
    inMouseMove_ = true;
    QTextEdit::mouseMoveEvent(e);  // a drag, when it starts, runs to its end in here
    inMouseMove_ = false;
    dragFragment_.reset();
  }

  void dragEnterEvent(QDragEnterEvent* e) override {
    if (TakesExternal(e)) {
      e->acceptProposedAction();
    } else if (box_->TakesNoInput()) {
      e->ignore();
    } else {
      QTextEdit::dragEnterEvent(e);
    }
  }

  void dragMoveEvent(QDragMoveEvent* e) override {
    if (TakesExternal(e)) {
      e->acceptProposedAction();
    } else if (box_->TakesNoInput()) {
      e->ignore();
    } else {
      QTextEdit::dragMoveEvent(e);
    }
  }

  void dropEvent(QDropEvent* e) override {
    if (TakesExternal(e)) {
      e->acceptProposedAction();
      box_->OLEDragDrop(DropDataOf(*e->mimeData()));
      return;
    }
    if (box_->TakesNoInput()) {
      e->ignore();
      return;
    }
    internalDrop_ = IsOwn(e->source());
    QTextEdit::dropEvent(e);
    internalDrop_ = false;
  }

 private:
  bool IsOwn(QObject* source) const { return source == this || source == viewport(); }
  // Data from outside that the box's OLEDragDrop handler takes.
  bool TakesExternal(QDropEvent* e) const {
    const QMimeData* m = e->mimeData();
    return !IsOwn(e->source()) && box_->OLEDragDrop && m && (m->hasText() || m->hasUrls());
  }

  RichTextBox* box_;
  bool inMouseMove_ = false;
  bool internalDrop_ = false;
  mutable std::optional<QTextDocumentFragment> dragFragment_;
};

// The view of a big read-only plain text: it lays out only the lines it shows and scrolls by
// line, where the editor lays out every paragraph and counts pixels in 26.6 fixed point (some
// 33 million, two million lines, at most). It covers the editor and shows its document.
class PlainTextView final : public QPlainTextEdit {
 public:
  PlainTextView(RichTextBox* box, QWidget* parent) : QPlainTextEdit(parent), box_(box) {
    setReadOnly(true);
    setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
    setTabChangesFocus(true);
    setFrameShape(QFrame::NoFrame);
  }

 protected:
  QMimeData* createMimeDataFromSelection() const override {
    auto* m = new QMimeData;
    m->setText(ToQString(box_->SelText(), LineBreaks::Join));
    return m;
  }
  void contextMenuEvent(QContextMenuEvent* e) override { e->ignore(); }

 private:
  RichTextBox* box_;
};

namespace {
size_t plainViewFrom = kPlainViewFrom;
}  // namespace

void SetPlainViewFrom(size_t bytes) { plainViewFrom = bytes ? bytes : kPlainViewFrom; }

// ---------------------------------------------------------------- positions

// Checkpoints at character starts, so that a byte position is found from the nearest one
// instead of from the start of a long text. They stand close: a spelling check converts
// two positions for every word of the message, and a scan of a few thousand bytes for each
// cost more than all the rest of the command.
struct RichTextBox::PosIndex {
  static constexpr size_t kStep = 256;
  std::vector<size_t> bytes{0}, screen{0};
};

class RichTextBox::Programmatic {
 public:
  explicit Programmatic(RichTextBox* box) : box_(box) { ++box_->depth_; }
  ~Programmatic() {
    if (box_) --box_->depth_;
  }
  Programmatic(const Programmatic&) = delete;
  Programmatic& operator=(const Programmatic&) = delete;
  // Ends the change; the outermost one fires Change and SelChange as they are due.
  void Finish() {
    RichTextBox* b = box_;
    box_ = nullptr;
    if (--b->depth_ == 0) b->ReportChanges();
  }

 private:
  RichTextBox* box_;
};

namespace {

// The shown text of document positions [from, to): paragraphs joined by '\n', except at a
// shown break; the positions of those go to `breaks`.
QString ReadScreen(const QTextDocument& doc, int from, int to, std::vector<int>& breaks) {
  QString out;
  if (to <= from) return out;
  out.reserve(to - from);
  for (QTextBlock b = doc.findBlock(from); b.isValid() && b.position() < to; b = b.next()) {
    int start = b.position();
    QString t = b.text();
    int end = start + static_cast<int>(t.size());  // the paragraph break stands here
    int s = std::max(from, start), e = std::min(to, end);
    if (e > s) {
      const qsizetype at = out.size();
      out += QStringView(t).mid(s - start, e - s);
      // Packed lines: their separators are line breaks of the text.
      QChar* o = out.data();
      for (qsizetype k = at; k < out.size(); ++k)
        if (o[k] == QChar::LineSeparator) o[k] = u'\n';
    }
    if (end >= from && end < to && b.next().isValid()) {
      if (AfterShownBreak(b.next()))
        breaks.push_back(end);
      else
        out += QChar('\n');
    }
  }
  return out;
}

}  // namespace

// ---------------------------------------------------------------- the box

RichTextBox::RichTextBox(Container& c) : Control(c, new RichTextWidget(this), true) {
  edit_ = static_cast<RichTextWidget*>(Widget());
  WatchMouseOf(edit_->viewport());
  QTextDocument* doc = edit_->document();
  doc->setDefaultFont(edit_->font());
  QObject::connect(doc, &QTextDocument::contentsChange, edit_,
                   [this](int pos, int removed, int added) {
                     ContentsChanged(pos, removed, added);
                   });
  QObject::connect(edit_, &QTextEdit::textChanged, edit_, [this] {
    if (depth_ == 0) ReportChanges();
  });
  QObject::connect(edit_, &QTextEdit::cursorPositionChanged, edit_, [this] { CursorMoved(); });
  QObject::connect(edit_, &QTextEdit::selectionChanged, edit_, [this] { CursorMoved(); });
  SetPlainContent({});
  lastSel_ = {0, 0};
  textChanged_ = false;
}

RichTextBox::~RichTextBox() {
  // The editor outlives this part of the box (the base deletes it): no signal of it may
  // call back in here.
  if (Widget()) {
    if (plainView_) {
      QObject::disconnect(plainView_, nullptr, edit_, nullptr);
      plainView_->setDocument(nullptr);  // the editor's document may go first
    }
    if (sliceTimer_) QObject::disconnect(sliceTimer_, nullptr, edit_, nullptr);
    QObject::disconnect(edit_->document(), nullptr, edit_, nullptr);
    QObject::disconnect(edit_, nullptr, edit_, nullptr);
  }
}

QTextEdit* RichTextBox::Native() const { return edit_; }
QTextDocument* RichTextBox::NativeDocument() const { return edit_->document(); }
bool RichTextBox::ShowsPlainView() const { return plainShown_; }

QTextCursor RichTextBox::Cursor() const {
  return plainShown_ ? plainView_->textCursor() : edit_->textCursor();
}

void RichTextBox::SetCursor(const QTextCursor& c) {
  if (plainShown_)
    plainView_->setTextCursor(c);
  else
    edit_->setTextCursor(c);
}

// The document changes its layout between the editor's and the plain view's; the plain view
// lets go of it first, as it cannot hold a document that it does not lay out.
void RichTextBox::UsePlainView(bool on) {
  if (on == plainShown_) return;
  QTextDocument* doc = edit_->document();
  const bool focused = edit_->hasFocus() || (plainView_ && plainView_->hasFocus());
  // Emptied first: a new layout takes in the whole content at once.
  filling_ = true;
  doc->clear();
  filling_ = false;
  if (on) {
    if (!plainView_) {
      plainView_ = new PlainTextView(this, edit_);
      WatchMouseOf(plainView_->viewport());
      QObject::connect(plainView_, &QPlainTextEdit::cursorPositionChanged, edit_,
                       [this] { CursorMoved(); });
      QObject::connect(plainView_, &QPlainTextEdit::selectionChanged, edit_,
                       [this] { CursorMoved(); });
    }
    doc->setDocumentLayout(new QPlainTextDocumentLayout(doc));
  } else {
    plainView_->hide();
    edit_->setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    edit_->setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    edit_->setFocusProxy(nullptr);
    plainView_->setDocument(nullptr);
    doc->setDocumentLayout(nullptr);  // the editor's own layout again
  }
  plainShown_ = on;
  if (!on && focused) edit_->setFocus();
}

void RichTextBox::ShowPlainView() {
  plainView_->setFont(edit_->font());
  plainView_->setDocument(edit_->document());
  // The editor's own scroll bars would stand over the view's, with the editor's stale range,
  // and scroll nothing that shows.
  edit_->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  edit_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  plainView_->setGeometry(edit_->rect());
  edit_->setFocusProxy(plainView_);
  plainView_->show();
  plainView_->raise();
}

void RichTextBox::FitPlainView() {
  if (plainShown_ && plainView_) plainView_->setGeometry(edit_->rect());
}

CharFormat RichTextBox::DefaultFormat() const {
  QFont font = edit_->font();
  CharFormat f;
  f.fontName = FromQString(font.family());
  double points = font.pointSizeF() > 0 ? font.pointSizeF() : 8;
  f.halfPoints = std::clamp(static_cast<int>(std::lround(points * 2)), 1, kMaxHalfPoints);
  f.color = foreSet_ ? fore_ : 0;
  f.bold = font.bold();
  f.italic = font.italic();
  f.underline = font.underline();
  return f;
}

void RichTextBox::ApplyForeColor(const QColor& c) {
  Control::ApplyForeColor(c);
  foreSet_ = true;
  fore_ = NumberFromColor(c);
  ResetIfEmpty();
}

void RichTextBox::FontChanged() {
  edit_->document()->setDefaultFont(edit_->font());
  ResetIfEmpty();
}

// An empty box takes a new default format at once: it is what typing starts with.
void RichTextBox::ResetIfEmpty() {
  if (fill_ || ScreenSize() != 0) return;
  Programmatic p(this);
  SetPlainContent({});
  p.Finish();
}

// --- keeping the shown text and the bytes

void RichTextBox::ContentsChanged(int pos, int removed, int added) {
  (void)added;
  if (filling_) return;  // a whole new content: the filler reads it once at the end
  EnsureScreen();  // the text before the change, to patch
  const QTextDocument& doc = *edit_->document();
  int oldLen = static_cast<int>(screen_.size() + shownBreaks_.size());
  int newLen = doc.characterCount() - 1;
  int rem = std::clamp(removed, 0, std::max(0, oldLen - pos));
  int add = newLen - (oldLen - rem);
  if (pos < 0 || pos > oldLen || add < 0 || pos + add > newLen) {
    QString before = screen_;
    RebuildScreen();
    if (screen_ != before) textChanged_ = true;
    return;
  }
  std::vector<int> freshBreaks;
  QString fresh = ReadScreen(doc, pos, pos + add, freshBreaks);
  // The shown breaks: those in the removed part go, those after it move, new ones come.
  auto first = std::lower_bound(shownBreaks_.begin(), shownBreaks_.end(), pos);
  auto last = std::lower_bound(first, shownBreaks_.end(), pos + rem);
  const size_t at = pos - (first - shownBreaks_.begin());
  const size_t gone = rem - (last - first);
  for (auto it = last; it != shownBreaks_.end(); ++it) *it += add - rem;
  shownBreaks_.insert(shownBreaks_.erase(first, last), freshBreaks.begin(), freshBreaks.end());
  if (gone == static_cast<size_t>(fresh.size()) && QStringView(screen_).mid(at, gone) == fresh)
    return;  // formatting only
  screen_.replace(at, gone, fresh);
  bytesDirty_ = true;
  textChanged_ = true;
}

void RichTextBox::RebuildScreen() {
  ++screenRebuilds_;
  const QTextDocument& doc = *edit_->document();
  screenLazy_ = false;
  shownBreaks_.clear();
  screen_ = ReadScreen(doc, 0, doc.characterCount() - 1, shownBreaks_);
  bytesDirty_ = true;
}

size_t RichTextBox::ScreenFromDoc(int docPos) const {
  docPos = std::max(docPos, 0);
  return docPos - (std::lower_bound(shownBreaks_.begin(), shownBreaks_.end(), docPos) - shownBreaks_.begin());
}

// A screen position where a shown break stands is taken after it (a caret shows at the
// start of the paragraph that follows), or before it for the end of a range, which so holds none
// of the breaks around it.
int RichTextBox::DocFromScreen(size_t screenPos, bool rangeEnd) const {
  size_t k = 0, n = shownBreaks_.size();
  while (k < n) {  // the breaks that stand before screenPos (shownBreaks_[i] - i grows with i)
    size_t mid = k + (n - k) / 2;
    const size_t at = static_cast<size_t>(shownBreaks_[mid]) - mid;
    if (at < screenPos || (at == screenPos && !rangeEnd))
      k = mid + 1;
    else
      n = mid;
  }
  return static_cast<int>(screenPos + k);
}

void RichTextBox::EnsureScreen() {
  if (!screenLazy_) return;
  screen_ = shown_.Reshow();
  screenLazy_ = false;
}

const std::string& RichTextBox::Bytes() const {
  if (bytesDirty_) {
    // While the screen shows the bytes as set, they are read where they are kept.
    bytesAsSet_ = screenLazy_ || shown_.Shows(screen_);
    if (bytesAsSet_)
      std::string().swap(bytes_);
    else
      bytes_ = shown_.Get(screen_);
    bytesDirty_ = false;
    index_.reset();
  }
  return bytesAsSet_ ? shown_.Bytes() : bytes_;
}

const RichTextBox::PosIndex& RichTextBox::Index() const {
  const std::string& bytes = Bytes();
  if (!index_) {
    auto idx = std::make_unique<PosIndex>();
    CharPos at;
    while (at.byte + PosIndex::kStep < bytes.size()) {
      const CharPos next = WalkTo(at, at.byte + PosIndex::kStep);
      if (next.byte == at.byte) break;
      at = next;
      idx->bytes.push_back(at.byte);
      idx->screen.push_back(at.screen);
    }
    index_ = std::move(idx);
  }
  return *index_;
}

// The character that holds byte bytePos of Bytes(), from `from`, a character start before it.
RichTextBox::CharPos RichTextBox::WalkTo(CharPos from, size_t bytePos) const {
  std::string_view rest = std::string_view(Bytes()).substr(from.byte);
  const size_t ds = ScreenPosFromBytePos(rest, bytePos - from.byte, LineBreaks::Join);
  return {from.byte + BytePosFromScreenPos(rest, ds, LineBreaks::Join), from.screen + ds};
}

size_t RichTextBox::ScreenFromByte(size_t bytePos) const {
  CharPos at;
  return ScreenFromByte(bytePos, at);
}

size_t RichTextBox::ScreenFromByte(size_t bytePos, CharPos& at) const {
  const PosIndex& idx = Index();
  size_t k = std::upper_bound(idx.bytes.begin(), idx.bytes.end(), bytePos) - idx.bytes.begin() - 1;
  if (at.byte > bytePos || at.byte < idx.bytes[k]) at = {idx.bytes[k], idx.screen[k]};
  at = WalkTo(at, bytePos);
  return at.screen;
}

size_t RichTextBox::ByteFromScreen(size_t screenPos) const {
  const PosIndex& idx = Index();
  size_t k =
      std::upper_bound(idx.screen.begin(), idx.screen.end(), screenPos) - idx.screen.begin() - 1;
  std::string_view rest = std::string_view(Bytes()).substr(idx.bytes[k]);
  return idx.bytes[k] + BytePosFromScreenPos(rest, screenPos - idx.screen[k], LineBreaks::Join);
}

// --- events

void RichTextBox::DropShownBreakFromTyping() {
  QTextCursor c = Cursor();
  if (c.hasSelection()) return;
  QTextCharFormat f = c.charFormat();
  if (f.hasProperty(kAfterShownBreak)) edit_->setCurrentCharFormat(WithoutShownBreak(f));
}

void RichTextBox::CursorMoved() {
  DropShownBreakFromTyping();
  if (depth_ > 0) return;
  ReportChanges();
}

void RichTextBox::ReportChanges() {
  if (textChanged_) {
    textChanged_ = false;
    Change();
  }
  QTextCursor c = Cursor();
  std::pair<int, int> now{c.anchor(), c.position()};
  if (now != lastSel_) {
    lastSel_ = now;
    SelChange();
  }
}

// --- the whole content

namespace {

// A new content is laid out as Qt lays out a document handed over whole: in steps from the
// event loop, what shows first. Filled into a box on the screen, it would be laid out all
// at once instead (minutes for tens of megabytes), and so would a caret moved from its end.
class StepwiseLayout {
 public:
  explicit StepwiseLayout(QTextDocument& doc) : doc_(doc), page_(doc.pageSize()) {
    doc_.setPageSize(QSizeF(0, 0));  // a null page: the layout waits
  }
  ~StepwiseLayout() { doc_.setPageSize(page_); }
  StepwiseLayout(const StepwiseLayout&) = delete;
  StepwiseLayout& operator=(const StepwiseLayout&) = delete;

 private:
  QTextDocument& doc_;
  QSizeF page_;
};

// The end of the piece of a big text that starts at `from`: whole lines of about `piece`
// bytes, so that each piece shows as it does in the whole and a long line is split as one.
size_t PieceEnd(const std::string& s, size_t from, size_t piece) {
  if (s.size() - from <= piece) return s.size();
  size_t nl = s.find('\n', from + piece);
  return nl == std::string::npos ? s.size() : nl + 1;
}

size_t fillInStepsFrom = kFillInStepsFrom;
size_t fillSlice = kFillSlice;
// A slice goes in piece by piece until its bytes are in or this time has passed, so that the
// window answers in time on a slow or busy machine too. The plain view lays out only what it
// shows; the editor lays out each piece as it goes in (some 0.7 microseconds a character),
// and an RTF document's paragraphs cost more again.
constexpr auto kSliceTime = std::chrono::milliseconds(50);
constexpr size_t kPlainViewPiece = size_t{256} << 10, kEditorPiece = size_t{16} << 10,
                 kRtfPiece = size_t{4} << 10;

}  // namespace

void SetFillInSteps(size_t fromBytes, size_t sliceBytes) {
  fillInStepsFrom = fromBytes ? fromBytes : kFillInStepsFrom;
  fillSlice = sliceBytes ? sliceBytes : kFillSlice;
}

struct RichTextBox::Filler {
  QTextCursor cursor;
  QTextCharFormat format;
  std::optional<StepwiseLayout> layout;
  bool plain = false;     // shown in the plain view
  bool pieces = false;    // filled piece by piece from shown_'s bytes
  bool inSteps = false;   // a piece at a time from the event loop
  bool other = false;     // the text holds a paragraph break of another kind than '\n'
  size_t from = 0;        // bytes of shown_ filled in
  qsizetype units = 0;    // what they show as, in UTF-16 units
  // An RTF document read as it goes in, in the box's default format: its paragraphs are
  // the content (the rest above is the plain text's).
  std::unique_ptr<RtfStream> rtf;
  CharFormat defaults;
  bool firstParagraph = true;  // the next one is the document's first
  std::string bytes;           // the screen text's first readUnits read as bytes
  qsizetype readUnits = 0;
  uint64_t screenRebuilds = 0;  // as counted when they were read
};

std::unique_ptr<RichTextBox::Filler> RichTextBox::BeginPlainContent(std::string& bytes,
                                                                   bool inSteps) {
  CancelFill();
  QTextDocument* doc = edit_->document();
  auto f = std::make_unique<Filler>();
  // A text filled in steps shows in the plain view: the editor's layout would have to wait
  // for the whole text, or start anew at every slice.
  f->plain =
      locked_ && (inSteps || bytes.size() >= static_cast<size_t>(kPackLinesFrom)) &&
      (inSteps || bytes.size() >= plainViewFrom ||
       static_cast<size_t>(std::count(bytes.begin(), bytes.end(), '\n')) >= kPlainViewLines);
  f->inSteps = inSteps;
  f->pieces = inSteps || bytes.size() >= static_cast<size_t>(kPackLinesFrom);
  UsePlainView(f->plain);
  if (!f->plain) f->layout.emplace(*doc);  // the plain view lays out only what it shows anyway
  CharFormat d = DefaultFormat();
  f->format = QtCharFormat(d, d);
  filling_ = true;
  edit_->setExtraSelections({});  // marks belong to the old content
  doc->setUndoRedoEnabled(false);  // the old history goes with the old content
  doc->clear();
  doc->setDefaultFont(edit_->font());
  f->cursor = QTextCursor(doc);
  f->cursor.beginEditBlock();
  f->cursor.setBlockFormat(QTextBlockFormat());
  f->cursor.setBlockCharFormat(f->format);
  if (f->pieces) shown_.SetBytes(std::move(bytes));
  return f;
}

// The document splits paragraphs only at '\n' unless the text holds one of the other
// characters it takes for a paragraph break; then it is read back.
static bool OtherBreak(QChar ch) {
  return ch == u'\r' || ch == QChar::ParagraphSeparator || ch == QChar(0xFDD0) ||
         ch == QChar(0xFDD1);
}

bool RichTextBox::FillPieces(Filler& f, bool all) {
  const std::string& bytes = shown_.Bytes();
  const bool pack = bytes.size() >= static_cast<size_t>(kPackLinesFrom);
  const size_t piece = f.inSteps && !all
                           ? std::min(fillSlice, f.plain ? kPlainViewPiece : kEditorPiece)
                           : size_t{1} << 20;
  do {
    if (f.from >= bytes.size()) break;
    const size_t to = PieceEnd(bytes, f.from, piece);
    QString text = ToQString(std::string_view(bytes).substr(f.from, to - f.from), LineBreaks::Join);
    f.units += text.size();
    f.other = f.other || std::any_of(text.begin(), text.end(), OtherBreak);
    InsertShownText(f.cursor, text, f.format, pack);
    f.from = to;
  } while (all);
  return f.from >= bytes.size();
}

void RichTextBox::EndPlainContent(Filler& f, const QString& shown) {
  QTextDocument* doc = edit_->document();
  f.cursor.endEditBlock();
  doc->setUndoRedoEnabled(true);
  filling_ = false;
  std::vector<int> breaks;
  ReadShownBreaks(*doc, 0, doc->characterCount() - 1, breaks);
  index_.reset();
  if (f.units + static_cast<qsizetype>(breaks.size()) == doc->characterCount() - 1 && !f.other) {
    screenLazy_ = f.pieces;
    lazyScreenSize_ = f.pieces ? f.units : 0;
    screen_ = shown;
    shownBreaks_ = std::move(breaks);
    bytesDirty_ = true;
  } else {
    if (f.pieces) shown_.Reshow();
    RebuildScreen();
  }
  if (f.plain && !f.inSteps) ShowPlainView();
  Select(0, 0);
  edit_->setCurrentCharFormat(f.format);
  f.layout.reset();
}

void RichTextBox::SetPlainContent(std::string bytes) {
  std::unique_ptr<Filler> f = BeginPlainContent(bytes, false);
  QString shown;  // the whole screen text; a big one is never held whole
  if (f->pieces) {
    FillPieces(*f, true);
  } else {
    shown = shown_.Set(std::move(bytes));
    f->units = shown.size();
    f->other = std::any_of(shown.begin(), shown.end(), OtherBreak);
    InsertShownText(f->cursor, shown, f->format);
  }
  EndPlainContent(*f, shown);
}

void RichTextBox::SetTextInSteps(std::string text) {
  if (text.size() < fillInStepsFrom) {
    SetText(std::move(text));
    return;
  }
  Programmatic p(this);
  CancelFill();
  const bool same = Bytes() == text;
  std::unique_ptr<Filler> f = BeginPlainContent(text, true);
  f->cursor.endEditBlock();  // each piece is an edit of its own, shown as it comes
  f->layout.reset();
  // Until it is all in, the text is the new one and the screen what is filled so far.
  screenLazy_ = true;
  lazyScreenSize_ = 0;
  screen_.clear();
  shownBreaks_.clear();
  bytesDirty_ = true;
  index_.reset();
  if (f->plain) ShowPlainView();
  Select(0, 0);
  textChanged_ = !same;
  StartFill(std::move(f));
  p.Finish();
}

void RichTextBox::SetTextRTFInSteps(std::string text) {
  if (text.size() < fillInStepsFrom || !IsRtfDocument(text)) {
    if (IsRtfDocument(text))
      SetTextRTF(text);
    else
      SetTextInSteps(std::move(text));
    return;
  }
  Programmatic p(this);
  CancelFill();
  auto f = std::make_unique<Filler>();
  f->inSteps = true;
  f->defaults = DefaultFormat();
  f->rtf = std::make_unique<RtfStream>(std::move(text), f->defaults);
  UsePlainView(false);
  QTextDocument* doc = edit_->document();
  filling_ = true;
  edit_->setExtraSelections({});
  doc->setUndoRedoEnabled(false);
  doc->clear();
  doc->setDefaultFont(edit_->font());
  filling_ = false;
  // The text is what is read so far: each slice patches it as an edit would.
  shown_.Set({});
  screenLazy_ = false;
  screen_.clear();
  shownBreaks_.clear();
  bytesDirty_ = true;
  index_.reset();
  f->cursor = QTextCursor(doc);
  f->screenRebuilds = screenRebuilds_;
  Select(0, 0);
  textChanged_ = true;
  StartFill(std::move(f));
  p.Finish();
}

// The box takes no typing until the fill ends; the lock set meanwhile applies then.
void RichTextBox::StartFill(std::unique_ptr<Filler> f) {
  edit_->setReadOnly(true);
  edit_->setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
  fill_ = std::move(f);
  ScheduleSlice();
}

// The next slice comes after the events waiting now, timers too: a timer of its own, as a
// call posted at once would go before them (slices would follow one another with nothing
// between). A slice due when the fill has ended does nothing; a new fill takes it over.
void RichTextBox::ScheduleSlice() {
  if (!sliceTimer_) {
    sliceTimer_ = new QTimer(edit_);
    sliceTimer_->setSingleShot(true);
    sliceTimer_->setInterval(0);
    QObject::connect(sliceTimer_, &QTimer::timeout, edit_, [this] {
      if (fill_) FillSlice();
    });
  }
  sliceTimer_->start();
}

bool RichTextBox::FillRtfPieces(Filler& f, bool all) {
  const size_t piece = f.inSteps && !all ? std::min(fillSlice, kRtfPiece) : size_t{1} << 20;
  do {
    const std::vector<Paragraph> paragraphs = f.rtf->Read(piece);
    InsertParagraphs(f.cursor, paragraphs, f.defaults, f.firstParagraph);
    f.firstParagraph = f.firstParagraph && paragraphs.empty();
  } while (all && !f.rtf->Done());
  return f.rtf->Done();
}

void RichTextBox::FillSlice() {
  Filler& f = *fill_;
  bool done = false, open = false;
  Programmatic p(this);
  // The caret and the selection stay where they are, also at the end of the text so far.
  const QTextCursor before = Cursor();
  const int anchor = before.anchor(), position = before.position();
  auto keepCaret = [&] {
    QTextCursor c = Cursor();
    if (c.anchor() == anchor && c.position() == position) return;
    c.setPosition(anchor);
    c.setPosition(position, QTextCursor::KeepAnchor);
    SetCursor(c);
  };
  try {
    // Each piece is an edit of its own, which the editor lays out as it ends: what is in is
    // laid out, so that no step of the layout (Qt's of a whole document take up to 200,000
    // characters at a time) ever has more to do than a piece.
    const auto end = std::chrono::steady_clock::now() + kSliceTime;
    const size_t start = FillPosition(f);
    do {
      f.cursor.beginEditBlock();
      open = true;
      done = f.rtf ? FillRtfPieces(f, false) : FillPieces(f, false);
      f.cursor.endEditBlock();
      open = false;
      keepCaret();
    } while (!done && FillPosition(f) - start < fillSlice &&
             std::chrono::steady_clock::now() < end);
  } catch (const std::bad_alloc&) {
    if (open) f.cursor.endEditBlock();
    CancelFill();
    p.Finish();
    FillDone(false);
    return;
  }
  if (f.rtf)
    ReadFilledBytes(f);
  else
    lazyScreenSize_ = f.units;
  p.Finish();
  if (!done) {
    ScheduleSlice();
    const size_t all = std::max<size_t>(f.rtf ? f.rtf->Size() : shown_.Bytes().size(), 1);
    FillProgress(static_cast<int>(FillPosition(f) * 100 / all));
    return;
  }
  FinishFill();
  FillDone(true);
}

size_t RichTextBox::FillPosition(const Filler& f) { return f.rtf ? f.rtf->BytesRead() : f.from; }

// The bytes of the screen text read so far, read on for what the pieces since added.
void RichTextBox::ReadFilledBytes(Filler& f) {
  if (f.screenRebuilds != screenRebuilds_ || f.readUnits > screen_.size()) {
    f.bytes.clear();  // the screen text was not only added to: read whole
    f.readUnits = 0;
    f.screenRebuilds = screenRebuilds_;
  }
  f.bytes += FromQString(screen_.mid(f.readUnits), LineBreaks::Join);
  f.readUnits = screen_.size();
}

void RichTextBox::EndRtfContent(Filler& f) {
  edit_->document()->setUndoRedoEnabled(true);
  // The bytes as set are those of what the document shows, as for any rich text set; read
  // as it went in, as a whole text takes long to read.
  ReadFilledBytes(f);
  shown_.SetRead(std::move(f.bytes), screen_);
  bytesDirty_ = true;
  index_.reset();
  Select(0, 0);
  f.layout.reset();
}

void RichTextBox::FinishFill() {
  if (!fill_) return;
  std::unique_ptr<Filler> f = std::move(fill_);
  Programmatic p(this);
  // The rest at once is laid out in steps, as a new document is; what is in already is
  // laid out.
  const bool rest = f->rtf ? !f->rtf->Done() : f->from < shown_.Bytes().size();
  if (!f->plain && rest) f->layout.emplace(*edit_->document());
  f->cursor.beginEditBlock();
  if (f->rtf) {
    FillRtfPieces(*f, true);
    f->cursor.endEditBlock();
    EndRtfContent(*f);
  } else {
    FillPieces(*f, true);
    EndPlainContent(*f, QString());
  }
  SetLocked(locked_);  // the box takes typing again if it did
  // Change fired as the fill began (or as an RTF document's slices went in), unless the
  // text read back differs from the one set.
  Bytes();
  textChanged_ = !f->rtf && !bytesAsSet_;
  lastSel_ = {-1, -1};  // a new content is a new selection
  p.Finish();
}

void RichTextBox::CancelFill() {
  if (!fill_) return;
  std::unique_ptr<Filler> f = std::move(fill_);
  if (!f->rtf) {
    f->cursor.beginEditBlock();
    EndPlainContent(*f, QString());
  }
  SetPlainContent({});
  SetLocked(locked_);
}

void RichTextBox::OnFormUnloaded() {
  Programmatic p(this);
  CancelFill();
  p.Finish();
}

std::string RichTextBox::Text() const { return Bytes(); }
std::string_view RichTextBox::TextView() const { return Bytes(); }

void RichTextBox::SetText(std::string text) {
  Programmatic p(this);
  const bool same = Bytes() == text;
  SetPlainContent(std::move(text));
  Bytes();
  textChanged_ = !same || !bytesAsSet_;
  lastSel_ = {-1, -1};  // a new content is a new selection
  p.Finish();
}

std::string RichTextBox::TextRTF() const { return WriteRtf(Document()); }

void RichTextBox::SetTextRTF(const std::string& text) {
  if (!IsRtfDocument(text)) {
    SetText(text);
    return;
  }
  SetDocument(ReadRichText(text, DefaultFormat()));
}

RichDoc RichTextBox::Document() const {
  const_cast<RichTextBox*>(this)->FinishFill();  // the content as a document is the whole one
  return DocFromQTextDocument(*edit_->document(), DefaultFormat());
}

void RichTextBox::SetDocument(const RichDoc& doc) {
  Programmatic p(this);
  CancelFill();
  std::string before = Bytes();
  {
    UsePlainView(false);
    StepwiseLayout layout(*edit_->document());
    filling_ = true;
    edit_->setExtraSelections({});
    FillQTextDocument(*edit_->document(), doc, DefaultFormat());
    edit_->document()->setDefaultFont(edit_->font());
    filling_ = false;
    RebuildScreen();
    shown_.Set(FromQString(screen_, LineBreaks::Join));
    Select(0, 0);
  }
  textChanged_ = Bytes() != before;
  lastSel_ = {-1, -1};
  p.Finish();
}

// --- the selection

std::pair<int, int> RichTextBox::SelRange() const {
  QTextCursor c = Cursor();
  return {c.selectionStart(), c.selectionEnd()};
}

void RichTextBox::Select(size_t anchorUnits, size_t positionUnits) {
  const size_t end = static_cast<size_t>(ScreenSize());
  anchorUnits = std::min(anchorUnits, end);
  positionUnits = std::min(positionUnits, end);
  QTextCursor c = Cursor();
  c.setPosition(DocFromScreen(anchorUnits, anchorUnits > positionUnits));
  c.setPosition(DocFromScreen(positionUnits, positionUnits > anchorUnits), QTextCursor::KeepAnchor);
  SetCursor(c);
}

size_t RichTextBox::SelStart() const { return ByteFromScreen(ScreenFromDoc(SelRange().first)); }

size_t RichTextBox::SelLength() const {
  auto [s, e] = SelRange();
  return ByteFromScreen(ScreenFromDoc(e)) - ByteFromScreen(ScreenFromDoc(s));
}

void RichTextBox::SetSelStart(size_t start) {
  Programmatic p(this);
  size_t u = ScreenFromByte(std::min(start, Bytes().size()));
  Select(u, u);
  p.Finish();
}

void RichTextBox::SetSelLength(size_t length) {
  Programmatic p(this);
  size_t start = SelStart();
  size_t end = start + std::min(length, Bytes().size() - start);
  Select(ScreenFromByte(start), ScreenFromByte(end));
  p.Finish();
}

std::string RichTextBox::SelText() const {
  const std::string& bytes = Bytes();
  return bytes.substr(std::min(SelStart(), bytes.size()), SelLength());
}

QTextCharFormat RichTextBox::FormatAtSelStart() const {
  QTextDocument* doc = edit_->document();
  int s = SelRange().first;
  QTextBlock b = doc->findBlock(s);
  if (b.length() <= 1) return b.charFormat();  // an empty paragraph: its mark
  QTextCursor c(doc);
  int end = b.position() + b.length() - 1;
  c.setPosition(s < end ? s + 1 : end);  // the character at s, or the last one before the end
  return c.charFormat();
}

void RichTextBox::SetSelText(const std::string& text) {
  Programmatic p(this);
  FinishFill();
  size_t start = SelStart(), length = SelLength();
  std::string spliced = Bytes();
  spliced.replace(start, length, text);
  const QTextCharFormat format = WithoutShownBreak(FormatAtSelStart());
  QTextCursor c = Cursor();
  c.beginEditBlock();
  c.removeSelectedText();
  InsertShownText(c, ToQString(text, LineBreaks::Join), format);
  c.endEditBlock();
  SetCursor(c);
  // The bytes stay exactly as given where the screen shows just that.
  shown_.Set(std::move(spliced));
  bytesDirty_ = true;
  p.Finish();
}

// --- the selection's format

template <class T, class Get>
std::optional<T> RichTextBox::SelValue(Get get) const {
  auto [s, e] = SelRange();
  if (s == e) return std::invoke(get, CharFormatOf(edit_->currentCharFormat(), DefaultFormat()));
  return RangeValue<T>(get, s, e);
}

template <class T, class Get>
std::optional<T> RichTextBox::RangeValue(Get get, int s, int e) const {
  CharFormat defaults = DefaultFormat();
  std::optional<T> value;
  bool mixed = false;
  auto take = [&](const QTextCharFormat& q) {
    T v = std::invoke(get, CharFormatOf(q, defaults));
    if (!value) value = v;
    else if (!(*value == v)) mixed = true;
  };
  QTextDocument* doc = edit_->document();
  bool anyText = false;
  for (QTextBlock b = doc->findBlock(s); b.isValid() && b.position() < e && !mixed; b = b.next()) {
    for (auto it = b.begin(); !it.atEnd() && !mixed; ++it) {
      QTextFragment f = it.fragment();
      if (f.position() < e && f.position() + f.length() > s) {
        take(f.charFormat());
        anyText = true;
      }
    }
  }
  if (!anyText) {  // only paragraph breaks are selected: the marks they carry
    for (QTextBlock b = doc->findBlock(s).next(); b.isValid() && b.position() - 1 < e && !mixed;
         b = b.next()) {
      if (!AfterShownBreak(b)) take(b.charFormat());
    }
  }
  if (mixed) return std::nullopt;
  return value;
}

void RichTextBox::MergeSel(const QTextCharFormat& f) {
  Programmatic p(this);
  FinishFill();
  edit_->mergeCurrentCharFormat(f);
  auto [s, e] = SelRange();
  if (s == e) {
    // An empty paragraph shows in its mark: it takes the format at once.
    QTextCursor c = Cursor();
    if (c.block().length() <= 1) c.mergeBlockCharFormat(f);
  }
  p.Finish();
}

std::optional<bool> RichTextBox::SelBold() const {
  return SelValue<bool>(&CharFormat::bold);
}
void RichTextBox::SetSelBold(bool on) {
  QTextCharFormat f;
  f.setFontWeight(on ? QFont::Bold : QFont::Normal);
  MergeSel(f);
}

std::optional<bool> RichTextBox::SelItalic() const {
  return SelValue<bool>(&CharFormat::italic);
}
void RichTextBox::SetSelItalic(bool on) {
  QTextCharFormat f;
  f.setFontItalic(on);
  MergeSel(f);
}

std::optional<bool> RichTextBox::SelUnderline() const {
  return SelValue<bool>(&CharFormat::underline);
}
void RichTextBox::SetSelUnderline(bool on) {
  QTextCharFormat f;
  f.setFontUnderline(on);
  MergeSel(f);
}

std::optional<uint32_t> RichTextBox::SelColor() const {
  return SelValue<uint32_t>(&CharFormat::color);
}
void RichTextBox::SetSelColor(uint32_t color) {
  QTextCharFormat f;
  f.setForeground(ColorFromNumber((color & 0x80000000u) ? color : (color & 0x00FFFFFFu)));
  MergeSel(f);
}

// `at` carries the walk from one range to the next (see ScreenFromByte).
std::pair<int, int> RichTextBox::DocRange(size_t start, size_t length, CharPos& at) const {
  const size_t end = std::min(start + std::min(length, Bytes().size()), Bytes().size());
  start = std::min(start, Bytes().size());
  const size_t s = ScreenFromByte(start, at), e = ScreenFromByte(end, at);
  const int from = DocFromScreen(s);
  return {from, e > s ? DocFromScreen(e, true) : from};
}

std::optional<uint32_t> RichTextBox::RangeColor(size_t start, size_t length) const {
  CharPos at;
  auto [s, e] = DocRange(start, length, at);
  if (s == e) return std::nullopt;
  return RangeValue<uint32_t>(&CharFormat::color, s, e);
}

void RichTextBox::SetRangeColors(const std::vector<ColorRange>& ranges) {
  if (ranges.empty()) return;
  Programmatic p(this);
  FinishFill();
  // A cursor of its own: the box's selection and caret stay where they are.
  QTextCursor c(edit_->document());
  c.beginEditBlock();
  CharPos at;  // ranges in text order find their places in one pass over the text
  for (const ColorRange& r : ranges) {
    auto [s, e] = DocRange(r.start, r.length, at);
    if (s == e) continue;
    QTextCharFormat f;
    f.setForeground(
        ColorFromNumber((r.color & 0x80000000u) ? r.color : (r.color & 0x00FFFFFFu)));
    c.setPosition(s);
    c.setPosition(e, QTextCursor::KeepAnchor);
    c.mergeCharFormat(f);
  }
  c.endEditBlock();
  p.Finish();
}

// --- marks

void RichTextBox::SetMarks(const std::vector<MarkRange>& ranges) {
  {
    Programmatic p(this);
    FinishFill();
    p.Finish();
  }
  QTextCharFormat f;
  f.setUnderlineStyle(QTextCharFormat::SpellCheckUnderline);
  f.setUnderlineColor(Qt::red);
  QList<QTextEdit::ExtraSelection> marks;
  marks.reserve(static_cast<qsizetype>(ranges.size()));
  CharPos at;  // ranges in text order find their places in one pass over the text
  for (const MarkRange& r : ranges) {
    auto [s, e] = DocRange(r.start, r.length, at);
    if (s == e) continue;
    QTextEdit::ExtraSelection mark;
    mark.cursor = QTextCursor(edit_->document());
    mark.cursor.setPosition(s);
    mark.cursor.setPosition(e, QTextCursor::KeepAnchor);
    mark.format = f;
    marks.push_back(std::move(mark));
  }
  edit_->setExtraSelections(marks);
}

std::vector<RichTextBox::MarkRange> RichTextBox::Marks() const {
  std::vector<MarkRange> out;
  for (const QTextEdit::ExtraSelection& mark : edit_->extraSelections()) {
    const size_t s = ByteFromScreen(ScreenFromDoc(mark.cursor.selectionStart()));
    const size_t e = ByteFromScreen(ScreenFromDoc(mark.cursor.selectionEnd()));
    if (e > s) out.push_back({s, e - s});
  }
  std::sort(out.begin(), out.end(),
            [](const MarkRange& a, const MarkRange& b) { return a.start < b.start; });
  return out;
}

void RichTextBox::ClearMarks(size_t start, size_t length) {
  std::vector<MarkRange> kept;
  for (const MarkRange& m : Marks()) {
    const bool overlaps = length == 0 ? m.start <= start && start < m.start + m.length
                                      : m.start < start + length && start < m.start + m.length;
    if (!overlaps) kept.push_back(m);
  }
  SetMarks(kept);
}

std::optional<std::string> RichTextBox::SelFontName() const {
  return SelValue<std::string>(&CharFormat::fontName);
}
void RichTextBox::SetSelFontName(const std::string& name) {
  if (name.empty()) InvalidValue();
  QTextCharFormat f;
  f.setFontFamilies(QStringList{ToQString(name)});
  MergeSel(f);
}

std::optional<double> RichTextBox::SelFontSize() const {
  return SelValue<double>(&CharFormat::Points);
}
void RichTextBox::SetSelFontSize(double points) {
  if (!std::isfinite(points)) InvalidValue();
  double half = std::round(points * 2);
  if (half < 1 || half > kMaxHalfPoints) InvalidValue();
  QTextCharFormat f;
  f.setFontPointSize(half / 2);
  MergeSel(f);
}

namespace {

// The paragraphs of document positions [s, e), each line whole across its shown breaks.
std::pair<QTextBlock, QTextBlock> LinesOf(const QTextDocument& doc, int s, int e) {
  QTextBlock first = doc.findBlock(s), last = doc.findBlock(e > s ? e - 1 : s);
  while (AfterShownBreak(first)) first = first.previous();
  while (AfterShownBreak(last.next())) last = last.next();
  return {first, last};
}

}  // namespace

std::optional<int> RichTextBox::SelAlignment() const {
  auto [s, e] = SelRange();
  auto [first, last] = LinesOf(*edit_->document(), s, e);
  std::optional<int> value;
  for (QTextBlock b = first; b.isValid(); b = b.next()) {
    int a = static_cast<int>(ParaAlignOf(b.blockFormat().alignment()));
    if (!value) value = a;
    else if (*value != a) return std::nullopt;
    if (b == last) break;
  }
  return value;
}

void RichTextBox::SetSelAlignment(int alignment) {
  if (alignment < 0 || alignment > 2) InvalidValue();
  Programmatic p(this);
  FinishFill();
  QTextDocument* doc = edit_->document();
  auto [s, e] = SelRange();
  auto [first, last] = LinesOf(*doc, s, e);
  QTextBlockFormat bf;
  bf.setAlignment(QtAlignment(static_cast<ParaAlign>(alignment)));
  QTextCursor c(doc);
  c.beginEditBlock();
  for (QTextBlock b = first; b.isValid(); b = b.next()) {
    c.setPosition(b.position());
    c.mergeBlockFormat(bf);
    if (b == last) break;
  }
  c.endEditBlock();
  p.Finish();
}

// --- lock and print

void RichTextBox::SetLocked(bool on) {
  if (fill_) {  // the fill's end applies it
    locked_ = on;
    return;
  }
  if (!on && plainShown_) {  // an editable text is the editor's
    locked_ = on;
    Programmatic p(this);
    SetPlainContent(Text());
    p.Finish();
  }
  locked_ = on;
  edit_->setReadOnly(on);
  if (on) {
    // Still selectable with mouse and keys, and copied from; only typing is refused.
    edit_->setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
  }
}

void RichTextBox::SelPrint() { SelPrint(CurrentPrintSink()); }

void RichTextBox::SelPrint(PrintSink& sink) {
  const_cast<RichTextBox*>(this)->FinishFill();  // the content as a document is the whole one
  auto [s, e] = SelRange();
  std::unique_ptr<QTextDocument> out;
  if (s == e) {
    out.reset(edit_->document()->clone());
  } else {
    out = std::make_unique<QTextDocument>();
    QTextCursor(out.get()).insertFragment(QTextDocumentFragment(Cursor()));
  }
  out->setDefaultFont(edit_->font());
  sink.Print(*out);
}

}  // namespace kesrow::forms
