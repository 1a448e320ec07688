#pragma once

#include <QByteArray>
#include <QMargins>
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
    // The frame that the window manager puts around a window, title bar
    // included, in physical pixels, as it tells when asked
    // (_NET_REQUEST_FRAME_EXTENTS); `frameKnown` is false when it does not.
    QMargins frame;
    bool frameKnown = false;
    // Whether the display's X server answered: false when none was named or
    // none could be reached there (a stale DISPLAY, XWayland stopped), which
    // Qt could not connect to either.
    bool answered = false;

    // The desktop of an X display (as DISPLAY names it); nothing, not
    // answered, when the name is empty or the display cannot be reached.
    static DesktopScale read(const QByteArray& displayName);

    // The resolution in an X resource string such as "Xft.dpi:\t192\n"; 0
    // when it holds none.
    static int xftDotsPerInch(const char* resources);
};
