#pragma once

#include "console/desktopscale.h"

#include <QByteArray>
#include <QProcessEnvironment>
#include <QSize>
#include <QString>
#include <QStringList>
#include <functional>

// Start-up steps of the program that come before the main window.

// What the program sets for Qt, before the application object is made, so
// that the window follows the desktop's scale as far as it fits the screen,
// while text stays at one point per window pixel, the size the forms are
// laid out for.
struct ScreenScaling {
    // Qt's one scale factor for every screen (QT_SCALE_FACTOR): the desktop's
    // whole factor, lowered until the minimum window fits the screen, times
    // the user's own QT_SCALE_FACTOR; never below 1.
    qreal factor = 1;
    // QT_FONT_DPI to set: 72, one point per window pixel at any factor; empty
    // where the platform scales by itself, and then nothing is set.
    QByteArray fontDpi;
    // What the program does with the environment that Qt would take
    // otherwise, for the debug log.
    QStringList notes;
};

// The plan for an environment and the desktop, which is asked for only when
// it matters.
ScreenScaling planScreenScaling(const QProcessEnvironment& environment,
                                const std::function<DesktopScale()>& desktop);

// The desktop's whole scale factor for its resolution, rounded to the
// nearest: 1 up to 143 dots per inch (and when unknown), 2 from 144, 3 from
// 240 and above.
int desktopScaleFactor(int dotsPerInch);

// The largest whole factor from 1 up to `desktopFactor` at which the minimum
// window, also scaled by `userFactor`, fits `area` (physical pixels; no
// limit when empty). Never below 1.
int fittingScaleFactor(int desktopFactor, qreal userFactor, const QSize& area);

// Qt's scaling for the whole program, as planned above for the real
// environment and the desktop of the display that the command line or the
// environment names. Must run before the application object is made.
void followDesktopScale(int argc, char** argv);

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
