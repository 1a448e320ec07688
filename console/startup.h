#pragma once

#include <QByteArray>
#include <QProcessEnvironment>
#include <QString>
#include <functional>

// Start-up steps of the program that come before the main window.

// What the program sets for Qt, before the application object is made, so
// that the window follows the desktop's scale while text stays at one point
// per pixel of the forms, which are laid out for it.
struct ScreenScaling {
    // QT_FONT_DPI to set: 72 at the desktop's whole scale factor (144 at
    // twice the scale); empty when the user's own setting stays.
    QByteArray fontDpi;
    // QT_DPI_ADJUSTMENT_POLICY to set, so that Qt reports that resolution
    // divided by the scale factor (72) to the forms; empty to leave it.
    QByteArray dpiAdjustment;
};

// The plan for an environment and the desktop's resolution in dots per inch
// (0 when unknown), which is asked for only when it matters.
ScreenScaling planScreenScaling(const QProcessEnvironment& environment,
                                const std::function<int()>& desktopDpi);

// The desktop's whole scale factor for its resolution, as Qt rounds it: 1 up
// to 143 dots per inch (and when unknown), 2 from 144, 3 from 240 and above.
int desktopScaleFactor(int dotsPerInch);

// Qt's high-density scaling for the whole program, as planned above for the
// real environment and desktop. A factor or font resolution the user sets
// with Qt's own environment variables wins. Must run before the application
// object is made.
void followDesktopScale();

// The default style's indicators, scroll bars and small icons at the sizes of
// an ordinary desktop, while text stays at one pixel per point. For the whole
// program; runs once the application object exists.
void useDesktopStyleMetrics();

// The program's steps once the application object exists and before its
// window: its version and name, the style metrics, the data directory and
// the first-run alias, and pictures at the screen's density.
void prepareApplication();

// The per-user data directory, made when missing; on a user's first start a
// desktop alias of the program is made there once, marked by the empty file
// "firstrun" in the data directory (also when the alias could not be made).
void prepareUserDataDirectory();

// The file name of the desktop alias in the desktop directory.
QString desktopAliasFileName();
