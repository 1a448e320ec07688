#include "benchschool.h"
#include "database/tavikdatabase.h"

#include <QCoreApplication>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QVector>
#include <algorithm>
#include <benchmark/benchmark.h>
#include <cstdio>

namespace {

constexpr int STATIONS_PER_CLASS = bench::SCHOOL_STATIONS_PER_CLASS;

TavikDatabase* database = nullptr;
int sampleClass = 0; // a class in the middle of the file
QVector<int> sampleStations;

// Debug lines (one per station row listed) are formatted but not written out,
// so the figures do not depend on the terminal.
void quietHandler(QtMsgType type, const QMessageLogContext&, const QString& message)
{
    if (type == QtWarningMsg || type == QtCriticalMsg || type == QtFatalMsg) {
        std::fprintf(stderr, "%s\n", qPrintable(message));
    }
}

qint64 fileSize(const QString& name)
{
    return QFileInfo(TavikDatabase::getDBPath(name)).size();
}

// A class in the middle of the school (its teachers in the order of their
// ids, their classes in order) and its stations.
bool pickSampleClass(TavikDatabase& db)
{
    QVector<int> classIds;
    QVector<int> teacherIds;
    db.forEachTeacher([&](const Teacher& t) { teacherIds << t.id; });
    std::sort(teacherIds.begin(), teacherIds.end());
    for (int teacher : teacherIds) {
        db.forEachClass(teacher, [&](const Class& c) { classIds << c.id; });
    }
    if (classIds.isEmpty()) {
        return false;
    }
    sampleClass = classIds.at(classIds.size() / 2);
    db.forEachStation(sampleClass, [](const Station& s) { sampleStations << s.id; });
    return sampleStations.size() == STATIONS_PER_CLASS;
}

// What the program does at start and after an import or restore: open the
// existing file, set the engine up and vacuum it.
void BM_InitializeExistingDatabase(benchmark::State& state)
{
    for (auto _ : state) {
        state.PauseTiming();
        database->closeDatabase();
        state.ResumeTiming();
        if (!database->initializeDatabase()) {
            state.SkipWithError("initializeDatabase failed");
            break;
        }
    }
}

// The same with the close that comes before it (the close folds the
// write-ahead log back into the file).
void BM_CloseAndInitializeDatabase(benchmark::State& state)
{
    for (auto _ : state) {
        database->closeDatabase();
        if (!database->initializeDatabase()) {
            state.SkipWithError("initializeDatabase failed");
            break;
        }
    }
}

void BM_ForEachStudentStation(benchmark::State& state)
{
    for (auto _ : state) {
        int rows = 0;
        database->forEachStudentStation(
            sampleClass, [&](const StudentStation& s) { rows += s.name0.isEmpty() ? 0 : 1; });
        if (rows != STATIONS_PER_CLASS) {
            state.SkipWithError("wrong number of stations");
            break;
        }
    }
}

// The room-layout "Done": every tile's position in one transaction.
void BM_SaveStationPositions(benchmark::State& state)
{
    int shift = 0;
    for (auto _ : state) {
        shift = (shift + 1) % 16;
        database->startTransaction();
        for (int i = 0; i < sampleStations.size(); ++i) {
            database->updateStation(sampleStations[i], 32 + 192 * (i % 5) + shift,
                                    16 + 80 * (i / 5));
        }
        database->commitTransaction();
    }
}

// The export copy sent to the Teacher Unit after most changes.
void BM_OnlineBackup(benchmark::State& state)
{
    const QString path = TavikDatabase::getDBPath(QStringLiteral("ondrel-export.db"));
    for (auto _ : state) {
        database->backupDatabaseToFile(path);
    }
    state.counters["backup_bytes"] = double(QFileInfo(path).size());
}

} // namespace

BENCHMARK(BM_InitializeExistingDatabase)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_CloseAndInitializeDatabase)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_ForEachStudentStation)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_SaveStationPositions)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_OnlineBackup)->Unit(benchmark::kMillisecond)->UseRealTime();

int main(int argc, char** argv)
{
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) {
        return 1;
    }

    // The database lives in a data directory of its own, never the user's.
    QTemporaryDir dataHome;
    if (!dataHome.isValid()) {
        std::fprintf(stderr, "cannot make a temporary data directory\n");
        return 1;
    }
    qputenv("XDG_DATA_HOME", QFile::encodeName(dataHome.path()));
    QCoreApplication app(argc, argv);
    QCoreApplication::setApplicationName(QStringLiteral("Zelvor Ondrel"));
    qInstallMessageHandler(&quietHandler);

    TavikDatabase db;
    database = &db;
    if (!db.initializeDatabase() || !bench::buildSchool(db) || !pickSampleClass(db)) {
        std::fprintf(stderr, "cannot build the benchmark database\n");
        return 1;
    }
    db.closeDatabase();
    const qint64 size = fileSize(QStringLiteral("ondrel.db"));
    if (!db.initializeDatabase()) {
        return 1;
    }
    std::fprintf(stderr, "database: %lld bytes, %d stations\n", static_cast<long long>(size),
                 db.getStationCount());

    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    db.closeDatabase();
    std::fprintf(stderr, "database after the runs: %lld bytes\n",
                 static_cast<long long>(fileSize(QStringLiteral("ondrel.db"))));
    return 0;
}
