/*
 * Drives each way a teacher can change the database through the real window, using a database
 * wrapper that can refuse the copy made for export. Each change is then checked against this
 * computer's database and against a database dumped from the simulated unit. Each data row gives a
 * road, a SQL statement returning one value, the value it should become, and the title of any
 * message the road shows first. The test pairs with a unit image built in startWithUnit and
 * confirms neither side already holds the value. It then turns refusal on, drives the road through
 * drive(), and checks the notice, a retry that still sends nothing, and the resend once refusal is
 * lifted. The window, wrapper, simulator and temporary directory are made per row in init and
 * dropped in cleanup.
 */
#include "console/filedialogs.h"
#include "console/helpdialogform.h"
#include "console/mainwindow.h"
#include "console/settingsmenu.h"
#include "console/studentbox.h"
#include "database/class.h"
#include "database/tavikdatabase.h"
#include "mouseevents.h"
#include "refusingdatabase.h"
#include "room.h"
#include "screens/confirmdatabaserestoreform.h"
#include "screens/confirmdeleteclassform.h"
#include "screens/confirmdeleteteacherform.h"
#include "screens/confirmfactoryresetform.h"
#include "screens/grouppresetsaveform.h"
#include "screens/grouprenameform.h"
#include "screens/loginaddclassform.h"
#include "screens/loginaddteacherform.h"
#include "screens/loginsplashform.h"
#include "screens/settingsexpanded.h"
#include "ui_confirmdatabaserestoreform.h"
#include "ui_confirmdeleteclassform.h"
#include "ui_confirmdeleteteacherform.h"
#include "ui_confirmfactoryresetform.h"
#include "ui_grouprenameform.h"
#include "ui_helpdialogform.h"
#include "ui_loginaddclassform.h"
#include "ui_loginaddteacherform.h"
#include "ui_loginsplashform.h"
#include "ui_mainwindow.h"
#include "ui_settingsexpanded.h"
#include "ui_settingsmenu.h"
#include "ui_studentbox.h"
#include "unitsimulator.h"
#include "windowfixture.h"

#include <QDir>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QStackedWidget>
#include <QTemporaryDir>
#include <QtTest>
#include <memory>

// Every way a teacher changes the database, end to end with the simulated
// unit, while the copy for the unit is refused: the change is kept here and
// marked unsent, the unit gets nothing, the teacher is told once, and once
// copies go through again the unit gets the change by itself. Runs in the
// namespaces of zo-netns-run --unit, pairing for real: the window binds UDP
// 8080 and broadcasts.

// The ways a change reaches the database, as a teacher takes them.
enum class Road {
    AddTeacher,
    AddClass,
    // Unticks a headset checkbox in the settings panel and leaves with Done, so the row reads back
    // MIC_GAIN_OTHER_HEADSETS.
    PanelDone,
    DeleteTeacher,
    DeleteClass,
    SavePreset,
    // Drags the tile at port 2 to (48, 96) and leaves the layout with Done.
    RoomLayoutDone,
    Presence,
    Restore,
    FactoryReset,
};
// Registers Road with the meta-type system so QTest::addColumn<Road> and QFETCH can hold it in a
// data row.
Q_DECLARE_METATYPE(Road)

class TestUnsentRoads : public QObject, private WindowFixture {
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();

    void refusedExportKeptToldAndSent_data();
    void refusedExportKeptToldAndSent();

private:
    // The lab the unit holds: the built-in class with a station (no first-run
    // wizard after the import), and Ms Unit with Choir (ports 1 to 3) and
    // Band (port 1). Made here, given to the unit, and taken back at pairing.
    bool startWithUnit();
    // True once no import timer is pending and the login screen shows its teacher page, which the
    // rows take as the pairing import having finished.
    bool importLanded() const;
    // A backup file the restore accepts: this computer's database and one
    // more teacher.
    QString makeBackup(const QString& teacher);
    // Ms Unit's button and then her class's, on the login screen.
    void logIntoChoir();
    // Opens the settings menu, then the teacher, class and student panel, and checks that panel
    // became the window's current dialog.
    void openPanel();
    // Runs one road's clicks; a failing QVERIFY inside a helper returns only from that helper, so
    // the caller checks QTest::currentTestFailed afterwards.
    void drive(Road road);
    void addTeacherOnTheLoginScreen();
    void addClassOnTheLoginScreen();
    void changeSettingAndDone();
    void deleteTeacherInThePanel();
    void deleteClassInThePanel();
    void savePreset();
    void moveTileAndDone();
    void placePresentStations();
    void restoreFromTheAboutPage();
    void factoryResetFromTheAboutPage();
    // One value of `statement` on this computer's database, on the unit's
    // copy (dumped from its image), or on a database file.
    QString localValue(const QString& statement) const;
    // Not const: each call has the simulator dump its image into the temporary directory before
    // querying it.
    QString unitValue(const QString& statement);
    QString valueIn(const QString& path, const QString& statement) const;
    // Waits for the help dialog, then checks its title and two phrases of its text.
    void verifyNotice() const;
    QString tempPath(const QString& name) const { return temp->filePath(name); }

    // Per-row directory whose path has no blanks; destroying it removes its files, which cleanup
    // does only after the window has stopped.
    std::unique_ptr<QTemporaryDir> temp;
    std::unique_ptr<UnitSimulator> unit;
    // The wrapper put into the window in init; refuseExportCopy switches refusal, and exportCopies
    // counts the export copies made so far.
    RefusingDatabase* database = nullptr;
    // Set only for the Restore row and handed to the file dialog handler in
    // restoreFromTheAboutPage.
    QString backupPath;
};

namespace {

// Bounds for waits; they only keep a broken run from hanging.
constexpr int IMPORT_WAIT_MS = 15000;
// The next try after a refused copy (the retry interval set below, doubled
// after each failure).
constexpr int RETRY_WAIT_MS = 15000;
// Unsent changes go again within a minute of the cause going away.
constexpr int RESEND_WAIT_MS = 60000;
// Bound for the window to show the stations placed once the simulator reports presence.
constexpr int UNIT_WAIT_MS = 10000;
// So that a row sees its road's try and the next one within seconds.
constexpr int TEST_RETRY_MS = 1000;
// The title the help dialog must carry when it tells of a change not yet on the unit.
constexpr char NOTICE_TITLE[] = "Not Yet on the Teacher Unit";
// One connection name shared by makeBackup and valueIn; each removes it before returning, and
// cleanup removes it again in case a row stopped in between.
constexpr char FILE_CONNECTION[] = "unsent-roads-file";
constexpr char UNIT_TEACHER[] = "Ms Unit";
constexpr char RESTORED_TEACHER[] = "Ms Restored";
// Ports 1 to 5 present; Choir has stations at ports 1 to 3.
constexpr char PRESENT_STATIONS[] = "presence 0x1f";

} // namespace

void TestUnsentRoads::initTestCase()
{
    nameApplication();
    // Stops the whole run before any window is made when ZO_UNIT_EXEC is unset.
    QVERIFY2(!qEnvironmentVariableIsEmpty("ZO_UNIT_EXEC"), "run under zo-netns-run --unit");
}

void TestUnsentRoads::init()
{
    // Without blanks: the simulator's commands take a path as one word.
    temp = std::make_unique<QTemporaryDir>(QDir::tempPath() + QStringLiteral("/zo-roads-XXXXXX"));
    QVERIFY(temp->isValid());
    QVERIFY(makeWindow());
    // The wrapper is swapped in before the window is shown, so every pairing, import and export of
    // the row goes through it.
    database = replaceDatabase<RefusingDatabase>();
    QVERIFY(database != nullptr);
    QVERIFY(showWindow());
    // Made but not started; startWithUnit starts it with the image the row builds.
    unit = std::make_unique<UnitSimulator>();
}

void TestUnsentRoads::cleanup()
{
    // An empty handler replaces the restore row's lambda so it cannot answer a later row's dialog.
    FileDialogs::setHandler(FileDialogs::Handler());
    backupPath.clear();
    unit.reset();
    // Cleared before the window it was put into is stopped, so nothing reads it afterwards.
    database = nullptr;
    stopWindow();
    temp.reset();
    // Covers a row that stopped while makeBackup or valueIn still held the named connection.
    QSqlDatabase::removeDatabase(QLatin1String(FILE_CONNECTION));
}

bool TestUnsentRoads::importLanded() const
{
    const LoginSplashForm* login = window->loginSplashForm;
    return window->importTimer == nullptr &&
           login->ui->stackedWidget->currentWidget() == login->ui->teacherPage;
}

bool TestUnsentRoads::startWithUnit()
{
    TavikDatabaseInterface& db = *window->db;
    // Gives the built-in class a station at port 1, so the import that follows opens no first-run
    // wizard.
    room::addStations(db, 1, {1});
    const int teacher = room::addTeacher(db, QLatin1String(UNIT_TEACHER));
    room::addClassWithStations(db, teacher, QStringLiteral("Choir"), 0, room::firstPorts(3));
    room::addClassWithStations(db, teacher, QStringLiteral("Band"), 0, {1});
    const QString image = tempPath(QStringLiteral("unit.db"));
    // A teacher id of 0 means the teacher could not be added; either failure leaves the unit
    // without a usable image.
    if (teacher == 0 || !db.backupDatabaseToFile(image)) {
        return false;
    }
    // The additions above leave the database owing the unit a copy; forgetting them lets each row
    // start with nothing unsent, which the test then checks.
    forgetUnsentChanges();
    if (!unit->start({QStringLiteral("--image"), image})) {
        return false;
    }
    // Pairing takes the image back as the unit's copy; true only if that import lands within
    // IMPORT_WAIT_MS.
    return QTest::qWaitFor([this] { return importLanded(); }, IMPORT_WAIT_MS);
}

QString TestUnsentRoads::makeBackup(const QString& teacher)
{
    const QString path = tempPath(QStringLiteral("backup.db"));
    if (!window->db->backupDatabaseToFile(path)) {
        return QString();
    }
    bool ok = false;
    {
        QSqlDatabase file =
            QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QLatin1String(FILE_CONNECTION));
        file.setDatabaseName(path);
        if (file.open()) {
            QSqlQuery query(file);
            query.prepare(QStringLiteral("INSERT INTO teacher (name) VALUES (:name);"));
            query.bindValue(QStringLiteral(":name"), teacher);
            ok = query.exec();
            file.close();
        }
    }
    QSqlDatabase::removeDatabase(QLatin1String(FILE_CONNECTION));
    // An empty path on either failure; the test checks isEmpty.
    return ok ? path : QString();
}

QString TestUnsentRoads::valueIn(const QString& path, const QString& statement) const
{
    QString value = QStringLiteral("<none>");
    {
        QSqlDatabase file =
            QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QLatin1String(FILE_CONNECTION));
        file.setDatabaseName(path);
        // Opened read-only, so reading a value leaves the file as it was.
        file.setConnectOptions(QStringLiteral("QSQLITE_OPEN_READONLY"));
        if (file.open()) {
            QSqlQuery query(file);
            if (query.exec(statement) && query.next()) {
                value = query.value(0).toString();
            }
            file.close();
        }
    }
    QSqlDatabase::removeDatabase(QLatin1String(FILE_CONNECTION));
    return value;
}

QString TestUnsentRoads::localValue(const QString& statement) const
{
    // The program's own connection: what it stored, as it sees it.
    QSqlQuery query;
    return query.exec(statement) && query.next() ? query.value(0).toString()
                                                 : QStringLiteral("<none>");
}

QString TestUnsentRoads::unitValue(const QString& statement)
{
    const QString file = tempPath(QStringLiteral("unit-now.db"));
    // Removed first, so each call reads only what this dump writes.
    QFile::remove(file);
    if (!unit->dumpDatabase(tempPath(QStringLiteral("unit-now.bin")), file)) {
        return QStringLiteral("<no image>");
    }
    return valueIn(file, statement);
}

void TestUnsentRoads::verifyNotice() const
{
    HelpDialogForm* message = window->helpDialogForm;
    // QTRY, because the notice may be shown a few events after the action that caused it.
    QTRY_VERIFY(message->isVisible());
    QCOMPARE(message->ui->label_2->text(), QLatin1String(NOTICE_TITLE));
    const QString text = message->ui->helpLabel->text();
    QVERIFY2(text.contains(QStringLiteral("saved on this computer")), qPrintable(text));
    QVERIFY2(text.contains(QStringLiteral("could not be made")), qPrintable(text));
}

void TestUnsentRoads::logIntoChoir()
{
    // Refreshed so the login screen lists the teachers added in startWithUnit.
    window->loginSplashForm->refreshTeachers();
    QVERIFY(room::logInByName(*window, QLatin1String(UNIT_TEACHER), QStringLiteral("Choir")));
    // Choir was given stations at ports 1 to 3, so three boxes show.
    QCOMPARE(window->visibleStudentBoxes_().size(), 3);
}

void TestUnsentRoads::openPanel()
{
    window->ui->settingsButton->click();
    QVERIFY(window->settingsMenu->isVisible());
    window->settingsMenu->ui->teacherClassStudentButton->click();
    QVERIFY(window->settingsExpanded->isVisible());
    QCOMPARE(window->currentDialog, static_cast<QWidget*>(window->settingsExpanded));
}

void TestUnsentRoads::addTeacherOnTheLoginScreen()
{
    window->loginSplashForm->ui->addTeacherButton->click();
    LoginAddTeacherForm* form = window->loginAddTeacherForm;
    QVERIFY(form->isVisible());
    // The name the AddTeacher row's statement counts.
    form->ui->teacherNameLineEdit->setText(QStringLiteral("Mr Added"));
    form->ui->teacherAddButton->click();
    QVERIFY(form->isHidden());
}

void TestUnsentRoads::addClassOnTheLoginScreen()
{
    LoginSplashForm* login = window->loginSplashForm;
    login->refreshTeachers();
    QPushButton* teacher = room::shownLoginButton(login, QStringLiteral("teacherLoginButton"),
                                                  QLatin1String(UNIT_TEACHER));
    QVERIFY(teacher != nullptr);
    // Choosing Ms Unit opens the class page, where the new class is added for her.
    teacher->click();
    QCOMPARE(login->ui->stackedWidget->currentWidget(), login->ui->classPage);
    login->ui->addClassButton->click();
    LoginAddClassForm* form = window->loginAddClassForm;
    QVERIFY(form->isVisible());
    form->ui->classNameLineEdit->setText(QStringLiteral("Orchestra"));
    form->ui->classAddButton->click();
    QVERIFY(form->isHidden());
}

void TestUnsentRoads::changeSettingAndDone()
{
    logIntoChoir();
    openPanel();
    SettingsExpanded* panel = window->settingsExpanded;
    // Checked at the start, so one click unticks it.
    QVERIFY(panel->ui->oskrenHeadsetCheckBox->isChecked());
    panel->ui->oskrenHeadsetCheckBox->click();
    panel->ui->settingsExpandedDoneButton->click();
    QVERIFY(panel->isHidden());
}

void TestUnsentRoads::deleteTeacherInThePanel()
{
    logIntoChoir();
    openPanel();
    SettingsExpanded* panel = window->settingsExpanded;
    panel->ui->deleteTeacherButton->click();
    QVERIFY(panel->confirmDeleteTeacherForm->isVisible());
    // Deletes Ms Unit, the teacher logged in, which returns to the login screen.
    panel->confirmDeleteTeacherForm->ui->teacherDeleteButton->click();
    QVERIFY(window->loginSplashForm->isVisible());
}

void TestUnsentRoads::deleteClassInThePanel()
{
    logIntoChoir();
    openPanel();
    SettingsExpanded* panel = window->settingsExpanded;
    panel->ui->classDeleteButton_1->click();
    ConfirmDeleteClassForm* confirm = panel->confirmDeleteClassForm;
    QVERIFY(confirm->isVisible());
    // The first class delete button must belong to Band, the class the row expects gone; Choir, in
    // use, stays.
    QCOMPARE(confirm->property("classname").toString(), QStringLiteral("Band"));
    confirm->ui->classDeleteButton->click();
    QVERIFY(panel->isVisible());
    panel->ui->settingsExpandedDoneButton->click();
    QVERIFY(panel->isHidden());
}

void TestUnsentRoads::savePreset()
{
    logIntoChoir();
    window->ui->groupModeButton->click();
    QVERIFY(window->ui->groupPresetSaveButton->isVisible());
    window->ui->groupPresetSaveButton->click();
    GroupPresetSaveForm* saveForm = window->groupPresetSaveForm;
    QVERIFY(saveForm->isVisible());
    // The pencil of the first preset slot, found by its object name.
    auto* pencil = saveForm->findChild<QPushButton*>(QStringLiteral("groupSaveButton_00"));
    QVERIFY(pencil != nullptr);
    pencil->click();
    GroupRenameForm* naming = saveForm->groupRenameForm;
    QVERIFY(naming->isVisible());
    naming->ui->groupNameLineEdit->setText(QStringLiteral("Quartets"));
    naming->ui->saveButton->click();
    QVERIFY(naming->isHidden());
}

void TestUnsentRoads::moveTileAndDone()
{
    logIntoChoir();
    window->ui->settingsButton->click();
    window->settingsMenu->ui->roomLayoutButton->click();
    QCOMPARE(window->ui->titleStackedWidget->currentWidget(), window->ui->titleRoomSetupPage);
    StudentBox* dragged = room::tileAtPort(*window, 2);
    QVERIFY(dragged != nullptr);
    // Port 2's tile starts at room::place(1), so a move to (48, 96) is a real change.
    QCOMPARE(dragged->pos(), room::place(1));

    // Pressed on the name and moved with the button held.
    QLabel* label = dragged->ui->studentNameLabel;
    // A point inside the name label, which the mouse helpers press and drag from.
    const QPoint grip(10, 10);
    const QPoint start = label->mapToGlobal(grip);
    // The offset from the tile's position to (48, 96); moving the grip by it lands the tile's
    // corner there.
    const QPoint by = QPoint(48, 96) - dragged->pos();
    // Each event gets a timestamp 20 ms after the last, starting at 10000, so press, two moves and
    // release arrive in order.
    ulong at = 10000;
    mouse::press(label, at, grip);
    // One move to halfway and one to the end before release.
    mouse::drag(label, at += 20, label->mapFromGlobal(start + by / 2));
    mouse::drag(label, at += 20, label->mapFromGlobal(start + by));
    mouse::release(label, at + 20, label->mapFromGlobal(start + by));
    QCOMPARE(dragged->pos(), QPoint(48, 96));

    window->ui->roomLayoutDoneButton->click();
    QCOMPARE(window->ui->titleStackedWidget->currentWidget(), window->ui->titlePlayPage);
}

void TestUnsentRoads::placePresentStations()
{
    logIntoChoir();
    QVERIFY(unit->commandOk(QLatin1String(PRESENT_STATIONS)));
    // Choir had three stations; presence of ports 1 to 5 should place the two more, giving five
    // boxes.
    QTRY_COMPARE_WITH_TIMEOUT(window->visibleStudentBoxes_().size(), 5, UNIT_WAIT_MS);
}

void TestUnsentRoads::restoreFromTheAboutPage()
{
    // Copied into the lambda so the handler answers with the backup path captured at this point.
    const QString path = backupPath;
    FileDialogs::setHandler([path](const FileDialogs::Request&) { return path; });
    LoginSplashForm* login = window->loginSplashForm;
    login->ui->aboutButton->click();
    QCOMPARE(login->ui->stackedWidget->currentWidget(), login->ui->aboutPage);
    login->ui->systemRestoreButton->click();
    QVERIFY(login->confirmDatabaseRestoreForm->isVisible());
    login->confirmDatabaseRestoreForm->ui->restoreButton->click();
    QVERIFY(login->confirmDatabaseRestoreForm->isHidden());
}

void TestUnsentRoads::factoryResetFromTheAboutPage()
{
    LoginSplashForm* login = window->loginSplashForm;
    login->ui->aboutButton->click();
    QCOMPARE(login->ui->stackedWidget->currentWidget(), login->ui->aboutPage);
    login->ui->factoryResetButton->click();
    ConfirmFactoryResetForm* confirm = login->confirmFactoryResetForm;
    QVERIFY(confirm->isVisible());
    // The confirmation form is given "YES" before its button is clicked.
    confirm->ui->factoryResetLineEdit->setText(QStringLiteral("YES"));
    confirm->ui->factoryResetButton->click();
    QVERIFY(confirm->isHidden());
}

void TestUnsentRoads::drive(Road road)
{
    switch (road) {
    case Road::AddTeacher:
        addTeacherOnTheLoginScreen();
        return;
    case Road::AddClass:
        addClassOnTheLoginScreen();
        return;
    case Road::PanelDone:
        changeSettingAndDone();
        return;
    case Road::DeleteTeacher:
        deleteTeacherInThePanel();
        return;
    case Road::DeleteClass:
        deleteClassInThePanel();
        return;
    case Road::SavePreset:
        savePreset();
        return;
    case Road::RoomLayoutDone:
        moveTileAndDone();
        return;
    case Road::Presence:
        placePresentStations();
        return;
    case Road::Restore:
        restoreFromTheAboutPage();
        return;
    case Road::FactoryReset:
        factoryResetFromTheAboutPage();
        return;
    }
    // Reached only with a value outside the enum.
    QFAIL("no such road");
}

void TestUnsentRoads::refusedExportKeptToldAndSent_data()
{
    QTest::addColumn<Road>("road");
    // One value of the database that the road changes, and what it becomes.
    QTest::addColumn<QString>("statement");
    QTest::addColumn<QString>("expected");
    // The title of a message the road shows itself in place of the notice.
    QTest::addColumn<QString>("ownMessage");

    // Counts Choir's stations; the Presence row expects 5 after placing.
    const QString choirStations = QStringLiteral(
        "SELECT count(*) FROM station WHERE class = (SELECT id FROM class WHERE name = 'Choir');");
    QTest::newRow("Add a Teacher")
        << Road::AddTeacher << "SELECT count(*) FROM teacher WHERE name = 'Mr Added';"
        << "1" << QString();
    QTest::newRow("Add a Class") << Road::AddClass
                                 << "SELECT count(*) FROM class WHERE name = 'Orchestra' AND "
                                    "teacher = (SELECT id FROM teacher WHERE name = 'Ms Unit');"
                                 << "1" << QString();
    QTest::newRow("settings panel, Done")
        << Road::PanelDone << "SELECT microphone_gain FROM globalsettings;"
        << QString::number(MIC_GAIN_OTHER_HEADSETS) << QString();
    QTest::newRow("delete a teacher")
        << Road::DeleteTeacher << "SELECT count(*) FROM teacher WHERE name = 'Ms Unit';"
        << "0" << QString();
    QTest::newRow("delete a class, Done")
        << Road::DeleteClass << "SELECT count(*) FROM class WHERE name = 'Band';"
        << "0" << QString();
    QTest::newRow("save a group preset")
        << Road::SavePreset
        << "SELECT count(*) FROM group_preset WHERE name = 'Quartets' AND class = (SELECT id "
           "FROM class WHERE name = 'Choir');"
        << "1" << QString();
    // x and y joined as "x,y", so one value holds the tile's position.
    QTest::newRow("room layout, Done")
        << Road::RoomLayoutDone
        << "SELECT x || ',' || y FROM station WHERE port = 2 AND class = (SELECT id FROM class "
           "WHERE name = 'Choir');"
        << "48,96" << QString();
    QTest::newRow("stations placed on presence")
        << Road::Presence << choirStations << "5" << QString();
    // Restore shows its own "Restore Done" message before the notice.
    QTest::newRow("restore") << Road::Restore
                             << "SELECT count(*) FROM teacher WHERE name = 'Ms Restored';"
                             << "1"
                             << "Restore Done";
    // After a reset, "Default Teacher" is expected to be the only teacher, names joined in id
    // order.
    QTest::newRow("factory reset")
        << Road::FactoryReset
        << "SELECT group_concat(name, ',') FROM (SELECT name FROM teacher ORDER BY id);"
        << "Default Teacher"
        << "Success!";
}

void TestUnsentRoads::refusedExportKeptToldAndSent()
{
    QFETCH(Road, road);
    QFETCH(QString, statement);
    QFETCH(QString, expected);
    QFETCH(QString, ownMessage);

    QVERIFY(startWithUnit());
    if (road == Road::Restore) {
        // Made after startWithUnit, so the backup holds the lab plus Ms Restored.
        backupPath = makeBackup(QLatin1String(RESTORED_TEACHER));
        QVERIFY(!backupPath.isEmpty());
    }
    // Nothing owed to the unit yet, and the change is in neither database.
    QVERIFY(!window->unsentChanges.isUnsent());
    // Neither side may already hold the expected value, or the later comparisons would prove
    // nothing.
    QVERIFY(localValue(statement) != expected);
    QVERIFY(unitValue(statement) != expected);
    // The unit's write count before the road; later compared to tell whether anything reached it.
    const QString writes = unit->status(QStringLiteral("writes"));
    QVERIFY(!writes.isEmpty());

    database->refuseExportCopy = true;
    // Shortened so the next try after the refusal comes within seconds.
    window->exportRetryMs = TEST_RETRY_MS;
    const int copiesBefore = database->exportCopies;
    drive(road);
    if (QTest::currentTestFailed()) {
        return;
    }

    // Stored here, owed to the unit, and the road's export was refused.
    QCOMPARE(localValue(statement), expected);
    QVERIFY(window->unsentChanges.isUnsent());
    // A rise in exportCopies shows the road tried an export that the wrapper refused.
    QVERIFY(database->exportCopies > copiesBefore);

    // Told once (or by the road's own message).
    HelpDialogForm* message = window->helpDialogForm;
    if (ownMessage.isEmpty()) {
        verifyNotice();
    } else {
        QTRY_VERIFY(message->isVisible());
        QTest::qWait(100);
        QCOMPARE(message->ui->label_2->text(), ownMessage);
        // The road's own message says nothing of the unit: the notice
        // follows once it has been read.
        message->ui->okButton->click();
        verifyNotice();
    }
    // Reading the notice closes it; it must stay closed through the next retry.
    message->ui->okButton->click();
    QVERIFY(message->isHidden());
    const int copiesTold = database->exportCopies;
    // Waits for another refused copy, the retry after the first.
    QTRY_VERIFY_WITH_TIMEOUT(database->exportCopies > copiesTold, RETRY_WAIT_MS);
    // The notice is queued: given its turn before looking.
    QTest::qWait(100);
    // Still hidden after that retry: the teacher is told once, not at each try.
    QVERIFY(message->isHidden());
    QVERIFY(window->unsentChanges.isUnsent());
    // An unchanged write count means the unit got nothing while copies were refused.
    QCOMPARE(unit->status(QStringLiteral("writes")), writes);

    // The cause goes away: the change reaches the unit with no click.
    database->refuseExportCopy = false;
    // A changed write count marks the resend reaching the unit with no click.
    QTRY_VERIFY_WITH_TIMEOUT(unit->status(QStringLiteral("writes")) != writes, RESEND_WAIT_MS);
    QCOMPARE(unitValue(statement), expected);
    // QTRY, since the record clears after the write is seen.
    QTRY_VERIFY(!window->unsentChanges.isUnsent());
    QCOMPARE(localValue(statement), expected);
}

// Generates main, which makes the application object and runs every slot and data row.
QTEST_MAIN(TestUnsentRoads)
#include "tst_unsentroads.moc"
