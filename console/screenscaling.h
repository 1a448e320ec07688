#pragma once

#include "console/desktopscale.h"

#include <QByteArray>
#include <QProcessEnvironment>
#include <QSize>
#include <QStringList>
#include <functional>

// How the program scales its window, planned before the application object
// exists (Qt takes its scale once, when it starts): the platform Qt will run
// on, one whole factor for every screen as far as the window with its title
// bar fits the screen, and text at one point per window pixel, the size the
// forms are laid out for. Only one scaling ever applies: the program's on X,
// the compositor's natively on Wayland.
struct ScreenScaling {
    enum class Road {
        // On X, also XWayland: the program takes the desktop's whole factor
        // as far as the window fits.
        X,
        // Natively on Wayland: the compositor scales the window by its own
        // factor; the program adds none (only the user's own QT_SCALE_FACTOR).
        Wayland,
        // Another platform (offscreen, a frame buffer, VNC): no desktop to
        // follow.
        Other,
        // macOS: the platform scales by itself and draws a point as a pixel
        // already; nothing is set.
        Native,
    };
    Road road = Road::X;
    // The platform Qt will run on, as Qt names it ("xcb", "wayland",
    // "offscreen").
    QByteArray platform;
    // The platform Qt 5.15 would have chosen by itself.
    QByteArray qtPlatform;
    // QT_QPA_PLATFORM for the program itself: "xcb" on a Wayland session that
    // the user did not ask to run on natively, where its X display answers;
    // "wayland" there when the display does not answer and Qt by itself
    // would try X (as on GNOME); empty when Qt's own choice stands.
    QByteArray forcedPlatform;
    // QT_SCALE_FACTOR for the program itself: on X the desktop's whole
    // factor, lowered until the window fits, times the user's own factor;
    // elsewhere the user's own factor alone. Below 1 only where Qt draws at
    // such a factor (drawnScaleFactor).
    qreal factor = 1;
    // QT_FONT_DPI for the program itself: 72, one point per window pixel at
    // any factor; empty where the platform scales by itself.
    QByteArray fontDpi;
    // What the program does with the environment, for the debug log.
    QStringList notes;
    // What the user should know: a variable ignored, a screen too small.
    QStringList warnings;
    // Why the program cannot start at all, as a plain message naming the
    // display ("cannot open the display :1"): the platform needs an X
    // display that does not answer, where Qt would abort. Empty when it can.
    QString failure;
};

// The plan for an environment, the command line (Qt's "-platform" and
// "-display" options) and whether Qt's Wayland platform plugin is
// installed. `desktop` reads the desktop of the X display it is given (and
// tells whether it answered); it is asked at most once, where a display is
// named and the program would run on X: X among the platforms Qt tries, or a
// Wayland session that XWayland may serve.
ScreenScaling planScreenScaling(const QProcessEnvironment& environment,
                                const QStringList& arguments, bool waylandPlugin,
                                const std::function<DesktopScale(const QByteArray&)>& desktop);

// The desktop's whole scale factor for its resolution, rounded to the
// nearest: 1 up to 143 dots per inch (and when unknown), 2 from 144, 3 from
// 240 and above.
int desktopScaleFactor(int dotsPerInch);

// The largest whole factor from 1 up to `desktopFactor` at which the minimum
// window, also scaled by `userFactor`, fits `area` together with `frame`
// (what the window manager's frame adds, title bar included); all in
// physical pixels, no limit when `area` is empty. Never below 1.
int fittingScaleFactor(int desktopFactor, qreal userFactor, const QSize& area, const QSize& frame);

// Whether Qt draws a window at a scale factor below 1. Where it does not, a
// window at such a factor is smaller than what is drawn in it, which is cut
// at its right and bottom edges.
bool scaleBelowOneIsDrawn();

// The factor a window is drawn at when `factor` is asked for: 1 for a factor
// below 1 that Qt does not draw, else `factor` itself.
qreal drawnScaleFactor(qreal factor);
