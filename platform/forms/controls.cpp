/*
 * Builds the concrete controls on Qt widgets: labels, text boxes, command, check and option
 * buttons, picture boxes, images, frames, shapes, lines, scroll bars and timers. Each constructor
 * gives Control a new native widget and says whether it is windowed, then sets that widget up.
 * Setters keep the value in a field and push it to the widget, so CopyDesignFrom can copy the
 * fields of the lowest array element. Changes made by code run under ChangedByCode on
 * programmatic_ or a QSignalBlocker, so the widget's own signals are not taken as user actions;
 * the setter then raises Change or Click once itself. TextBox turns the widget's screen positions
 * into byte offsets of its std::string text through shown_.
 */
#include "platform/forms/controls.h"

#include <QCheckBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QPlainTextEdit>
#include <QProxyStyle>
#include <QPushButton>
#include <QRadioButton>
#include <QScrollBar>
#include <QSignalBlocker>
#include <QStyleOptionButton>
#include <QStylePainter>
#include <QTextBlock>
#include <QTimer>
#include <algorithm>
#include <climits>

#include "platform/core/app_error.h"
#include "platform/forms/form_internal.h"
#include "platform/forms/units.h"

namespace kesrow::forms {
namespace {

// Any value other than right or centre, including unknown ones, gives left alignment.
Qt::Alignment HAlign(int alignment) {
  switch (alignment) {
    case vbRightJustify: return Qt::AlignRight;
    case vbCenter: return Qt::AlignHCenter;
    default: return Qt::AlignLeft;
  }
}

// The masking character of a password box, as the style hint Qt asks for.
class PasswordStyle final : public QProxyStyle {
 public:
  explicit PasswordStyle(QChar ch) : ch_(ch) {}
  int styleHint(StyleHint hint, const QStyleOption* option, const QWidget* widget,
                QStyleHintReturn* ret) const override {
    // Only the password-character hint is answered here; every other hint goes to the base style
    // unchanged.
    if (hint == QStyle::SH_LineEdit_PasswordCharacter) return ch_.unicode();
    return QProxyStyle::styleHint(hint, option, widget, ret);
  }

 private:
  QChar ch_;
};

}  // namespace

// ---------------------------------------------------------------- Label

Label::Label(Container& c, const std::string& caption)
    : Control(c, new QLabel, false), pacer_(Widget(), [this] { ShowCaption(); }) {
  // Plain text, so the caption's characters are shown as typed and never read as markup.
  Native()->setTextFormat(Qt::PlainText);
  Native()->setWordWrap(true);
  Native()->setAlignment(Qt::AlignLeft | Qt::AlignTop);
  // A label has no click of its own: Click comes from a press and release on it, and the mouse
  // does not reach the window below.
  SetClickFromMouse(true);
  SetConsumeMouse(true);
  caption_ = caption;
  // The constructor shows the caption at once instead of going through the pacer.
  Native()->setText(ShowableText(caption, LineBreaks::Join));
}

QLabel* Label::Native() const { return static_cast<QLabel*>(Widget()); }

// With AutoSize the text is shown and measured at once, so a size read right after sees the new
// caption; otherwise the pacer is told of the change and shows it later through ShowCaption.
void Label::SetCaption(const std::string& caption) {
  caption_ = caption;
  // A label that sizes itself to its text has its size read at once.
  if (autoSize_)
    pacer_.ShowNow();
  else
    pacer_.Changed();
  // Change is raised at once, even when the text appears later.
  Change();
}

void Label::ShowCaption() {
  Native()->setText(ShowableText(caption_, LineBreaks::Join));
  Fit();
}

// Word wrap is off only for an auto-sized label without WordWrap. Auto-sized with WordWrap keeps
// its width and grows or shrinks in height to the wrapped text, never below one line; without
// WordWrap it takes the text's natural width and height.
void Label::Fit() {
  QLabel* l = Native();
  l->setWordWrap(!autoSize_ || wordWrap_);
  if (!autoSize_) return;
  if (wordWrap_) {
    l->resize(l->width(), std::max(l->heightForWidth(l->width()), l->sizeHint().height()));
  } else {
    l->resize(l->sizeHint());
  }
}

void Label::SetAutoSize(bool on) {
  autoSize_ = on;
  // A caption still waiting in the pacer is shown first, so Fit measures the current text.
  if (on && pacer_.Pending()) pacer_.ShowNow();
  Fit();
}
void Label::SetWordWrap(bool on) {
  wordWrap_ = on;
  Fit();
}
void Label::FontChanged() { Fit(); }

void Label::SetAlignment(int alignment) {
  alignment_ = alignment;
  Native()->setAlignment(HAlign(alignment) | Qt::AlignTop);
}

void Label::SetBackStyle(int style) {
  // 0 is transparent; any other style fills the background.
  opaque_ = style != 0;
  Native()->setAutoFillBackground(opaque_);
}

void Label::ApplyBackColor(const QColor& c) {
  QPalette p = Native()->palette();
  p.setColor(QPalette::Window, c);
  Native()->setPalette(p);
  // Setting the palette is followed by the fill flag again, so a transparent label stays
  // transparent after a colour change.
  Native()->setAutoFillBackground(opaque_);
}

void Label::SetBorderStyle(int style) {
  Native()->setFrameStyle(style ? (QFrame::Box | QFrame::Plain) : QFrame::NoFrame);
}

void Label::CopyDesignFrom(const Control& other) {
  auto& o = static_cast<const Label&>(other);
  // The sizing flags are copied before Control::CopyDesignFrom, so any Fit it sets off already
  // sees them.
  autoSize_ = o.autoSize_;
  wordWrap_ = o.wordWrap_;
  SetBackStyle(o.BackStyle());
  Control::CopyDesignFrom(other);
  SetAlignment(o.alignment_);
  Native()->setFrameStyle(o.Native()->frameStyle());
  caption_ = o.caption_;
  // The copied caption is shown and fitted at once.
  pacer_.ShowNow();
}

// ---------------------------------------------------------------- TextBox

TextBox::TextBox(Container& c, const std::string& text) : Control(c, new QLineEdit, true) {
  // Connects the new QLineEdit's signals and applies the stored settings.
  Build(false);
  if (!text.empty()) {
    // The first text is set under ChangedByCode, so the constructor raises no Change.
    ChangedByCode byCode(programmatic_);
    SetCurrent(shown_.Set(text));
  }
}

// Exactly one of these two returns a widget, chosen by multi_.
QLineEdit* TextBox::LineEdit() const { return multi_ ? nullptr : static_cast<QLineEdit*>(Widget()); }
QPlainTextEdit* TextBox::PlainTextEdit() const {
  return multi_ ? static_cast<QPlainTextEdit*>(Widget()) : nullptr;
}

// Connects textChanged of the current widget to Edited and reapplies the stored settings; it has
// to run after each ReplaceWidget, since the new widget has none of this.
void TextBox::Build(bool multi) {
  if (multi) {
    auto* e = static_cast<QPlainTextEdit*>(Widget());
    QObject::connect(e, &QPlainTextEdit::textChanged, e, [this] { Edited(); });
    // In a multi-line box the mouse events land on the viewport, not on the edit itself.
    WatchMouseOf(e->viewport());
    e->setReadOnly(locked_);
  } else {
    auto* e = static_cast<QLineEdit*>(Widget());
    QObject::connect(e, &QLineEdit::textChanged, e, [this] { Edited(); });
    e->setReadOnly(locked_);
    // A MaxLength of 0 means no limit, which Qt expresses as INT_MAX.
    e->setMaxLength(maxLength_ > 0 ? maxLength_ : INT_MAX);
    e->setAlignment(HAlign(alignment_));
  }
}

void TextBox::Edited() {
  // Only a user's edit raises Change here; SetText raises its own.
  if (!programmatic_) Change();
}

QString TextBox::Current() const {
  if (auto* e = LineEdit()) return e->text();
  return PlainTextEdit()->toPlainText();
}

void TextBox::SetCurrent(const QString& s) {
  if (auto* e = LineEdit()) {
    e->setText(s);
    e->setCursorPosition(0);
  } else {
    PlainTextEdit()->setPlainText(s);
  }
}

// The text is read with the old line-break mode before the switch, then stored again through
// shown_ with the new one, so the same text survives the change of widget.
void TextBox::SetMultiLine(bool on) {
  if (on == multi_) return;
  std::string text = Text();
  multi_ = on;
  shown_.SetMode(on ? LineBreaks::Join : LineBreaks::Keep);
  QWidget* w;
  if (on) {
    auto* e = new QPlainTextEdit;
    // Tab moves the focus instead of typing a tab into the box.
    e->setTabChangesFocus(true);
    w = e;
  } else {
    w = new QLineEdit;
  }
  ReplaceWidget(w);
  Build(on);
  // The stored scroll bars are put on the new widget; on a single-line box this only records them.
  SetScrollBars(scrollBars_);
  // Carrying the text over raises no Change.
  ChangedByCode byCode(programmatic_);
  SetCurrent(shown_.Set(text));
}

// 0 none, 1 horizontal, 2 vertical, 3 both; a horizontal bar turns line wrapping off so long lines
// scroll instead. Only a multi-line box shows them, but the value is kept for a later switch.
void TextBox::SetScrollBars(int bars) {
  scrollBars_ = bars;
  auto* e = PlainTextEdit();
  if (!e) return;
  bool horizontal = bars == 1 || bars == 3;
  bool vertical = bars == 2 || bars == 3;
  e->setLineWrapMode(horizontal ? QPlainTextEdit::NoWrap : QPlainTextEdit::WidgetWidth);
  e->setHorizontalScrollBarPolicy(horizontal ? Qt::ScrollBarAlwaysOn : Qt::ScrollBarAlwaysOff);
  e->setVerticalScrollBarPolicy(vertical ? Qt::ScrollBarAlwaysOn : Qt::ScrollBarAlwaysOff);
}

std::string TextBox::Text() const { return shown_.Get(Current()); }

void TextBox::SetText(const std::string& text) {
  // Setting the same text returns early and raises no Change.
  if (text == Text()) return;
  {
    ChangedByCode byCode(programmatic_);
    SetCurrent(shown_.Set(text));
  }
  // Change is raised once, after the guard ends, while the textChanged path stayed silent.
  Change();
}

void TextBox::SetPasswordChar(const std::string& ch) {
  // Only the first byte is kept; an empty string turns masking off.
  passwordChar_ = ch.substr(0, 1);
  auto* e = LineEdit();
  if (!e) return;
  if (passwordChar_.empty()) {
    e->setEchoMode(QLineEdit::Normal);
    return;
  }
  QString c = ToQString(passwordChar_);
  // If that byte converts to no character, '*' masks the text instead.
  auto* style = new PasswordStyle(c.isEmpty() ? QChar('*') : c.at(0));
  // The style is owned by the edit and freed with it.
  style->setParent(e);
  e->setStyle(style);
  e->setEchoMode(QLineEdit::Password);
}

// Build reapplies locked_ to a widget that replaces this one.
void TextBox::SetLocked(bool on) {
  locked_ = on;
  if (auto* e = LineEdit())
    e->setReadOnly(on);
  else
    PlainTextEdit()->setReadOnly(on);
}

void TextBox::SetMaxLength(int length) {
  // A negative length is taken as 0, that is no limit.
  maxLength_ = std::max(0, length);
  if (auto* e = LineEdit()) e->setMaxLength(maxLength_ > 0 ? maxLength_ : INT_MAX);
}

void TextBox::SetAlignment(int alignment) {
  alignment_ = alignment;
  if (auto* e = LineEdit()) e->setAlignment(HAlign(alignment));
}

// The widget counts in screen units of its QString; the result is converted to a byte offset in
// Text(). With no selection the caret position is used.
size_t TextBox::SelStart() const {
  size_t units;
  if (auto* e = LineEdit())
    units = e->hasSelectedText() ? e->selectionStart() : e->cursorPosition();
  else
    units = PlainTextEdit()->textCursor().selectionStart();
  return BytePosFromScreenPos(Text(), units, shown_.Mode());
}

// Both ends are converted to bytes before subtracting, so a character that takes several bytes
// counts by its bytes.
size_t TextBox::SelLength() const {
  size_t start, end;
  if (auto* e = LineEdit()) {
    if (!e->hasSelectedText()) return 0;
    start = e->selectionStart();
    end = e->selectionEnd();
  } else {
    QTextCursor c = PlainTextEdit()->textCursor();
    start = c.selectionStart();
    end = c.selectionEnd();
  }
  std::string bytes = Text();
  return BytePosFromScreenPos(bytes, end, shown_.Mode()) -
         BytePosFromScreenPos(bytes, start, shown_.Mode());
}

// Positions are screen units. A line edit selects forward from startUnits, and an end not past the
// start only moves the caret; in a multi-line box the anchor sits at the start and the cursor at
// the end.
void TextBox::Select(size_t startUnits, size_t endUnits) {
  if (auto* e = LineEdit()) {
    if (endUnits > startUnits)
      e->setSelection(int(startUnits), int(endUnits - startUnits));
    else
      e->setCursorPosition(int(startUnits));
  } else {
    QTextCursor c = PlainTextEdit()->textCursor();
    c.setPosition(int(startUnits));
    c.setPosition(int(endUnits), QTextCursor::KeepAnchor);
    PlainTextEdit()->setTextCursor(c);
  }
}

void TextBox::SetSelStart(size_t start) {
  std::string bytes = Text();
  // A start past the end of the text is clamped to its byte length, and the selection collapses
  // there.
  size_t u = ScreenPosFromBytePos(bytes, std::min(start, bytes.size()), shown_.Mode());
  Select(u, u);
}

void TextBox::SetSelLength(size_t length) {
  std::string bytes = Text();
  size_t start = SelStart();
  // The length is clamped to the bytes left: for 10 bytes, start 7 and length 5 the end is 10.
  size_t end = start + std::min(length, bytes.size() - start);
  Select(ScreenPosFromBytePos(bytes, start, shown_.Mode()),
         ScreenPosFromBytePos(bytes, end, shown_.Mode()));
}

std::string TextBox::SelText() const {
  std::string bytes = Text();
  // A start past the text is clamped, giving an empty string.
  return bytes.substr(std::min(SelStart(), bytes.size()), SelLength());
}

// The selection is replaced through SetText, so Change fires when the text differs; the caret then
// goes after the inserted bytes. For "hello" with start 1, length 3 and "X", the text becomes
// "hXo" and SelStart 2.
void TextBox::SetSelText(const std::string& text) {
  std::string bytes = Text();
  size_t start = std::min(SelStart(), bytes.size());
  size_t length = SelLength();
  SetText(bytes.substr(0, start) + text + bytes.substr(start + length));
  SetSelStart(start + text.size());
}

void TextBox::CopyDesignFrom(const Control& other) {
  auto& o = static_cast<const TextBox&>(other);
  // MultiLine is copied first because it may replace the widget; the setters after it then act on
  // the new one.
  SetMultiLine(o.multi_);
  SetScrollBars(o.scrollBars_);
  Control::CopyDesignFrom(other);
  SetPasswordChar(o.passwordChar_);
  SetLocked(o.locked_);
  SetMaxLength(o.maxLength_);
  SetAlignment(o.alignment_);
  // The copied text raises no Change.
  ChangedByCode byCode(programmatic_);
  SetCurrent(shown_.Set(o.Text()));
}

// ---------------------------------------------------------------- CommandButton

CommandButton::CommandButton(Container& c, const std::string& caption)
    : Control(c, new QPushButton, true) {
  Native()->setAutoDefault(true);  // Enter presses the button that has the focus
  // Click is raised from the widget's own click signal.
  QObject::connect(Native(), &QPushButton::clicked, Native(), [this] { Click(); });
  SetCaption(caption);
}

QPushButton* CommandButton::Native() const { return static_cast<QPushButton*>(Widget()); }

void CommandButton::SetCaption(const std::string& caption) {
  caption_ = caption;
  Native()->setText(ToQString(caption));
}

// Default and cancel buttons are recorded on the form, so a form holds at most one of each.
bool CommandButton::Default() const { return Parent().defaultButton_ == this; }
bool CommandButton::Cancel() const { return Parent().cancelButton_ == this; }

void CommandButton::SetDefault(bool on) {
  Form& f = Parent();
  if (on) {
    // The previous default button loses its native flag, so only one is drawn as the default.
    if (f.defaultButton_ && f.defaultButton_ != this) f.defaultButton_->Native()->setDefault(false);
    f.defaultButton_ = this;
  } else if (f.defaultButton_ == this) {
    f.defaultButton_ = nullptr;
  }
  Native()->setDefault(on);
}

// Only the form's record changes; the native widget is not touched.
void CommandButton::SetCancel(bool on) {
  Form& f = Parent();
  if (on)
    f.cancelButton_ = this;
  else if (f.cancelButton_ == this)
    f.cancelButton_ = nullptr;
}

// Raises Click directly, without going through the widget.
void CommandButton::PerformClick() { Click(); }

void CommandButton::CopyDesignFrom(const Control& other) {
  Control::CopyDesignFrom(other);
  SetCaption(static_cast<const CommandButton&>(other).caption_);
}

// ---------------------------------------------------------------- CheckBox

namespace {
// A user's click toggles between clear and ticked; grey is set by code only.
class CheckWidget final : public QCheckBox {
 protected:
  // The partly ticked state is skipped: a grey box clicked becomes ticked, a ticked one clear.
  void nextCheckState() override {
    setCheckState(checkState() == Qt::Checked ? Qt::Unchecked : Qt::Checked);
  }
};
}  // namespace

CheckBox::CheckBox(Container& c, const std::string& caption) : Control(c, new CheckWidget, true) {
  QObject::connect(Native(), &QCheckBox::clicked, Native(), [this] {
    // The value is read after the widget toggled, and tristate is dropped so the user cannot bring
    // grey back.
    value_ = Native()->checkState() == Qt::Checked ? 1 : 0;
    Native()->setTristate(false);
    Click();
  });
  SetCaption(caption);
}

QCheckBox* CheckBox::Native() const { return static_cast<QCheckBox*>(Widget()); }

void CheckBox::SetCaption(const std::string& caption) {
  caption_ = caption;
  Native()->setText(ToQString(caption));
}

void CheckBox::SetValue(int value) {
  // Accepts 0 clear, 1 ticked and 2 grey; any other number goes to InvalidValue.
  if (value < 0 || value > 2) InvalidValue();
  if (value == value_) return;
  value_ = value;
  {
    // The widget's signals are blocked while it is updated; Click is then raised once below, so a
    // change by code fires Click as a user's click does.
    QSignalBlocker block(Native());
    Native()->setTristate(value == 2);
    Native()->setCheckState(value == 2 ? Qt::PartiallyChecked
                                       : value == 1 ? Qt::Checked : Qt::Unchecked);
  }
  Click();
}

void CheckBox::CopyDesignFrom(const Control& other) {
  Control::CopyDesignFrom(other);
  SetCaption(static_cast<const CheckBox&>(other).caption_);
}

// ---------------------------------------------------------------- OptionButton

namespace {
// With the graphical style it is drawn as a push button, down while selected, and the whole
// button takes the click.
class OptionWidget final : public QRadioButton {
 public:
  bool graphical = false;

 protected:
  // In graphical style it is drawn as a push button, sunken while selected or pressed, raised
  // otherwise.
  void paintEvent(QPaintEvent* e) override {
    if (!graphical) {
      QRadioButton::paintEvent(e);
      return;
    }
    QStylePainter p(this);
    QStyleOptionButton o;
    o.initFrom(this);
    o.text = text();
    o.state |= isChecked() || isDown() ? QStyle::State_On | QStyle::State_Sunken
                                       : QStyle::State_Raised;
    p.drawControl(QStyle::CE_PushButton, o);
  }
  bool hitButton(const QPoint& pos) const override {
    // In graphical style a press anywhere in the widget counts, not just on the indicator and
    // text.
    return graphical ? rect().contains(pos) : QRadioButton::hitButton(pos);
  }
};
}  // namespace

OptionButton::OptionButton(Container& c, const std::string& caption)
    : Control(c, new OptionWidget, true) {
  QObject::connect(Native(), &QRadioButton::clicked, Native(), [this] { Click(); });
  SetCaption(caption);
}

QRadioButton* OptionButton::Native() const { return static_cast<QRadioButton*>(Widget()); }

void OptionButton::SetCaption(const std::string& caption) {
  caption_ = caption;
  Native()->setText(ToQString(caption));
}

bool OptionButton::Value() const { return Native()->isChecked(); }

// Selecting by code raises Click; clearing raises none.
void OptionButton::SetValue(bool on) {
  if (on == Value()) return;
  {
    QSignalBlocker block(Native());
    if (on) {
      Native()->setChecked(true);
    } else {
      Native()->setAutoExclusive(false);  // an exclusive button cannot be cleared otherwise
      Native()->setChecked(false);
      Native()->setAutoExclusive(true);
    }
  }
  if (on) Click();
}

void OptionButton::SetStyle(int style) {
  // Only the standard and graphical styles are accepted.
  if (style != vbButtonStandard && style != vbButtonGraphical) InvalidValue();
  style_ = style;
  static_cast<OptionWidget*>(Widget())->graphical = style == vbButtonGraphical;
  Widget()->update();
}

void OptionButton::CopyDesignFrom(const Control& other) {
  Control::CopyDesignFrom(other);
  SetCaption(static_cast<const OptionButton&>(other).caption_);
  SetStyle(static_cast<const OptionButton&>(other).style_);
}

// ---------------------------------------------------------------- PictureBox, Image

class PictureWidget final : public QWidget {
 public:
  explicit PictureWidget(PictureBox* owner) : owner_(owner) {}

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter p(this);
    // A border takes one pixel, so the picture is drawn one pixel in from each edge.
    int b = owner_->border_ ? 1 : 0;
    if (!owner_->picture_.isNull()) p.drawPixmap(b, b, owner_->picture_);
    if (b) {
      p.setPen(palette().color(QPalette::Dark));
      p.drawRect(rect().adjusted(0, 0, -1, -1));
    }
  }

 private:
  PictureBox* owner_;
};

PictureBox::PictureBox(Container& c) : Control(c, new PictureWidget(this), true) {
  QWidget* w = Widget();
  QPalette p = w->palette();
  p.setColor(QPalette::Window, ColorFromNumber(0x8000000F));  // button face until set
  w->setPalette(p);
  w->setAutoFillBackground(true);
  SetClickFromMouse(true);
  SetConsumeMouse(true);
}

void PictureBox::SetPicture(const QPixmap& picture) {
  picture_ = picture;
  // With AutoSize the widget fits the picture plus two pixels for the border: a 32x32 picture with
  // a border gives 34x34. A null picture leaves the size as it is.
  if (autoSize_ && !picture.isNull()) {
    int b = border_ ? 2 : 0;
    Widget()->resize(picture.width() + b, picture.height() + b);
  }
  Widget()->update();
}

void PictureBox::SetAutoSize(bool on) {
  autoSize_ = on;
  // Reapplying the current picture resizes the widget to it at once.
  SetPicture(picture_);
}

void PictureBox::SetBorderStyle(int style) {
  // Only repaints; a nonzero style draws the frame on the next paint.
  border_ = style;
  Widget()->update();
}

class ImageWidget final : public QWidget {
 public:
  explicit ImageWidget(Image* owner) : owner_(owner) {}

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter p(this);
    if (!owner_->picture_.isNull()) {
      // Stretched, the picture fills the whole widget; otherwise it is drawn at its own size from
      // the top left.
      if (owner_->stretch_)
        p.drawPixmap(rect(), owner_->picture_);
      else
        p.drawPixmap(0, 0, owner_->picture_);
    }
    if (owner_->border_) {
      p.setPen(Qt::black);
      p.drawRect(rect().adjusted(0, 0, -1, -1));
    }
  }

 private:
  Image* owner_;
};

Image::Image(Container& c) : Control(c, new ImageWidget(this), false) {
  SetClickFromMouse(true);
  SetConsumeMouse(true);
}

void Image::SetPicture(const QPixmap& picture) {
  picture_ = picture;
  // An unstretched image takes the size of its picture; a stretched one keeps its own size.
  if (!stretch_ && !picture.isNull()) Widget()->resize(picture.size());
  Widget()->update();
}

void Image::SetStretch(bool on) {
  stretch_ = on;
  SetPicture(picture_);
}

void Image::SetBorderStyle(int style) {
  border_ = style;
  Widget()->update();
}

void Image::CopyDesignFrom(const Control& other) {
  auto& o = static_cast<const Image&>(other);
  stretch_ = o.stretch_;
  border_ = o.border_;
  Control::CopyDesignFrom(other);
  // The picture is assigned directly, so the widget is not resized to it here.
  picture_ = o.picture_;
}

// ---------------------------------------------------------------- Frame

Frame::Frame(Container& c, const std::string& caption) : Control(c, new QGroupBox, true) {
  SetClickFromMouse(true);
  SetConsumeMouse(true);
  SetCaption(caption);
}

QGroupBox* Frame::Native() const { return static_cast<QGroupBox*>(Widget()); }

void Frame::SetCaption(const std::string& caption) {
  caption_ = caption;
  Native()->setTitle(ToQString(caption));
}

void Frame::SetBorderStyle(int style) {
  // Style 0 removes the border with a style sheet; any other style clears the sheet and brings the
  // default back.
  Native()->setStyleSheet(style ? QString() : QStringLiteral("QGroupBox { border: none; }"));
}

// ---------------------------------------------------------------- Shape, Line

class ShapeWidget final : public QWidget {
 public:
  explicit ShapeWidget(Shape* owner) : owner_(owner) {
    // The shape lets the mouse through to whatever lies beneath it.
    setAttribute(Qt::WA_TransparentForMouseEvents);
  }

 protected:
  void paintEvent(QPaintEvent*) override {
    const Shape& s = *owner_;
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    int w = s.borderWidth_;
    // The rectangle is moved in by half the pen width so the stroke stays inside the widget.
    QRectF r = QRectF(rect()).adjusted(w / 2.0, w / 2.0, -w / 2.0, -w / 2.0);
    // Shapes 1, 3 and 5 are made square, centred on the smaller side: a 99x59 rectangle becomes
    // 59x59.
    if (s.shape_ == 1 || s.shape_ == 3 || s.shape_ == 5) {  // square and circle
      double side = std::min(r.width(), r.height());
      r = QRectF(r.center().x() - side / 2, r.center().y() - side / 2, side, side);
    }
    QPainterPath path;
    // 2 and 3 are ellipses, 4 and 5 rounded rectangles with corners one eighth of the width and
    // height; any other value is a plain rectangle.
    if (s.shape_ == 2 || s.shape_ == 3)
      path.addEllipse(r);
    else if (s.shape_ == 4 || s.shape_ == 5)
      path.addRoundedRect(r, r.width() / 8, r.height() / 8);
    else
      path.addRect(r);
    // Back colour first, then the fill colour when FillStyle is 0, and the border last, on top.
    if (s.backStyle_) p.fillPath(path, s.back_);
    if (s.fillStyle_ == 0) p.fillPath(path, s.fill_);
    if (s.borderStyle_) {
      p.setPen(QPen(s.border_, w));
      p.drawPath(path);
    }
  }

 private:
  Shape* owner_;
};

Shape::Shape(Container& c) : Control(c, new ShapeWidget(this), false) {}

void Shape::SetShape(int shape) {
  shape_ = shape;
  Widget()->update();
}
void Shape::SetBorderColor(uint32_t color) {
  border_ = ColorFromNumber(color);
  Widget()->update();
}
void Shape::SetBorderWidth(int pixels) {
  // A width below one pixel is raised to one.
  borderWidth_ = std::max(1, pixels);
  Widget()->update();
}
void Shape::SetBorderStyle(int style) {
  borderStyle_ = style;
  Widget()->update();
}
void Shape::SetFillColor(uint32_t color) {
  fill_ = ColorFromNumber(color);
  Widget()->update();
}
void Shape::SetFillStyle(int style) {
  fillStyle_ = style;
  Widget()->update();
}
void Shape::SetBackStyle(int style) {
  backStyle_ = style;
  Widget()->update();
}
void Shape::ApplyBackColor(const QColor& c) {
  back_ = c;
  Widget()->update();
}

class LineWidget final : public QWidget {
 public:
  explicit LineWidget(Line* owner) : owner_(owner) {
    setAttribute(Qt::WA_TransparentForMouseEvents);
  }

 protected:
  void paintEvent(QPaintEvent*) override {
    const Line& l = *owner_;
    QPainter p(this);
    p.setPen(QPen(l.color_, l.width_));
    // The end points are in twips on the container; subtracting the widget's own position puts
    // them in its coordinates.
    QPoint origin = pos();
    p.drawLine(QPoint(PixelsFromTwips(l.x1_), PixelsFromTwips(l.y1_)) - origin,
               QPoint(PixelsFromTwips(l.x2_), PixelsFromTwips(l.y2_)) - origin);
  }

 private:
  Line* owner_;
};

Line::Line(Container& c) : Control(c, new LineWidget(this), false) {}

void Line::SetPoints(int64_t x1, int64_t y1, int64_t x2, int64_t y2) {
  x1_ = x1, y1_ = y1, x2_ = x2, y2_ = y2;
  // The widget covers the line's bounding box padded by the pen width on every side, so the stroke
  // is not clipped: end points at pixels (10,20) and (50,20) with width 2 give a box from (8,18)
  // to (52,22).
  int pad = width_;
  QRect r = QRect(QPoint(PixelsFromTwips(x1), PixelsFromTwips(y1)),
                  QPoint(PixelsFromTwips(x2), PixelsFromTwips(y2)))
                .normalized()
                .adjusted(-pad, -pad, pad, pad);
  Widget()->setGeometry(r);
  Widget()->update();
}

void Line::SetBorderColor(uint32_t color) {
  color_ = ColorFromNumber(color);
  Widget()->update();
}

void Line::SetBorderWidth(int pixels) {
  width_ = std::max(1, pixels);
  // The padding depends on the width, so the geometry is worked out again.
  SetPoints(x1_, y1_, x2_, y2_);
}

// ---------------------------------------------------------------- ScrollBar

ScrollBar::ScrollBar(Container& c, bool vertical) : Control(c, new QScrollBar, true) {
  QScrollBar* s = Native();
  s->setOrientation(vertical ? Qt::Vertical : Qt::Horizontal);
  s->setRange(min_, max_);
  QObject::connect(s, &QScrollBar::valueChanged, s, [this] {
    // Changes made by code are ignored here; their setter raises Change itself.
    if (programmatic_) return;
    // Dragging the thumb raises Scroll; arrows, track clicks and keys raise Change.
    if (Native()->isSliderDown())
      Scroll();
    else
      Change();
  });
  // Letting go of the thumb raises one last Change.
  QObject::connect(s, &QScrollBar::sliderReleased, s, [this] { Change(); });
}

QScrollBar* ScrollBar::Native() const { return static_cast<QScrollBar*>(Widget()); }

// Min may be above Max; Qt needs the lower bound first, so the range is ordered and the bar drawn
// inverted. Min 100 and Max 0 give range 0 to 100, inverted. A value clamped by the new range
// raises no Change.
void ScrollBar::ApplyRange() {
  ChangedByCode byCode(programmatic_);
  Native()->setInvertedAppearance(min_ > max_);
  Native()->setRange(std::min(min_, max_), std::max(min_, max_));
}

int ScrollBar::Value() const { return Native()->value(); }

void ScrollBar::SetValue(int value) {
  // Checked against the ordered range, so it works when Min is above Max.
  if (value < std::min(min_, max_) || value > std::max(min_, max_)) InvalidValue();
  if (value == Value()) return;
  {
    ChangedByCode byCode(programmatic_);
    Native()->setValue(value);
  }
  Change();
}

void ScrollBar::SetMin(int v) {
  min_ = v;
  ApplyRange();
}
void ScrollBar::SetMax(int v) {
  max_ = v;
  ApplyRange();
}
int ScrollBar::SmallChange() const { return Native()->singleStep(); }
void ScrollBar::SetSmallChange(int v) { Native()->setSingleStep(v); }
int ScrollBar::LargeChange() const { return Native()->pageStep(); }
void ScrollBar::SetLargeChange(int v) { Native()->setPageStep(v); }

// ---------------------------------------------------------------- Timer

Timer::Timer(Container& c, int intervalMs, bool enabled)
    : Control(c, new QWidget, false), interval_(0), enabled_(enabled) {
  // The hidden widget only anchors the QTimer, which it owns, and takes no mouse.
  Widget()->hide();
  Widget()->setAttribute(Qt::WA_TransparentForMouseEvents);
  timer_ = new QTimer(Widget());
  QObject::connect(timer_, &QTimer::timeout, Widget(), [this] {
    // Ticks are raised only while the form is loaded.
    if (Parent().IsLoaded()) TickNow();
  });
  // An interval out of range falls back to 0, which keeps the timer stopped.
  if (!SetInterval(intervalMs)) SetInterval(0);
}

bool Timer::SetInterval(int ms) {
  // Outside 0 to kMaxInterval it returns false and changes nothing.
  if (ms < 0 || ms > kMaxInterval) return false;
  interval_ = ms;
  Restart();
  return true;
}

void Timer::SetEnabled(bool on) {
  enabled_ = on;
  Restart();
}

void Timer::Restart() {
  // Runs only when enabled, with a positive interval and a form that is not unloaded; starting
  // again restarts the countdown.
  if (enabled_ && interval_ > 0 && Parent().State() != FormState::Unloaded)
    timer_->start(interval_);
  else
    timer_->stop();
}

bool Timer::TickNow() {
  // ticking_ stops a tick from starting while another is still running in Tick; the result tells
  // whether Tick ran.
  if (!enabled_ || interval_ <= 0 || ticking_) return false;
  ticking_ = true;
  Tick();
  ticking_ = false;
  return true;
}

// Restart also refuses to start again while the form stays unloaded.
void Timer::OnFormUnloaded() { timer_->stop(); }

}  // namespace kesrow::forms
