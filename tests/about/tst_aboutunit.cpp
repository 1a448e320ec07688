/*
 * Drives the About page of the real main window against a Teacher Unit simulator and checks both
 * sides: the labels, progress bar and watchdog timer in the window, and the counters and dumped
 * images the simulator reports. Each test starts the unit with its own options plus the school
 * database image, pairs, and opens the About page before it presses any buttons. Firmware tests
 * compare the unit's dumped firmware with the resource the program carries. Restore and
 * factory-reset tests compare the unit's dumped database with the window's own snapshot. init
 * builds a fresh folder, school file, window and simulator, and cleanup removes them in reverse
 * order.
 */
#include "console/filedialogs.h"
#include "console/mainwindow.h"
#include "database/tavikdatabase.h"
#include "databasefiles.h"
#include "screens/confirmdatabaserestoreform.h"
#include "screens/confirmfactoryresetform.h"
#include "screens/loginsplashform.h"
#include "testfiles.h"
#include "ui_confirmdatabaserestoreform.h"
#include "ui_confirmfactoryresetform.h"
#include "ui_loginsplashform.h"
#include "unitsimulator.h"
#include "windowfixture.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QProgressBar>
#include <QPushButton>
#include <QStackedWidget>
#include <QTemporaryDir>
#include <QTimer>
#include <QtTest>
#include <memory>

// The About page's firmware update and restore against the simulated Teacher
// Unit: the main window in this process (the app namespace), the unit in the
// unit namespace of zo-netns-run --unit.
class TestAboutUnit : public QObject, private WindowFixture {
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();

    void firmwareUpdate();
    void firmwareUpdateStalls();
    void firmwareUpdateUnpaired();
    void firmwareAlreadyCurrent();
    void firmwareDuringTheRestoreExport();
    void restoreGoesToTheUnit();
    void factoryResetGoesToTheUnit();

private:
    bool startUnit(QStringList options);
    // Pairs with the unit and waits for its database to land.
    void pairAndImport();
    int unitCount(const QString& key) { return unit->status(key).toInt(); }
    // The database the unit holds, as rows.
    QStringList unitDatabase();
    QByteArray unitFirmware();
    void clickRestore(const QString& path);
    void clickFirmwareUpdate();

    LoginSplashForm* login() const { return window->loginSplashForm; }
    QString temp(const QString& name) const { return files->filePath(name); }

    std::unique_ptr<QTemporaryDir> files;
    std::unique_ptr<UnitSimulator> unit;
    QString schoolPath;
};

namespace {

constexpr char FIRMWARE_RESOURCE[] = ":/res/firmware-tu.bin";
constexpr char RUNNING_TEXT[] = "The firmware update is in progress...";
constexpr char COMPLETE_TEXT[] =
    "The firmware update is complete. Reboot the Teacher Unit by toggling the power switch.";
constexpr char FAILED_TEXT[] =
    "The firmware update failed. Restart the Teacher Unit and try again.";
// Bounds for waits on the unit; they only keep a broken run from hanging.
constexpr int PAIRING_WAIT_MS = 15000;
constexpr int TRANSFER_WAIT_MS = 20000;

} // namespace

void TestAboutUnit::initTestCase()
{
    nameApplication();
    // Without the simulator's environment every startUnit below would fail, so the whole case
    // stops here with a message.
    QVERIFY2(!qEnvironmentVariableIsEmpty("ZO_UNIT_EXEC"), "run under zo-netns-run --unit");
}

void TestAboutUnit::init()
{
    // No blanks in these paths: the simulator's commands take them as one word.
    files = std::make_unique<QTemporaryDir>(QDir::tempPath() + QStringLiteral("/zo-about-XXXXXX"));
    // Every path below lives in this folder, so if the folder cannot be made the test ends before
    // any file is written.
    QVERIFY(files->isValid());
    schoolPath = temp(QStringLiteral("school.db"));
    // This school database, in schema version 12, is the image every unit is started with and the
    // reference for unitDatabase after pairing.
    QVERIFY(writeDatabaseFile(schoolPath, version12Schema() + schoolRows(), 12));
    QVERIFY(startWindow());
    // The simulator object exists for every test, but nothing runs until startUnit; the unpaired
    // test never starts it.
    unit = std::make_unique<UnitSimulator>();
}

void TestAboutUnit::cleanup()
{
    // An empty handler drops the path captured by clickRestore, so no later test gets a canned
    // answer from a file dialog.
    FileDialogs::setHandler(FileDialogs::Handler());
    // The unit is stopped before the window. The folder goes last, after the window and the
    // simulator that were given paths inside it.
    unit.reset();
    stopWindow();
    files.reset();
}

bool TestAboutUnit::startUnit(QStringList options)
{
    // Every unit starts from the school file, so after pairing its database matches
    // snapshotOfFile(schoolPath).
    options << QStringLiteral("--image") << schoolPath;
    return unit->start(options);
}

void TestAboutUnit::pairAndImport()
{
    // The teacher page shows only once pairing is done; the long timeout covers the unit's start
    // and discovery.
    QTRY_COMPARE_WITH_TIMEOUT(login()->ui->stackedWidget->currentWidget(), login()->ui->teacherPage,
                              PAIRING_WAIT_MS);
    // A null import timer means no import is still pending, so the unit's database has landed
    // before the About page opens.
    QVERIFY(window->importTimer == nullptr);
    login()->ui->aboutButton->click();
    QCOMPARE(login()->ui->stackedWidget->currentWidget(), login()->ui->aboutPage);
}

QStringList TestAboutUnit::unitDatabase()
{
    const QString file = temp(QStringLiteral("unit-image.db"));
    // The unit's image is dumped raw to unit-image.bin and turned into unit-image.db. Any failure
    // gives an empty list, which never equals a snapshot, so the QTRY waits simply retry.
    if (!unit->dumpDatabase(temp(QStringLiteral("unit-image.bin")), file)) {
        return {};
    }
    return snapshotOfFile(file);
}

QByteArray TestAboutUnit::unitFirmware()
{
    // Returns the bytes of the firmware the unit holds, fetched by the named simulator command
    // through a file in the test folder.
    return unit->dump(QStringLiteral("dump-firmware"), temp(QStringLiteral("unit-firmware.bin")));
}

void TestAboutUnit::clickRestore(const QString& path)
{
    // Every file dialog now answers with path at once, so the restore button opens no dialog that
    // waits for a person.
    FileDialogs::setHandler([path](const FileDialogs::Request&) { return path; });
    login()->ui->systemRestoreButton->click();
    // The confirm form is pressed straight after; the restore runs on this click.
    login()->confirmDatabaseRestoreForm->ui->restoreButton->click();
}

void TestAboutUnit::clickFirmwareUpdate()
{
    login()->ui->firmwareUpdateButton->click();
}

void TestAboutUnit::firmwareUpdate()
{
    // A version below the one the program carries makes the update button show.
    QVERIFY(startUnit({QStringLiteral("--firmware"), QStringLiteral("0.0.0.90")}));
    pairAndImport();
    QTRY_COMPARE(login()->ui->firmwareVersionLabel->text(),
                 QStringLiteral("Firmware version: 0.0.0.90"));
    QVERIFY(!login()->ui->firmwareUpdateButton->isHidden());
    // The counter is taken before the click, so only this update's packets are counted at the end.
    const int received = unitCount(QStringLiteral("tftp-received"));

    clickFirmwareUpdate();
    QCOMPARE(login()->ui->firmwareUpdateLabel->text(), QLatin1String(RUNNING_TEXT));
    // The watchdog exists from the click on. It is parented to the login form and repeats every
    // 3000 ms rather than firing once.
    QVERIFY(window->firmwareTimer != nullptr);
    QCOMPARE(window->firmwareTimer->parent(), login());
    QCOMPARE(window->firmwareTimer->interval(), 3000);
    QVERIFY(!window->firmwareTimer->isSingleShot());
    // The bar's maximum is the 95 blocks the unit is expected to receive below.
    QCOMPARE(login()->ui->firmwareUpdateProgressBar->maximum(), 95);
    // A second click while it runs changes nothing.
    clickFirmwareUpdate();

    // The watchdog is deleted when the update ends, whether it succeeds or fails, so its going
    // null marks the end; the label then tells which way it went.
    QTRY_VERIFY_WITH_TIMEOUT(window->firmwareTimer == nullptr, TRANSFER_WAIT_MS);
    QCOMPARE(login()->ui->firmwareUpdateLabel->text(), QLatin1String(COMPLETE_TEXT));
    QCOMPARE(login()->ui->firmwareUpdateProgressBar->value(), 95);
    // The unit's image size settles only after the last block, hence a retrying compare.
    QTRY_COMPARE(unit->status(QStringLiteral("firmware-image")), QStringLiteral("48640"));
    QCOMPARE(unitFirmware(), readFile(QLatin1String(FIRMWARE_RESOURCE)));
    // One write request and 95 blocks, nothing more.
    QCOMPARE(unitCount(QStringLiteral("tftp-received")) - received, 1 + 95);
}

void TestAboutUnit::firmwareUpdateStalls()
{
    // The unit does not repeat its acknowledgements.
    QVERIFY(startUnit({QStringLiteral("--firmware"), QStringLiteral("0.0.0.90"),
                       QStringLiteral("--retransmit"), QStringLiteral("0")}));
    pairAndImport();
    // The version label is not awaited here; the shown button is enough to press it.
    QTRY_VERIFY(!login()->ui->firmwareUpdateButton->isHidden());
    // The write request, then blocks 1 to 19: block 19 is lost, and so is
    // each time it is sent again.
    QVERIFY(unit->commandOk(QStringLiteral("drop-recv 20 all")));
    // Restarted on each progress change, so after the failure its elapsed time is the quiet span
    // since the last acknowledged block.
    QElapsedTimer sinceProgress;
    connect(login()->ui->firmwareUpdateProgressBar, &QProgressBar::valueChanged, this,
            [&sinceProgress](int) { sinceProgress.start(); });

    clickFirmwareUpdate();
    QTRY_COMPARE_WITH_TIMEOUT(login()->ui->firmwareUpdateLabel->text(), QLatin1String(FAILED_TEXT),
                              TRANSFER_WAIT_MS);
    // The block is sent again, at most 400 ms apart, until it has gone
    // unanswered for 10 s, and the watchdog, started again with each try,
    // ends the update 3 s after the last one.
    const qint64 quiet = sinceProgress.elapsed();
    // 9900 leaves 100 ms of slack under the 10 s the block must go unanswered; 16000 leaves room
    // above those 10 s plus the 3 s watchdog.
    QVERIFY2(quiet >= 9900, qPrintable(QString::number(quiet)));
    QVERIFY2(quiet < 16000, qPrintable(QString::number(quiet)));
    // Resends at most FIRMWARE_RESEND_MAX_MS apart over GIVE_UP_MS mean the unit dropped at least
    // their quotient of copies; with 400 ms and 10 s that is 25.
    QVERIFY(unit->status(QStringLiteral("dropped-received")).toInt() >=
            TftpTransfer::GIVE_UP_MS / TftpTransfer::FIRMWARE_RESEND_MAX_MS);
    // Blocks 1 to 18 were acknowledged and block 19 never was, so the bar stops at 18 of 95.
    QCOMPARE(login()->ui->firmwareUpdateProgressBar->value(), 18);
    QVERIFY(window->firmwareTimer == nullptr);

    // The button works again, and this time the image goes through.
    QVERIFY(unit->commandOk(QStringLiteral("drop-recv off")));
    // After a failure the same button starts a fresh transfer, and the running text shows at once.
    clickFirmwareUpdate();
    QCOMPARE(login()->ui->firmwareUpdateLabel->text(), QLatin1String(RUNNING_TEXT));
    QTRY_COMPARE_WITH_TIMEOUT(login()->ui->firmwareUpdateLabel->text(),
                              QLatin1String(COMPLETE_TEXT), TRANSFER_WAIT_MS);
    QTRY_COMPARE(unitFirmware(), readFile(QLatin1String(FIRMWARE_RESOURCE)));
}

void TestAboutUnit::firmwareUpdateUnpaired()
{
    // No unit was started, so the window is paired with nothing and its paired address is the
    // any-address 0.0.0.0.
    QCOMPARE(window->pairedWithQHostAddress().toString(), QStringLiteral("0.0.0.0"));
    QElapsedTimer clock;
    clock.start();
    clickFirmwareUpdate();
    QCOMPARE(login()->ui->firmwareUpdateLabel->text(), QLatin1String(RUNNING_TEXT));
    QTRY_COMPARE_WITH_TIMEOUT(login()->ui->firmwareUpdateLabel->text(), QLatin1String(FAILED_TEXT),
                              10000);
    // The failure comes from the 3000 ms watchdog, not from an immediate refusal; 2900 allows 100
    // ms of timer slack.
    QVERIFY2(clock.elapsed() >= 2900, qPrintable(QString::number(clock.elapsed())));
    QVERIFY(window->firmwareTimer == nullptr);

    // After a failure a second press starts a new attempt and a new watchdog.
    clickFirmwareUpdate();
    QCOMPARE(login()->ui->firmwareUpdateLabel->text(), QLatin1String(RUNNING_TEXT));
    QVERIFY(window->firmwareTimer != nullptr);
}

void TestAboutUnit::firmwareAlreadyCurrent()
{
    // The unit runs the version the program carries.
    QVERIFY(startUnit({QStringLiteral("--firmware"), window->availableFirmwareVersion}));
    pairAndImport();
    QTRY_COMPARE(login()->ui->firmwareVersionLabel->text(),
                 QStringLiteral("Firmware version: ") + window->availableFirmwareVersion);
    QCOMPARE(login()->ui->firmwareUpdateLabel->text(),
             QStringLiteral("The firmware is up to date."));
    const int received = unitCount(QStringLiteral("tftp-received"));

    // The button is hidden then; pressed all the same, it sends nothing and
    // starts no watchdog.
    clickFirmwareUpdate();
    // No watchdog, an unchanged label and no transfer kind together show the click was ignored
    // before anything started.
    QVERIFY(window->firmwareTimer == nullptr);
    QCOMPARE(login()->ui->firmwareUpdateLabel->text(),
             QStringLiteral("The firmware is up to date."));
    QCOMPARE(window->tftpTransfer.kind, TftpTransfer::Kind::None);
    // One second lets any stray packet reach the unit before its counter and image size are
    // checked.
    QTest::qWait(1000);
    QCOMPARE(unitCount(QStringLiteral("tftp-received")), received);
    // A size of "0" means the unit received no firmware image at all.
    QCOMPARE(unit->status(QStringLiteral("firmware-image")), QStringLiteral("0"));
}

void TestAboutUnit::firmwareDuringTheRestoreExport()
{
    QVERIFY(startUnit({QStringLiteral("--firmware"), QStringLiteral("0.0.0.90")}));
    pairAndImport();
    QTRY_VERIFY(!login()->ui->firmwareUpdateButton->isHidden());
    const QString restored = temp(QStringLiteral("restored.db"));
    // The restore file is the school plus one extra teacher, so the unit's database after the
    // update can be told apart from the school it started with.
    QVERIFY(writeDatabaseFile(restored,
                              version12Schema() + schoolRows() << QStringLiteral(
                                  "INSERT INTO teacher (name) VALUES ('Restored Teacher');"),
                              12));
    const QStringList expected = snapshotOfFile(restored);

    clickRestore(restored);
    // The restore is already exporting the database to the unit when the firmware button is
    // pressed, so the two transfers overlap.
    QCOMPARE(window->tftpTransfer.kind, TftpTransfer::Kind::DatabaseExport);
    clickFirmwareUpdate();

    QTRY_COMPARE_WITH_TIMEOUT(login()->ui->firmwareUpdateLabel->text(),
                              QLatin1String(COMPLETE_TEXT), TRANSFER_WAIT_MS);
    QTRY_COMPARE(unitFirmware(), readFile(QLatin1String(FIRMWARE_RESOURCE)));
    // The database follows the update, whole.
    QTRY_COMPARE_WITH_TIMEOUT(unitDatabase(), expected, TRANSFER_WAIT_MS);
    // The unit's own check of the received database image passes, so the export was not cut short
    // by the firmware transfer.
    QCOMPARE(unit->status(QStringLiteral("image-check")), QStringLiteral("ok"));
    // The window's own database is the restored one as well.
    QCOMPARE(snapshot(), expected);
}

void TestAboutUnit::restoreGoesToTheUnit()
{
    QVERIFY(startUnit({}));
    pairAndImport();
    // Before any restore, the unit holds the school database it was started with.
    QCOMPARE(unitDatabase(), snapshotOfFile(schoolPath));
    const QString other = temp(QStringLiteral("other.db"));
    QVERIFY(writeDatabaseFile(
        other,
        version12Schema() << QStringLiteral("INSERT INTO teacher (name) VALUES ('Mr Brun');"), 12));
    const QStringList expected = snapshotOfFile(other);

    // snapshot() is the window's database. It changes at once, and the unit's copy follows over
    // the network.
    clickRestore(other);
    QCOMPARE(snapshot(), expected);
    QTRY_COMPARE_WITH_TIMEOUT(unitDatabase(), expected, TRANSFER_WAIT_MS);
    // The unit's write count after the good restore; neither of the two refused restores below may
    // raise it.
    const int writes = unitCount(QStringLiteral("writes"));

    // A refused file and a failed replacement send nothing.
    const QString text = temp(QStringLiteral("notes.txt"));
    QVERIFY(writeNotADatabase(text));
    clickRestore(text);
    // A folder at the path of ondrel.db plus ".import" makes replacing the window's database fail.
    QVERIFY(QDir().mkpath(TavikDatabase::getDBPath(QStringLiteral("ondrel.db")) +
                          QStringLiteral(".import")));
    clickRestore(schoolPath);
    QCOMPARE(snapshot(), expected);
    // Two seconds give any wrongly sent transfer time to show in the unit's counters.
    QTest::qWait(2000);
    QCOMPARE(unitCount(QStringLiteral("writes")), writes);
    QCOMPARE(unitDatabase(), expected);
}

void TestAboutUnit::factoryResetGoesToTheUnit()
{
    QVERIFY(startUnit({}));
    pairAndImport();
    QCOMPARE(unitDatabase(), snapshotOfFile(schoolPath));

    login()->ui->factoryResetButton->click();
    ConfirmFactoryResetForm* dialog = login()->confirmFactoryResetForm;
    // The word YES is typed into the confirm form's field before its reset button is pressed.
    dialog->ui->factoryResetLineEdit->setText(QStringLiteral("YES"));
    dialog->ui->factoryResetButton->click();

    // The reset puts the window's database back to the default rows at once; the unit's copy
    // follows over the network.
    QCOMPARE(snapshot(), defaultSnapshot());
    QTRY_COMPARE_WITH_TIMEOUT(unitDatabase(), defaultSnapshot(), TRANSFER_WAIT_MS);
    QCOMPARE(unit->status(QStringLiteral("image-check")), QStringLiteral("ok"));
}

// QTEST_MAIN builds a full application object, which the window's widgets need.
QTEST_MAIN(TestAboutUnit)
#include "tst_aboutunit.moc"
