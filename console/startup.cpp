#include "console/startup.h"

#include "console/desktopmetricsstyle.h"
#include "console/desktopscale.h"
#include "console/desktopshortcut.h"
#include "console/screenscaling.h"
#include "database/tavikdatabase.h"

#include <QApplication>
#include <QCoreApplication>
#include <QDebug>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLibraryInfo>
#include <QList>
#include <QProcessEnvironment>
#include <QStandardPaths>
#include <algorithm>
#include <cstdio>
#include <cstdlib>

namespace {

constexpr char FONT_DPI_VARIABLE[] = "QT_FONT_DPI";
constexpr char SCALE_FACTOR_VARIABLE[] = "QT_SCALE_FACTOR";
constexpr char PLATFORM_VARIABLE[] = "QT_QPA_PLATFORM";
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

// A variable of the user's environment as it was before the program set it
// for itself.
struct UserVariable {
    QByteArray name;
    bool wasSet = false;
    QByteArray value;
};

QList<UserVariable>& userVariables()
{
    static QList<UserVariable> variables;
    return variables;
}

// Sets a variable for the program itself, remembering the user's value.
void setForProgram(const char* name, const QByteArray& value)
{
    QList<UserVariable>& variables = userVariables();
    const bool known = std::any_of(variables.cbegin(), variables.cend(),
                                   [name](const UserVariable& v) { return v.name == name; });
    if (!known) {
        variables.append({name, qEnvironmentVariableIsSet(name), qgetenv(name)});
    }
    qputenv(name, value);
}

// A platform that cannot start ends the program here, with a plain message
// that names the display and a failure status: Qt itself would abort with a
// text that suggests reinstalling the program.
void endWhenNoDisplay(const ScreenScaling& plan)
{
    if (plan.failure.isEmpty()) {
        return;
    }
    std::fputs(qPrintable(plan.failure + QLatin1Char('\n')), stderr);
    std::exit(1);
}

} // namespace

bool waylandPluginInstalled(const QString& programPath)
{
    // Where Qt looks for its platform plugins.
    QStringList directories;
    const QString platformPath = qEnvironmentVariable("QT_QPA_PLATFORM_PLUGIN_PATH");
    if (!platformPath.isEmpty()) {
        directories << platformPath;
    }
    const QStringList pluginPaths =
        qEnvironmentVariable("QT_PLUGIN_PATH").split(QDir::listSeparator(), Qt::SkipEmptyParts);
    for (const QString& path : pluginPaths) {
        directories << path + QStringLiteral("/platforms");
    }
    directories << QLibraryInfo::location(QLibraryInfo::PluginsPath) + QStringLiteral("/platforms")
                << QFileInfo(programPath).absolutePath() + QStringLiteral("/platforms");
    for (const QString& directory : directories) {
        if (!QDir(directory)
                 .entryList({QStringLiteral("libqwayland-*.so")}, QDir::Files)
                 .isEmpty()) {
            return true;
        }
    }
    return false;
}

void followDesktopScale(int argc, char** argv)
{
    QStringList arguments;
    for (int i = 0; i < argc; ++i) {
        arguments << QString::fromLocal8Bit(argv[i]);
    }
    const ScreenScaling plan =
        planScreenScaling(QProcessEnvironment::systemEnvironment(), arguments,
                          waylandPluginInstalled(arguments.value(0)),
                          [](const QByteArray& display) { return DesktopScale::read(display); });
    endWhenNoDisplay(plan);
    for (const QString& warning : plan.warnings) {
        qWarning().noquote() << warning;
    }
    if (plan.road == ScreenScaling::Road::Native) {
        return;
    }
    // Qt's own scaling by each screen's resolution is off, and with it every
    // variable that steers it; Qt scales all screens by the one factor.
    QCoreApplication::setAttribute(Qt::AA_DisableHighDpiScaling);
    setForProgram(FONT_DPI_VARIABLE, plan.fontDpi);
    setForProgram(SCALE_FACTOR_VARIABLE, QByteArray::number(plan.factor));
    if (!plan.forcedPlatform.isEmpty()) {
        setForProgram(PLATFORM_VARIABLE, plan.forcedPlatform);
    }
    for (const QString& note : plan.notes) {
        qDebug().noquote() << note;
    }
    qDebug().noquote() << QStringLiteral("Platform %1, scale factor %2, text at %3 dpi")
                              .arg(QString::fromLatin1(plan.platform))
                              .arg(plan.factor)
                              .arg(QString::fromLatin1(plan.fontDpi));
}

void restoreUserEnvironment()
{
    // Qt read these when the application object was made: the factor for
    // every screen, also those added later, and the text resolution once
    // for the process.
    QList<UserVariable>& variables = userVariables();
    for (const UserVariable& variable : variables) {
        if (variable.wasSet) {
            qputenv(variable.name.constData(), variable.value);
        } else {
            qunsetenv(variable.name.constData());
        }
    }
    variables.clear();
}

void useDesktopStyleMetrics()
{
    // The application takes the style over.
    QApplication::setStyle(new DesktopMetricsStyle);
}

void prepareApplication()
{
    restoreUserEnvironment();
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
        createDesktopShortcut(alias.toUtf8().constData(),
                              desktopShortcutTarget(aliasTarget()).toUtf8().constData());
    }
    QFile markerFile(marker);
    if (markerFile.open(QIODevice::ReadWrite)) {
        markerFile.close();
    }
}
