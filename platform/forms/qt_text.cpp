#include "platform/forms/qt_text.h"

#include <QFile>
#include <QTextDocument>
#include <algorithm>

namespace kesrow::forms {

QString ToQString(std::string_view bytes, LineBreaks mode) {
  return QString::fromStdU16String(ScreenFromBytes(bytes, mode));
}

std::string FromQString(const QString& text, LineBreaks mode) {
  return BytesFromScreen(text.toStdU16String(), mode);
}

QString PlainForRichTextWidget(const QString& text) {
  if (!Qt::mightBeRichText(text)) return text;
  return "<p style='white-space:pre-wrap'>" + text.toHtmlEscaped() + "</p>";
}

namespace {

// What the widest screen holds in a small font: lines of up to 1,000 characters and 300 of
// them. Qt lays out a label's whole text to size and draw it (some 0.14 microseconds a
// character) and searches a window title whole: a Subject folded over 100,000 lines took
// seconds, what shows at most takes some 40 ms.
constexpr qsizetype kLineMax = 1000;  // UTF-16 units
constexpr int kLinesMax = 300;
constexpr QChar kEllipsis(0x2026);

// The bytes of a text that can show: each stretch between line breaks cut a little past
// what shows (a character takes up to four bytes) at a character's start, and no more of
// them than can show; a text of megabytes is so never read whole.
std::string ShowableBytes(std::string_view text) {
  constexpr size_t kBytesMax = size_t{kLineMax} * 4;
  constexpr int kStretchesMax = 2 * (kLinesMax + 1);  // CR LF ends two
  std::string out;
  size_t at = 0;
  // The next CR and LF, each looked for again only once passed (a long text may have none).
  size_t cr = std::min(text.find('\r'), text.size());
  size_t lf = std::min(text.find('\n'), text.size());
  for (int n = 0; at <= text.size() && n < kStretchesMax; ++n) {
    if (cr < at) cr = std::min(text.find('\r', at), text.size());
    if (lf < at) lf = std::min(text.find('\n', at), text.size());
    const size_t end = std::min(cr, lf);
    size_t take = std::min(end - at, kBytesMax);
    if (take < end - at) {
      for (int k = 0; k < 3 && take > 0 &&
                      (static_cast<unsigned char>(text[at + take]) & 0xC0) == 0x80;
           ++k)
        --take;
    }
    out.append(text.substr(at, take));
    if (end < text.size()) out += text[end];
    at = end + 1;
  }
  return out;
}

}  // namespace

QString ShowableText(std::string_view bytes, LineBreaks mode) {
  const QString text = bytes.size() <= static_cast<size_t>(kLineMax)
                           ? ToQString(bytes, mode)
                           : ToQString(ShowableBytes(bytes), mode);
  if (text.size() <= kLineMax && text.count(u'\n') < kLinesMax) return text;
  QString out;
  qsizetype at = 0;
  for (int lines = 0; at <= text.size(); ++lines) {
    if (lines == kLinesMax) {
      out += kEllipsis;
      break;
    }
    qsizetype end = text.indexOf(u'\n', at);
    if (end < 0) end = text.size();
    qsizetype take = std::min(end - at, kLineMax);
    if (take < end - at && text[at + take].isLowSurrogate()) --take;
    out += QStringView(text).mid(at, take);
    if (take < end - at) out += kEllipsis;
    if (end < text.size()) out += u'\n';
    at = end + 1;
  }
  return out;
}

const QString& ShownText::Set(std::string bytes) {
  bytes_ = std::move(bytes);
  shown_ = ToQString(bytes_, mode_);
  return shown_;
}

void ShownText::SetRead(std::string bytes, QString shown) {
  bytes_ = std::move(bytes);
  shown_ = std::move(shown);
}

void ShownText::SetBytes(std::string bytes) {
  bytes_ = std::move(bytes);
  shown_ = QString();
}

const QString& ShownText::Reshow() {
  shown_ = ToQString(bytes_, mode_);
  return shown_;
}

std::string ShownText::Get(const QString& current) const {
  if (current == shown_) return bytes_;
  return FromQString(current, mode_);
}

void ShownText::SetMode(LineBreaks mode) {
  if (mode == mode_) return;
  mode_ = mode;
  shown_ = ToQString(bytes_, mode_);
}

QString PathToQString(const std::string& path) {
  return QFile::decodeName(QByteArray::fromStdString(path));
}

std::string PathFromQString(const QString& path) { return QFile::encodeName(path).toStdString(); }

}  // namespace kesrow::forms
