#include "console/startup.h"

#include "console/desktopmetricsstyle.h"
#include "console/desktopscale.h"
#include "console/desktopshortcut.h"
#include "database/tavikdatabase.h"

#include <QApplication>
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QGuiApplication>
#include <QStandardPaths>
#include <algorithm>

namespace {

constexpr char FONT_DPI_VARIABLE[] = "QT_FONT_DPI";
constexpr int ONE_POINT_PER_PIXEL_DPI = 72;
constexpr qreal DESKTOP_DPI = DesktopMetricsStyle::DESKTOP_DPI;
// Qt finds the scale factor from the font resolution as 0.75 times the
// desktop's, rounded up: that gives back the desktop's factor up to 3.
constexpr int MAX_SCALE_FACTOR = 3;
constexpr char DPI_ADJUSTMENT_VARIABLE[] = "QT_DPI_ADJUSTMENT_POLICY";
constexpr char DPI_ADJUSTMENT_ADJUST[] = "AdjustDpi";
// Qt's own switches of its automatic screen scaling; 0 turns it off.
constexpr const char* SCALING_SWITCHES[] = {"QT_ENABLE_HIGHDPI_SCALING",
                                            "QT_AUTO_SCREEN_SCALE_FACTOR"};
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

} // namespace

int desktopScaleFactor(int dotsPerInch)
{
    return std::clamp(qRound(dotsPerInch / DESKTOP_DPI), 1, MAX_SCALE_FACTOR);
}

ScreenScaling planScreenScaling(const QProcessEnvironment& environment,
                                const std::function<int()>& desktopDpi)
{
    ScreenScaling plan;
#ifdef Q_OS_MACOS
    // The platform scales by itself and draws a point as a pixel already.
    Q_UNUSED(environment);
    Q_UNUSED(desktopDpi);
    return plan;
#endif
    if (environment.contains(QLatin1String(FONT_DPI_VARIABLE))) {
        // The user's own text resolution, which Qt also scales by.
        return plan;
    }
    // With Qt's automatic scaling turned off, the window is not scaled, and
    // neither may the text be.
    bool automatic = true;
    for (const char* variable : SCALING_SWITCHES) {
        bool isNumber = false;
        const int value = environment.value(QLatin1String(variable)).toInt(&isNumber);
        if (isNumber && value < 1) {
            automatic = false;
        }
    }
    const int scale = automatic ? desktopScaleFactor(desktopDpi()) : 1;
    plan.fontDpi = QByteArray::number(ONE_POINT_PER_PIXEL_DPI * scale);
    if (!environment.contains(QLatin1String(DPI_ADJUSTMENT_VARIABLE))) {
        plan.dpiAdjustment = DPI_ADJUSTMENT_ADJUST;
    }
    return plan;
}

void followDesktopScale()
{
    QCoreApplication::setAttribute(Qt::AA_EnableHighDpiScaling);
    const ScreenScaling plan =
        planScreenScaling(QProcessEnvironment::systemEnvironment(), desktopDotsPerInch);
    if (!plan.fontDpi.isEmpty()) {
        qputenv(FONT_DPI_VARIABLE, plan.fontDpi);
        // Qt finds 0.75 times the desktop's factor in that resolution, which
        // rounds up to the factor itself. A rounding policy the user sets in
        // the environment still wins.
        QGuiApplication::setHighDpiScaleFactorRoundingPolicy(
            Qt::HighDpiScaleFactorRoundingPolicy::Ceil);
    }
    if (!plan.dpiAdjustment.isEmpty()) {
        qputenv(DPI_ADJUSTMENT_VARIABLE, plan.dpiAdjustment);
    }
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
