#include "console/startup.h"

#include "console/desktopmetricsstyle.h"
#include "console/desktopscale.h"
#include "console/desktopshortcut.h"
#include "database/tavikdatabase.h"

#include <QApplication>
#include <QCoreApplication>
#include <QDebug>
#include <QDir>
#include <QFile>
#include <QStandardPaths>
#include <algorithm>

namespace {

constexpr char FONT_DPI_VARIABLE[] = "QT_FONT_DPI";
constexpr char SCALE_FACTOR_VARIABLE[] = "QT_SCALE_FACTOR";
constexpr char SCREEN_FACTORS_VARIABLE[] = "QT_SCREEN_SCALE_FACTORS";
constexpr char ENABLE_SCALING_VARIABLE[] = "QT_ENABLE_HIGHDPI_SCALING";
// What steers Qt's own scaling by each screen's resolution, which the
// program turns off: with it Qt would scale by fractions or round down, and
// give the text a resolution of its own, which the forms are not laid out
// for.
constexpr const char* SCREEN_SCALING_VARIABLES[] = {
    "QT_AUTO_SCREEN_SCALE_FACTOR", "QT_SCALE_FACTOR_ROUNDING_POLICY", "QT_DPI_ADJUSTMENT_POLICY",
    "QT_USE_PHYSICAL_DPI", "QT_DEVICE_PIXEL_RATIO"};
constexpr int ONE_POINT_PER_PIXEL_DPI = 72;
constexpr qreal DESKTOP_DPI = DesktopMetricsStyle::DESKTOP_DPI;
// At three times the scale the window (3072 x 2055) already fills a 4K
// screen; the pictures' twins are drawn for twice.
constexpr int MAX_SCALE_FACTOR = 3;
// The window's minimum size, which its form sets; the plan is made before
// any widget exists.
constexpr QSize MINIMUM_WINDOW(1024, 685);
constexpr char FIRST_RUN_MARKER[] = "firstrun";

// What the alias starts: the program itself, or on macOS its bundle.
QString aliasTarget()
{
#ifdef Q_OS_MACOS
    QString bundle = QCoreApplication::applicationDirPath();
    bundle.replace(QLatin1String("/Contents/MacOS"), QString());
    return bundle;
#else
    return QCoreApplication::applicationFilePath();
#endif
}

// A positive number in the environment, or 0.
qreal positiveValue(const QProcessEnvironment& environment, const char* variable)
{
    bool ok = false;
    const qreal value = environment.value(QLatin1String(variable)).toDouble(&ok);
    return ok && value > 0 ? value : 0;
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
        if (ok && factor > 0) {
            return factor;
        }
    }
    return 0;
}

} // namespace

int desktopScaleFactor(int dotsPerInch)
{
    return std::clamp(qRound(dotsPerInch / DESKTOP_DPI), 1, MAX_SCALE_FACTOR);
}

int fittingScaleFactor(int desktopFactor, qreal userFactor, const QSize& area)
{
    int factor = std::max(1, desktopFactor);
    if (area.isEmpty()) {
        return factor;
    }
    for (; factor > 1; --factor) {
        const QSize window = MINIMUM_WINDOW * (factor * userFactor);
        if (window.width() <= area.width() && window.height() <= area.height()) {
            break;
        }
    }
    return factor;
}

ScreenScaling planScreenScaling(const QProcessEnvironment& environment,
                                const std::function<DesktopScale()>& desktop)
{
    ScreenScaling plan;
#ifdef Q_OS_MACOS
    // The platform scales by itself and draws a point as a pixel already.
    Q_UNUSED(environment);
    Q_UNUSED(desktop);
    return plan;
#endif
    plan.fontDpi = QByteArray::number(ONE_POINT_PER_PIXEL_DPI);
    const auto valueOf = [&environment](const char* variable) {
        return environment.value(QLatin1String(variable));
    };
    for (const char* variable : SCREEN_SCALING_VARIABLES) {
        if (environment.contains(QLatin1String(variable))) {
            plan.notes << QStringLiteral("%1=%2 is not followed: the window takes a whole scale "
                                         "factor, with text at %3 dpi")
                              .arg(QLatin1String(variable), valueOf(variable))
                              .arg(ONE_POINT_PER_PIXEL_DPI);
        }
    }
    const qreal userFontDpi = positiveValue(environment, FONT_DPI_VARIABLE);
    const qreal userFactor = positiveValue(environment, SCALE_FACTOR_VARIABLE);
    const qreal multiplier = userFactor > 0 ? userFactor : 1;

    int factor = 1;
    bool enabledIsNumber = false;
    const int enabled = valueOf(ENABLE_SCALING_VARIABLE).toInt(&enabledIsNumber);
    if (enabledIsNumber && enabled < 1) {
        plan.notes << QStringLiteral("%1=%2: the desktop's scale is not followed")
                          .arg(QLatin1String(ENABLE_SCALING_VARIABLE))
                          .arg(enabled);
    } else {
        const DesktopScale scale = desktop();
        int desktopFactor = desktopScaleFactor(scale.dotsPerInch);
        if (userFontDpi > 0) {
            desktopFactor = desktopScaleFactor(qRound(userFontDpi));
            plan.notes << QStringLiteral("%1=%2 is taken as the desktop's resolution")
                              .arg(QLatin1String(FONT_DPI_VARIABLE))
                              .arg(userFontDpi);
        }
        const qreal fromScreen = screenFactor(valueOf(SCREEN_FACTORS_VARIABLE), scale.screenName);
        if (fromScreen > 0) {
            desktopFactor = desktopScaleFactor(qRound(fromScreen * DESKTOP_DPI));
            plan.notes << QStringLiteral("%1 gives screen \"%2\" %3, taken as the desktop's scale")
                              .arg(QLatin1String(SCREEN_FACTORS_VARIABLE), scale.screenName)
                              .arg(fromScreen);
        } else if (environment.contains(QLatin1String(SCREEN_FACTORS_VARIABLE))) {
            plan.notes << QStringLiteral("%1=%2 is not followed: it gives screen \"%3\" no factor")
                              .arg(QLatin1String(SCREEN_FACTORS_VARIABLE),
                                   valueOf(SCREEN_FACTORS_VARIABLE), scale.screenName);
        }
        factor = fittingScaleFactor(desktopFactor, multiplier, scale.workArea.size());
        if (factor < desktopFactor) {
            plan.notes << QStringLiteral("At the desktop's scale %1 the window would not fit the "
                                         "screen's %2 x %3 pixels; it opens at %4")
                              .arg(desktopFactor)
                              .arg(scale.workArea.width())
                              .arg(scale.workArea.height())
                              .arg(factor);
        }
    }
    plan.factor = std::max<qreal>(1, factor * multiplier);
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

void followDesktopScale(int argc, char** argv)
{
    const ScreenScaling plan =
        planScreenScaling(QProcessEnvironment::systemEnvironment(),
                          [argc, argv] { return DesktopScale::read(argc, argv); });
    if (plan.fontDpi.isEmpty()) {
        return;
    }
    // Qt's own scaling by each screen's resolution is off, and with it every
    // variable that steers it; Qt scales all screens by the one factor.
    QCoreApplication::setAttribute(Qt::AA_DisableHighDpiScaling);
    qputenv(FONT_DPI_VARIABLE, plan.fontDpi);
    qputenv(SCALE_FACTOR_VARIABLE, QByteArray::number(plan.factor));
    for (const QString& note : plan.notes) {
        qDebug().noquote() << note;
    }
    qDebug().noquote() << QStringLiteral("Scale factor %1, text at %2 dpi")
                              .arg(plan.factor)
                              .arg(QString::fromLatin1(plan.fontDpi));
}

void useDesktopStyleMetrics()
{
    // The application takes the style over.
    QApplication::setStyle(new DesktopMetricsStyle);
}

void prepareApplication()
{
    useDesktopStyleMetrics();
    QCoreApplication::setApplicationVersion(QStringLiteral("106"));
    QCoreApplication::setApplicationName(QStringLiteral("Zelvor Ondrel"));
    prepareUserDataDirectory();
    QCoreApplication::setAttribute(Qt::AA_UseHighDpiPixmaps);
}

QString desktopAliasFileName()
{
#ifdef Q_OS_LINUX
    return QCoreApplication::applicationName() + QStringLiteral(".desktop");
#else
    return QCoreApplication::applicationName();
#endif
}

void prepareUserDataDirectory()
{
    // The marker lives beside the database; finding its path also creates the
    // data directory when it is missing.
    const QString marker = TavikDatabase::getDBPath(QLatin1String(FIRST_RUN_MARKER));
    if (QFile::exists(marker)) {
        return;
    }
    const QString desktop =
        QStandardPaths::standardLocations(QStandardPaths::DesktopLocation).value(0);
    if (!desktop.isEmpty() && QDir(desktop).exists()) {
        const QString alias = desktop + QLatin1Char('/') + desktopAliasFileName();
        createDesktopShortcut(alias.toUtf8().constData(), aliasTarget().toUtf8().constData());
    }
    QFile markerFile(marker);
    if (markerFile.open(QIODevice::ReadWrite)) {
        markerFile.close();
    }
}
