#pragma once

#include <QByteArray>
#include <QProcessEnvironment>
#include <QRect>
#include <QString>

// What the desktop tells programs about its scale and the screen a window
// opens on, read before the application object exists (Qt needs the scale
// before it connects to the display).
struct DesktopScale {
    // The desktop's resolution in dots per inch: on an X11 desktop the
    // "Xft.dpi" resource that GNOME and KDE set for the screen's scale (twice
    // the scale is 192), else the screen's own resolution from its size. 0
    // when there is no such desktop (another platform, no display).
    int dotsPerInch = 0;
    // Where a window may go on the primary monitor, in its physical pixels:
    // the desktop's work area on it where the desktop publishes one, else the
    // whole monitor. Null when unknown.
    QRect workArea;
    // The primary monitor's name, as Qt names its screen (the output's).
    QString screenName;

    // The desktop of the display the program will run on, chosen as Qt
    // chooses it: the command line's "-platform" and "-display" before
    // QT_QPA_PLATFORM and DISPLAY. Asks the X server only when the program
    // will run on X.
    static DesktopScale read(int argc, char** argv);

    // The X display the program will connect to, by the same rules; empty
    // when it will not run on X.
    static QByteArray xDisplayName(int argc, char** argv, const QProcessEnvironment& environment);

    // The resolution in an X resource string such as "Xft.dpi:\t192\n"; 0
    // when it holds none.
    static int xftDotsPerInch(const char* resources);
};
