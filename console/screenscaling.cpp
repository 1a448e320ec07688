#include "console/screenscaling.h"

#include <QtGlobal>
#include <QtMath>
#include <algorithm>
#include <cmath>
#include <optional>

namespace {

constexpr char FONT_DPI_VARIABLE[] = "QT_FONT_DPI";
constexpr char SCALE_FACTOR_VARIABLE[] = "QT_SCALE_FACTOR";
constexpr char SCREEN_FACTORS_VARIABLE[] = "QT_SCREEN_SCALE_FACTORS";
constexpr char ENABLE_SCALING_VARIABLE[] = "QT_ENABLE_HIGHDPI_SCALING";
constexpr char PLATFORM_VARIABLE[] = "QT_QPA_PLATFORM";
constexpr char SESSION_TYPE_VARIABLE[] = "XDG_SESSION_TYPE";
constexpr char CURRENT_DESKTOP_VARIABLE[] = "XDG_CURRENT_DESKTOP";
constexpr char SESSION_DESKTOP_VARIABLE[] = "XDG_SESSION_DESKTOP";
constexpr char PLATFORM_OPTION[] = "platform";
constexpr char DISPLAY_OPTION[] = "display";
constexpr char XCB_PLATFORM[] = "xcb";
constexpr char WAYLAND_PLATFORM[] = "wayland";
// What steers Qt's own scaling by each screen's resolution, which the
// program turns off: with it Qt would scale by fractions or round down, and
// give the text a resolution of its own, which the forms are not laid out
// for.
constexpr const char* SCREEN_SCALING_VARIABLES[] = {
    "QT_AUTO_SCREEN_SCALE_FACTOR", "QT_SCALE_FACTOR_ROUNDING_POLICY", "QT_DPI_ADJUSTMENT_POLICY",
    "QT_USE_PHYSICAL_DPI", "QT_DEVICE_PIXEL_RATIO"};
constexpr int ONE_POINT_PER_PIXEL_DPI = 72;
constexpr qreal DESKTOP_DPI = 96.0;
// At three times the scale the window (3072 x 2055) already fills a 4K
// screen; the pictures' twins are drawn for twice.
constexpr int MAX_SCALE_FACTOR = 3;
// The user's own QT_SCALE_FACTOR is taken in this range; outside it the
// window would be a postage stamp or larger than any screen.
constexpr qreal MIN_USER_FACTOR = 0.5;
constexpr qreal MAX_USER_FACTOR = 4;
// The window's minimum size, which its form sets; the plan is made before
// any widget exists.
constexpr QSize MINIMUM_WINDOW(1024, 685);
// Room for a title bar where the window manager does not say what frame it
// gives a window, per unit of the desktop's scale: the title bars of window
// managers are 24 to 32 pixels high at the ordinary scale (the large ones of
// GNOME and KDE are told on request).
constexpr int TITLE_BAR_ALLOWANCE = 32;

// Qt's painter draws at no less than one device pixel per window pixel (it
// takes a pixel ratio below 1 as 1) until Qt 6.7, on every platform, while
// the window itself takes the smaller size. tst_startupscreen looks at what
// is drawn on X and offscreen.
constexpr bool QT_DRAWS_BELOW_ONE = QT_VERSION >= QT_VERSION_CHECK(6, 7, 0);

// A positive, finite number in the environment, or 0.
qreal positiveValue(const QProcessEnvironment& environment, const char* variable)
{
    bool ok = false;
    const qreal value = environment.value(QLatin1String(variable)).toDouble(&ok);
    return ok && std::isfinite(value) && value > 0 ? value : 0;
}

// The factor that QT_SCREEN_SCALE_FACTORS gives the primary screen, as Qt
// reads it: "name=factor" entries by the screen's name, bare factors by the
// screens' order, in which the primary comes first. 0 when none does.
qreal screenFactor(const QString& factors, const QString& screenName)
{
    const QStringList entries = factors.split(QLatin1Char(';'));
    for (int i = 0; i < entries.size(); ++i) {
        const QString& entry = entries.at(i);
        const int equals = entry.lastIndexOf(QLatin1Char('='));
        const bool named = equals > 0;
        const bool forPrimary =
            named ? !screenName.isEmpty() && entry.left(equals) == screenName : i == 0;
        if (!forPrimary) {
            continue;
        }
        bool ok = false;
        const qreal factor = entry.mid(named ? equals + 1 : 0).toDouble(&ok);
        if (ok && std::isfinite(factor) && factor > 0) {
            return factor;
        }
    }
    return 0;
}

// The value of a command-line option as Qt reads it ("-name value", also
// written "--name value"; the last one counts); `given` tells whether it was.
QByteArray optionValue(const QStringList& arguments, const char* name, bool* given)
{
    *given = false;
    QByteArray value;
    const QString single = QLatin1Char('-') + QLatin1String(name);
    const QString doubled = QLatin1Char('-') + single;
    for (int i = 1; i + 1 < arguments.size(); ++i) {
        if (arguments.at(i) == single || arguments.at(i) == doubled) {
            *given = true;
            value = arguments.at(++i).toLocal8Bit();
        }
    }
    return value;
}

// The platforms of a list as Qt tries them in turn ("wayland;xcb"), each
// without the options after its colon, in lower case: Qt finds its platform
// plugins by name in any letter case ("XCB" runs on xcb).
QList<QByteArray> platformNames(const QByteArray& list)
{
    QList<QByteArray> names;
    const QList<QByteArray> entries = list.split(';');
    for (const QByteArray& entry : entries) {
        const QByteArray name = entry.split(':').first().trimmed().toLower();
        if (!name.isEmpty()) {
            names.append(name);
        }
    }
    return names;
}

bool isWayland(const QByteArray& platform)
{
    // "wayland", "wayland-egl", "wayland-xcomposite-glx"...
    return platform.startsWith(WAYLAND_PLATFORM);
}

// The platform Qt 5.15 runs on and how it got there: the command line's
// "-platform" before QT_QPA_PLATFORM, and without either the session's type:
// "wayland" first on a Wayland session except on GNOME, where Qt keeps to X.
// Of a list, the first platform that can start: a Wayland one needs the
// plugin and a compositor to connect to, X a display that answers.
struct PlatformChoice {
    QByteArray platform;
    // The user named the platforms (command line or environment).
    bool requested = false;
    // The session is a Wayland one (XDG_SESSION_TYPE).
    bool waylandSession = false;
    // Qt itself would keep to X on this Wayland session (GNOME).
    bool gnomeException = false;
};

// Whether a Wayland platform can start: its plugin is installed and a
// compositor is named to connect to.
bool waylandCanStart(const QProcessEnvironment& environment, bool waylandPlugin)
{
    return waylandPlugin && (!environment.value(QStringLiteral("WAYLAND_DISPLAY")).isEmpty() ||
                             !environment.value(QStringLiteral("WAYLAND_SOCKET")).isEmpty());
}

PlatformChoice choosePlatform(const QProcessEnvironment& environment, const QStringList& arguments,
                              bool waylandPlugin, const std::function<bool()>& xAnswers)
{
    PlatformChoice choice;
    bool given = false;
    QByteArray list = optionValue(arguments, PLATFORM_OPTION, &given);
    if (!given) {
        list = environment.value(QLatin1String(PLATFORM_VARIABLE)).toLocal8Bit();
    }
    choice.requested = !list.isEmpty();
    const QByteArray session =
        environment.value(QLatin1String(SESSION_TYPE_VARIABLE)).toLocal8Bit();
    choice.waylandSession = session == WAYLAND_PLATFORM;
    const auto mentionsGnome = [&environment](const char* variable) {
        return environment.value(QLatin1String(variable))
            .contains(QLatin1String("gnome"), Qt::CaseInsensitive);
    };
    choice.gnomeException = choice.waylandSession && (mentionsGnome(CURRENT_DESKTOP_VARIABLE) ||
                                                      mentionsGnome(SESSION_DESKTOP_VARIABLE));
    if (!choice.requested) {
        list = choice.waylandSession && !choice.gnomeException ? QByteArray("wayland;xcb")
                                                               : QByteArray(XCB_PLATFORM);
    }
    const bool wayland = waylandCanStart(environment, waylandPlugin);
    const QList<QByteArray> names = platformNames(list);
    for (const QByteArray& name : names) {
        if ((isWayland(name) && !wayland) || (name == XCB_PLATFORM && !xAnswers())) {
            // Qt goes on to the next one.
            continue;
        }
        choice.platform = name;
        return choice;
    }
    // Nothing of the list can start; Qt says so itself.
    choice.platform = names.isEmpty() ? QByteArray(XCB_PLATFORM) : names.last();
    return choice;
}

// Whether the window, at `factor` times the minimum size and with its frame,
// fits the area (physical pixels; any window fits an unknown area).
bool windowFits(qreal factor, const QSize& area, const QSize& frame)
{
    if (area.isEmpty()) {
        return true;
    }
    const QSize window = MINIMUM_WINDOW * factor + frame;
    return window.width() <= area.width() && window.height() <= area.height();
}

// The user's own QT_SCALE_FACTOR when it is a sane one, else 0 (with a
// warning when it was set).
qreal userScaleFactor(const QProcessEnvironment& environment, ScreenScaling* plan)
{
    const QString text = environment.value(QLatin1String(SCALE_FACTOR_VARIABLE));
    if (!environment.contains(QLatin1String(SCALE_FACTOR_VARIABLE))) {
        return 0;
    }
    bool ok = false;
    const qreal value = text.toDouble(&ok);
    if (ok && std::isfinite(value) && value >= MIN_USER_FACTOR && value <= MAX_USER_FACTOR) {
        return value;
    }
    plan->warnings << QStringLiteral("%1=%2 is ignored: a scale factor from %3 to %4 is taken")
                          .arg(QLatin1String(SCALE_FACTOR_VARIABLE), text)
                          .arg(MIN_USER_FACTOR)
                          .arg(MAX_USER_FACTOR);
    return 0;
}

} // namespace

bool scaleBelowOneIsDrawn()
{
    return QT_DRAWS_BELOW_ONE;
}

qreal drawnScaleFactor(qreal factor)
{
    return factor < 1 && !scaleBelowOneIsDrawn() ? 1 : factor;
}

int desktopScaleFactor(int dotsPerInch)
{
    return std::clamp(qRound(dotsPerInch / DESKTOP_DPI), 1, MAX_SCALE_FACTOR);
}

int fittingScaleFactor(int desktopFactor, qreal userFactor, const QSize& area, const QSize& frame)
{
    int factor = std::max(1, desktopFactor);
    while (factor > 1 && !windowFits(factor * userFactor, area, frame)) {
        --factor;
    }
    return factor;
}

ScreenScaling planScreenScaling(const QProcessEnvironment& environment,
                                const QStringList& arguments, bool waylandPlugin,
                                const std::function<DesktopScale(const QByteArray&)>& desktop)
{
    ScreenScaling plan;
#ifdef Q_OS_MACOS
    Q_UNUSED(environment);
    Q_UNUSED(arguments);
    Q_UNUSED(waylandPlugin);
    Q_UNUSED(desktop);
    plan.road = ScreenScaling::Road::Native;
    plan.platform = "cocoa";
    return plan;
#endif
    plan.fontDpi = QByteArray::number(ONE_POINT_PER_PIXEL_DPI);
    const auto valueOf = [&environment](const char* variable) {
        return environment.value(QLatin1String(variable));
    };

    bool displayGiven = false;
    QByteArray display = optionValue(arguments, DISPLAY_OPTION, &displayGiven);
    if (!displayGiven) {
        display = valueOf("DISPLAY").toLocal8Bit();
    }
    // The X display's desktop, asked once and only where X matters: whether
    // it answers decides whether X can start at all.
    std::optional<DesktopScale> asked;
    const auto xDesktop = [&]() -> const DesktopScale& {
        if (!asked) {
            asked = display.isEmpty() ? DesktopScale() : desktop(display);
        }
        return *asked;
    };
    const auto xAnswers = [&xDesktop] { return xDesktop().answered; };

    const PlatformChoice choice = choosePlatform(environment, arguments, waylandPlugin, xAnswers);
    plan.platform = choice.platform;
    plan.qtPlatform = choice.platform;
    if (choice.waylandSession && !choice.requested && !display.isEmpty()) {
        if (xAnswers()) {
            // Natively the compositor would scale the window by its own
            // factor, which may be a fraction, and the window could not be
            // fitted to the screen before it is shown. On XWayland the
            // program fits its whole factor as on X. Set also where Qt would
            // keep to X by itself (on GNOME), since not every build of Qt
            // makes that exception.
            plan.forcedPlatform = XCB_PLATFORM;
            plan.platform = XCB_PLATFORM;
            plan.notes << QStringLiteral("%1=wayland: the program runs on XWayland (%2=xcb for "
                                         "itself), where it fits a whole scale factor to the "
                                         "screen; %3")
                              .arg(QLatin1String(SESSION_TYPE_VARIABLE),
                                   QLatin1String(PLATFORM_VARIABLE),
                                   choice.gnomeException
                                       ? QStringLiteral("Qt keeps to X on GNOME too")
                                       : QStringLiteral("natively the compositor would scale it"));
        } else if (waylandCanStart(environment, waylandPlugin)) {
            // XWayland stopped or never started: Qt could not connect to X,
            // and runs natively. Where it would try X by itself (on GNOME),
            // it is told to run natively.
            plan.platform = WAYLAND_PLATFORM;
            if (!isWayland(plan.qtPlatform)) {
                plan.forcedPlatform = WAYLAND_PLATFORM;
            }
            plan.notes << QStringLiteral("%1=wayland: the X display %2 does not answer (XWayland "
                                         "is not running), so the program runs natively on "
                                         "Wayland")
                              .arg(QLatin1String(SESSION_TYPE_VARIABLE),
                                   QString::fromLocal8Bit(display));
        }
    }
    if (plan.platform == XCB_PLATFORM && !xAnswers()) {
        // Qt would abort with a text that blames the installation.
        plan.failure =
            display.isEmpty()
                ? QStringLiteral("cannot open a display: none is named (DISPLAY is "
                                 "not set)")
                : QStringLiteral("cannot open the display %1").arg(QString::fromLocal8Bit(display));
    }
    if (plan.platform == XCB_PLATFORM) {
        plan.road = ScreenScaling::Road::X;
    } else if (isWayland(plan.platform)) {
        plan.road = ScreenScaling::Road::Wayland;
        plan.notes << QStringLiteral("On Wayland (%1) the compositor's scale applies; the program "
                                     "adds no factor of its own")
                          .arg(QString::fromLatin1(plan.platform));
    } else {
        plan.road = ScreenScaling::Road::Other;
    }

    for (const char* variable : SCREEN_SCALING_VARIABLES) {
        if (environment.contains(QLatin1String(variable))) {
            plan.notes << QStringLiteral("%1=%2 is not followed: the window takes a whole scale "
                                         "factor, with text at %3 dpi")
                              .arg(QLatin1String(variable), valueOf(variable))
                              .arg(ONE_POINT_PER_PIXEL_DPI);
        }
    }
    const qreal userFontDpi = positiveValue(environment, FONT_DPI_VARIABLE);
    const qreal userFactor = userScaleFactor(environment, &plan);
    const qreal multiplier = userFactor > 0 ? userFactor : 1;

    int factor = 1;
    bool enabledIsNumber = false;
    const int enabled = valueOf(ENABLE_SCALING_VARIABLE).toInt(&enabledIsNumber);
    if (enabledIsNumber && enabled < 1) {
        plan.notes << QStringLiteral("%1=%2: the desktop's scale is not followed")
                          .arg(QLatin1String(ENABLE_SCALING_VARIABLE))
                          .arg(enabled);
    } else if (plan.road == ScreenScaling::Road::X && plan.failure.isEmpty()) {
        const DesktopScale& scale = xDesktop();
        int dotsPerInch = scale.dotsPerInch;
        if (userFontDpi > 0) {
            dotsPerInch = qRound(std::min(userFontDpi, 10000.0));
            plan.notes << QStringLiteral("%1=%2 is taken as the desktop's resolution")
                              .arg(QLatin1String(FONT_DPI_VARIABLE))
                              .arg(userFontDpi);
        }
        const qreal fromScreen = screenFactor(valueOf(SCREEN_FACTORS_VARIABLE), scale.screenName);
        if (fromScreen > 0) {
            dotsPerInch = qRound(std::min(fromScreen, qreal(100)) * DESKTOP_DPI);
            plan.notes << QStringLiteral("%1 gives screen \"%2\" %3, taken as the desktop's scale")
                              .arg(QLatin1String(SCREEN_FACTORS_VARIABLE), scale.screenName)
                              .arg(fromScreen);
        } else if (environment.contains(QLatin1String(SCREEN_FACTORS_VARIABLE))) {
            plan.notes << QStringLiteral("%1=%2 is not followed: it gives screen \"%3\" no factor")
                              .arg(QLatin1String(SCREEN_FACTORS_VARIABLE),
                                   valueOf(SCREEN_FACTORS_VARIABLE), scale.screenName);
        }
        const int desktopFactor = desktopScaleFactor(dotsPerInch);
        // The title bar is drawn at the desktop's own scale, whatever the
        // window's factor.
        QSize frame;
        QString frameNote;
        if (scale.frameKnown) {
            frame = QSize(scale.frame.left() + scale.frame.right(),
                          scale.frame.top() + scale.frame.bottom());
            frameNote = QStringLiteral("the window manager's frame of %1 x %2")
                            .arg(frame.width())
                            .arg(frame.height());
        } else {
            // As the factor, the desktop's scale counts up to three times:
            // a resolution from the environment may be any number.
            const qreal scale = std::clamp<qreal>(dotsPerInch / DESKTOP_DPI, 1, MAX_SCALE_FACTOR);
            frame = QSize(0, qCeil(TITLE_BAR_ALLOWANCE * scale));
            frameNote = QStringLiteral("%1 pixels for a title bar").arg(frame.height());
        }
        const QSize area = scale.workArea.size();
        factor = fittingScaleFactor(desktopFactor, multiplier, area, frame);
        if (factor < desktopFactor) {
            plan.notes << QStringLiteral("At the desktop's scale %1 the window with %2 would not "
                                         "fit the screen's %3 x %4 pixels; it opens at %5")
                              .arg(desktopFactor)
                              .arg(frameNote)
                              .arg(area.width())
                              .arg(area.height())
                              .arg(factor);
        }
        const qreal drawn = drawnScaleFactor(factor * multiplier);
        if (!windowFits(drawn, area, frame)) {
            const QSize window = MINIMUM_WINDOW * drawn;
            plan.warnings << QStringLiteral("The window does not fit the screen even at scale "
                                            "factor %1: %2 x %3 pixels with %4, in a work area of "
                                            "%5 x %6")
                                 .arg(drawn)
                                 .arg(window.width())
                                 .arg(window.height())
                                 .arg(frameNote)
                                 .arg(area.width())
                                 .arg(area.height());
        }
    }
    // The factor that was fitted, where it can be drawn.
    plan.factor = drawnScaleFactor(factor * multiplier);
    if (plan.factor != factor * multiplier) {
        // Before the screen's own warning, which it explains.
        plan.warnings.prepend(
            QStringLiteral("%1=%2 cannot be drawn: this version of Qt (%3) draws the window at "
                           "no less than scale factor 1, so it opens at 1 and may not fit the "
                           "screen. On a small screen let the desktop scale the whole screen "
                           "(xrandr --output NAME --scale 1.25x1.25)")
                .arg(QLatin1String(SCALE_FACTOR_VARIABLE), valueOf(SCALE_FACTOR_VARIABLE).trimmed(),
                     QLatin1String(qVersion())));
    }
    if (userFactor > 0) {
        plan.notes << QStringLiteral("%1=%2 multiplies the factor %3: %4")
                          .arg(QLatin1String(SCALE_FACTOR_VARIABLE))
                          .arg(userFactor)
                          .arg(factor)
                          .arg(plan.factor);
    }
    if (userFontDpi > 0) {
        plan.notes << QStringLiteral("%1 is set to %2 for text at one point per window pixel")
                          .arg(QLatin1String(FONT_DPI_VARIABLE), QLatin1String(plan.fontDpi));
    }
    return plan;
}
