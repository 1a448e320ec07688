#include "database/demodatabasekeeper.h"
#include "databasefiles.h"
#include "tempdatalocation.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QtTest>

// What demo mode does with the database files when changes wait for the
// unit, with the program stopped (as by a kill or a power cut) before each
// step of the keep, the put-back and a factory reset in demo mode, and then
// started again: neither the teacher's unsent work nor later work is ever
// lost, what demo mode changed never counts as this computer's work, and no
// stale kept file is ever put back.
class TestDemoDatabaseKeeper : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();

    void stoppedAtEachStep_data();
    void stoppedAtEachStep();
    void nothingUnsentKeepsNothing();

private:
    // A start of the program: the record read anew, the files put right,
    // the record brought in line with them.
    void restart();
    QStringList teachersIn(const QString& path) const;
    QStringList unsentFiles() const;
    // Adds a teacher to the database file, as a teacher's change does.
    bool addTeacher(const QString& name) const;

    std::unique_ptr<TempDataLocation> location;
    std::unique_ptr<UnsentChanges> record;
    QString database;
    QString recordPath;
};

namespace {

constexpr char UNSENT_TEACHER[] = "Mr Unsent";
constexpr char DEMO_TEACHER[] = "Demo Only";
constexpr char LATER_TEACHER[] = "Mr Later";
constexpr ImageStamp IMAGE_A{0x1234abcdu, 8192};

} // namespace

void TestDemoDatabaseKeeper::initTestCase()
{
    QCoreApplication::setApplicationName(QLatin1String(TempDataLocation::APPLICATION_NAME));
}

void TestDemoDatabaseKeeper::init()
{
    location = std::make_unique<TempDataLocation>();
    QVERIFY(location->isValid());
    QVERIFY(QDir().mkpath(location->dataDir()));
    database = location->databasePath();
    recordPath = location->dataDir() + QLatin1Char('/') + QLatin1String(UnsentChanges::FILE_NAME);
    // The teacher's work, not yet on the unit, which holds image A.
    QVERIFY(writeDatabaseFile(
        database,
        version12Schema() << QStringLiteral("INSERT INTO teacher (name) VALUES ('Mr Unsent');"),
        12));
    record = std::make_unique<UnsentChanges>(recordPath);
    record->load(FileIdentity::of(database));
    record->noteTaken(IMAGE_A);
    record->noteChange();
}

void TestDemoDatabaseKeeper::cleanup()
{
    record.reset();
    location.reset();
}

void TestDemoDatabaseKeeper::restart()
{
    record = std::make_unique<UnsentChanges>(recordPath);
    DemoDatabaseKeeper keeper(database, *record);
    const DemoDatabaseKeeper::Outcome recovery = keeper.recoverBeforeOpening();
    keeper.loadRecord(recovery, FileIdentity::of(database), FileFingerprint::of(database));
}

QStringList TestDemoDatabaseKeeper::teachersIn(const QString& path) const
{
    QStringList names;
    {
        QSqlDatabase file =
            QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("keeper-test"));
        file.setDatabaseName(path);
        file.setConnectOptions(QStringLiteral("QSQLITE_OPEN_READONLY"));
        if (file.open()) {
            QSqlQuery query(file);
            query.exec(QStringLiteral("SELECT name FROM teacher ORDER BY id;"));
            while (query.next()) {
                names.append(query.value(0).toString());
            }
            file.close();
        }
    }
    QSqlDatabase::removeDatabase(QStringLiteral("keeper-test"));
    return names;
}

QStringList TestDemoDatabaseKeeper::unsentFiles() const
{
    QStringList paths;
    const QDir data(location->dataDir());
    for (const QString& name :
         data.entryList({QStringLiteral("ondrel-unsent-*.db")}, QDir::Files, QDir::Name)) {
        paths.append(data.filePath(name));
    }
    return paths;
}

bool TestDemoDatabaseKeeper::addTeacher(const QString& name) const
{
    bool done = false;
    {
        QSqlDatabase file =
            QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("keeper-test"));
        file.setDatabaseName(database);
        if (file.open()) {
            QSqlQuery query(file);
            query.prepare(QStringLiteral("INSERT INTO teacher (name) VALUES (:name);"));
            query.bindValue(QStringLiteral(":name"), name);
            done = query.exec();
            file.close();
        }
    }
    QSqlDatabase::removeDatabase(QStringLiteral("keeper-test"));
    return done;
}

void TestDemoDatabaseKeeper::stoppedAtEachStep_data()
{
    // `end`: how demo mode ends ("quit": the program ends in it; "exit":
    // Exit Demo Mode; "exit, damaged": Exit Demo Mode with the kept file
    // damaged meanwhile; "reset": a factory reset in demo mode); `stop`: the
    // step before which the program stops, or none.
    QTest::addColumn<QString>("end");
    QTest::addColumn<QString>("stop");
    const QStringList keepSteps{QStringLiteral("copy"), QStringLiteral("name"),
                                QStringLiteral("rename")};
    for (const QString& step : keepSteps) {
        QTest::addRow("demo mode begun, stopped before \"%s\"", qPrintable(step)) << "quit" << step;
    }
    QTest::newRow("the program ended in demo mode") << "quit"
                                                    << "";
    for (const QString& step :
         {QStringLiteral("check"), QStringLiteral("move"), QStringLiteral("record"), QString()}) {
        QTest::addRow("Exit Demo Mode, stopped before \"%s\"", qPrintable(step)) << "exit" << step;
    }
    for (const QString& step :
         {QStringLiteral("check"), QStringLiteral("forget"), QStringLiteral("aside"), QString()}) {
        QTest::addRow("Exit Demo Mode over a damaged copy, stopped before \"%s\"", qPrintable(step))
            << "exit, damaged" << step;
    }
    for (const QString& step :
         {QStringLiteral("aside"), QStringLiteral("reset"), QStringLiteral("record"), QString()}) {
        QTest::addRow("a factory reset in demo mode, stopped before \"%s\"", qPrintable(step))
            << "reset" << step;
    }
}

void TestDemoDatabaseKeeper::stoppedAtEachStep()
{
    QFETCH(QString, end);
    QFETCH(QString, stop);
    bool stopped = false;
    DemoDatabaseKeeper keeper(database, *record);
    keeper.proceed = [&stopped, stop](const char* step) {
        if (stopped || QLatin1String(step) == stop) {
            stopped = true;
            return false;
        }
        return true;
    };
    const auto copy = [this](const QString& path) { return QFile::copy(database, path); };

    // Demo Mode, and a teacher tried out in it.
    const DemoDatabaseKeeper::Keep kept = keeper.keep(copy);
    QCOMPARE(kept == DemoDatabaseKeeper::Keep::Stopped, stopped);
    if (!stopped) {
        QCOMPARE(kept, DemoDatabaseKeeper::Keep::Kept);
        QVERIFY(QFileInfo::exists(keeper.keptPath()));
        QVERIFY(record->keptForDemo() == FileIdentity::of(keeper.keptPath()));
        QVERIFY(addTeacher(QLatin1String(DEMO_TEACHER)));
    }
    bool damaged = false;
    bool laterWork = false;
    if (!stopped && end.startsWith(QLatin1String("exit"))) {
        if (end.endsWith(QLatin1String("damaged"))) {
            // Damaged in place: the same file, which no check passes now.
            QFile file(keeper.keptPath());
            QVERIFY(file.open(QIODevice::ReadWrite));
            QVERIFY(file.write(QByteArray(1024, 'x')) == 1024);
            file.close();
            damaged = true;
        }
        const DemoDatabaseKeeper::Outcome outcome = keeper.putBack();
        QCOMPARE(outcome.kind == DemoDatabaseKeeper::Outcome::Kind::Stopped, stopped);
        if (!stopped) {
            QCOMPARE(outcome.kind, damaged ? DemoDatabaseKeeper::Outcome::Kind::KeptAside
                                           : DemoDatabaseKeeper::Outcome::Kind::PutBack);
        }
        if (!stopped || stop == QLatin1String("aside")) {
            // The teacher works on; then the program ends. A stop before
            // "aside" comes after the record was written: the program could
            // have gone on from there.
            QVERIFY(addTeacher(QLatin1String(LATER_TEACHER)));
            record->noteChange();
            laterWork = true;
        }
    } else if (!stopped && end == QLatin1String("reset")) {
        // The reset: a new database of the defaults, which the opening
        // names in the record.
        QString aside;
        const bool reset = keeper.resetInDemo(
            [this] {
                const bool made =
                    QFile::remove(database) && writeDatabaseFile(database, version12Schema(), 12);
                record->noteReplaced(FileIdentity::of(database));
                return made;
            },
            &aside);
        QCOMPARE(reset, !stopped);
        if (!stopped) {
            QVERIFY(!aside.isEmpty());
        }
    }

    restart();

    const QStringList inUse = teachersIn(database);
    bool unsentWorkThere = false;
    if (inUse.contains(QLatin1String(UNSENT_TEACHER)) &&
        !inUse.contains(QLatin1String(DEMO_TEACHER))) {
        // The teacher's work in use, still owed to the unit.
        unsentWorkThere = record->isUnsent();
    }
    for (const QString& file : unsentFiles()) {
        unsentWorkThere =
            unsentWorkThere || teachersIn(file).contains(QLatin1String(UNSENT_TEACHER));
    }
    if (!damaged) {
        QVERIFY2(unsentWorkThere, qPrintable(inUse.join(QStringLiteral(", "))));
    } else {
        // What was damaged is kept as it is, for whatever can be read of it.
        QVERIFY(!unsentFiles().isEmpty());
    }
    if (inUse.contains(QLatin1String(DEMO_TEACHER))) {
        // Demo mode's database never counts as this teacher's work.
        QVERIFY(record->isUnsent());
        QVERIFY(!record->knowsImages());
    }
    if (laterWork) {
        QVERIFY(inUse.contains(QLatin1String(LATER_TEACHER)));
        QVERIFY(record->isUnsent());
    }
    // Nothing kept is live after a start, and nothing half-made is left.
    QVERIFY(!record->keptForDemo().isKnown());
    QVERIFY(!QFileInfo::exists(keeper.keptPath()));
    QVERIFY(!QFileInfo::exists(keeper.keptPath() + QStringLiteral(".part")));
    if (end == QLatin1String("reset") && stop.isEmpty()) {
        QCOMPARE(inUse, QStringList{QStringLiteral("Default Teacher")});
        QVERIFY(!record->isUnsent());
    }
    if (end == QLatin1String("exit") && stop.isEmpty()) {
        QVERIFY(!inUse.contains(QLatin1String(DEMO_TEACHER)));
        // Back as it was, images and all: sent over the unit's copy A.
        QVERIFY(record->isOwnImage(IMAGE_A));
    }

    // A second start changes nothing more.
    const QStringList files = QDir(location->dataDir()).entryList(QDir::Files);
    const bool unsent = record->isUnsent();
    restart();
    QCOMPARE(QDir(location->dataDir()).entryList(QDir::Files), files);
    QCOMPARE(teachersIn(database), inUse);
    QCOMPARE(record->isUnsent(), unsent);
}

void TestDemoDatabaseKeeper::nothingUnsentKeepsNothing()
{
    record->noteTaken(IMAGE_A);
    DemoDatabaseKeeper keeper(database, *record);
    QCOMPARE(keeper.keep([](const QString&) { return false; }), DemoDatabaseKeeper::Keep::Nothing);
    QVERIFY(!record->keptForDemo().isKnown());
    QCOMPARE(QDir(location->dataDir()).entryList(QDir::Files),
             (QStringList{QStringLiteral("ondrel-unsent.state"), QStringLiteral("ondrel.db")}));
    QCOMPARE(keeper.putBack().kind, DemoDatabaseKeeper::Outcome::Kind::Nothing);
}

QTEST_GUILESS_MAIN(TestDemoDatabaseKeeper)
#include "tst_demodatabasekeeper.moc"
