#include "console/startup.h"

#include "console/desktopmetricsstyle.h"
#include "console/desktopshortcut.h"
#include "database/tavikdatabase.h"

#include <QApplication>
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QStandardPaths>

namespace {

constexpr char FONT_DPI_VARIABLE[] = "QT_FONT_DPI";
constexpr char ONE_POINT_PER_PIXEL_DPI[] = "72";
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

void useOnePointPerPixelFonts()
{
#ifndef Q_OS_MACOS
    if (!qEnvironmentVariableIsSet(FONT_DPI_VARIABLE)) {
        qputenv(FONT_DPI_VARIABLE, ONE_POINT_PER_PIXEL_DPI);
    }
#endif
}

void useDesktopStyleMetrics()
{
    // The application takes the style over.
    QApplication::setStyle(new DesktopMetricsStyle);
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
