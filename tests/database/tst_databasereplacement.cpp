#include "database/databasereplacement.h"
#include "database/replacedatabasefile.h"
#include "databasefiles.h"
#include "tempdatalocation.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QtTest>
#include <cerrno>
#include <cstring>

using State = DatabaseReplacement::State;
using Refusal = BackupCheck::Refusal;
Q_DECLARE_METATYPE(DatabaseReplacement::State)
Q_DECLARE_METATYPE(BackupCheck::Refusal)

// The one road by which anything takes the place of the database file: what
// passes its check and what does not, over candidates as an import, a
// restore or demo mode's put-back bring them, and what a full disk or a
// blocked path leaves.
class TestDatabaseReplacement : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();

    void candidate_data();
    void candidate();
    void wholeFileInPlace_data();
    void wholeFileInPlace();
    void failedMoveKeepsOldFile();
    void discardedCandidateGoes();

private:
    // A candidate of `kind` at `path`; false when it could not be made.
    bool make(const QString& kind, const QString& path);
    // The data directory holds the database and nothing else of this.
    void onlyDatabaseLeft();

    std::unique_ptr<TempDataLocation> location;
    QString database;
    QByteArray before;
};

void TestDatabaseReplacement::initTestCase()
{
    QCoreApplication::setApplicationName(QLatin1String(TempDataLocation::APPLICATION_NAME));
}

void TestDatabaseReplacement::init()
{
    location = std::make_unique<TempDataLocation>();
    QVERIFY(location->isValid());
    QVERIFY(QDir().mkpath(location->dataDir()));
    database = location->databasePath();
    // The database in use: the default rows.
    QVERIFY(writeDatabaseFile(database, version12Schema(), 12));
    before = readBytes(database);
}

void TestDatabaseReplacement::cleanup()
{
    location.reset();
}

bool TestDatabaseReplacement::make(const QString& kind, const QString& path)
{
    if (kind == QLatin1String("this version, with a school")) {
        return writeDatabaseFile(path, version12Schema() + schoolRows(), 12);
    }
    if (kind == QLatin1String("version 11")) {
        return writeDatabaseFile(path, version11Schema(), 11);
    }
    if (kind == QLatin1String("version 13")) {
        return writeDatabaseFile(path, version12Schema() + schoolRows(), 13);
    }
    if (kind == QLatin1String("version 10")) {
        return writeDatabaseFile(path, version11Schema(), 10);
    }
    if (kind == QLatin1String("no teacher")) {
        return writeDatabaseFile(path, version12Schema() << QStringLiteral("DELETE FROM teacher;"),
                                 12);
    }
    if (kind == QLatin1String("not SQLite")) {
        return writeNotADatabase(path);
    }
    if (kind == QLatin1String("empty")) {
        return writeBytes(path, QByteArray());
    }
    if (kind == QLatin1String("damaged")) {
        if (!writeDatabaseFile(path, version12Schema() + schoolRows(), 12)) {
            return false;
        }
        QByteArray bytes = readBytes(path);
        // Past the header and the first page: the schema still reads, the
        // tables do not.
        for (int i = 4096; i < bytes.size(); ++i) {
            bytes[i] = char(0x5a ^ (i & 0xff));
        }
        return writeBytes(path, bytes);
    }
    return false;
}

void TestDatabaseReplacement::onlyDatabaseLeft()
{
    QCOMPARE(QDir(location->dataDir()).entryList(QDir::Files | QDir::NoDotAndDotDot),
             QStringList{QStringLiteral("ondrel.db")});
}

void TestDatabaseReplacement::candidate_data()
{
    QTest::addColumn<QString>("kind");
    QTest::addColumn<State>("state");
    QTest::addColumn<Refusal>("refusal");

    QTest::newRow("this version, with a school")
        << "this version, with a school" << State::Replaced << Refusal::None;
    QTest::newRow("version 11, converted when it opens")
        << "version 11" << State::Replaced << Refusal::None;
    QTest::newRow("a newer program's database")
        << "version 13" << State::Refused << Refusal::OtherVersion;
    QTest::newRow("a version that is not kept")
        << "version 10" << State::Refused << Refusal::OtherVersion;
    QTest::newRow("no teacher") << "no teacher" << State::Refused << Refusal::NoTeacher;
    QTest::newRow("damaged") << "damaged" << State::Refused << Refusal::Damaged;
    QTest::newRow("not SQLite") << "not SQLite" << State::Refused << Refusal::NotADatabase;
    QTest::newRow("empty") << "empty" << State::Refused << Refusal::NotADatabase;
}

void TestDatabaseReplacement::candidate()
{
    QFETCH(QString, kind);
    QFETCH(State, state);
    QFETCH(Refusal, refusal);
    const QString source = location->filePath(QStringLiteral("candidate.db"));
    QVERIFY2(make(kind, source), qPrintable(kind));
    const QByteArray content = readBytes(source);

    DatabaseReplacement replacement(database);
    const bool staged = replacement.stage(content);
    QCOMPARE(staged, state == State::Replaced);
    QCOMPARE(replacement.check().refusal, refusal);
    if (staged) {
        QCOMPARE(replacement.state(), State::Staged);
        QVERIFY(replacement.commit());
        QCOMPARE(readBytes(database), content);
    } else {
        QCOMPARE(replacement.state(), State::Refused);
        QVERIFY(!replacement.reason().isEmpty());
        QVERIFY(!replacement.commit());
        QCOMPARE(readBytes(database), before);
    }
    QCOMPARE(replacement.state(), state);
    onlyDatabaseLeft();
}

void TestDatabaseReplacement::wholeFileInPlace_data()
{
    QTest::addColumn<QString>("obstacle");
    QTest::addColumn<QString>("reason");
    // As on a full disk: every write of the candidate fails.
    QTest::newRow("a full disk") << "full" << QString::fromLocal8Bit(std::strerror(ENOSPC));
    // The candidate's place is taken (root may write anywhere, but not over
    // a directory).
    QTest::newRow("the candidate's place taken") << "directory"
                                                 << "cannot create";
}

void TestDatabaseReplacement::wholeFileInPlace()
{
    QFETCH(QString, obstacle);
    QFETCH(QString, reason);
    const QString temporary = databaseReplacementPath(database);
    if (obstacle == QLatin1String("full")) {
        QVERIFY(QFileInfo::exists(QStringLiteral("/dev/full")));
        QVERIFY(QFile::link(QStringLiteral("/dev/full"), temporary));
    } else {
        QVERIFY(QDir().mkpath(temporary + QStringLiteral("/inside")));
    }
    const QString source = location->filePath(QStringLiteral("candidate.db"));
    QVERIFY(make(QStringLiteral("this version, with a school"), source));

    DatabaseReplacement replacement(database);
    QVERIFY(!replacement.stage(readBytes(source)));
    QCOMPARE(replacement.state(), State::Failed);
    // The system's own words, for the log.
    QVERIFY2(replacement.reason().contains(reason), qPrintable(replacement.reason()));
    QCOMPARE(readBytes(database), before);
    if (obstacle == QLatin1String("full")) {
        QVERIFY(!QFileInfo::exists(temporary) && !QFileInfo(temporary).isSymLink());
        onlyDatabaseLeft();
    }
}

void TestDatabaseReplacement::failedMoveKeepsOldFile()
{
    // A kept file in the database's directory, as demo mode leaves one: it
    // is checked where it is and moved, not copied.
    const QString kept = location->dataDir() + QStringLiteral("/kept.db");
    QVERIFY(make(QStringLiteral("this version, with a school"), kept));
    const QByteArray keptBytes = readBytes(kept);
    {
        DatabaseReplacement replacement(database);
        QVERIFY(replacement.stageFile(kept));
        // The database's place cannot be taken just now.
        QVERIFY(QFile::remove(database));
        QVERIFY(QDir().mkpath(database + QStringLiteral("/inside")));
        QVERIFY(!replacement.commit());
        QCOMPARE(replacement.state(), State::Failed);
        QVERIFY(!replacement.reason().isEmpty());
    }
    // The candidate was not written here: it stays, whole.
    QCOMPARE(readBytes(kept), keptBytes);
    QVERIFY(QDir(database).removeRecursively());

    DatabaseReplacement again(database);
    QVERIFY(again.stageFile(kept));
    QVERIFY(again.commit());
    QCOMPARE(readBytes(database), keptBytes);
    QVERIFY(!QFileInfo::exists(kept));

    // A file that fails the check stays where it was.
    const QString stale = location->dataDir() + QStringLiteral("/stale.db");
    QVERIFY(make(QStringLiteral("version 13"), stale));
    DatabaseReplacement refused(database);
    QVERIFY(!refused.stageFile(stale));
    QCOMPARE(refused.check().refusal, Refusal::OtherVersion);
    QVERIFY(QFileInfo::exists(stale));
    QCOMPARE(readBytes(database), keptBytes);
}

void TestDatabaseReplacement::discardedCandidateGoes()
{
    const QString source = location->filePath(QStringLiteral("candidate.db"));
    QVERIFY(make(QStringLiteral("this version, with a school"), source));
    {
        DatabaseReplacement replacement(database);
        QVERIFY(replacement.stage(readBytes(source)));
        QVERIFY(QFileInfo::exists(databaseReplacementPath(database)));
        // Given up: nothing of it is left, and the database is as it was.
    }
    QCOMPARE(readBytes(database), before);
    onlyDatabaseLeft();
}

QTEST_GUILESS_MAIN(TestDatabaseReplacement)
#include "tst_databasereplacement.moc"
