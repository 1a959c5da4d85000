// The program's pictures, drawn once: the logo, the window icon, the tray images and the
// toolbar pictures.
#pragma once

#include <QIcon>
#include <QPixmap>
#include <string>

namespace kesrow {

QPixmap ProgramLogo();  // an envelope, for the splash window
QIcon ProgramIcon();    // the windows' icon
// The tray images by number: 1 at start, 2 busy, 3 unread mail, 4 no unread mail.
QPixmap TrayImage(int number);
QPixmap MessageRowIcon();
// A toolbar button's picture by its icon name ("format-text-bold", "mail-send", ...), `size`
// pixels square: the icon theme's when the theme has that name, else the one drawn here, so
// that a desktop without an icon theme shows the same buttons. Names beginning "kesrow-" are
// the program's own.
QPixmap ToolbarPicture(const std::string& name, int size);
// The picture drawn here for that name (or the style's own); null for a name without one.
QPixmap DrawnToolbarPicture(const std::string& name, int size);
// The style's question-mark and help pictures, `size` pixels square.
QPixmap QuestionPicture(int size);
QPixmap HelpPicture(int size);
// A small yellow close box, 9 pixels square.
QPixmap CloseBoxPicture();

}  // namespace kesrow
