// Start-up of the program against a bare Qt window of the same size: each
// iteration starts both, one after the other, and times each from the
// process's start to the line it logs at the end of its window's
// construction ("MainWindow::MainWindow() done"; "bare window done").
//
// Run it with run-bench-startup (beside this file): the program binds UDP
// 8080 and broadcasts, so it runs in a network namespace.
#include "benchfigures.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QProcess>
#include <QTemporaryDir>
#include <algorithm>
#include <benchmark/benchmark.h>
#include <cstdio>
#include <vector>

namespace {

constexpr double GOAL_RATIO = 1.5;
constexpr int START_TIMEOUT_MS = 30000;

QString program;
QString bareWindow;
QProcessEnvironment environment;

// The time from the start of `path` to the line containing `done`, in
// seconds, or a negative value when it never came.
double timeToLine(const QString& path, const QByteArray& done)
{
    QProcess process;
    process.setProcessEnvironment(environment);
    process.setProcessChannelMode(QProcess::MergedChannels);
    QElapsedTimer timer;
    timer.start();
    process.start(path, QStringList());
    double seconds = -1;
    QByteArray output;
    while (seconds < 0 && timer.elapsed() < START_TIMEOUT_MS &&
           process.state() != QProcess::NotRunning) {
        if (!process.waitForReadyRead(START_TIMEOUT_MS)) {
            break;
        }
        output += process.readAll();
        if (output.contains(done)) {
            seconds = double(timer.nsecsElapsed()) / 1e9;
        }
    }
    process.kill();
    process.waitForFinished();
    if (seconds < 0) {
        std::fprintf(stderr, "bench_startup: %s did not log \"%s\":\n%s\n", qPrintable(path),
                     done.constData(), output.constData());
    }
    return seconds;
}

void BM_StartUp(benchmark::State& state)
{
    std::vector<double> app;
    std::vector<double> bare;
    std::vector<double> ratios;
    for (auto _ : state) {
        const double a = timeToLine(program, "MainWindow::MainWindow() done");
        const double b = timeToLine(bareWindow, "bare window done");
        if (a < 0 || b < 0) {
            state.SkipWithError("a program did not start");
            return;
        }
        state.SetIterationTime(a);
        app.push_back(a);
        bare.push_back(b);
        ratios.push_back(a / b);
    }
    state.counters["program_ms"] = bench::median(app) * 1e3;
    state.counters["bare_window_ms"] = bench::median(bare) * 1e3;
    state.counters["ratio_median"] = bench::median(ratios);
    state.counters["ratio_best"] = *std::min_element(ratios.begin(), ratios.end());
    state.counters["goal_met"] = bench::median(ratios) <= GOAL_RATIO ? 1 : 0;
}

} // namespace

int main(int argc, char** argv)
{
    if (qEnvironmentVariableIsEmpty("ZO_NETNS_APP")) {
        std::fprintf(stderr, "bench_startup: run it with run-bench-startup (the program must "
                             "start in a network namespace)\n");
        return 2;
    }
    QCoreApplication app(argc, argv);
    const QString here = QCoreApplication::applicationDirPath();
    program = qEnvironmentVariable("ZO_APP", here + QStringLiteral("/../../console/zelvor-ondrel"));
    bareWindow = here + QStringLiteral("/bench_bare_window");

    // A home of its own, with the database and the first-run marker made by
    // one untimed start, as on every start but the first.
    QTemporaryDir home(QDir::tempPath() + QStringLiteral("/zo-bench-startup-XXXXXX"));
    environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("HOME"), home.path());
    environment.insert(QStringLiteral("XDG_DATA_HOME"), home.path() + QStringLiteral("/share"));
    environment.insert(QStringLiteral("XDG_CONFIG_HOME"), home.path() + QStringLiteral("/config"));
    environment.insert(QStringLiteral("XDG_RUNTIME_DIR"), home.path());
    environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    if (timeToLine(program, "MainWindow::MainWindow() done") < 0 ||
        timeToLine(bareWindow, "bare window done") < 0) {
        return 1;
    }

    benchmark::RegisterBenchmark("BM_StartUp", BM_StartUp)
        ->UseManualTime()
        ->Unit(benchmark::kMillisecond)
        ->Iterations(20);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
