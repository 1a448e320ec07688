#include "console/helpdialogform.h"
#include "console/mainwindow.h"
#include "database/replacedatabasefile.h"
#include "database/tavikdatabase.h"
#include "link/tftppacket.h"
#include "screens/loginsplashform.h"
#include "screens/settingsexpanded.h"
#include "testfiles.h"
#include "ui_helpdialogform.h"
#include "ui_loginsplashform.h"
#include "unitsimulator.h"
#include "windowfixture.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QMap>
#include <QProgressBar>
#include <QPushButton>
#include <QRegularExpression>
#include <QSqlQuery>
#include <QStackedWidget>
#include <QTemporaryDir>
#include <QUdpSocket>
#include <QtTest>
#include <cstdlib>
#include <functional>
#include <memory>

// The main window's transfers with the simulated Teacher Unit, end to end:
// database export and import, the firmware image, and what the unit's lost,
// repeated, corrupted or stray packets do to them. Runs in the namespaces of
// zo-netns-run --unit: the window binds UDP 8080 and broadcasts.
class TestMirroring : public QObject, private WindowFixture {
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();

    void pairedAddress();

    void exportedImage_data();
    void exportedImage();
    void exportSurvivesRepeatedAck_data();
    void exportSurvivesRepeatedAck();
    void demoModeExportsNothing();
    void exportSendsOnlyAWholeCopy_data();
    void exportSendsOnlyAWholeCopy();
    void exportOfAFileThatCannotBeRead_data();
    void exportOfAFileThatCannotBeRead();
    void strayOrRepeatedAckReleasesNothing_data();
    void strayOrRepeatedAckReleasesNothing();

    void importAfterPairing();
    void importedImage_data();
    void importedImage();
    void refusedImageRetried_data();
    void refusedImageRetried();
    void strayDataIgnored_data();
    void strayDataIgnored();
    void dataDuringWriteIgnored_data();
    void dataDuringWriteIgnored();
    void failedWriteIsNoFinishedImport_data();
    void failedWriteIsNoFinishedImport();
    void failedOpeningAfterImportQuits();

    void firmwareInWholeBlocks();
    void firmwareBlockLostInARow_data();
    void firmwareBlockLostInARow();
    void firmwareHoldsTheBuffer_data();
    void firmwareHoldsTheBuffer();
    void firmwareFailureReleasesExport_data();
    void firmwareFailureReleasesExport();
    void nothingGoesWhileTheFirmwareSettles_data();
    void nothingGoesWhileTheFirmwareSettles();

    void repeatedDataTakenOnce_data();
    void repeatedDataTakenOnce();
    void lossyTransfers_data();
    void lossyTransfers();
    void consoleSendsAgain_data();
    void consoleSendsAgain();
    void resentPacketsNotMeasured_data();
    void resentPacketsNotMeasured();
    void silentUnitGivesUp_data();
    void silentUnitGivesUp();
    void exportEndsWithItsPairing_data();
    void exportEndsWithItsPairing();
    void unitRefusal_data();
    void unitRefusal();

private:
    void pairByHand();
    // Starts an import the way the control link does on a confirmation.
    void startImport();
    // The unit's status `key` after the window's retry of unsent changes
    // had its turn.
    QString statusAfterRetry(const QString& key);
    // Starts a firmware update the way the About page does.
    void startFirmwareUpdate();
    // A database file holding the local rows plus a teacher `teacher` and one
    // station; the teacher is not kept in the local database.
    QByteArray makeUnitDatabase(const QString& teacher, const QString& path);
    QStringList teacherNames() const;
    QByteArray unitImage();
    // Runs one transfer of `kind` ("export", "firmware" or "import") to its
    // end, as the program starts it; false when it did not reach its end.
    bool runTransfer(const QString& kind);
    // The unit's counters of one "status" line, read at one moment.
    QMap<QString, int> unitCounters(const QStringList& keys);
    // Runs a simulator command; false (with its reply in the log) unless "ok".
    QString tempPath(const QString& name) const { return temp->filePath(name); }
    QString databasePath() const { return TavikDatabase::getDBPath(QStringLiteral("ondrel.db")); }
    QString exportPath() const
    {
        return TavikDatabase::getDBPath(QStringLiteral("ondrel-export.db"));
    }
    LoginSplashForm* login() const { return window->loginSplashForm; }

    std::unique_ptr<QTemporaryDir> temp;
    std::unique_ptr<UnitSimulator> unit;
    class RecordingDatabase* database = nullptr;
};

namespace {

constexpr char FIRMWARE_RESOURCE[] = ":/res/firmware-tu.bin";
constexpr char COMPLETE_TEXT[] =
    "The firmware update is complete. Reboot the Teacher Unit by toggling the power switch.";
constexpr char FAILED_TEXT[] =
    "The firmware update failed. Restart the Teacher Unit and try again.";
// Bounds for waits on the unit; they only keep a broken run from hanging.
constexpr int TRANSFER_WAIT_MS = 10000;
constexpr int RETRY_WAIT_MS = 15000;
// A transfer whose unit has stopped answering is given up after 10 s.
constexpr int GIVE_UP_WAIT_MS = 20000;

constexpr int LOSSY_WAIT_MS = 180000;
// The firmware image goes as a write request and its 95 blocks.
constexpr int FIRMWARE_PACKETS = 1 + 95;
constexpr int MEGABYTE = 1 << 20;

// Grows the open database with a padding table to at least 1 MiB, as a lab's
// database grows over the years.
bool growToAMegabyte()
{
    QSqlQuery query;
    if (!query.exec(QStringLiteral("CREATE TABLE IF NOT EXISTS padding (b BLOB);"))) {
        return false;
    }
    for (int i = 0; i < 4000; ++i) {
        QSqlQuery pages;
        if (!pages.exec(QStringLiteral("PRAGMA page_count;")) || !pages.next()) {
            return false;
        }
        if (pages.value(0).toLongLong() * 4096 >= MEGABYTE) {
            return true;
        }
        if (!query.exec(QStringLiteral("INSERT INTO padding (b) VALUES (randomblob(3000));"))) {
            return false;
        }
    }
    return false;
}

// Runs the event loop until `done` holds, false when `timeoutMs` passed
// first. Unlike QTest::qWait it does not pause between the events, which
// would hold up a transfer of many blocks at every block.
bool runLoopUntil(const std::function<bool()>& done, int timeoutMs)
{
    QElapsedTimer elapsed;
    elapsed.start();
    QTimer tick;
    tick.start(50);
    while (!done()) {
        if (elapsed.elapsed() > timeoutMs) {
            return false;
        }
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
    }
    return true;
}

quint32 bigEndianWord(const QByteArray& bytes, int offset)
{
    return (quint32(quint8(bytes.at(offset))) << 24) |
           (quint32(quint8(bytes.at(offset + 1))) << 16) |
           (quint32(quint8(bytes.at(offset + 2))) << 8) | quint32(quint8(bytes.at(offset + 3)));
}

} // namespace

// The window's database as the program makes it, noting each reopening and
// the file it found then: after an import that is the file as written.
class RecordingDatabase : public TavikDatabase {
public:
    bool initializeDatabase() override
    {
        ++opened;
        fileAtOpen = readFile(getDBPath(QStringLiteral("ondrel.db")));
        if (failOpening) {
            // As a database that cannot be opened: it stays closed.
            return false;
        }
        return TavikDatabase::initializeDatabase();
    }
    bool backupDatabaseToFile(QString path) const override
    {
        const bool copied = TavikDatabase::backupDatabaseToFile(path);
        if (afterCopy) {
            afterCopy(path);
        }
        return copied;
    }
    void closeDatabase() override
    {
        ++closed;
        TavikDatabase::closeDatabase();
    }

    int opened = 0;
    int closed = 0;
    QByteArray fileAtOpen;
    bool failOpening = false;
    // Runs after each copy, on its file: what a failing disk may do to it.
    std::function<void(const QString&)> afterCopy;
};

void TestMirroring::initTestCase()
{
    nameApplication();
    QVERIFY2(!qEnvironmentVariableIsEmpty("ZO_UNIT_EXEC"), "run under zo-netns-run --unit");
}

void TestMirroring::init()
{
    // Without blanks: the simulator's commands take the path as one word.
    temp =
        std::make_unique<QTemporaryDir>(QDir::tempPath() + QStringLiteral("/zo-mirroring-XXXXXX"));
    QVERIFY(temp->isValid());
    QVERIFY(makeWindow());
    // The same database class, observed.
    database = replaceDatabase<RecordingDatabase>();
    QVERIFY(database != nullptr);
    database->opened = 0;
    database->closed = 0;
    QVERIFY(showWindow());
    // The cases pair by hand once the unit runs. A pairing tick while the
    // simulator starts would pair for real and start an import of its own,
    // which then takes the transfer the case is about; the one case that
    // wants the tick's pairing starts it again.
    window->pairingTimer->stop();

    unit = std::make_unique<UnitSimulator>();
}

void TestMirroring::cleanup()
{
    unit.reset();
    database = nullptr;
    stopWindow();
    temp.reset();
}

void TestMirroring::pairByHand()
{
    // No pairing tick: it would drop a pairing the unit never confirmed.
    window->pairingTimer->stop();
    window->tavikState.setUnitAddressValue(QHostAddress(unit->address()).toIPv4Address());
    // As after a pairing whose import found the unit's copy one of this
    // computer's: exports may go.
    window->unitCopySettled = true;
}

QString TestMirroring::statusAfterRetry(const QString& key)
{
    // What the pairing tick would do, which this fixture has stopped.
    window->retryUnsentExport();
    return unit->status(key);
}

void TestMirroring::startImport()
{
    MainWindow* w = window.get();
    w->importTimer = new QTimer(w);
    connect(w->importTimer, &QTimer::timeout, w->importTimer, [] { mw->importDatabaseFromTU(); });
    w->importDatabaseFromTU();
    w->importTimer->start(IMPORT_RETRY_MS);
}

void TestMirroring::startFirmwareUpdate()
{
    MainWindow* w = window.get();
    login()->ui->firmwareUpdateLabel->setText(
        QStringLiteral("The firmware update is in progress..."));
    w->exportFileToTU(QStringLiteral("firmware-tu.bin"), QLatin1String(FIRMWARE_RESOURCE), false);
    w->firmwareTimer = new QTimer(login());
    connect(w->firmwareTimer, &QTimer::timeout, login(), [this] {
        login()->ui->firmwareUpdateLabel->setText(QLatin1String(FAILED_TEXT));
        delete window->firmwareTimer;
        window->firmwareTimer = nullptr;
    });
    w->firmwareTimer->start(3000);
}

QByteArray TestMirroring::makeUnitDatabase(const QString& teacher, const QString& path)
{
    TavikDatabaseInterface& db = *window->db;
    db.addTeacher(teacher);
    // A station, so that the first-run wizard stays away after the import.
    db.addStudentBox(1, 100, 100, 1);
    db.backupDatabaseToFile(path);
    db.forEachTeacher([&db, &teacher](const Teacher& t) {
        if (t.name == teacher) {
            db.deleteTeacher(t.id);
        }
    });
    return readFile(path);
}

QStringList TestMirroring::teacherNames() const
{
    QStringList names;
    window->db->forEachTeacher([&names](const Teacher& t) { names.append(t.name); });
    return names;
}

QByteArray TestMirroring::unitImage()
{
    return unit->dump(QStringLiteral("dump-image"), tempPath(QStringLiteral("unit-image.bin")));
}

bool TestMirroring::runTransfer(const QString& kind)
{
    if (kind == QLatin1String("export")) {
        const int writes = unit->status(QStringLiteral("writes")).toInt();
        window->exportDatabaseToTU();
        return runLoopUntil(
                   [this] { return window->tftpTransfer.kind == TftpTransfer::Kind::None; },
                   LOSSY_WAIT_MS) &&
               QTest::qWaitFor(
                   [this, writes] {
                       return unit->status(QStringLiteral("writes")).toInt() > writes;
                   },
                   TRANSFER_WAIT_MS) &&
               unitImage() == makeDatabaseImage(readFile(exportPath()));
    }
    if (kind == QLatin1String("firmware")) {
        startFirmwareUpdate();
        return runLoopUntil([this] { return window->firmwareTimer == nullptr; }, LOSSY_WAIT_MS) &&
               login()->ui->firmwareUpdateLabel->text() == QLatin1String(COMPLETE_TEXT) &&
               QTest::qWaitFor(
                   [this] {
                       return unit->status(QStringLiteral("firmware-image")) ==
                              QLatin1String("48640");
                   },
                   TRANSFER_WAIT_MS) &&
               unit->dump(QStringLiteral("dump-firmware"), tempPath(QStringLiteral("fw.bin"))) ==
                   readFile(QLatin1String(FIRMWARE_RESOURCE));
    }
    const int opened = database->opened;
    startImport();
    return runLoopUntil([this] { return window->importTimer == nullptr; }, LOSSY_WAIT_MS) &&
           database->opened == opened + 1;
}

QMap<QString, int> TestMirroring::unitCounters(const QStringList& keys)
{
    QMap<QString, int> counters;
    const QString line = unit->command(QStringLiteral("status"));
    for (const QString& pair : line.split(QLatin1Char(' '))) {
        const int equals = pair.indexOf(QLatin1Char('='));
        if (equals > 0 && keys.contains(pair.left(equals))) {
            counters.insert(pair.left(equals), pair.mid(equals + 1).toInt());
        }
    }
    return counters;
}

void TestMirroring::pairedAddress()
{
    QVERIFY(unit->start());
    QCOMPARE(window->pairedWithQHostAddress().toString(), QStringLiteral("0.0.0.0"));
    pairByHand();
    QCOMPARE(window->pairedWithQHostAddress().toString(), unit->address());
    QCOMPARE(window->tavikState.unitAddress[0], quint8(10));
}

void TestMirroring::exportedImage_data()
{
    QTest::addColumn<int>("teachers");
    QTest::addColumn<int>("stations");
    QTest::newRow("new database") << 0 << 0;
    QTest::newRow("school with a full room") << 12 << 32;
}

void TestMirroring::exportedImage()
{
    QFETCH(int, teachers);
    QFETCH(int, stations);
    QVERIFY(unit->start());
    pairByHand();
    for (int t = 0; t < teachers; ++t) {
        window->db->addTeacher(
            QStringLiteral("Teacher %1 with a longer name to fill pages").arg(t));
    }
    for (int s = 1; s <= stations; ++s) {
        window->db->addStudentBox(s, s * 10, s * 20, 1);
    }

    window->exportDatabaseToTU();
    QTRY_COMPARE_WITH_TIMEOUT(unit->status(QStringLiteral("writes")), QStringLiteral("1"),
                              TRANSFER_WAIT_MS);

    const QByteArray file = readFile(exportPath());
    QVERIFY(file.startsWith("SQLite format 3"));
    const QByteArray image = unitImage();
    QCOMPARE(image.size(), file.size() + 8);
    QCOMPARE(bigEndianWord(image, 4), quint32(file.size() + 8));
    QCOMPARE(bigEndianWord(image, 0), databaseImageCrc(image, image.size()));
    QCOMPARE(image.mid(8), file);
    QCOMPARE(unit->status(QStringLiteral("image-check")), QStringLiteral("ok"));
    // It went as the database ("b"), not as firmware.
    QCOMPARE(unit->status(QStringLiteral("firmware-image")), QStringLiteral("0"));
    QCOMPARE(window->tftpTransfer.kind, TftpTransfer::Kind::None);
    QVERIFY(window->tftpBuffer.isEmpty());
}

void TestMirroring::exportSurvivesRepeatedAck_data()
{
    QTest::addColumn<int>("repeated");
    // The unit's packets: ACK 0 for the write request, then ACK n for DATA n.
    QTest::newRow("ACK 0 twice") << 1;
    QTest::newRow("ACK 2 twice") << 3;
    QTest::newRow("ACK 5 twice") << 6;
}

void TestMirroring::exportSurvivesRepeatedAck()
{
    QFETCH(int, repeated);
    QVERIFY(unit->start());
    pairByHand();
    for (int t = 0; t < 10; ++t) {
        window->db->addTeacher(QStringLiteral("Teacher %1").arg(t));
    }
    QVERIFY(unit->commandOk(QStringLiteral("dup-send %1").arg(repeated)));

    window->exportDatabaseToTU();
    QTRY_COMPARE_WITH_TIMEOUT(unit->status(QStringLiteral("writes")), QStringLiteral("1"),
                              TRANSFER_WAIT_MS);
    QCOMPARE(unitImage(), makeDatabaseImage(readFile(exportPath())));
    QCOMPARE(unit->status(QStringLiteral("image-check")), QStringLiteral("ok"));
    // No block went out twice.
    QCOMPARE(unit->status(QStringLiteral("duplicates")), QStringLiteral("0"));
}

void TestMirroring::demoModeExportsNothing()
{
    QVERIFY(unit->start());
    pairByHand();
    window->demoMode = true;
    window->exportDatabaseToTU();
    QTest::qWait(1000);
    QCOMPARE(unit->status(QStringLiteral("tftp-received")), QStringLiteral("0"));
    QVERIFY(!QFileInfo::exists(exportPath()));
    QVERIFY(window->tftpBuffer.isEmpty());
}

void TestMirroring::exportSendsOnlyAWholeCopy_data()
{
    QTest::addColumn<QString>("fault");
    // The copy cannot be made where it goes (as on a full disk, where the
    // copy ends empty).
    QTest::newRow("the copy cannot be written") << "blocked";
    // Written and then damaged: the check a restore makes refuses it.
    QTest::newRow("the copy is damaged after writing") << "damaged";
    QTest::newRow("the copy is cut short after writing") << "cut";
}

void TestMirroring::exportSendsOnlyAWholeCopy()
{
    QFETCH(QString, fault);
    const QString source = tempPath(QStringLiteral("unit.db"));
    makeUnitDatabase(QStringLiteral("Unit Teacher"), source);
    QVERIFY(unit->start({QStringLiteral("--image"), source}));
    pairByHand();
    const QByteArray before = unitImage();
    QVERIFY(!before.isEmpty());
    window->db->addTeacher(QStringLiteral("Local Teacher"));

    const QString blocked = exportPath() + QStringLiteral("/in-the-way");
    if (fault == QLatin1String("blocked")) {
        QVERIFY(QDir().mkpath(blocked));
        QTest::ignoreMessage(QtWarningMsg,
                             QRegularExpression(QStringLiteral(
                                 "^exportDatabaseToTU: the copy .* could not be written whole")));
    } else {
        const bool cut = fault == QLatin1String("cut");
        database->afterCopy = [cut](const QString& path) {
            QByteArray bytes = readFile(path);
            if (cut) {
                bytes.chop(bytes.size() / 2);
            } else {
                // Page 2 and after overwritten with noise.
                for (int i = 4096; i < bytes.size(); ++i) {
                    bytes[i] = char(i * 7);
                }
            }
            writeFile(path, bytes);
        };
        QTest::ignoreMessage(QtWarningMsg, QRegularExpression(QStringLiteral(
                                               "^exportDatabaseToTU: the copy .* is refused")));
    }
    QVERIFY(!window->exportDatabaseToTU());

    // Nothing goes out; the unit keeps the copy it has, and no transfer waits.
    QTest::qWait(1000);
    QCOMPARE(unit->status(QStringLiteral("tftp-received")), QStringLiteral("0"));
    QCOMPARE(unitImage(), before);
    QCOMPARE(window->tftpTransfer.kind, TftpTransfer::Kind::None);
    QVERIFY(window->tftpBuffer.isEmpty());

    // The next export, the fault gone, sends the whole database; a damaged
    // copy left from the last one does not stand in its way.
    database->afterCopy = nullptr;
    if (fault == QLatin1String("blocked")) {
        QVERIFY(QDir(exportPath()).removeRecursively());
    }
    QVERIFY(window->exportDatabaseToTU());
    QTRY_COMPARE_WITH_TIMEOUT(unit->status(QStringLiteral("writes")), QStringLiteral("1"),
                              TRANSFER_WAIT_MS);
    QCOMPARE(unitImage(), makeDatabaseImage(readFile(exportPath())));
    QCOMPARE(unit->status(QStringLiteral("image-check")), QStringLiteral("ok"));
}

void TestMirroring::exportOfAFileThatCannotBeRead_data()
{
    QTest::addColumn<bool>("withHeader");
    QTest::addColumn<QString>("obstacle");
    QTest::newRow("database, missing") << true << "missing";
    QTest::newRow("database, a directory") << true << "directory";
    QTest::newRow("firmware, missing") << false << "missing";
}

void TestMirroring::exportOfAFileThatCannotBeRead()
{
    QFETCH(bool, withHeader);
    QFETCH(QString, obstacle);
    QVERIFY(unit->start());
    pairByHand();
    const QString path = tempPath(QStringLiteral("not-there.db"));
    if (obstacle == QLatin1String("directory")) {
        QVERIFY(QDir().mkpath(path));
    }
    QTest::ignoreMessage(
        QtDebugMsg,
        qPrintable(QStringLiteral("Attempting to export file to TU failed: file not found: ") +
                   path));
    QVERIFY(!window->exportFileToTU(withHeader ? QStringLiteral("backup.db")
                                               : QStringLiteral("firmware-tu.bin"),
                                    path, withHeader));

    QTest::qWait(500);
    QCOMPARE(unit->status(QStringLiteral("tftp-received")), QStringLiteral("0"));
    QCOMPARE(window->tftpTransfer.kind, TftpTransfer::Kind::None);
    QVERIFY(window->tftpBuffer.isEmpty());
}

void TestMirroring::strayOrRepeatedAckReleasesNothing_data()
{
    QTest::addColumn<QString>("retransmit");
    QTest::addColumn<QString>("stray");
    QTest::newRow("ACK 1 from another port of the unit") << "0"
                                                         << "stray-tftp ack 1 port";
    QTest::newRow("ACK 1 from port 69 of another host") << "0"
                                                        << "stray-tftp ack 1 address";
    // The unit never got DATA 1 and asks again with ACK 0.
    QTest::newRow("the unit repeating ACK 0") << "200"
                                              << "";
}

void TestMirroring::strayOrRepeatedAckReleasesNothing()
{
    QFETCH(QString, retransmit);
    QFETCH(QString, stray);
    QVERIFY(unit->start({QStringLiteral("--retransmit"), retransmit, QStringLiteral("--retries"),
                         QStringLiteral("2")}));
    pairByHand();
    for (int t = 0; t < 10; ++t) {
        window->db->addTeacher(QStringLiteral("Teacher %1").arg(t));
    }
    // The write request comes through, DATA 1 is lost, each time it goes:
    // the export now waits for ACK 1.
    QVERIFY(unit->commandOk(QStringLiteral("drop-recv 2 all")));
    window->exportDatabaseToTU();
    QTRY_VERIFY_WITH_TIMEOUT(unit->status(QStringLiteral("dropped-received")).toInt() >= 1,
                             TRANSFER_WAIT_MS);
    QCOMPARE(window->tftpTransfer.lastBlockSent(), quint16(1));
    QCOMPARE(window->tftpTransfer.sendOffset, TftpPacket::BLOCK_SIZE);

    if (stray.isEmpty()) {
        QTRY_VERIFY_WITH_TIMEOUT(unit->status(QStringLiteral("retransmissions")).toInt() >= 2,
                                 TRANSFER_WAIT_MS);
    } else {
        QVERIFY(unit->commandOk(stray));
    }
    QTest::qWait(300);
    QCOMPARE(window->tftpTransfer.lastBlockSent(), quint16(1));
    QCOMPARE(window->tftpTransfer.sendOffset, TftpPacket::BLOCK_SIZE);
    // The unit got nothing after the lost block but the block again.
    const QMap<QString, int> counters =
        unitCounters({QStringLiteral("tftp-received"), QStringLiteral("dropped-received")});
    QCOMPARE(counters.value(QStringLiteral("tftp-received")),
             1 + counters.value(QStringLiteral("dropped-received")));
}

void TestMirroring::importAfterPairing()
{
    const QString source = tempPath(QStringLiteral("unit.db"));
    const QByteArray file = makeUnitDatabase(QStringLiteral("Unit Teacher"), source);
    QVERIFY(!teacherNames().contains(QStringLiteral("Unit Teacher")));
    QVERIFY(unit->start({QStringLiteral("--image"), source}));
    QCOMPARE(login()->ui->stackedWidget->currentWidget(), login()->ui->connectPage);
    QVERIFY(window->importTimer == nullptr);

    // The pairing tick finds the unit, the unit confirms this computer, the
    // control link starts the import.
    window->pairingTimer->start(PAIRING_TICK_MS);
    QTRY_COMPARE_WITH_TIMEOUT(login()->ui->stackedWidget->currentWidget(), login()->ui->teacherPage,
                              RETRY_WAIT_MS);
    QVERIFY(window->importTimer == nullptr);
    QCOMPARE(database->closed, 1);
    QCOMPARE(database->opened, 1);
    QCOMPARE(database->fileAtOpen, file);
    QVERIFY(teacherNames().contains(QStringLiteral("Unit Teacher")));
    // The login screen offers the imported teachers, in the database's order.
    QStringList offered;
    for (const QString& name :
         {QStringLiteral("teacherLoginButton_00"), QStringLiteral("teacherLoginButton_01"),
          QStringLiteral("teacherLoginButton_02")}) {
        const auto* button = login()->findChild<QPushButton*>(name);
        QVERIFY(button != nullptr);
        if (!button->isHidden()) {
            offered << button->text();
        }
    }
    QCOMPARE(offered, teacherNames());
    QCOMPARE(unit->status(QStringLiteral("reads")), QStringLiteral("1"));
    QVERIFY(!QFileInfo::exists(databaseReplacementPath(databasePath())));
}

void TestMirroring::importedImage_data()
{
    QTest::addColumn<QString>("padding");
    QTest::newRow("image as stored") << "none";
    QTest::newRow("padded to whole blocks") << "blocks";
    QTest::newRow("followed by 700 zero bytes") << "700";
}

void TestMirroring::importedImage()
{
    QFETCH(QString, padding);
    const QString source = tempPath(QStringLiteral("unit.db"));
    const QByteArray file = makeUnitDatabase(QStringLiteral("Unit Teacher"), source);
    QVERIFY(unit->start({QStringLiteral("--image"), source, QStringLiteral("--pad"), padding}));
    pairByHand();

    startImport();
    QTRY_COMPARE_WITH_TIMEOUT(login()->ui->stackedWidget->currentWidget(), login()->ui->teacherPage,
                              TRANSFER_WAIT_MS);
    // Exactly the database's bytes were written, nothing of the padding.
    QCOMPARE(database->fileAtOpen.size(), file.size());
    QCOMPARE(database->fileAtOpen, file);
    QCOMPARE(database->opened, 1);
    QVERIFY(window->importTimer == nullptr);
    QVERIFY(window->tftpBuffer.isEmpty());
    QVERIFY(teacherNames().contains(QStringLiteral("Unit Teacher")));
}

void TestMirroring::refusedImageRetried_data()
{
    QTest::addColumn<QString>("fault");
    QTest::newRow("wrong CRC") << "crc";
    QTest::newRow("image of 5 bytes") << "short";
    QTest::newRow("length beyond the image") << "cut";
}

void TestMirroring::refusedImageRetried()
{
    QFETCH(QString, fault);
    const QString source = tempPath(QStringLiteral("unit.db"));
    const QByteArray file = makeUnitDatabase(QStringLiteral("Unit Teacher"), source);
    QVERIFY(unit->start({QStringLiteral("--image"), source}));
    pairByHand();
    const QString bad = tempPath(QStringLiteral("bad.bin"));
    if (fault == QLatin1String("crc")) {
        QVERIFY(unit->commandOk(QStringLiteral("corrupt-crc")));
    } else if (fault == QLatin1String("short")) {
        QVERIFY(writeFile(bad, makeDatabaseImage(file).left(5)));
        QVERIFY(unit->commandOk(QStringLiteral("load-raw ") + bad));
    } else {
        QVERIFY(writeFile(bad, makeDatabaseImage(file).left(file.size() - 600)));
        QVERIFY(unit->commandOk(QStringLiteral("load-raw ") + bad));
    }
    window->db->addTeacher(QStringLiteral("Local Teacher"));
    const QByteArray before = readFile(databasePath());
    const QByteArray beforeLog = readFile(databasePath() + QStringLiteral("-wal"));

    startImport();
    QTRY_COMPARE_WITH_TIMEOUT(unit->status(QStringLiteral("reads")), QStringLiteral("1"),
                              TRANSFER_WAIT_MS);
    // The unit counts the read once it has the last ACK; the image was
    // checked before that ACK went out.
    QVERIFY(window->tftpBuffer.isEmpty());
    QCOMPARE(window->tftpTransfer.kind, TftpTransfer::Kind::None);
    QCOMPARE(database->closed, 0);
    QCOMPARE(database->opened, 0);
    QCOMPARE(readFile(databasePath()), before);
    QCOMPARE(readFile(databasePath() + QStringLiteral("-wal")), beforeLog);
    QVERIFY(teacherNames().contains(QStringLiteral("Local Teacher")));
    QCOMPARE(login()->ui->stackedWidget->currentWidget(), login()->ui->connectPage);
    QVERIFY(window->importTimer != nullptr);
    QVERIFY(window->importTimer->isActive());
    QCOMPARE(window->importTimer->interval(), 5000);

    // The unit has a good image again; the retry timer fetches it.
    QVERIFY(unit->commandOk(QStringLiteral("load ") + source));
    QTRY_COMPARE_WITH_TIMEOUT(login()->ui->stackedWidget->currentWidget(), login()->ui->teacherPage,
                              RETRY_WAIT_MS);
    QCOMPARE(unit->status(QStringLiteral("reads")), QStringLiteral("2"));
    QCOMPARE(database->fileAtOpen, file);
    QVERIFY(window->importTimer == nullptr);
    QVERIFY(teacherNames().contains(QStringLiteral("Unit Teacher")));
}

void TestMirroring::strayDataIgnored_data()
{
    QTest::addColumn<QString>("from");
    QTest::newRow("another port of the unit") << "port";
    QTest::newRow("port 69 of another host") << "address";
}

void TestMirroring::strayDataIgnored()
{
    QFETCH(QString, from);
    // The unit's DATA 1 is lost and not sent again: the import waits with an
    // empty buffer.
    const QString source = tempPath(QStringLiteral("unit.db"));
    makeUnitDatabase(QStringLiteral("Unit Teacher"), source);
    QVERIFY(unit->start(
        {QStringLiteral("--image"), source, QStringLiteral("--retransmit"), QStringLiteral("0")}));
    pairByHand();
    QVERIFY(unit->commandOk(QStringLiteral("drop-send 1")));
    startImport();
    QTRY_COMPARE_WITH_TIMEOUT(unit->status(QStringLiteral("dropped-sent")), QStringLiteral("1"),
                              TRANSFER_WAIT_MS);
    QCOMPARE(window->tftpTransfer.kind, TftpTransfer::Kind::Import);

    // A full block and a last block: neither may reach the buffer.
    QVERIFY(unit->commandOk(QStringLiteral("stray-tftp data 1 %1 512").arg(from)));
    QVERIFY(unit->commandOk(QStringLiteral("stray-tftp data 2 %1 100").arg(from)));
    QTest::qWait(300);
    QVERIFY(window->tftpBuffer.isEmpty());
    QCOMPARE(window->tftpTransfer.kind, TftpTransfer::Kind::Import);
    QCOMPARE(database->closed, 0);
}

void TestMirroring::dataDuringWriteIgnored_data()
{
    QTest::addColumn<bool>("firmware");
    QTest::newRow("database export") << false;
    QTest::newRow("firmware update") << true;
}

void TestMirroring::dataDuringWriteIgnored()
{
    QFETCH(bool, firmware);
    QVERIFY(unit->start({QStringLiteral("--retransmit"), QStringLiteral("0")}));
    pairByHand();
    // DATA 1 is lost, each time it goes: the write waits for ACK 1 with its
    // image in the buffer.
    QVERIFY(unit->commandOk(QStringLiteral("drop-recv 2 all")));
    if (firmware) {
        startFirmwareUpdate();
    } else {
        window->exportDatabaseToTU();
    }
    QTRY_VERIFY_WITH_TIMEOUT(unit->status(QStringLiteral("dropped-received")).toInt() >= 1,
                             TRANSFER_WAIT_MS);
    const QByteArray buffer = window->tftpBuffer;

    // DATA from the unit's own file service, as a late block of an earlier
    // read would come: it must not end up in what goes out.
    QVERIFY(unit->commandOk(QStringLiteral("stray-tftp data 7 unit:69 512")));
    QVERIFY(unit->commandOk(QStringLiteral("stray-tftp data 8 unit:69 20")));
    QTest::qWait(300);
    QCOMPARE(window->tftpBuffer, buffer);
    QCOMPARE(window->tftpTransfer.kind,
             firmware ? TftpTransfer::Kind::Firmware : TftpTransfer::Kind::DatabaseExport);
    QCOMPARE(window->tftpTransfer.sendOffset, TftpPacket::BLOCK_SIZE);
    // Nothing was acknowledged: after the write request the unit got only
    // DATA 1, lost each time.
    const QMap<QString, int> counters =
        unitCounters({QStringLiteral("tftp-received"), QStringLiteral("dropped-received")});
    QCOMPARE(counters.value(QStringLiteral("tftp-received")),
             1 + counters.value(QStringLiteral("dropped-received")));
}

void TestMirroring::failedWriteIsNoFinishedImport_data()
{
    QTest::addColumn<QString>("obstacle");
    // Root writes anywhere, so the target is made unwritable otherwise: a
    // directory where the new file is written, or a disk that is full.
    QTest::newRow("new file cannot be made") << "directory";
    QTest::newRow("disk full while writing") << "full";
}

void TestMirroring::failedWriteIsNoFinishedImport()
{
    QFETCH(QString, obstacle);
    const QString source = tempPath(QStringLiteral("unit.db"));
    const QByteArray file = makeUnitDatabase(QStringLiteral("Unit Teacher"), source);
    window->db->addTeacher(QStringLiteral("Kept Teacher"));
    // Nothing here that the unit lacks: the unit's copy is to be taken.
    forgetUnsentChanges();
    QVERIFY(unit->start({QStringLiteral("--image"), source}));
    pairByHand();
    const QString temporary = databaseReplacementPath(databasePath());
    if (obstacle == QLatin1String("directory")) {
        QVERIFY(QDir().mkpath(temporary + QStringLiteral("/inside")));
    } else {
        QVERIFY(QFile::link(QStringLiteral("/dev/full"), temporary));
    }

    startImport();
    // Not taken, and not a finished import: the teacher is told, the old
    // database stays open as it was, and the import is tried again.
    QTRY_VERIFY_WITH_TIMEOUT(window->helpDialogForm->isVisible(), TRANSFER_WAIT_MS);
    QCOMPARE(window->helpDialogForm->ui->label_2->text(),
             QStringLiteral("Not Yet on the Teacher Unit"));
    QVERIFY2(window->helpDialogForm->ui->helpLabel->text().contains(
                 obstacle == QLatin1String("full") ? QStringLiteral("the disk is full")
                                                   : QStringLiteral("could not be taken")),
             qPrintable(window->helpDialogForm->ui->helpLabel->text()));
    QVERIFY(login()->ui->stackedWidget->currentWidget() != login()->ui->teacherPage);
    QVERIFY(window->importTimer != nullptr);
    QVERIFY(!window->databaseSendRule().allows());
    QCOMPARE(database->closed, 0);
    QVERIFY(teacherNames().contains(QStringLiteral("Kept Teacher")));
    QVERIFY(!teacherNames().contains(QStringLiteral("Unit Teacher")));
    // Nothing of this computer's goes over the unit's copy meanwhile.
    QVERIFY(window->exportDatabaseToTU());
    QCOMPARE(window->tftpTransfer.kind == TftpTransfer::Kind::DatabaseExport, false);

    // The obstacle goes: the next try takes the unit's copy.
    QFile::remove(temporary);
    QDir(temporary).removeRecursively();
    QTRY_COMPARE_WITH_TIMEOUT(login()->ui->stackedWidget->currentWidget(), login()->ui->teacherPage,
                              TRANSFER_WAIT_MS);
    QVERIFY(teacherNames().contains(QStringLiteral("Unit Teacher")));
    QVERIFY(window->importTimer == nullptr);
    QCOMPARE(unit->status(QStringLiteral("writes")), QStringLiteral("0"));
    // The notice, left unanswered, is no longer true: it is taken down.
    QVERIFY(window->helpDialogForm->isHidden());
}

void TestMirroring::failedOpeningAfterImportQuits()
{
    const QString source = tempPath(QStringLiteral("unit.db"));
    const QByteArray file = makeUnitDatabase(QStringLiteral("Unit Teacher"), source);
    QVERIFY(unit->start({QStringLiteral("--image"), source}));
    pairByHand();
    database->failOpening = true;

    // The import runs in the application's event loop, as from the control
    // link; the quit it asks for ends that loop with a failure status (not
    // the guard's 42).
    QTimer::singleShot(0, window.get(), [this] { startImport(); });
    QTimer guard;
    guard.setSingleShot(true);
    connect(&guard, &QTimer::timeout, &guard, [] { QCoreApplication::exit(42); });
    guard.start(TRANSFER_WAIT_MS);
    QCOMPARE(QCoreApplication::exec(), EXIT_FAILURE);

    QCOMPARE(database->opened, 1);
    QCOMPARE(database->fileAtOpen, file);
    QVERIFY(window->importTimer == nullptr);
    // Nothing of it went back to the unit.
    QTest::qWait(500);
    QCOMPARE(unit->status(QStringLiteral("writes")), QStringLiteral("0"));
    QVERIFY(!QFileInfo::exists(exportPath()));
    QCOMPARE(window->tftpTransfer.kind, TftpTransfer::Kind::None);
}

void TestMirroring::firmwareInWholeBlocks()
{
    const QByteArray firmware = readFile(QLatin1String(FIRMWARE_RESOURCE));
    QCOMPARE(firmware.size(), 48640);
    QVERIFY(unit->start());
    pairByHand();

    startFirmwareUpdate();
    QCOMPARE(login()->ui->firmwareUpdateProgressBar->maximum(), 95);
    QTRY_VERIFY_WITH_TIMEOUT(window->firmwareTimer == nullptr, TRANSFER_WAIT_MS);
    QCOMPARE(login()->ui->firmwareUpdateLabel->text(), QLatin1String(COMPLETE_TEXT));
    QCOMPARE(login()->ui->firmwareUpdateProgressBar->value(), 95);

    // The unit takes a transfer of whole blocks as complete once no more
    // DATA comes.
    QTRY_COMPARE_WITH_TIMEOUT(unit->status(QStringLiteral("firmware-image")),
                              QStringLiteral("48640"), TRANSFER_WAIT_MS);
    const QString dumped = tempPath(QStringLiteral("firmware.bin"));
    QVERIFY(unit->commandOk(QStringLiteral("dump-firmware ") + dumped));
    QCOMPARE(readFile(dumped), firmware);
    // The write request and DATA 1 to 95, no empty block after them.
    QCOMPARE(unit->status(QStringLiteral("tftp-received")), QStringLiteral("96"));
    QCOMPARE(unit->status(QStringLiteral("image")), QStringLiteral("none"));
}

void TestMirroring::firmwareBlockLostInARow_data()
{
    QTest::addColumn<QString>("fault");
    QTest::addColumn<int>("times");
    // The unit's packets are counted from its ACK 0 and the console's from
    // its write request: DATA 40 is the console's 41st packet, ACK 40 the
    // unit's 41st. Each loss of one is made good by the console sending
    // DATA 40 again.
    QTest::newRow("DATA 40 lost twice") << "drop-recv" << 2;
    QTest::newRow("ACK 40 lost twice") << "drop-send" << 2;
    QTest::newRow("DATA 40 lost three times") << "drop-recv" << 3;
}

void TestMirroring::firmwareBlockLostInARow()
{
    QFETCH(QString, fault);
    QFETCH(int, times);
    // The unit as it comes: it sends its ACK again after a second, and takes
    // the blocks stopping for 1.5 s after its last new one for the end of the
    // image, which it keeps only when that is as long as its header says.
    QVERIFY(unit->start());
    pairByHand();
    for (int i = 0; i < times; ++i) {
        QVERIFY(unit->commandOk(QStringLiteral("%1 %2").arg(fault).arg(41 + i)));
    }

    startFirmwareUpdate();
    QTRY_VERIFY_WITH_TIMEOUT(window->firmwareTimer == nullptr, TRANSFER_WAIT_MS);
    QCOMPARE(login()->ui->firmwareUpdateLabel->text(), QLatin1String(COMPLETE_TEXT));
    QCOMPARE(login()->ui->firmwareUpdateProgressBar->value(), 95);
    // The unit has the whole image, not the first 39 blocks of it.
    QTRY_COMPARE_WITH_TIMEOUT(unit->status(QStringLiteral("firmware-image")),
                              QStringLiteral("48640"), TRANSFER_WAIT_MS);
    QCOMPARE(unit->dump(QStringLiteral("dump-firmware"), tempPath(QStringLiteral("fw.bin"))),
             readFile(QLatin1String(FIRMWARE_RESOURCE)));
    QCOMPARE(unit->status(QStringLiteral("abandoned")), QStringLiteral("0"));
    // The console sent DATA 40 again, once for each loss.
    QCOMPARE(window->tftpTransfer.transferResends, times);
    QCOMPARE(unit->status(QStringLiteral("tftp-received")),
             QString::number(FIRMWARE_PACKETS + times));
}

void TestMirroring::firmwareHoldsTheBuffer_data()
{
    QTest::addColumn<bool>("exportRunning");
    QTest::newRow("export asked for during the update") << false;
    // The update takes the buffer from a database export that stalled; that
    // export must not be lost.
    QTest::newRow("export unfinished when the update starts") << true;
}

void TestMirroring::firmwareHoldsTheBuffer()
{
    QFETCH(bool, exportRunning);
    const QByteArray firmware = readFile(QLatin1String(FIRMWARE_RESOURCE));
    QVERIFY(unit->start({QStringLiteral("--retransmit"), QStringLiteral("0")}));
    pairByHand();
    window->db->addTeacher(QStringLiteral("Teacher added during the update"));
    if (exportRunning) {
        // DATA 1 is lost, each time it goes, until the update has begun.
        QVERIFY(unit->commandOk(QStringLiteral("drop-recv 2 all")));
        window->exportDatabaseToTU();
        QTRY_VERIFY_WITH_TIMEOUT(unit->status(QStringLiteral("dropped-received")).toInt() >= 1,
                                 TRANSFER_WAIT_MS);
        QCOMPARE(window->tftpTransfer.kind, TftpTransfer::Kind::DatabaseExport);
    }

    startFirmwareUpdate();
    if (exportRunning) {
        // Its write request, should it have been lost too, goes again.
        QVERIFY(unit->commandOk(QStringLiteral("drop-recv off")));
    }
    // Both wait: neither the buffer nor the transfer changes.
    if (!exportRunning) {
        window->exportDatabaseToTU();
    }
    window->importDatabaseFromTU();
    QCOMPARE(window->tftpTransfer.kind, TftpTransfer::Kind::Firmware);
    QCOMPARE(window->tftpBuffer, firmware);

    QTRY_VERIFY_WITH_TIMEOUT(window->firmwareTimer == nullptr, TRANSFER_WAIT_MS);
    QCOMPARE(login()->ui->firmwareUpdateLabel->text(), QLatin1String(COMPLETE_TEXT));
    QTRY_COMPARE_WITH_TIMEOUT(unit->status(QStringLiteral("firmware-image")),
                              QStringLiteral("48640"), TRANSFER_WAIT_MS);
    const QString dumped = tempPath(QStringLiteral("firmware.bin"));
    QVERIFY(unit->commandOk(QStringLiteral("dump-firmware ") + dumped));
    QCOMPARE(readFile(dumped), firmware);

    // Then the database that waited goes out, with the retry of unsent
    // changes, once the unit has had its time to store the firmware.
    QTRY_COMPARE_WITH_TIMEOUT(statusAfterRetry(QStringLiteral("image-check")), QStringLiteral("ok"),
                              TRANSFER_WAIT_MS);
    QCOMPARE(unitImage(), makeDatabaseImage(readFile(exportPath())));
    QVERIFY(!window->unsentChanges.isUnsent());
}

void TestMirroring::firmwareFailureReleasesExport_data()
{
    QTest::addColumn<QString>("fault");
    // DATA 2 is lost, each time it goes: the update stalls, is given up, and
    // its watchdog fires.
    QTest::newRow("the unit stops hearing the update") << "drop-recv 3 all";
    // The unit answers DATA 2 with an error: the update has failed at once.
    QTest::newRow("the unit refuses the update") << "error-recv 3 3 flash full";
}

void TestMirroring::firmwareFailureReleasesExport()
{
    QFETCH(QString, fault);
    QVERIFY(unit->start({QStringLiteral("--retransmit"), QStringLiteral("0")}));
    pairByHand();
    QVERIFY(unit->commandOk(fault));

    startFirmwareUpdate();
    window->db->addTeacher(QStringLiteral("Teacher added during the update"));
    window->exportDatabaseToTU();
    QCOMPARE(window->tftpTransfer.kind, TftpTransfer::Kind::Firmware);
    QTRY_VERIFY_WITH_TIMEOUT(window->firmwareTimer == nullptr, GIVE_UP_WAIT_MS);
    QCOMPARE(login()->ui->firmwareUpdateLabel->text(), QLatin1String(FAILED_TEXT));
    QCOMPARE(login()->ui->firmwareUpdateProgressBar->value(), 1);
    QVERIFY(window->unsentChanges.isUnsent());
    // The unit hears again before the export goes.
    QVERIFY(unit->commandOk(QStringLiteral("drop-recv off")));

    QTRY_COMPARE_WITH_TIMEOUT(statusAfterRetry(QStringLiteral("image-check")), QStringLiteral("ok"),
                              TRANSFER_WAIT_MS);
    QCOMPARE(unitImage(), makeDatabaseImage(readFile(exportPath())));
    QVERIFY(!window->unsentChanges.isUnsent());
    QCOMPARE(unit->status(QStringLiteral("firmware-image")), QStringLiteral("0"));
}

void TestMirroring::nothingGoesWhileTheFirmwareSettles_data()
{
    // What might go to the unit's file service right after an update: the
    // import's retry, the retry of unsent changes, a caller's export, a new
    // update.
    QTest::addColumn<QString>("road");
    QTest::newRow("an import tick") << "import";
    QTest::newRow("the retry of unsent changes") << "retry";
    QTest::newRow("a caller's export") << "export";
    QTest::newRow("a new update") << "update";
}

void TestMirroring::nothingGoesWhileTheFirmwareSettles()
{
    QFETCH(QString, road);
    // The unit as it comes: the firmware's 95 whole blocks end when none has
    // come for 1.5 s, and a request meanwhile ends the write unstored.
    QVERIFY(unit->start());
    pairByHand();
    window->db->addTeacher(QStringLiteral("Teacher of before the update"));
    window->changeCountAtLastExport = window->unsentChanges.changeCount();
    const int requestsBefore = unit->status(QStringLiteral("tftp-received")).toInt();

    login()->ui->firmwareUpdateButton->click();
    QVERIFY(window->firmwareTimer != nullptr);
    QTRY_COMPARE_WITH_TIMEOUT(login()->ui->firmwareUpdateLabel->text(),
                              QLatin1String(COMPLETE_TEXT), TRANSFER_WAIT_MS);
    QCOMPARE(window->tftpTransfer.kind, TftpTransfer::Kind::None);
    const int afterUpdate = requestsBefore + FIRMWARE_PACKETS;
    QCOMPARE(unit->status(QStringLiteral("tftp-received")).toInt(), afterUpdate);

    // At once, and again and again while the unit may still be storing it.
    QElapsedTimer since;
    since.start();
    QTimer importTimer;
    while (since.elapsed() < 2500) {
        if (road == QLatin1String("import")) {
            window->importTimer = &importTimer;
            window->importDatabaseFromTU();
            window->importTimer = nullptr;
        } else if (road == QLatin1String("retry")) {
            window->lastExportAttemptMs = window->pairingClock.now() - 10 * EXPORT_RETRY_MAX_MS;
            window->retryUnsentExport();
        } else if (road == QLatin1String("export")) {
            QVERIFY(window->exportDatabaseToTU());
        } else {
            login()->ui->firmwareUpdateButton->click();
        }
        QTest::qWait(250);
    }
    QCOMPARE(window->tftpTransfer.kind, TftpTransfer::Kind::None);
    QCOMPARE(unit->status(QStringLiteral("tftp-received")).toInt(), afterUpdate);
    // The unit has stored the whole image.
    QTRY_COMPARE_WITH_TIMEOUT(unit->status(QStringLiteral("firmware-image")),
                              QStringLiteral("48640"), TRANSFER_WAIT_MS);
    QCOMPARE(unit->dump(QStringLiteral("dump-firmware"), tempPath(QStringLiteral("fw.bin"))),
             readFile(QLatin1String(FIRMWARE_RESOURCE)));

    // Once the unit has had its time, what waited goes.
    if (road == QLatin1String("update")) {
        QTRY_VERIFY_WITH_TIMEOUT(
            unit->status(QStringLiteral("tftp-received")).toInt() > afterUpdate, TRANSFER_WAIT_MS);
        QTRY_COMPARE_WITH_TIMEOUT(login()->ui->firmwareUpdateLabel->text(),
                                  QLatin1String(COMPLETE_TEXT), TRANSFER_WAIT_MS);
    } else if (road == QLatin1String("import")) {
        QTest::qWait(DatabaseSendRule::FIRMWARE_SETTLE_MS);
        window->importDatabaseFromTU();
        QCOMPARE(window->tftpTransfer.kind, TftpTransfer::Kind::Import);
    } else {
        QTRY_COMPARE_WITH_TIMEOUT(statusAfterRetry(QStringLiteral("image-check")),
                                  QStringLiteral("ok"), TRANSFER_WAIT_MS);
    }
}

void TestMirroring::repeatedDataTakenOnce_data()
{
    QTest::addColumn<QString>("fault");
    // The unit did not get our ACK of block 2 and sends the block again.
    QTest::newRow("a block repeated") << "repeated";
    // While block 4 is late: a block from the past and one from the future
    // come from the unit's file service.
    QTest::newRow("an old block") << "old";
    QTest::newRow("a block from the future") << "future";
}

void TestMirroring::repeatedDataTakenOnce()
{
    QFETCH(QString, fault);
    const QString source = tempPath(QStringLiteral("unit.db"));
    const QByteArray file = makeUnitDatabase(QStringLiteral("Unit Teacher"), source);
    QVERIFY(file.size() > 8 * TftpPacket::BLOCK_SIZE);
    QVERIFY(unit->start({QStringLiteral("--image"), source}));
    pairByHand();
    if (fault == QLatin1String("repeated")) {
        QVERIFY(unit->commandOk(QStringLiteral("dup-send 2")));
    } else {
        // DATA 4 is lost once; the unit sends it again after a second.
        QVERIFY(unit->commandOk(QStringLiteral("drop-send 4")));
    }

    startImport();
    if (fault != QLatin1String("repeated")) {
        QTRY_COMPARE_WITH_TIMEOUT(window->tftpTransfer.lastBlockTaken, quint16(3),
                                  TRANSFER_WAIT_MS);
        const int block = fault == QLatin1String("old") ? 2 : 5;
        QVERIFY(unit->commandOk(QStringLiteral("stray-tftp data %1 unit:69").arg(block)));
    }
    QTRY_COMPARE_WITH_TIMEOUT(login()->ui->stackedWidget->currentWidget(), login()->ui->teacherPage,
                              TRANSFER_WAIT_MS);
    // The first read brought the image whole: nothing was taken twice or out
    // of turn, and the CRC check passed at once.
    QCOMPARE(unit->status(QStringLiteral("reads")), QStringLiteral("1"));
    QCOMPARE(database->opened, 1);
    QCOMPARE(database->fileAtOpen, file);
    QVERIFY(teacherNames().contains(QStringLiteral("Unit Teacher")));
    if (fault == QLatin1String("repeated")) {
        // The repeated block was acknowledged again: the unit saw ACK 2 twice.
        QCOMPARE(unit->status(QStringLiteral("duplicates")), QStringLiteral("1"));
    }
}

void TestMirroring::lossyTransfers_data()
{
    QTest::addColumn<QString>("loss");
    QTest::addColumn<QString>("seed");
    // Seeds that lose packets of the firmware update too, which is short.
    QTest::newRow("1 % lost each way") << "1"
                                       << "11";
    QTest::newRow("5 % lost each way") << "5"
                                       << "23";
}

void TestMirroring::lossyTransfers()
{
    QFETCH(QString, loss);
    QFETCH(QString, seed);
    QVERIFY(growToAMegabyte());
    const QString big = tempPath(QStringLiteral("big.db"));
    QVERIFY(window->db->backupDatabaseToFile(big));
    const QByteArray bigFile = readFile(big);
    QVERIFY(bigFile.size() >= MEGABYTE);
    // The program at its own timing. The unit sends a lost DATA of a read
    // again after 300 ms, later than the console sends again an ACK the unit
    // did not get, and, as it comes, takes a pause of 1.5 s after a full
    // block of the firmware for its end.
    QVERIFY(unit->start({QStringLiteral("--loss"), loss, QStringLiteral("--loss-seed"), seed,
                         QStringLiteral("--retransmit"), QStringLiteral("300"),
                         QStringLiteral("--retries"), QStringLiteral("20")}));
    pairByHand();
    window->db->addTeacher(QStringLiteral("Ms Loss"));
    const QString reseed = QStringLiteral("loss %1 %2").arg(loss, seed);

    // Export. Every packet the console sent beyond the write request and the
    // blocks it sent again itself: a lost DATA, or the ACK of one, has no
    // other way to be made good.
    QVERIFY(unit->commandOk(reseed));
    int received = unit->status(QStringLiteral("tftp-received")).toInt();
    QVERIFY(runTransfer(QStringLiteral("export")));
    const QByteArray exported = readFile(exportPath());
    QVERIFY(exported.size() >= MEGABYTE);
    QCOMPARE(unit->status(QStringLiteral("image-check")), QStringLiteral("ok"));
    QVERIFY(!window->unsentChanges.isUnsent());
    const int blocks = (exported.size() + DATABASE_IMAGE_HEADER_SIZE) / TftpPacket::BLOCK_SIZE + 1;
    QVERIFY(window->tftpTransfer.transferResends > 0);
    QCOMPARE(unit->status(QStringLiteral("tftp-received")).toInt() - received,
             1 + blocks + window->tftpTransfer.transferResends);

    // Import of the unit's other 1 MiB image.
    QVERIFY(unit->commandOk(QStringLiteral("load ") + big));
    QVERIFY(unit->commandOk(reseed));
    QVERIFY(runTransfer(QStringLiteral("import")));
    QCOMPARE(login()->ui->stackedWidget->currentWidget(), login()->ui->teacherPage);
    QCOMPARE(database->fileAtOpen, bigFile);
    QVERIFY(window->tftpTransfer.transferResends > 0);

    // Firmware, against a unit that ends it by time.
    QVERIFY(unit->commandOk(reseed));
    received = unit->status(QStringLiteral("tftp-received")).toInt();
    QVERIFY(runTransfer(QStringLiteral("firmware")));
    QVERIFY(window->tftpTransfer.transferResends > 0);
    QCOMPARE(unit->status(QStringLiteral("tftp-received")).toInt() - received,
             FIRMWARE_PACKETS + window->tftpTransfer.transferResends);
    QCOMPARE(unit->status(QStringLiteral("abandoned")), QStringLiteral("0"));
}

void TestMirroring::consoleSendsAgain_data()
{
    QTest::addColumn<QString>("transfer");
    QTest::addColumn<QString>("fault");
    QTest::addColumn<int>("packets"); // what the console sends without a loss

    // Counted from the transfer's first packet each way.
    QTest::newRow("export: write request lost") << "export"
                                                << "drop-recv 1" << 0;
    QTest::newRow("export: its ACK 0 lost") << "export"
                                            << "drop-send 1" << 0;
    QTest::newRow("export: DATA 2 lost") << "export"
                                         << "drop-recv 3" << 0;
    QTest::newRow("export: ACK 2 lost") << "export"
                                        << "drop-send 3" << 0;
    QTest::newRow("firmware: write request lost") << "firmware"
                                                  << "drop-recv 1" << FIRMWARE_PACKETS;
    QTest::newRow("firmware: DATA 2 lost") << "firmware"
                                           << "drop-recv 3" << FIRMWARE_PACKETS;
    QTest::newRow("firmware: ACK 95 lost") << "firmware"
                                           << "drop-send 96" << FIRMWARE_PACKETS;
    QTest::newRow("import: read request lost") << "import"
                                               << "drop-recv 1" << 0;
    QTest::newRow("import: its DATA 1 lost") << "import"
                                             << "drop-send 1" << 0;
    QTest::newRow("import: ACK 2 lost") << "import"
                                        << "drop-recv 3" << 0;
}

void TestMirroring::consoleSendsAgain()
{
    QFETCH(QString, transfer);
    QFETCH(QString, fault);
    QFETCH(int, packets);
    // The unit never sends anything again: whatever is made good, the
    // console did it.
    const QString source = tempPath(QStringLiteral("unit.db"));
    const QByteArray file = makeUnitDatabase(QStringLiteral("Unit Teacher"), source);
    QVERIFY(unit->start(
        {QStringLiteral("--image"), source, QStringLiteral("--retransmit"), QStringLiteral("0")}));
    pairByHand();
    QVERIFY(unit->commandOk(fault));

    QVERIFY(runTransfer(transfer));
    QCOMPARE(window->tftpTransfer.transferResends, 1);
    QCOMPARE(unit->status(QStringLiteral("dropped-received")).toInt() +
                 unit->status(QStringLiteral("dropped-sent")).toInt(),
             1);
    QCOMPARE(unit->status(QStringLiteral("retransmissions")), QStringLiteral("0"));
    // A database image goes as a request and a block for each 512 bytes of
    // it, the last one short.
    int needed = packets;
    if (transfer == QLatin1String("export")) {
        needed =
            1 +
            (readFile(exportPath()).size() + DATABASE_IMAGE_HEADER_SIZE) / TftpPacket::BLOCK_SIZE +
            1;
    } else if (transfer == QLatin1String("import")) {
        needed = 1 + (file.size() + DATABASE_IMAGE_HEADER_SIZE) / TftpPacket::BLOCK_SIZE + 1;
        QCOMPARE(database->fileAtOpen, file);
    }
    // What it sends without a loss, and the one packet again.
    QCOMPARE(unit->status(QStringLiteral("tftp-received")).toInt(), needed + 1);
}

void TestMirroring::resentPacketsNotMeasured_data()
{
    QTest::addColumn<QString>("transfer");
    QTest::addColumn<QString>("retransmit");
    QTest::addColumn<QString>("fault");
    QTest::addColumn<int>("ambiguous");

    // DATA 2 goes again: which of the two the unit's ACK answers is not
    // known.
    QTest::newRow("an export's DATA sent again") << "export"
                                                 << "0"
                                                 << "drop-recv 3" << 1;
    // The console's ACK 2 is lost; the unit sends DATA 2 again first (after
    // 100 ms), and the console's ACK of that is its ACK 2 a second time.
    QTest::newRow("an import's ACK repeated for the unit") << "import"
                                                           << "100"
                                                           << "drop-recv 3" << 1;
    QTest::newRow("no loss") << "export"
                             << "0"
                             << "" << 0;
}

void TestMirroring::resentPacketsNotMeasured()
{
    QFETCH(QString, transfer);
    QFETCH(QString, retransmit);
    QFETCH(QString, fault);
    QFETCH(int, ambiguous);
    const QString source = tempPath(QStringLiteral("unit.db"));
    const QByteArray file = makeUnitDatabase(QStringLiteral("Unit Teacher"), source);
    QVERIFY(unit->start(
        {QStringLiteral("--image"), source, QStringLiteral("--retransmit"), retransmit}));
    pairByHand();
    if (!fault.isEmpty()) {
        QVERIFY(unit->commandOk(fault));
    }
    const int before = window->tftpTransfer.resendTimer.measurementCount();
    QVERIFY(runTransfer(transfer));
    // Each packet answered is measured, but not one that went twice.
    const int bytes =
        transfer == QLatin1String("import") ? file.size() : readFile(exportPath()).size();
    const int answered = 1 + (bytes + DATABASE_IMAGE_HEADER_SIZE) / TftpPacket::BLOCK_SIZE +
                         (transfer == QLatin1String("import") ? 0 : 1);
    // (A machine under load may make the console or the unit send again
    // what only came late, which is then not measured either.)
    const int measured = window->tftpTransfer.resendTimer.measurementCount() - before;
    QVERIFY2(measured <= answered - ambiguous,
             qPrintable(QStringLiteral("%1 of %2").arg(measured).arg(answered)));
    QVERIFY2(measured >= answered / 2,
             qPrintable(QStringLiteral("%1 of %2").arg(measured).arg(answered)));
}

void TestMirroring::silentUnitGivesUp_data()
{
    QTest::addColumn<bool>("measured");
    // The first transfer waits 1 s for its first answer.
    QTest::newRow("the first transfer") << false;
    // Later ones start from the waits the answers of the last ones gave, also
    // after one that was given up.
    QTest::newRow("after transfers that measured the link") << true;
}

void TestMirroring::silentUnitGivesUp()
{
    QFETCH(bool, measured);
    QVERIFY(unit->start({QStringLiteral("--retransmit"), QStringLiteral("0")}));
    pairByHand();
    HelpDialogForm* message = window->helpDialogForm;
    if (measured) {
        window->db->addTeacher(QStringLiteral("Ms Answer"));
        QVERIFY(runTransfer(QStringLiteral("export")));
        // One given up on the way: its doubled waits are not the next one's.
        QVERIFY(unit->commandOk(QStringLiteral("loss 0,100")));
        window->db->addTeacher(QStringLiteral("Ms Gone"));
        QVERIFY(window->exportDatabaseToTU());
        QTRY_COMPARE_WITH_TIMEOUT(window->tftpTransfer.kind, TftpTransfer::Kind::None,
                                  GIVE_UP_WAIT_MS);
        QTRY_VERIFY(message->isVisible());
        message->ui->okButton->click();
    }
    // The unit's file service hears nothing any more.
    QVERIFY(unit->commandOk(QStringLiteral("loss 0,100")));
    window->db->addTeacher(QStringLiteral("Ms Silence"));
    QVERIFY(window->unsentChanges.isUnsent());

    // The tries: the first wait is the one the answers so far give (1 s
    // before any), and it doubles with each, up to the ceiling, until the
    // packet has gone unanswered for the give-up time.
    ResendTimer estimate = window->tftpTransfer.resendTimer;
    estimate.clearBackOff();
    int wait = estimate.timeoutMs();
    QCOMPARE(wait < ResendTimer::INITIAL_MS, measured);
    int tries = 1;
    for (int at = wait; at < TftpTransfer::GIVE_UP_MS; at += wait) {
        ++tries;
        wait = qMin(2 * wait, int(ResendTimer::CEILING_MS));
    }
    QCOMPARE(tries, measured ? 7 : 5);
    const int lostBefore = unit->status(QStringLiteral("lost-received")).toInt();
    QElapsedTimer elapsed;
    elapsed.start();
    QVERIFY(window->exportDatabaseToTU());
    QTRY_COMPARE_WITH_TIMEOUT(window->tftpTransfer.kind, TftpTransfer::Kind::None, GIVE_UP_WAIT_MS);
    // Given up 10 s after the first try (a coarse timer may fire up to 5 %
    // early).
    QVERIFY2(elapsed.elapsed() >= 9500, qPrintable(QString::number(elapsed.elapsed())));
    // A timer that keeps firing late on a machine under load may leave room
    // for one try fewer.
    const int sent = unit->status(QStringLiteral("lost-received")).toInt() - lostBefore;
    QVERIFY2(sent == tries || sent == tries - 1,
             qPrintable(QStringLiteral("%1 tries, %2 expected").arg(sent).arg(tries)));
    QVERIFY(window->tftpBuffer.isEmpty());
    // Not completed: the change is still owed to the unit, also after a
    // restart, and the teacher knows (told once, until an export completes).
    QVERIFY(window->unsentChanges.isUnsent());
    UnsentChanges onDisk(window->unsentChanges.path());
    onDisk.load();
    QVERIFY(onDisk.isUnsent());
    if (!measured) {
        QTRY_VERIFY(message->isVisible());
        QCOMPARE(message->ui->label_2->text(), QStringLiteral("Not Yet on the Teacher Unit"));
        QVERIFY2(message->ui->helpLabel->text().contains(QStringLiteral("does not answer")),
                 qPrintable(message->ui->helpLabel->text()));
    }
}

void TestMirroring::exportEndsWithItsPairing_data()
{
    QTest::addColumn<bool>("requestLost");
    QTest::addColumn<bool>("unpaired");
    // The write request is lost and would go again after a second.
    QTest::newRow("unpaired before the resend") << true << true;
    QTest::newRow("paired anew before the resend") << true << false;
    // The unit's ACK 0 is on its way when the pairing is made anew.
    QTest::newRow("paired anew before the answer") << false << false;
}

void TestMirroring::exportEndsWithItsPairing()
{
    QFETCH(bool, requestLost);
    QFETCH(bool, unpaired);
    QVERIFY(unit->start({QStringLiteral("--retransmit"), QStringLiteral("0")}));
    pairByHand();
    // As after an import at pairing: the unit's copy was settled with.
    window->unitCopySettled = true;
    window->db->addTeacher(QStringLiteral("Ms Earlier"));
    if (requestLost) {
        QVERIFY(unit->commandOk(QStringLiteral("drop-recv 1")));
    }
    const QString warning =
        requestLost ? QStringLiteral("^TFTP: the Teacher Unit is no longer the one paired")
                    : QStringLiteral("^TFTP: the pairing was made anew during the export");
    QTest::ignoreMessage(QtWarningMsg, QRegularExpression(warning));
    QVERIFY(window->exportDatabaseToTU());
    // What a lost pairing does before the answer comes, or what a new one
    // does: the unit may hold another console's copy now.
    if (unpaired) {
        window->tavikState.setUnitAddressValue(0);
    } else {
        window->unitCopySettled = false;
    }

    QTRY_COMPARE_WITH_TIMEOUT(window->tftpTransfer.kind, TftpTransfer::Kind::None,
                              TRANSFER_WAIT_MS);
    QVERIFY(window->tftpBuffer.isEmpty());
    // Nothing more went: the write request alone reached the unit (or was
    // lost there), and nothing of this computer's was written over its copy.
    QTest::qWait(500);
    QCOMPARE(unit->status(QStringLiteral("tftp-received")), QStringLiteral("1"));
    QCOMPARE(unit->status(QStringLiteral("writes")), QStringLiteral("0"));
    QVERIFY(window->unsentChanges.isUnsent());
}

void TestMirroring::unitRefusal_data()
{
    QTest::addColumn<QString>("transfer");
    QTest::addColumn<int>("refused"); // the console's packet, counted from 1
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("cause"); // as the notice gives it

    QTest::newRow("database write request") << "export" << 1 << "disk full"
                                            << "the unit refused the copy: disk full.";
    QTest::newRow("database DATA 3") << "export" << 4 << "disk full"
                                     << "the unit refused the copy: disk full.";
    QTest::newRow("a reason with markup") << "export" << 1 << "<b>quota</b> & more"
                                          << "the unit refused the copy: <b>quota</b> & more.";
    QTest::newRow("no reason but its code") << "export" << 2 << ""
                                            << "the unit refused the copy: disk full or "
                                               "allocation exceeded.";
    QTest::newRow("the longest reason")
        << "export" << 1
        << "the storage card of the unit reports that it has no room left for the copy"
        << QString();
    QTest::newRow("firmware write request") << "firmware" << 1 << "busy" << QString();
    QTest::newRow("firmware DATA 10") << "firmware" << 11 << "flash error" << QString();
    QTest::newRow("read request") << "import" << 1 << "busy" << QString();
    QTest::newRow("import ACK 2") << "import" << 3 << "card removed" << QString();
}

void TestMirroring::unitRefusal()
{
    QFETCH(QString, transfer);
    QFETCH(int, refused);
    QFETCH(QString, text);
    QFETCH(QString, cause);
    const QString source = tempPath(QStringLiteral("unit.db"));
    const QByteArray file = makeUnitDatabase(QStringLiteral("Unit Teacher"), source);
    QVERIFY(unit->start({QStringLiteral("--image"), source}));
    pairByHand();
    const QByteArray before = unitImage();
    for (int t = 0; t < 10; ++t) {
        window->db->addTeacher(QStringLiteral("Teacher %1").arg(t));
    }
    QVERIFY(unit->commandOk(QStringLiteral("error-recv %1 3 %2").arg(refused).arg(text)));
    QTest::ignoreMessage(QtWarningMsg,
                         QRegularExpression(QStringLiteral(
                             "^TFTP: the Teacher Unit refused the transfer \\(error 3: .*\\); "
                             "it ends here$")));

    if (transfer == QLatin1String("export")) {
        QVERIFY(window->exportDatabaseToTU());
    } else if (transfer == QLatin1String("firmware")) {
        startFirmwareUpdate();
    } else {
        startImport();
    }
    QTRY_COMPARE(unit->status(QStringLiteral("errors-sent")), QStringLiteral("1"));
    // It ends at once: nothing is sent again.
    QTRY_COMPARE(window->tftpTransfer.kind, TftpTransfer::Kind::None);
    QVERIFY(window->tftpBuffer.isEmpty());
    QCOMPARE(window->tftpTransfer.transferResends, 0);
    QCOMPARE(unit->status(QStringLiteral("tftp-received")), QString::number(refused));

    if (transfer == QLatin1String("export")) {
        // Not completed: the changes stay owed, also in the record, the
        // unit's copy is the one it had, and the teacher is told its reason.
        QVERIFY(window->unsentChanges.isUnsent());
        UnsentChanges onDisk(window->unsentChanges.path());
        onDisk.load();
        QVERIFY(onDisk.isUnsent());
        QCOMPARE(unitImage(), before);
        QCOMPARE(window->exportRetryMs, 2 * EXPORT_RETRY_MS);
        HelpDialogForm* message = window->helpDialogForm;
        QTRY_VERIFY(message->isVisible());
        QCOMPARE(message->ui->label_2->text(), QStringLiteral("Not Yet on the Teacher Unit"));
        QLabel* label = message->ui->helpLabel;
        QCOMPARE(label->textFormat(), Qt::PlainText);
        QVERIFY(label->text().startsWith(QStringLiteral("Your change is saved on this computer")));
        if (!cause.isEmpty()) {
            QVERIFY2(label->text().contains(cause), qPrintable(label->text()));
        } else {
            // Cut to fit, its end marked.
            QVERIFY2(label->text().contains(QStringLiteral("the unit refused the copy: the "
                                                           "storage card")),
                     qPrintable(label->text()));
            QVERIFY2(label->text().contains(QChar(0x2026)), qPrintable(label->text()));
        }
        // The whole message shows in the dialog.
        QVERIFY(label->wordWrap());
        QVERIFY2(label->height() >= label->heightForWidth(label->width()),
                 qPrintable(QStringLiteral("%1 < %2")
                                .arg(label->height())
                                .arg(label->heightForWidth(label->width()))));
        const QRect inside =
            label->geometry().translated(label->parentWidget()->mapTo(message, {}));
        QVERIFY(QRect(QPoint(0, 0), message->size()).contains(inside));
        message->ui->okButton->click();
        // Sent again later, it goes through.
        QVERIFY(runTransfer(QStringLiteral("export")));
        QVERIFY(!window->unsentChanges.isUnsent());
    } else if (transfer == QLatin1String("firmware")) {
        // Reported at once, not after the watchdog's 3 s.
        QTRY_VERIFY_WITH_TIMEOUT(window->firmwareTimer == nullptr, 2000);
        QCOMPARE(login()->ui->firmwareUpdateLabel->text(), QLatin1String(FAILED_TEXT));
        QCOMPARE(unit->status(QStringLiteral("firmware-image")), QStringLiteral("0"));
    } else {
        // The import waits for its next try, 5 s after the first; that one
        // brings the image.
        QVERIFY(window->importTimer != nullptr);
        QTest::qWait(1000);
        QCOMPARE(unit->status(QStringLiteral("tftp-received")), QString::number(refused));
        QTRY_VERIFY_WITH_TIMEOUT(window->importTimer == nullptr, RETRY_WAIT_MS);
        QCOMPARE(database->fileAtOpen, file);
        QCOMPARE(unit->status(QStringLiteral("reads")), QStringLiteral("1"));
    }
}

QTEST_MAIN(TestMirroring)
#include "tst_mirroring.moc"
