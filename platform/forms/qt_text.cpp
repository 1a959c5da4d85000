#include "platform/forms/qt_text.h"

#include <QFile>
#include <QTextDocument>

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
