// The program's pictures, drawn once: the logo, the window icon, the tray images and the
// toolbar images.
#pragma once

#include <QIcon>
#include <QPixmap>
#include <string>

namespace kesrow {

QPixmap ProgramLogo();  // an envelope, for the splash window
QIcon ProgramIcon();    // the windows' icon
// The tray images by number: 1 at start, 2 busy, 3 unread mail, 4 no unread mail.
QPixmap TrayImage(int number);
// The toolbar's images by button key ("Delete", "Check Mail", ...); image 4 is also the
// message rows' icon.
QPixmap ToolbarImage(const std::string& key);
QPixmap MessageRowIcon();
// A sticky note's formatting buttons by key ("Save", "Open", "Print", "Bold", "Italic",
// "Underline", "Left", "Center", "Right", "Colour"), and its close and on-top box.
QPixmap StickyToolbarImage(const std::string& key);
QPixmap StickyCloseBox();

}  // namespace kesrow
