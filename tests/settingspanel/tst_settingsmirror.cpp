/*
 * Qt test that drives the settings panel through PanelFixture while a UnitSimulator stands in for
 * the unit, then reads the simulator's status counters and a dump of its stored database. init
 * builds a teacher with two classes, starts the simulator, aims the window at its address, logs in
 * and opens the panel. Each test then acts through the panel's buttons and dialogs, waits for the
 * "writes" counter, checks the dumped rows with unitColumn, and waits a quiet period to prove no
 * second export follows.
 */
#include "classroom.h"
#include "link/tftppacket.h"
#include "panelfixture.h"
#include "screens/confirmdeleteclassform.h"
#include "screens/confirmdeleteteacherform.h"
#include "screens/editteachernameform.h"
#include "testfiles.h"
#include "ui_confirmdeleteclassform.h"
#include "ui_confirmdeleteteacherform.h"
#include "ui_editteachernameform.h"
#include "ui_loginsplashform.h"
#include "ui_mainwindow.h"
#include "ui_settingsexpanded.h"
#include "ui_settingsmenu.h"
#include "ui_studentbox.h"
#include "unitsimulator.h"

#include <QDir>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <QToolButton>
#include <QtTest>

// The settings panel's changes reaching the simulated Teacher Unit's copy of
// the database: by Done, by leaving the panel another way, by deleting the
// teacher; and nothing for a dialog returning to the panel or in demo mode.
// Runs in the namespaces of zo-netns-run --unit.
class TestSettingsMirror : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();

    void leavingStoresTheChange_data();
    void leavingStoresTheChange();
    void dialogReturnWritesNothing();
    void teacherDeletionWritesOnce();
    void demoModeWritesNothing();

private:
    // The unit's stored image as a database file; the query's first column
    // of every row.
    QStringList unitColumn(const QString& statement);
    // The simulator reports its counters as strings, so every check compares against "0" or "1"
    // rather than numbers.
    QString writes() { return unit->status(QStringLiteral("writes")); }
    // Long enough for a second export to have reached the unit.
    void quietPeriod() { QTest::qWait(QUIET_MS); }

    // Upper bound for the QTRY waits on the first write; the quiet period below is what rules out
    // a second one.
    static constexpr int TRANSFER_WAIT_MS = 10000;
    static constexpr int QUIET_MS = 1500;

    PanelFixture f;
    std::unique_ptr<QTemporaryDir> temp;
    std::unique_ptr<UnitSimulator> unit;
    // Row ids filled by init; choir's id lets the queries pick that class out of the unit's copy.
    int alba = 0;
    int choir = 0;
};

void TestSettingsMirror::initTestCase()
{
    PanelFixture::nameApplication();
    QVERIFY2(!qEnvironmentVariableIsEmpty("ZO_UNIT_EXEC"), "run under zo-netns-run --unit");
}

void TestSettingsMirror::init()
{
    // Without blanks: the simulator's commands take the path as one word.
    temp = std::make_unique<QTemporaryDir>(QDir::tempPath() +
                                           QStringLiteral("/zo-settingsmirror-XXXXXX"));
    QVERIFY(temp->isValid());
    QVERIFY(f.setUp());
    room::addStations(f.db(), 1, {1, 2, 3});
    alba = f.addTeacher(QStringLiteral("Ms Alba"));
    room::addClassWithStations(f.db(), alba, QStringLiteral("Band"), 0, {1, 2});
    choir = room::addClassWithStations(f.db(), alba, QStringLiteral("Choir"), 0, {1, 2, 3});

    // The unit takes files but never confirms this computer, so no import
    // writes its copy over the local database meanwhile.
    unit = std::make_unique<UnitSimulator>();
    // With "none" as the answer, no import runs, so any change in the unit's copy can only come
    // from an export.
    QVERIFY2(unit->start({QStringLiteral("--answer"), QStringLiteral("none")}),
             qPrintable(unit->lastError()));
    f.window->pairingTimer->stop();
    // Setting the address directly, with the pairing timer stopped, makes the window send to the
    // simulator without a pairing round.
    f.window->tavikState.setUnitAddressValue(QHostAddress(unit->address()).toIPv4Address());
    // As after the import at a pairing: the unit's copy has been looked at.
    f.window->unitCopySettled = true;

    QVERIFY(f.logIn(QStringLiteral("Ms Alba"), QStringLiteral("Band")));
    QVERIFY(f.openPanel());
    // Baseline: logging in and opening the panel send nothing, so a later count of 1 belongs to
    // the action under test.
    QCOMPARE(writes(), QStringLiteral("0"));
}

void TestSettingsMirror::cleanup()
{
    // The simulator goes first and the temporary directory last, because the dump files live in
    // it.
    unit.reset();
    f.tearDown();
    temp.reset();
}

QStringList TestSettingsMirror::unitColumn(const QString& statement)
{
    const QString dbPath = temp->filePath(QStringLiteral("unit.db"));
    if (!unit->dumpDatabase(temp->filePath(QStringLiteral("unit-image.bin")), dbPath)) {
        // A failed dump yields {"no image"}, which no expected list matches, so the test fails at
        // the comparison; a database that won't open yields an empty list.
        return {QStringLiteral("no image")};
    }
    QStringList values;
    {
        QSqlDatabase copy =
            QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("unit"));
        copy.setDatabaseName(dbPath);
        if (copy.open()) {
            QSqlQuery query(copy);
            query.exec(statement);
            while (query.next()) {
                values << query.value(0).toString();
            }
            copy.close();
        }
    }
    QSqlDatabase::removeDatabase(QStringLiteral("unit"));
    return values;
}

void TestSettingsMirror::leavingStoresTheChange_data()
{
    // Each row names one way out of the panel; all three must end in exactly one write.
    QTest::addColumn<QString>("road");
    QTest::newRow("Done") << "Done";
    QTest::newRow("Practice") << "Practice";
    QTest::newRow("volume menu") << "volume menu";
}

void TestSettingsMirror::leavingStoresTheChange()
{
    QFETCH(QString, road);
    f.ui()->splitButton_01->click();
    f.ui()->classNameLineEdit_8->setText(QStringLiteral("Chamber Choir"));
    // setText does not emit editingFinished, so the signal is sent by hand to commit the name as a
    // user leaving the field would.
    emit f.ui()->classNameLineEdit_8->editingFinished();
    if (road == QLatin1String("Done")) {
        f.ui()->settingsExpandedDoneButton->click();
    } else if (road == QLatin1String("Practice")) {
        f.window->ui->practiceModeButton->click();
    } else {
        f.window->ui->volumeButton->click();
    }
    QVERIFY(!f.panel()->isVisible());
    QTRY_COMPARE_WITH_TIMEOUT(writes(), QStringLiteral("1"), TRANSFER_WAIT_MS);
    // The simulator must judge the received image well formed before its rows are read.
    QCOMPARE(unit->status(QStringLiteral("image-check")), QStringLiteral("ok"));
    QCOMPARE(unitColumn(QStringLiteral("SELECT split FROM class WHERE id = %1;").arg(choir)),
             QStringList{QStringLiteral("1")});
    QCOMPARE(unitColumn(QStringLiteral("SELECT name FROM class WHERE id = %1;").arg(choir)),
             QStringList{QStringLiteral("Chamber Choir")});
    quietPeriod();
    // Still 1 after the quiet period: leaving the panel exports once, not once per change.
    QCOMPARE(writes(), QStringLiteral("1"));
}

void TestSettingsMirror::dialogReturnWritesNothing()
{
    // A change is pending while both dialogs are cancelled; since the panel stays open, nothing is
    // sent, and tftp-received 0 shows no file reached the unit at all.
    f.ui()->unsplitButton_01->click();
    f.ui()->teacherNameEditButton->click();
    f.panel()->editTeacherNameForm->ui->cancelButton->click();
    f.ui()->classDeleteButton_1->click();
    f.panel()->confirmDeleteClassForm->ui->cancelButton->click();
    QVERIFY(f.panel()->isVisible());
    quietPeriod();
    QCOMPARE(writes(), QStringLiteral("0"));
    QCOMPARE(unit->status(QStringLiteral("tftp-received")), QStringLiteral("0"));
}

void TestSettingsMirror::teacherDeletionWritesOnce()
{
    f.ui()->globalPresetCheckBox->click();
    f.ui()->deleteTeacherButton->click();
    f.panel()->confirmDeleteTeacherForm->ui->teacherDeleteButton->click();
    QVERIFY(f.login()->isVisible());
    QTRY_COMPARE_WITH_TIMEOUT(writes(), QStringLiteral("1"), TRANSFER_WAIT_MS);
    // After deletion the unit's copy holds only the default teacher and a single class, and the
    // preset change made just before rides in that same one write.
    QCOMPARE(unitColumn(QStringLiteral("SELECT name FROM teacher;")),
             QStringList{QStringLiteral("Default Teacher")});
    QCOMPARE(unitColumn(QStringLiteral("SELECT count(*) FROM class;")),
             QStringList{QStringLiteral("1")});
    quietPeriod();
    QCOMPARE(writes(), QStringLiteral("1"));
}

void TestSettingsMirror::demoModeWritesNothing()
{
    // Demo mode is set before any change; Practice, Done and teacher deletion each then pass, and
    // neither counter moves.
    f.window->demoMode = true;
    f.ui()->splitButton_01->click();
    f.window->ui->practiceModeButton->click();
    QVERIFY(f.openPanel());
    f.ui()->unsplitButton_01->click();
    f.ui()->settingsExpandedDoneButton->click();
    QVERIFY(f.openPanel());
    f.ui()->deleteTeacherButton->click();
    f.panel()->confirmDeleteTeacherForm->ui->teacherDeleteButton->click();
    quietPeriod();
    QCOMPARE(unit->status(QStringLiteral("tftp-received")), QStringLiteral("0"));
    QCOMPARE(writes(), QStringLiteral("0"));
}

QTEST_MAIN(TestSettingsMirror)
#include "tst_settingsmirror.moc"
