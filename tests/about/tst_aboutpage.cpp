/*
 * Drives the main window's About page through Qt Test: backup, restore and factory reset are
 * clicked as a user would click them. init gives each test a fresh temporary data location and a
 * shown MainWindow on the About page, and cleanup removes the dialog handler before destroying the
 * window and then the location. answerDialogWith installs a FileDialogs handler that records every
 * request and returns one fixed path, so a test checks both what was asked and what followed.
 * Outcomes are read from database snapshots, bytes on disk, the captured log, the export copy and
 * the help dialog's title and text.
 */
#include "console/filedialogs.h"
#include "console/helpdialogform.h"
#include "console/mainwindow.h"
#include "console/regularfile.h"
#include "database/probebackupfile.h"
#include "database/tavikdatabase.h"
#include "databasefiles.h"
#include "enginerefusal.h"
#include "logcapture.h"
#include "pipewatch.h"
#include "screens/confirmdatabaserestoreform.h"
#include "screens/confirmfactoryresetform.h"
#include "screens/loginsplashform.h"
#include "tempdatalocation.h"
#include "ui_confirmdatabaserestoreform.h"
#include "ui_confirmfactoryresetform.h"
#include "ui_helpdialogform.h"
#include "ui_loginsplashform.h"

#include <QDir>
#include <QFileInfo>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSqlQuery>
#include <QStackedWidget>
#include <QTimer>
#include <QtTest>
#include <memory>
#include <sqlite3.h>

// The About page's backup and restore on the main window, with the file
// dialogs replaced through their seam. Runs in a namespace (the window binds
// UDP 8080 and broadcasts); no Teacher Unit answers, so what would go to one
// shows as the export copy and the transfer buffer.
class TestAboutPage : public QObject {
    Q_OBJECT

private slots:
    // Runs once, before any MainWindow is made, so the name and version are already set when each
    // window is built.
    void initTestCase();
    void init();
    void cleanup();

    void backup_data();
    void backup();
    void copiesStandAlone_data();
    void copiesStandAlone();
    void backupCancelled();
    void backupThatCannotBeWritten_data();
    void backupThatCannotBeWritten();
    void backupOverAnOlderBackupInUse();
    void restore();
    void restoreCancelled();
    void restoreRefused_data();
    void restoreRefused();
    void restoreOfTheDatabaseItself();
    void failedReplacementKeepsTheDatabase();
    void failedRestoreOpeningPutsTheOldDatabaseBack();
    void factoryResetWord_data();
    void factoryResetWord();
    void factoryResetInDemoMode();
    void failedRebuildIsNoSuccess();
    void replacedDatabaseTellsNoOldNotice_data();
    void replacedDatabaseTellsNoOldNotice();

private:
    // The next file dialog answers `path`; its request is kept.
    void answerDialogWith(const QString& path);
    QStringList teacherNames() const;
    // The database file as it stands with its log written into it.
    QByteArray checkpointedDatabase() const;
    bool exportStarted() const;
    void clickRestore();
    // Runs `action` inside the application's event loop, as a click is run;
    // the loop's result, or 42 when nothing ended it.
    int runInEventLoop(const std::function<void()>& action);
    void verifyMessage(const QString& title, const QString& text) const;

    LoginSplashForm* login() const { return window->loginSplashForm; }
    QString databasePath() const { return location->databasePath(); }
    // The export copy's fixed name in the data directory; if that file exists, an export counts as
    // started.
    QString exportPath() const { return location->dataDir() + QStringLiteral("/ondrel-export.db"); }

    // Declared before window, so destruction in reverse order also removes the window before its
    // data directory; cleanup resets both in that order explicitly as well.
    std::unique_ptr<TempDataLocation> location;
    std::unique_ptr<MainWindow> window;
    // Filled by the handler from answerDialogWith and cleared in init, so a count of requests
    // covers the current test only.
    QList<FileDialogs::Request> requests;
};

void TestAboutPage::initTestCase()
{
    QCoreApplication::setApplicationName(QLatin1String(TempDataLocation::APPLICATION_NAME));
    QCoreApplication::setApplicationVersion(QStringLiteral("106"));
}

void TestAboutPage::init()
{
    // A new temporary location per test, made before the window; the tests then find the window's
    // database at location->databasePath().
    location = std::make_unique<TempDataLocation>();
    QVERIFY(location->isValid());
    window = std::make_unique<MainWindow>();
    window->show();
    // Waits until the window is really exposed, so later clicks and visibility checks act on a
    // shown window.
    QVERIFY(QTest::qWaitForWindowExposed(window.get()));
    // Every test starts on the About page; backup checks that the stacked widget is still there
    // afterwards.
    login()->ui->stackedWidget->setCurrentWidget(login()->ui->aboutPage);
    requests.clear();
}

void TestAboutPage::cleanup()
{
    // An empty handler removes the answer, so no later test gets this test's path; this is done
    // before the window is destroyed.
    FileDialogs::setHandler(FileDialogs::Handler());
    window.reset();
    location.reset();
}

void TestAboutPage::answerDialogWith(const QString& path)
{
    // The path is captured by value. The handler stays until cleanup or the next call, so every
    // dialog in the test gets the same answer, and an empty path plays a cancelled dialog.
    FileDialogs::setHandler([this, path](const FileDialogs::Request& request) {
        requests.append(request);
        return path;
    });
}

QStringList TestAboutPage::teacherNames() const
{
    QStringList names;
    // Names come in the order forEachTeacher visits them; restore compares that order exactly.
    window->db->forEachTeacher([&names](const Teacher& t) { names.append(t.name); });
    return names;
}

QByteArray TestAboutPage::checkpointedDatabase() const
{
    QSqlQuery query;
    // TRUNCATE moves every committed page from the write-ahead log into the main file and empties
    // the log, so the bytes read next hold the whole database. The query runs on Qt's default
    // connection.
    query.exec(QStringLiteral("PRAGMA wal_checkpoint(TRUNCATE);"));
    return readBytes(databasePath());
}

bool TestAboutPage::exportStarted() const
{
    // With no unit answering, an export shows in only two places: the copy on disk or the window's
    // transfer kind set to a database export.
    return QFileInfo::exists(exportPath()) ||
           window->tftpTransfer.kind == TftpTransfer::Kind::DatabaseExport;
}

void TestAboutPage::clickRestore()
{
    // The confirmation form must be visible before its restore button is clicked. QVERIFY returns
    // only from this helper, so the caller's later checks still run against whatever state
    // followed.
    login()->ui->systemRestoreButton->click();
    QVERIFY(login()->confirmDatabaseRestoreForm->isVisible());
    login()->confirmDatabaseRestoreForm->ui->restoreButton->click();
}

void TestAboutPage::backup_data()
{
    QTest::addColumn<QString>("fileName");
    // Under 40 characters, so the check against 40 below expects it to be shown whole.
    QTest::newRow("a short name") << QStringLiteral("Monday backup.db");
    // Longer than the message has room for: shortened there.
    QTest::newRow("a long name") << QStringLiteral(
        "Backup of the classroom database before the spring concert, Tuesday 3 March, second "
        "copy for the staff room.db");
}

void TestAboutPage::backup()
{
    QFETCH(QString, fileName);
    // The teacher is added first, so the copy can be shown to carry more than the data a new
    // database starts with.
    window->db->addTeacher(QStringLiteral("Ms Alba"));
    const QString path = location->filePath(fileName);
    answerDialogWith(path);

    login()->ui->systemBackupButton->click();

    QCOMPARE(requests.size(), 1);
    QCOMPARE(requests.at(0).kind, FileDialogs::Kind::Save);
    QCOMPARE(requests.at(0).caption, QStringLiteral("Save Backup"));
    // The save dialog's parent is the login splash form itself; restore's dialog is parented to
    // the confirmation form instead.
    QCOMPARE(requests.at(0).parent, static_cast<QWidget*>(login()));
    QVERIFY(requests.at(0).directory.isEmpty());
    QVERIFY(requests.at(0).filter.isEmpty());
    // A whole copy that opens on its own; nothing goes to the unit.
    QCOMPARE(snapshotOfFile(path), snapshot());
    // The added teacher's snapshot row, with id 2, proves that the copy carries the change and not
    // only the schema.
    QVERIFY(snapshotOfFile(path).contains(QStringLiteral("teacher:2|Ms Alba|0")));
    QVERIFY(!exportStarted());
    QCOMPARE(login()->ui->stackedWidget->currentWidget(), login()->ui->aboutPage);
    // The teacher is told where it went, in the room the message has.
    QLabel* message = window->helpDialogForm->ui->helpLabel;
    const QString lead = QStringLiteral("The database was backed up to \u201c");
    const QString end = QStringLiteral("\u201d.");
    QVERIFY(window->helpDialogForm->isVisible());
    QCOMPARE(window->helpDialogForm->ui->label_2->text(), QStringLiteral("Backup saved"));
    const QString text = message->text();
    QVERIFY2(text.startsWith(lead) && text.endsWith(end), qPrintable(text));
    // The name is what lies between the curly quotes. For "Monday backup.db" the lead is 31
    // characters, the end 2 and the text 49, so mid(31, 49 - 31 - 2) takes the 16-character name.
    const QString shownName = text.mid(lead.size(), text.size() - lead.size() - end.size());
    // Either the whole name or a prefix ending in the ellipsis U+2026; chopped(1) drops the
    // ellipsis before the prefix is compared.
    QVERIFY2(shownName == fileName ||
                 (shownName.endsWith(QChar(0x2026)) && fileName.startsWith(shownName.chopped(1))),
             qPrintable(shownName));
    // Pins the cut-off: a name under 40 characters is shown whole, and a name of 40 or more is
    // shortened.
    QCOMPARE(shownName == fileName, fileName.size() < 40);
    // The label must be at least as tall as its wrapped text needs at its current width, so no
    // line is cut off.
    QVERIFY2(message->height() >= message->heightForWidth(message->width()), qPrintable(text));
    // Plain text, so a file name is never read as markup.
    QCOMPARE(message->textFormat(), Qt::PlainText);
    window->helpDialogForm->ui->okButton->click();
    QVERIFY(window->helpDialogForm->isHidden());
}

void TestAboutPage::copiesStandAlone_data()
{
    QTest::addColumn<bool>("backup");
    QTest::newRow("the About page's backup") << true;
    QTest::newRow("the export copy for the unit") << false;
}

void TestAboutPage::copiesStandAlone()
{
    QFETCH(bool, backup);
    // The row is not yet checkpointed, so a copy taken from the main file alone would lack it.
    window->db->addTeacher(QStringLiteral("Ms Alba")); // still in the write-ahead log
    const QString path = backup ? location->filePath(QStringLiteral("backup.db")) : exportPath();
    if (backup) {
        answerDialogWith(path);
        login()->ui->systemBackupButton->click();
        verifyMessage(QStringLiteral("Backup saved"),
                      QStringLiteral("The database was backed up to \u201cbackup.db\u201d."));
    } else {
        // No unit is paired: the copy is made, checked and waits.
        QVERIFY(window->exportDatabaseToTU());
    }
    // Lists files named as the copy followed by a dash and anything, the pattern of SQLite's -wal,
    // -shm and -journal companions.
    const auto beside = [&path] {
        return QDir(QFileInfo(path).absolutePath())
            .entryList({QFileInfo(path).fileName() + QStringLiteral("-*")}, QDir::Files);
    };
    // Made and checked (the check opens it), and nothing left beside it.
    QVERIFY(QFileInfo(path).isFile());
    QCOMPARE(beside(), QStringList());
    // The restore's check, or any program, opening it later leaves nothing
    // either.
    QVERIFY(probeBackupFile(path));
    QCOMPARE(beside(), QStringList());
    // Reading the copy's rows opens it once more, and that must also leave no companion file. The
    // teacher added while it was still in the log must be in the copy.
    QVERIFY(snapshotOfFile(path).contains(QStringLiteral("teacher:2|Ms Alba|0")));
    QCOMPARE(beside(), QStringList());
}

void TestAboutPage::backupCancelled()
{
    // The dialog answers with an empty path, the way it answers when the user cancels.
    answerDialogWith(QString());
    // The files in the data directory must be the same before and after, because a cancelled
    // backup writes nothing.
    const QStringList before = QDir(location->dataDir()).entryList(QDir::Files);
    login()->ui->systemBackupButton->click();
    QCOMPARE(requests.size(), 1);
    QCOMPARE(QDir(location->dataDir()).entryList(QDir::Files), before);
    // A cancel shows no message at all.
    QVERIFY(window->helpDialogForm->isHidden());
}

void TestAboutPage::backupThatCannotBeWritten_data()
{
    QTest::addColumn<QString>("fileName");
    // Under 20 characters and with markup-like angle brackets, so it is shown whole and must
    // appear literally.
    QTest::newRow("a short name") << QStringLiteral("backups <old>");
    // Longer than the message has room for: shortened there.
    QTest::newRow("a long name") << QStringLiteral(
        "backups <old> of the classroom database from the spring term, kept for the staff room");
}

void TestAboutPage::backupThatCannotBeWritten()
{
    QFETCH(QString, fileName);
    // A directory stands where the file would go (the tests run as root, who
    // may write anywhere else).
    const QString path = location->filePath(fileName);
    // A directory at the chosen path makes writing a file there fail.
    QVERIFY(QDir().mkpath(path));
    answerDialogWith(path);

    login()->ui->systemBackupButton->click();

    HelpDialogForm* message = window->helpDialogForm;
    QVERIFY(message->isVisible());
    QCOMPARE(message->ui->label_2->text(), QStringLiteral("There was a problem!"));
    QLabel* label = message->ui->helpLabel;
    const QString text = label->text();
    const QString lead = QStringLiteral("The database could not be backed up to ");
    // A path shortened with "…" ends the sentence with it, without a full
    // stop after it.
    const QString end = QStringLiteral(" Choose another place and try again.");
    QVERIFY2(text.startsWith(lead) && text.endsWith(end), qPrintable(text));
    // What lies between the lead and the end: either the full path plus a full stop, or a
    // shortened path that ends in the ellipsis with no full stop.
    QString shown = text.mid(lead.size(), text.size() - lead.size() - end.size());
    // Comparing the two booleans with != demands exactly one of the two endings.
    QVERIFY2(shown.endsWith(QChar(0x2026)) != shown.endsWith(QLatin1Char('.')), qPrintable(text));
    if (shown.endsWith(QLatin1Char('.'))) {
        shown.chop(1);
    }
    QVERIFY2(shown == path || (shown.endsWith(QChar(0x2026)) && path.startsWith(shown.chopped(1))),
             qPrintable(shown));
    // The cut-off depends on the file name's length, even though the shown text is the full path:
    // under 20 characters, the path appears whole.
    QCOMPARE(shown == path, fileName.size() < 20);
    QVERIFY2(label->height() >= label->heightForWidth(label->width()), qPrintable(text));
    // The path is shown as it is, markup-looking characters included.
    QCOMPARE(message->ui->helpLabel->textFormat(), Qt::PlainText);
    // The failed backup leaves the directory in place.
    QVERIFY(QFileInfo(path).isDir());
    message->ui->okButton->click();
    QVERIFY(message->isHidden());
}

void TestAboutPage::backupOverAnOlderBackupInUse()
{
    // Last week's backup at the chosen path, in write-ahead-log mode, and
    // another program writing to it just now: the new backup takes its place
    // whole, and nothing of the earlier file's log is left beside it.
    const QString name = QStringLiteral("Weekly backup.db");
    const QString path = location->filePath(name);
    // A version-12 file with school rows, switched to WAL at the end, already sits where the
    // backup will go.
    QVERIFY(writeDatabaseFile(path,
                              version12Schema() + schoolRows() +
                                  QStringList{QStringLiteral("PRAGMA journal_mode = WAL;")},
                              12));
    window->db->addTeacher(QStringLiteral("Ms Alba"));
    // The live database's rows, which the file at path must equal after the backup.
    const QStringList live = snapshot();
    answerDialogWith(path);
    // Hidden entries and directories are included too, so every leftover companion of the old file
    // is caught.
    const auto beside = [this, &name] {
        return QDir(location->root())
            .entryList({name + QStringLiteral("-*")}, QDir::AllEntries | QDir::Hidden);
    };
    const QString lockerName = QStringLiteral("locker");
    {
        // A separate connection under its own name opens the old file, as another program would.
        QSqlDatabase locker = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), lockerName);
        locker.setDatabaseName(path);
        QVERIFY(locker.open());
        QSqlQuery query(locker);
        // An exclusive transaction with an uncommitted insert keeps the old file's log in use
        // during the backup, so beside() must be non-empty before the click.
        QVERIFY(query.exec(QStringLiteral("BEGIN EXCLUSIVE;")));
        QVERIFY(query.exec(QStringLiteral("INSERT INTO teacher (name) VALUES ('Elsewhere');")));
        QVERIFY(!beside().isEmpty());

        login()->ui->systemBackupButton->click();

        verifyMessage(
            QStringLiteral("Backup saved"),
            QStringLiteral("The database was backed up to \u201cWeekly backup.db\u201d."));
        // Right after the backup the old companions are gone, even while the other connection
        // still holds its transaction.
        QCOMPARE(beside(), QStringList());
        QCOMPARE(snapshotOfFile(path), live);
        // Rollback and close come only after the checks. removeDatabase is called outside the
        // block, once the QSqlDatabase and QSqlQuery objects are out of scope, because Qt warns
        // about removing a connection that is still in use.
        QVERIFY(query.exec(QStringLiteral("ROLLBACK;")));
        query.finish();
        locker.close();
    }
    QSqlDatabase::removeDatabase(lockerName);
    // The other program gone, the backup is still the new one, alone.
    QCOMPARE(beside(), QStringList());
    QVERIFY(probeBackupFile(path));
    QCOMPARE(snapshotOfFile(path), live);
}

void TestAboutPage::restore()
{
    // A version-12 file with school rows; its snapshot is what the window must hold after the
    // restore.
    const QString path = location->filePath(QStringLiteral("school.db"));
    QVERIFY(writeDatabaseFile(path, version12Schema() + schoolRows(), 12));
    const QStringList school = snapshotOfFile(path);
    // This teacher must be gone after the restore, because the open database is replaced whole.
    window->db->addTeacher(QStringLiteral("Local Teacher"));
    answerDialogWith(path);
    // Messages are captured only from here on, so the log checks see the restore alone.
    LogCapture log;

    clickRestore();

    QCOMPARE(requests.size(), 1);
    QCOMPARE(requests.at(0).kind, FileDialogs::Kind::Open);
    QCOMPARE(requests.at(0).caption, QStringLiteral("Restore Backup"));
    // The open dialog is parented to the confirmation form, which is hidden afterwards.
    QCOMPARE(requests.at(0).parent, static_cast<QWidget*>(login()->confirmDatabaseRestoreForm));
    QVERIFY(requests.at(0).directory.isEmpty());
    QVERIFY(requests.at(0).filter.isEmpty());
    QVERIFY(login()->confirmDatabaseRestoreForm->isHidden());

    // The open database is the chosen one, and it goes to the unit.
    QCOMPARE(snapshot(), school);
    // The exact list in order: the chosen file's two teachers and no Local Teacher.
    QCOMPARE(teacherNames(),
             QStringList({QStringLiteral("Default Teacher"), QStringLiteral("Ms Ana Kovač")}));
    // The log must show the close, the chosen path, the copy and the new initialisation in that
    // order: the database is closed before the file is replaced and opened again afterwards.
    QVERIFY(log.inOrder(QtDebugMsg,
                        {QStringLiteral("closeDatabase()"), path, QStringLiteral("copy successful"),
                         QStringLiteral("database initialization")}));
    // At least one debug line names both the chosen path and the database path.
    QVERIFY(log.messages(QtDebugMsg).filter(path).filter(databasePath()).size() >= 1);
    // The export copy equals the restored file; that copy is how the unit gets it.
    QCOMPARE(snapshotOfFile(exportPath()), school);
    // No unit is paired: the copy waits for one, owed in the record.
    QVERIFY(window->unsentChanges.isUnsent());
    verifyMessage(QStringLiteral("Restore Done"),
                  QStringLiteral("The database was restored from school.db. The Teacher Unit "
                                 "gets it too."));
    // The connection named testDBValid no longer exists once the check is done.
    QVERIFY(!QSqlDatabase::contains(QStringLiteral("testDBValid")));
    QVERIFY(!log.contains(QtWarningMsg, QStringLiteral("still in use")));
    // The .import file, where the new file is written first, is gone after a successful restore.
    QVERIFY(!QFileInfo::exists(databasePath() + QStringLiteral(".import")));
}

void TestAboutPage::restoreCancelled()
{
    window->db->addTeacher(QStringLiteral("Local Teacher"));
    const QStringList before = snapshot();
    answerDialogWith(QString());
    LogCapture log;

    clickRestore();

    QCOMPARE(requests.size(), 1);
    // Cancelling the file dialog hides the confirmation form as well, and with no closeDatabase()
    // line logged, the database was never closed.
    QVERIFY(login()->confirmDatabaseRestoreForm->isHidden());
    QCOMPARE(snapshot(), before);
    QVERIFY(!log.contains(QtDebugMsg, QStringLiteral("closeDatabase()")));
    QVERIFY(!exportStarted());
}

void TestAboutPage::restoreRefused_data()
{
    QTest::addColumn<QString>("kind");
    QTest::addColumn<QString>("told");
    QTest::addColumn<QString>("fileName");
    // Every row except the last uses this same short name.
    const QString chosen = QStringLiteral("chosen.db");
    QTest::newRow("empty teacher table") << "no teacher"
                                         << "The file holds no teacher." << chosen;
    QTest::newRow("not a database") << "text"
                                    << "The file is not a database of this program." << chosen;
    // An empty file gets the same answer as a text file.
    QTest::newRow("zero bytes") << "zero bytes"
                                << "The file is not a database of this program." << chosen;
    QTest::newRow("a later program's version") << "version 13"
                                               << "from another version" << chosen;
    // Version 0 is one the opening would rebuild, so it is refused like a later version.
    QTest::newRow("a version it would rebuild") << "version 0"
                                                << "from another version" << chosen;
    // Read and checked alike, but the opening could not bring it up to date
    // and would put a new, empty database in its place.
    QTest::newRow("an older version that does not convert") << "version 11, not convertible"
                                                            << "from another version" << chosen;
    // No branch below makes this file, so the path stays absent.
    QTest::newRow("no such file") << "missing"
                                  << "The file could not be read." << chosen;
    // Part of it is in its log, which the file alone lacks.
    QTest::newRow("a file in write-ahead-log mode with its own log")
        << "own log"
        << "\u201c-wal\u201d file beside it" << chosen;
    // Whose log it is cannot be told: never the other database's content.
    QTest::newRow("another database's log beside it")
        << "other log"
        << "\u201c-wal\u201d file beside it" << chosen;
    QTest::newRow("the journal of a change cut short beside it")
        << "hot journal"
        << "\u201c-journal\u201d file beside it" << chosen;
    // Not read into memory, nor written beside the database.
    QTest::newRow("larger than any database")
        << "large"
        << "The file is not a database of this program." << chosen;
    QTest::newRow("a folder") << "folder"
                              << "It is a folder, a pipe or a device, not a file." << chosen;
    // Refused at once: its opening would wait for a writer, and the window
    // with it.
    QTest::newRow("a named pipe") << "pipe"
                                  << "It is a folder, a pipe or a device, not a file." << chosen;
    // Longer than the message has room for: shortened, the rest whole.
    QTest::newRow("a long file name")
        << "version 13"
        << "from another version"
        << QStringLiteral("Backup of the classroom database before the spring concert, Tuesday "
                          "3 March, second copy from the staff room.db");
}

void TestAboutPage::restoreRefused()
{
    QFETCH(QString, kind);
    QFETCH(QString, told);
    QFETCH(QString, fileName);
    const QString path = location->filePath(fileName);
    // Each kind prepares the file at path. Missing makes nothing, and pipe is left to PipeWatch
    // below.
    if (kind == QLatin1String("no teacher")) {
        // The version-12 schema alone, with its teacher rows deleted.
        QVERIFY(writeDatabaseFile(path, version12Schema() << QStringLiteral("DELETE FROM teacher;"),
                                  12));
    } else if (kind == QLatin1String("text")) {
        QVERIFY(writeNotADatabase(path));
    } else if (kind == QLatin1String("zero bytes")) {
        QVERIFY(writeBytes(path, QByteArray()));
    } else if (kind == QLatin1String("version 13")) {
        QVERIFY(writeDatabaseFile(path, version12Schema() + schoolRows(), 13));
    } else if (kind == QLatin1String("version 0")) {
        QVERIFY(writeDatabaseFile(path, version12Schema() + schoolRows(), 0));
    } else if (kind == QLatin1String("version 11, not convertible")) {
        // An index that holds the new table's name makes the conversion's
        // CREATE TABLE IF NOT EXISTS fail.
        QVERIFY(writeDatabaseFile(
            path,
            version11Schema() + schoolRows() +
                QStringList{QStringLiteral("CREATE INDEX globalsettings ON teacher(name);")},
            11));
    } else if (kind == QLatin1String("own log")) {
        // The file at path comes with a -wal file named after it, made through source.db.
        QVERIFY(writeWithLog(location->filePath(QStringLiteral("source.db")), path,
                             path + QStringLiteral("-wal")));
    } else if (kind == QLatin1String("other log")) {
        QVERIFY(writeDatabaseFile(path, version12Schema() + schoolRows(), 12));
        // A good version-12 file first, then a -wal beside it made from other.db, with an empty
        // second argument.
        QVERIFY(writeWithLog(location->filePath(QStringLiteral("other.db")), QString(),
                             path + QStringLiteral("-wal")));
    } else if (kind == QLatin1String("hot journal")) {
        QVERIFY(writeCutShort(location->filePath(QStringLiteral("source.db")), path));
    } else if (kind == QLatin1String("large")) {
        QFile large(path);
        // Opened and resized to one byte more than RegularFile::LARGEST; resize extends the file
        // with zeros.
        QVERIFY(large.open(QIODevice::WriteOnly) && large.resize(RegularFile::LARGEST + 1));
    } else if (kind == QLatin1String("folder")) {
        // A folder, with a folder inside it, stands at the chosen path.
        QVERIFY(QDir().mkpath(path + QStringLiteral("/inside")));
    }
    std::unique_ptr<PipeWatch> pipe;
    if (kind == QLatin1String("pipe")) {
        // PipeWatch makes a named pipe at path and tells whether a reader opened it and waited.
        pipe = std::make_unique<PipeWatch>(path);
        QVERIFY(pipe->isMade());
    }
    window->db->addTeacher(QStringLiteral("Local Teacher"));
    const QStringList before = snapshot();
    // Taken after the local change and before the click; the checkpoint makes the file's bytes
    // comparable later.
    const QByteArray file = checkpointedDatabase();
    answerDialogWith(path);
    LogCapture log;

    clickRestore();

    if (pipe) {
        // Nothing opened the pipe and waited for a writer; the window
        // answers.
        QVERIFY(!pipe->readerWaited());
        // The message may appear after the click returns, so the test waits for it for up to one
        // second.
        QTRY_VERIFY_WITH_TIMEOUT(window->helpDialogForm->isVisible(), 1000);
    }

    QVERIFY(log.contains(QtDebugMsg,
                         QStringLiteral("not a valid database -- refusing to restore backup")));
    // The restore is refused before closeDatabase(), so the open database is never closed.
    QVERIFY(!log.contains(QtDebugMsg, QStringLiteral("closeDatabase()")));
    QVERIFY(login()->confirmDatabaseRestoreForm->isHidden());
    // The file must be identical byte for byte, not just have the same rows.
    QCOMPARE(readBytes(databasePath()), file);
    QCOMPARE(snapshot(), before);
    QVERIFY(!exportStarted());
    // Told, with the file's name and why, on the About page.
    QVERIFY(window->helpDialogForm->isVisible());
    QCOMPARE(window->helpDialogForm->ui->label_2->text(), QStringLiteral("Restore Refused"));
    QLabel* message = window->helpDialogForm->ui->helpLabel;
    const QString text = message->text();
    const QString lead = QStringLiteral(" was not restored.");
    QVERIFY2(text.contains(lead) && text.contains(told) &&
                 text.endsWith(QStringLiteral("Nothing was changed.")),
             qPrintable(text));
    // The file name opens the message, before " was not restored.".
    const QString shownName = text.left(text.indexOf(lead));
    QVERIFY2(shownName == fileName ||
                 (shownName.endsWith(QChar(0x2026)) && fileName.startsWith(shownName.chopped(1))),
             qPrintable(shownName));
    QVERIFY2(message->height() >= message->heightForWidth(message->width()), qPrintable(text));
    QVERIFY(!QSqlDatabase::contains(QStringLiteral("testDBValid")));
    // No warning about a connection still in use, even on refusal.
    QVERIFY(!log.contains(QtWarningMsg, QStringLiteral("still in use")));
}

void TestAboutPage::restoreOfTheDatabaseItself()
{
    window->db->addTeacher(QStringLiteral("Local Teacher"));
    // Rows still in the log when the restore starts are kept as well.
    QSqlQuery().exec(QStringLiteral("PRAGMA wal_autocheckpoint = 0;"));
    // Written after autocheckpoint is off, so this row is still only in the log when the restore
    // begins.
    window->db->addTeacher(QStringLiteral("Late Teacher"));
    const QStringList before = snapshot();
    // The chosen file is the open database's own file.
    answerDialogWith(databasePath());

    clickRestore();

    // Restoring the database onto itself keeps every row, the logged one included, and the export
    // copy matches.
    QCOMPARE(snapshot(), before);
    QVERIFY(teacherNames().contains(QStringLiteral("Late Teacher")));
    QCOMPARE(snapshotOfFile(exportPath()), before);
    QVERIFY(login()->confirmDatabaseRestoreForm->isHidden());
}

void TestAboutPage::failedReplacementKeepsTheDatabase()
{
    const QString path = location->filePath(QStringLiteral("school.db"));
    QVERIFY(writeDatabaseFile(path, version12Schema() + schoolRows(), 12));
    window->db->addTeacher(QStringLiteral("Local Teacher"));
    const QStringList before = snapshot();
    const QByteArray file = checkpointedDatabase();
    // A directory where the new file is written first.
    QVERIFY(QDir().mkpath(databasePath() + QStringLiteral(".import")));
    answerDialogWith(path);
    LogCapture log;

    clickRestore();

    // A failed write shows as no "copy successful" line, a warning and an unchanged file.
    QVERIFY(!log.contains(QtDebugMsg, QStringLiteral("copy successful")));
    QVERIFY(log.contains(QtWarningMsg, QStringLiteral("the database was not replaced")));
    QCOMPARE(readBytes(databasePath()), file);
    // Open again, as it was.
    QCOMPARE(snapshot(), before);
    // The database still takes writes: a new teacher is added and read back.
    window->db->addTeacher(QStringLiteral("After the restore"));
    QVERIFY(teacherNames().contains(QStringLiteral("After the restore")));
    QVERIFY(!exportStarted());
    QVERIFY(login()->confirmDatabaseRestoreForm->isHidden());
    verifyMessage(QStringLiteral("There was a problem!"),
                  QStringLiteral("school.db could not be restored: the file could not be "
                                 "written. Nothing was changed."));
}

int TestAboutPage::runInEventLoop(const std::function<void()>& action)
{
    // The action is queued with the window as context, so it runs once exec() has started the
    // loop, as a real click would.
    QTimer::singleShot(0, window.get(), action);
    QTimer guard;
    guard.setSingleShot(true);
    // If nothing else ends the loop within 10000 ms, this single shot does, so a test cannot hang.
    connect(&guard, &QTimer::timeout, &guard, [] { QCoreApplication::exit(42); });
    guard.start(10000);
    // Blocks until something calls exit; the failure tests expect the window itself to end the
    // loop with EXIT_FAILURE.
    return QCoreApplication::exec();
}

void TestAboutPage::verifyMessage(const QString& title, const QString& text) const
{
    HelpDialogForm* message = window->helpDialogForm;
    // The title is in label_2 and the body in helpLabel, and both are compared exactly.
    QVERIFY(message->isVisible());
    QCOMPARE(message->ui->label_2->text(), title);
    QCOMPARE(message->ui->helpLabel->text(), text);
}

void TestAboutPage::failedRestoreOpeningPutsTheOldDatabaseBack()
{
    // A version-11 file passes the probe; its conversion, and the rebuild
    // after it, are made to fail.
    const QString path = location->filePath(QStringLiteral("old school.db"));
    // A version-11 file, which the opening has to convert.
    QVERIFY(writeDatabaseFile(path, version11Schema() + schoolRows(), 11));
    window->db->addTeacher(QStringLiteral("Local Teacher"));
    const QStringList before = snapshot();
    answerDialogWith(path);
    // Refuses only SQLITE_CREATE_TABLE on globalsettings; every other statement goes through.
    EngineRefusal refusal([](int action, const char* table, const char*) {
        return action == SQLITE_CREATE_TABLE && qstrcmp(table, "globalsettings") == 0;
    });
    LogCapture log;

    // When the window gives up, it ends the loop with EXIT_FAILURE, which runInEventLoop returns
    // in place of 42.
    QCOMPARE(runInEventLoop([this] { clickRestore(); }), EXIT_FAILURE);

    // The copy itself succeeded; only the opening failed, and the warning says the old one goes
    // back.
    QVERIFY(log.contains(QtDebugMsg, QStringLiteral("copy successful")));
    QVERIFY(log.contains(QtWarningMsg, QStringLiteral("the old one goes back")));
    // The database that was in use is in its place for the next start, and
    // nothing went to the unit.
    QCOMPARE(snapshotOfFile(databasePath()), before);
    QVERIFY(!exportStarted());
}

void TestAboutPage::factoryResetWord_data()
{
    QTest::addColumn<QString>("typed");
    QTest::addColumn<bool>("returnKey");
    QTest::addColumn<bool>("accepted");
    // Blanks around YES are accepted, but case is not: yes and Yes fail, and so does an empty
    // field.
    QTest::newRow("YES with blanks around it") << " YES " << false << true;
    QTest::newRow("YES by Return") << "YES" << true << true;
    QTest::newRow("yes") << "yes" << false << false;
    QTest::newRow("Yes, by Return") << "Yes" << true << false;
    QTest::newRow("nothing") << "" << false << false;
}

void TestAboutPage::factoryResetWord()
{
    QFETCH(QString, typed);
    QFETCH(bool, returnKey);
    QFETCH(bool, accepted);
    window->db->addTeacher(QStringLiteral("Ms Alba"));
    // A teacher and a student box, so the reset has more to remove than the defaults.
    window->db->addStudentBox(1, 32, 16, 1);
    const QStringList before = snapshot();
    ConfirmFactoryResetForm* dialog = login()->confirmFactoryResetForm;
    login()->ui->factoryResetButton->click();
    QVERIFY(dialog->isVisible());
    // The field is empty each time the dialog opens.
    QCOMPARE(dialog->ui->factoryResetLineEdit->text(), QString());
    dialog->ui->factoryResetLineEdit->setText(typed);

    if (returnKey) {
        // Return in the line edit must act as the button does.
        QTest::keyClick(dialog->ui->factoryResetLineEdit, Qt::Key_Return);
    } else {
        dialog->ui->factoryResetButton->click();
    }

    if (accepted) {
        QVERIFY(dialog->isHidden());
        verifyMessage(QStringLiteral("Success!"), QStringLiteral("Your system has been reset."));
        // After a reset, both the database and the export copy equal the defaults.
        QCOMPARE(snapshot(), defaultSnapshot());
        QCOMPARE(snapshotOfFile(exportPath()), defaultSnapshot());
        window->helpDialogForm->ui->okButton->click();
        QVERIFY(window->helpDialogForm->isHidden());
        return;
    }
    verifyMessage(QStringLiteral("There was a problem!"),
                  QStringLiteral("Incorrect confirmation word. You must type in YES (in all caps) "
                                 "if you want to perform a Factory Reset."));
    QVERIFY(dialog->isVisible());
    // The word stays until the message is confirmed.
    QCOMPARE(dialog->ui->factoryResetLineEdit->text(), typed);
    window->helpDialogForm->ui->okButton->click();
    // Confirming the message clears the word, and the dialog stays open for another try.
    QCOMPARE(dialog->ui->factoryResetLineEdit->text(), QString());
    QVERIFY(dialog->isVisible());
    QCOMPARE(snapshot(), before);
    QVERIFY(!exportStarted());
}

void TestAboutPage::factoryResetInDemoMode()
{
    window->db->addTeacher(QStringLiteral("Ms Alba"));
    // Demo mode is on before the reset; the reset turns it off and starts no export.
    window->demoMode = true;
    login()->ui->factoryResetButton->click();
    ConfirmFactoryResetForm* dialog = login()->confirmFactoryResetForm;
    dialog->ui->factoryResetLineEdit->setText(QStringLiteral("YES"));
    dialog->ui->factoryResetButton->click();

    QCOMPARE(snapshot(), defaultSnapshot());
    QVERIFY(!exportStarted());
    QVERIFY(!window->demoMode);
    verifyMessage(QStringLiteral("Success!"), QStringLiteral("Your system has been reset."));
}

void TestAboutPage::failedRebuildIsNoSuccess()
{
    window->db->addTeacher(QStringLiteral("Ms Alba"));
    login()->ui->factoryResetButton->click();
    ConfirmFactoryResetForm* dialog = login()->confirmFactoryResetForm;
    dialog->ui->factoryResetLineEdit->setText(QStringLiteral("YES"));
    // The new database's built-in teacher cannot be written.
    EngineRefusal refusal([](int action, const char* table, const char*) {
        // Refuses only inserts into teacher.
        return action == SQLITE_INSERT && qstrcmp(table, "teacher") == 0;
    });

    // The failing rebuild ends the loop with EXIT_FAILURE.
    QCOMPARE(runInEventLoop([dialog] { dialog->ui->factoryResetButton->click(); }), EXIT_FAILURE);

    // Either no message is shown, or the one shown is not a success.
    QVERIFY(window->helpDialogForm->isHidden() ||
            window->helpDialogForm->ui->label_2->text() != QLatin1String("Success!"));
    QVERIFY(!exportStarted());
    // Nothing is queued for transfer either.
    QVERIFY(window->tftpBuffer.isEmpty());
}

void TestAboutPage::replacedDatabaseTellsNoOldNotice_data()
{
    QTest::addColumn<bool>("restore");
    QTest::newRow("a restore") << true;
    QTest::newRow("a factory reset") << false;
}

void TestAboutPage::replacedDatabaseTellsNoOldNotice()
{
    QFETCH(bool, restore);
    const QString path = location->filePath(QStringLiteral("school.db"));
    // The restore source; it is written in the reset case too, so both rows start from the same
    // state.
    QVERIFY(writeDatabaseFile(path, version12Schema() + schoolRows(), 12));
    // A change that did not reach the unit, whose notice waits behind
    // another message.
    window->db->addTeacher(QStringLiteral("Mr Waiting"));
    // A plain dialog is shown first, so the export notice has to wait behind it.
    window->showSimpleDialog(QStringLiteral("Notice"), QStringLiteral("Read this first."), [] {});
    // UnitSilent trouble queues a notice, which leaves pendingExportNotices non-zero.
    window->reportExportTrouble(MainWindow::UnitSilent);
    QVERIFY(window->pendingExportNotices != 0);

    // The database is replaced: what that notice says of the change is no
    // longer true of the database in use.
    if (restore) {
        answerDialogWith(path);
        clickRestore();
    } else {
        login()->ui->factoryResetButton->click();
        ConfirmFactoryResetForm* dialog = login()->confirmFactoryResetForm;
        dialog->ui->factoryResetLineEdit->setText(QStringLiteral("YES"));
        dialog->ui->factoryResetButton->click();
    }
    QStringList shown;
    // Six rounds of two pairing ticks each give any queued message time to appear, and each one
    // shown is recorded and clicked away.
    for (int i = 0; i < 6; ++i) {
        QTest::qWait(2 * PAIRING_TICK_MS);
        if (window->helpDialogForm->isVisible()) {
            shown << window->helpDialogForm->ui->helpLabel->text();
            window->helpDialogForm->ui->okButton->click();
        }
    }
    // No shown text contains "by itself", and exactly one message appears in all, so the waiting
    // notice was dropped.
    QVERIFY2(shown.filter(QStringLiteral("by itself")).isEmpty(),
             qPrintable(shown.join(QLatin1Char('|'))));
    QCOMPARE(shown.size(), 1);
}

QTEST_MAIN(TestAboutPage)
#include "tst_aboutpage.moc"
