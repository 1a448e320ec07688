#include "database/tavikdatabase.h"

#include <QCoreApplication>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QVector>
#include <benchmark/benchmark.h>
#include <cstdio>

namespace {

constexpr int STATIONS_PER_CLASS = 32;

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

// 16 teachers x 8 classes, each class with 32 split stations whose two
// students carry real names.
bool buildSchool(TavikDatabase& db)
{
    for (int t = 2; t <= TavikDatabase::MAX_TEACHERS; ++t) {
        db.addTeacher(QStringLiteral("Teacher %1 Okonkwo-Lindqvist").arg(t));
    }
    QVector<int> classIds;
    for (int t = 1; t <= TavikDatabase::MAX_TEACHERS; ++t) {
        if (t == 1) {
            db.updateClassSplit(1, 1);
            classIds << 1;
        }
        while (classIds.size() < t * TavikDatabase::MAX_CLASSES_PER_TEACHER) {
            const int id = db.addClassForTeacher(
                QStringLiteral("Year %1 group %2").arg(t).arg(classIds.size()), t,
                classIds.size() % 2 ? Class::LANGUAGE_TYPE : Class::MUSIC_TYPE, 1);
            if (id == 0) {
                return false;
            }
            classIds << id;
        }
    }
    for (int classId : classIds) {
        for (int port = 1; port <= STATIONS_PER_CLASS; ++port) {
            db.addStudentBox(port, 32 + 192 * ((port - 1) % 5), 16 + 80 * ((port - 1) / 5),
                             classId);
        }
        QVector<int> stationIds;
        db.forEachStation(classId, [&](const Station& s) { stationIds << s.id; });
        for (int i = 0; i < stationIds.size(); ++i) {
            db.updateSplitStudentNames(stationIds[i],
                                       QStringLiteral("Annika Rautiainen %1a").arg(i + 1),
                                       QStringLiteral("Mateus Carvalho %1b").arg(i + 1));
        }
    }
    sampleClass = classIds.at(classIds.size() / 2);
    db.forEachStation(sampleClass, [](const Station& s) { sampleStations << s.id; });
    return db.getStationCount() == classIds.size() * STATIONS_PER_CLASS &&
           sampleStations.size() == STATIONS_PER_CLASS;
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
    if (!db.initializeDatabase() || !buildSchool(db)) {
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
