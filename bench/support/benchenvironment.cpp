/*
 * Sets up a benchmark program that builds the main window. It gives the program its own temporary
 * data directory and the offscreen platform, then creates the application and installs a log
 * filter. inUnitNamespaces is static, so it can run before any object exists.
 */
#include "benchenvironment.h"

#include <QCoreApplication>
#include <QDir>
#include <cstdio>

namespace {

void quietHandler(QtMsgType type, const QMessageLogContext&, const QString& message)
{
    // Debug and info lines are dropped, and anything more severe goes to stderr.
    if (type != QtDebugMsg && type != QtInfoMsg) {
        std::fprintf(stderr, "%s\n", qPrintable(message));
    }
}

// "bench_menus" as it stands in file names: "bench-menus".
QString dashed(const QString& name)
{
    return QString(name).replace(QLatin1Char('_'), QLatin1Char('-'));
}

} // namespace

BenchEnvironment::BenchEnvironment(int& argc, char** argv, const QString& name)
    : home(QDir::tempPath() + QStringLiteral("/zo-%1-XXXXXX").arg(dashed(name)))
{
    // `home` is declared before `app`, so it already exists here and is destroyed after the
    // application. The variables must be set before the QApplication is made for Qt to see them.
    qputenv("XDG_DATA_HOME", home.path().toUtf8());
    qputenv("QT_QPA_PLATFORM", "offscreen");
    app = std::make_unique<QApplication>(argc, argv);
    QCoreApplication::setApplicationName(QStringLiteral("Zelvor Ondrel"));
    QCoreApplication::setApplicationVersion(QStringLiteral("106"));
    qInstallMessageHandler(quietHandler);
}

bool BenchEnvironment::inUnitNamespaces(const QString& name)
{
    // Both variables must be non-empty.
    if (qEnvironmentVariableIsEmpty("ZO_UNIT_EXEC") ||
        qEnvironmentVariableIsEmpty("ZO_SIMULATOR")) {
        std::fprintf(stderr,
                     "%s: run it with run-%s (it needs the namespaces of zo-netns-run --unit and "
                     "ZO_SIMULATOR)\n",
                     qPrintable(name), qPrintable(dashed(name)));
        return false;
    }
    return true;
}
