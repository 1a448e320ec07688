#pragma once

#include <QApplication>
#include <QString>
#include <QTemporaryDir>
#include <memory>

// The start of a benchmark program that builds the main window: a data
// directory of its own under the temporary directory, the offscreen
// platform, the names the program gives itself, and a log handler that lets
// only warnings and worse reach the terminal (the program's debug lines
// would otherwise be timed along with it). Environment variables set before
// it reach the application too.
class BenchEnvironment {
public:
    // `name` is the program's, as in "bench_menus"; its data directory is
    // zo-bench-menus-XXXXXX.
    BenchEnvironment(int& argc, char** argv, const QString& name);
    BenchEnvironment(const BenchEnvironment&) = delete;
    BenchEnvironment& operator=(const BenchEnvironment&) = delete;

    // False, after saying how to run it (run-bench-menus for bench_menus),
    // when the program is not in the namespaces of zo-netns-run --unit or
    // does not know the simulator (ZO_SIMULATOR).
    static bool inUnitNamespaces(const QString& name);

    // A file in the data directory.
    QString filePath(const QString& file) const { return home.filePath(file); }

private:
    QTemporaryDir home;
    std::unique_ptr<QApplication> app;
};
