// Program bytes to screen text and back, for the Qt widgets (rules in platform/core/screen_text.h).
#pragma once

#include <QString>
#include <string>
#include <string_view>

#include "platform/core/screen_text.h"

namespace kesrow::forms {

QString ToQString(std::string_view bytes, LineBreaks mode = LineBreaks::Keep);
std::string FromQString(const QString& text, LineBreaks mode = LineBreaks::Keep);

// What can show of a text that may be far too long to show whole (a caption or title of
// megabytes): lines of up to 1,000 characters, 300 of them, an ellipsis where it is cut;
// only the bytes that can show are read.
QString ShowableText(std::string_view bytes, LineBreaks mode);

// A file path's bytes as Qt names the file, and back (the file system's own encoding, not
// the screen-text rules).
QString PathToQString(const std::string& path);
std::string PathFromQString(const QString& path);

// A text that Qt would take for rich text (a tool-tip, a box's label), made to show as typed.
QString PlainForRichTextWidget(const QString& text);

// The bytes a widget shows, kept so that reading back what was set gives exactly those bytes
// (Windows-1252 bytes, lone CRs), while text the user changed comes back as UTF-8.
class ShownText {
 public:
  explicit ShownText(LineBreaks mode = LineBreaks::Keep) : mode_(mode) {}
  // Remembers `bytes` and gives the text to show for them.
  const QString& Set(std::string bytes);
  // Remembers `bytes` read from `shown` (FromQString of it, made by the caller piece by
  // piece), without reading them again.
  void SetRead(std::string bytes, QString shown);
  // The bytes of what the widget shows now.
  std::string Get(const QString& current) const;
  // Whether `current` is what the remembered bytes show as (Get gives them unchanged).
  bool Shows(const QString& current) const { return current == shown_; }
  const std::string& Bytes() const { return bytes_; }
  // A big text is kept as its bytes alone while the widget shows just those (the screen
  // text would be a second copy of what the widget holds): SetBytes remembers bytes
  // without their screen text, Reshow makes it again.
  void SetBytes(std::string bytes);
  const QString& Reshow();
  LineBreaks Mode() const { return mode_; }
  void SetMode(LineBreaks mode);

 private:
  LineBreaks mode_;
  std::string bytes_;
  QString shown_;
};

}  // namespace kesrow::forms
