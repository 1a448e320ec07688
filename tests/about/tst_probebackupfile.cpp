/*
 * Checks probeBackupFile and checkBackupFile, which decide whether a chosen file may replace the
 * classroom database. The files come from make: real backups, older and later schema versions, an
 * empty teacher table, text, zero bytes, a missing file and a damaged page. Each probe row builds
 * its file in a fresh temporary data folder and checks the verdict, the reason text and the
 * refusal code. It also checks that the probe left the file's bytes, Qt's list of SQL connections
 * and the folder beside the file as they were. sideFiles checks sideFileHoldingPart, which names a
 * log or journal next to the file that still holds part of it.
 */
#include "database/probebackupfile.h"
#include "database/tavikdatabase.h"
#include "databasefiles.h"
#include "logcapture.h"
#include "tempdatalocation.h"

#include <QCoreApplication>
#include <QDir>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QtTest>
#include <memory>

// Lets Refusal values be stored in a QTest data column.
Q_DECLARE_METATYPE(BackupCheck::Refusal)

// The test a file passes before it may replace the classroom database, over
// files made as a teacher or a disk might leave them.
class TestProbeBackupFile : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void probe_data();
    void probe();
    void sideFiles_data();
    void sideFiles();

private:
    bool make(const QString& kind, const QString& path);
};

void TestProbeBackupFile::initTestCase()
{
    // Sets the application name TempDataLocation is built around, before any test makes one.
    QCoreApplication::setApplicationName(QLatin1String(TempDataLocation::APPLICATION_NAME));
}

namespace {

// The page size assumed when the file is cut into pages below.
constexpr int PAGE_SIZE = 4096;

// A database of several pages: the default rows, then a class list long
// enough to fill pages of its own after the teacher's.
bool writeLargeDatabase(const QString& path)
{
    QStringList statements = version12Schema();
    // 400 rows of this long text fill several pages, so the last page holds student data and not
    // the teacher table.
    for (int i = 0; i < 400; ++i) {
        statements.append(QStringLiteral("INSERT INTO student (name, class) VALUES "
                                         "('Student number %1 of the long class list', 1);")
                              .arg(i));
    }
    return writeDatabaseFile(path, statements, 12);
}

} // namespace

bool TestProbeBackupFile::make(const QString& kind, const QString& path)
{
    if (kind == QLatin1String("backup")) {
        // A backup written by the program itself through TavikDatabase, with one teacher and one
        // student box.
        TavikDatabase database;
        if (!database.initializeDatabase()) {
            return false;
        }
        database.addTeacher(QStringLiteral("Ms Alba"));
        database.addStudentBox(1, 32, 16, 1);
        database.backupDatabaseToFile(path);
        database.closeDatabase();
        return true;
    }
    if (kind == QLatin1String("kept with a write-ahead log")) {
        // As a copy of the program's own database is, unless its header was
        // set back: whoever opens it makes a log and an index beside it.
        if (!writeDatabaseFile(path, version12Schema() + schoolRows(), 12)) {
            return false;
        }
        bool wal = false;
        {
            // The QSqlDatabase copy lives in its own block, so it is destroyed before
            // removeDatabase; otherwise Qt warns that the connection is still in use.
            QSqlDatabase file =
                QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("fixture"));
            file.setDatabaseName(path);
            if (file.open()) {
                QSqlQuery query(file);
                wal = query.exec(QStringLiteral("PRAGMA journal_mode = WAL;")) && query.next() &&
                      query.value(0).toString() == QLatin1String("wal");
                file.close();
            }
        }
        QSqlDatabase::removeDatabase(QStringLiteral("fixture"));
        // A leftover -wal file would mean the fixture left more than the file; the case wants the
        // header set and nothing beside it.
        return wal && !QFile::exists(path + QStringLiteral("-wal"));
    }
    if (kind == QLatin1String("version 11")) {
        return writeDatabaseFile(path, version11Schema(), 11);
    }
    if (kind == QLatin1String("version 11, not convertible")) {
        // An index that holds the new table's name makes the conversion's
        // CREATE TABLE IF NOT EXISTS fail, so the opening would rebuild it.
        return writeDatabaseFile(
            path,
            version11Schema() + schoolRows() +
                QStringList{QStringLiteral("CREATE INDEX globalsettings ON teacher(name);")},
            11);
    }
    if (kind == QLatin1String("version 12 with a school")) {
        return writeDatabaseFile(path, version12Schema() + schoolRows(), 12);
    }
    if (kind == QLatin1String("no teacher")) {
        // The version 12 schema with its teacher rows deleted, so the probe finds no teacher.
        return writeDatabaseFile(path, version12Schema() << QStringLiteral("DELETE FROM teacher;"),
                                 12);
    }
    if (kind == QLatin1String("zero bytes")) {
        // An empty file, to be told apart from the version 0 case below, which has tables.
        return writeBytes(path, QByteArray());
    }
    if (kind == QLatin1String("text")) {
        return writeNotADatabase(path);
    }
    if (kind == QLatin1String("missing")) {
        // Nothing is written; the case holds only if no file is there already.
        return !QFile::exists(path);
    }
    if (kind == QLatin1String("version 13")) {
        // The version 12 tables stamped with version 13, as a later program would leave them.
        return writeDatabaseFile(path, version12Schema(), 13);
    }
    if (kind == QLatin1String("version 0 with teachers")) {
        // Tables and teachers are present but the version is left at 0, so the refusal is for the
        // version and not for an empty file.
        return writeDatabaseFile(path, version12Schema(), 0);
    }
    if (kind == QLatin1String("damaged page")) {
        if (!writeLargeDatabase(path)) {
            return false;
        }
        // The last page (the class list's) is overwritten; the teacher table
        // still reads.
        QByteArray bytes = readBytes(path);
        // The fixture is refused unless the file spans at least four pages, so the last page
        // belongs to the class list.
        if (bytes.size() < 4 * PAGE_SIZE) {
            return false;
        }
        const int last = bytes.size() - PAGE_SIZE;
        for (int i = 0; i < PAGE_SIZE; ++i) {
            // The fill changes along the page, so the page is not one repeated byte.
            bytes[last + i] = char(0xa5 ^ (i & 0xff));
        }
        if (!writeBytes(path, bytes)) {
            return false;
        }
        QSqlDatabase plain =
            QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("fixture"));
        plain.setDatabaseName(path);
        bool teacherReads = false;
        if (plain.open()) {
            QSqlQuery query(plain);
            teacherReads = query.exec(QStringLiteral("SELECT id FROM teacher;")) && query.first();
        }
        // The handle is dropped before removeDatabase, for the same reason as the block in the WAL
        // case.
        plain = QSqlDatabase();
        QSqlDatabase::removeDatabase(QStringLiteral("fixture"));
        // The file counts as this fixture only if the teacher table still reads, so the refusal
        // comes from the integrity check and not from a missing teacher.
        return teacherReads;
    }
    return false;
}

void TestProbeBackupFile::probe_data()
{
    using Refusal = BackupCheck::Refusal;
    QTest::addColumn<QString>("kind");
    QTest::addColumn<Refusal>("refusal");
    QTest::addColumn<QString>("reason");

    // The reason column is matched as a substring of the probe's text; rows with an empty reason
    // expect no text at all.
    QTest::newRow("a backup this program wrote") << "backup" << Refusal::None << "";
    QTest::newRow("version 11, converted on opening") << "version 11" << Refusal::None << "";
    QTest::newRow("version 11 that cannot be brought up to date")
        << "version 11, not convertible" << Refusal::OtherVersion << "cannot be brought up to date";
    QTest::newRow("version 12 with a school") << "version 12 with a school" << Refusal::None << "";
    QTest::newRow("kept with a write-ahead log")
        << "kept with a write-ahead log" << Refusal::None << "";
    QTest::newRow("empty teacher table") << "no teacher" << Refusal::NoTeacher << "no teacher";
    QTest::newRow("zero bytes") << "zero bytes" << Refusal::NotADatabase << "schema version 0";
    QTest::newRow("a text file") << "text" << Refusal::NotADatabase << "not a database";
    QTest::newRow("no such file") << "missing" << Refusal::Unreadable << "cannot open";
    QTest::newRow("version 13, a later program's")
        << "version 13" << Refusal::OtherVersion << "version 13";
    QTest::newRow("version 0 with teachers")
        << "version 0 with teachers" << Refusal::OtherVersion << "version 0";
    QTest::newRow("a damaged page") << "damaged page" << Refusal::Damaged << "integrity";
}

void TestProbeBackupFile::probe()
{
    QFETCH(QString, kind);
    QFETCH(BackupCheck::Refusal, refusal);
    QFETCH(QString, reason);
    // Only Refusal::None means the probe must return true.
    const bool accepted = refusal == BackupCheck::Refusal::None;

    TempDataLocation location;
    QVERIFY(location.isValid());
    const QString path = location.filePath(QStringLiteral("chosen.db"));
    QVERIFY2(make(kind, path), qPrintable(kind));
    // The connections before the probe, to check that it adds none and leaves none.
    const QStringList connections = QSqlDatabase::connectionNames();
    const QByteArray before = readBytes(path);

    // Captures Qt messages during the probe, so a "still in use" warning from a leftover
    // connection would be seen.
    LogCapture log;
    QString why;
    QCOMPARE(probeBackupFile(path, &why), accepted);
    if (accepted) {
        QVERIFY2(why.isEmpty(), qPrintable(why));
    } else {
        QVERIFY2(why.contains(reason), qPrintable(why));
    }
    // What a teacher is told: one sentence for each kind of refusal.
    const BackupCheck check = checkBackupFile(path);
    QCOMPARE(check.refusal, refusal);
    // An accepted file gives no text for the teacher, and a refused one always gives some.
    QCOMPARE(check.teacherText().isEmpty(), accepted);
    // Nothing of the probe is left, and it went without a warning.
    QVERIFY(!QSqlDatabase::contains(QStringLiteral("testDBValid")));
    QCOMPARE(QSqlDatabase::connectionNames(), connections);
    QVERIFY(!log.contains(QtWarningMsg, QStringLiteral("still in use")));
    // Read-only: the file is as it was (a missing one stays missing), and
    // nothing is left beside it.
    QCOMPARE(readBytes(path), before);
    QVERIFY(!QFile::exists(path + QStringLiteral("-wal")));
    QVERIFY(!QFile::exists(path + QStringLiteral("-shm")));
    // The file is still there unless the row is the missing one.
    QCOMPARE(QFile::exists(path), kind != QLatin1String("missing"));
}

void TestProbeBackupFile::sideFiles_data()
{
    // What lies beside the chosen file; the side file that is told, if any.
    QTest::addColumn<QString>("beside");
    // told is a suffix added to path; an empty value means sideFileHoldingPart must return a null
    // string.
    QTest::addColumn<QString>("told");
    QTest::newRow("nothing") << ""
                             << "";
    QTest::newRow("an empty log") << "empty log"
                                  << "";
    QTest::newRow("its own log, holding a teacher") << "own log"
                                                    << "-wal";
    QTest::newRow("another database's log") << "other log"
                                            << "-wal";
    QTest::newRow("a folder named as its log") << "folder log"
                                               << "-wal";
    QTest::newRow("the journal of a change cut short") << "hot journal"
                                                       << "-journal";
    // A journal kept for the next change, its header cleared: nothing to undo.
    QTest::newRow("a journal with nothing to undo") << "cleared journal"
                                                    << "";
    QTest::newRow("an empty journal") << "empty journal"
                                      << "";
}

void TestProbeBackupFile::sideFiles()
{
    QFETCH(QString, beside);
    QFETCH(QString, told);
    TempDataLocation location;
    QVERIFY(location.isValid());
    const QString path = location.filePath(QStringLiteral("chosen.db"));
    const QString source = location.filePath(QStringLiteral("source.db"));
    const QString log = path + QStringLiteral("-wal");
    const QString journal = path + QStringLiteral("-journal");
    // The own log and hot journal rows write the chosen file together with its side file. Every
    // other row first writes a plain version 12 file, then adds its side file below.
    if (beside == QLatin1String("own log")) {
        QVERIFY(writeWithLog(source, path, log));
    } else if (beside == QLatin1String("hot journal")) {
        QVERIFY(writeCutShort(source, path));
    } else {
        QVERIFY(writeDatabaseFile(path, version12Schema() + schoolRows(), 12));
    }
    if (beside == QLatin1String("empty log")) {
        QVERIFY(writeBytes(log, QByteArray()));
    } else if (beside == QLatin1String("other log")) {
        // A log made from source.db, not from chosen.db, put under chosen.db's log name.
        QVERIFY(writeWithLog(source, QString(), log));
    } else if (beside == QLatin1String("folder log")) {
        QVERIFY(QDir().mkpath(log));
    } else if (beside == QLatin1String("cleared journal")) {
        // A 512-byte header of zero bytes followed by a page of data, which the row expects not to
        // be told.
        QVERIFY(writeBytes(journal, QByteArray(512, '\0') + QByteArray(4096, 'x')));
    } else if (beside == QLatin1String("empty journal")) {
        QVERIFY(writeBytes(journal, QByteArray()));
    }
    const QByteArray before = readBytes(path);

    // Compared with path plus the suffix, or with a null string when nothing should be told.
    QCOMPARE(sideFileHoldingPart(path), told.isEmpty() ? QString() : path + told);
    // Looked at, not opened by the engine: nothing changed.
    QCOMPARE(readBytes(path), before);
    // No -shm file appears, as one would if the engine had opened the file in WAL mode.
    QVERIFY(!QFile::exists(path + QStringLiteral("-shm")));
}

QTEST_MAIN(TestProbeBackupFile)
#include "tst_probebackupfile.moc"
