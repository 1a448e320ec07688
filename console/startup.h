#pragma once

#include <QString>

// Start-up steps of the program that come before the main window.

// The forms are laid out for text drawn with 1 point = 1 pixel. Unless the
// user chose a font resolution (QT_FONT_DPI), use 72 dots per inch. Must run
// before the application object is made.
void useOnePointPerPixelFonts();

// The default style's indicators, scroll bars and small icons at the sizes of
// an ordinary desktop, while text stays at one pixel per point. For the whole
// program; runs once the application object exists.
void useDesktopStyleMetrics();

// The per-user data directory, made when missing; on a user's first start a
// desktop alias of the program is made there once, marked by the empty file
// "firstrun" in the data directory (also when the alias could not be made).
void prepareUserDataDirectory();

// The file name of the desktop alias in the desktop directory.
QString desktopAliasFileName();
