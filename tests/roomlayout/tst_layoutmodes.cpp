/*
 * Qt Test suite that drives the main window through room-layout mode, station-assignment mode, the
 * automatic first layout and the two wizard dialogs, then checks widgets, stored rows and export
 * counts. For each test, init builds a fresh window through WindowFixture and swaps in
 * ObservedDatabase, whose counter and refuse flags let a test count exports and make a copy or
 * commit fail. Most tests call enterRoom first; it stores stations for class 1, logs in and zeroes
 * the export counter. Stored results are read back through a second SQLite connection named
 * "observer", which sees only committed rows, and cleanup removes that connection before the
 * window is stopped. Other failures come from SQLite triggers created mid-test and dropped again
 * before the recovery half of each test.
 */
#include "console/helpdialogform.h"
#include "console/mainwindow.h"
#include "console/onelinename.h"
#include "console/retinapixmap.h"
#include "console/settingsmenu.h"
#include "console/studentbox.h"
#include "console/studentframe.h"
#include "console/volumemenu.h"
#include "database/tavikdatabase.h"
#include "mouseevents.h"
#include "screens/loginsplashform.h"
#include "screens/settingsexpanded.h"
#include "screens/stationassignmentwizard.h"
#include "screens/wizardcompleteform.h"
#include "ui_helpdialogform.h"
#include "ui_mainwindow.h"
#include "ui_settingsmenu.h"
#include "ui_stationassignmentwizard.h"
#include "ui_studentbox.h"
#include "ui_wizardcompleteform.h"
#include "windowfixture.h"

#include <QLabel>
#include <QLineEdit>
#include <QRegularExpression>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QStackedWidget>
#include <QTemporaryDir>
#include <QtTest>
#include <functional>
#include <memory>

// The room-layout and station-assignment modes of the main window, the
// automatic first layout, and the two dialogs that end the set-up roads: what
// the modes show, what Done stores (all or nothing for the room) and sends,
// and how the dialogs hand over. Runs in a namespace of its own (the window
// binds UDP 8080 and broadcasts).
class TestLayoutModes : public QObject, private WindowFixture {
    Q_OBJECT

private slots:
    // Runs once before every test; only names the application through the fixture.
    void initTestCase();
    // Runs before each test, so each test starts with its own window and its own observed
    // database.
    void init();
    // Runs after each test, even one that failed part way.
    void cleanup();

    void roomLayoutModeFromTheMenu();
    void roomLayoutDoneStoresAndSends();
    void doubleClickInRoomLayoutChangesNoSeat();
    void draggedTileIsStored();
    // QtTest runs the matching test once for each row added here, and QFETCH reads that row's
    // columns.
    void refusedLayoutStoresNothing_data();
    void refusedLayoutStoresNothing();
    void wizardCompleteShowsOnceAfterTheWizard();
    void automaticLayout();
    void automaticLayoutStopsAtPort32();
    void refusedStationIsNotPlaced_data();
    void refusedStationIsNotPlaced();

    void stationAssignmentMode_data();
    void stationAssignmentMode();
    void namesStoredOnOneLine_data();
    void namesStoredOnOneLine();
    void refusedNamesStayTyped_data();
    void refusedNamesStayTyped();
    void pairingTimeoutInAMode_data();
    void pairingTimeoutInAMode();

    void assignmentWizardNextHidesItFirst();
    void assignmentWizardOnANewClass_data();
    void assignmentWizardOnANewClass();
    void addATeacherLogsOutFirst();
    void teachAClassOnlyCloses();
    void outsidePressClosesOnlyTheCompleteDialog();

private:
    // Stations of class 1 at these ports, in a row; then into the room.
    void enterRoom(const QVector<int>& ports, bool split = false);
    void login(int teacherId, int classId);
    // Returns nullptr when no visible tile has that port; callers dereference it, so the port must
    // be in the room.
    StudentBox* tile(int port) const;
    // Tests compare this page with named pages to tell which mode the window is in.
    QWidget* title() const { return window->ui->titleStackedWidget->currentWidget(); }
    QWidget* footer() const { return window->ui->footerStackedWidget->currentWidget(); }
    // The stored place of each station, read through a connection of its own,
    // which sees only what was committed.
    QMap<int, QPoint> committedPlaces() const;
    // A student's name as committed, read the same way.
    QString committedName(int studentId) const;
    // No transaction was left open: the next write is committed at once.
    void verifyNoTransactionLeftOpen();
    // Fails the calling test if the menu did not open or did not become the current dialog.
    void openSettingsMenu();
    // Event timestamps, far from a fresh frame's stored release of 0.
    ulong later(ulong ms = 1000) { return clock += ms; }
    // Not reset in init, so it keeps growing across tests and later() never goes backwards within
    // the run.
    ulong clock = 10000;

    // Set in init from replaceDatabase and cleared in cleanup; tests use it for the export counter
    // and the refuse flags.
    class ObservedDatabase* db = nullptr;
};

// The program's database, counting the export copies (one per export to the
// unit) and able to refuse a commit as a busy or full disk would.
class ObservedDatabase : public TavikDatabase {
public:
    // Counts every export attempt, then either fails with a warning or defers to the base copy.
    bool backupDatabaseToFile(QString path) const override
    {
        // Counted before the refusal check, so a refused copy still counts; refusedNamesStayTyped
        // expects 1 after a failed copy.
        ++exports;
        if (refuseCopy) {
            qWarning() << "backupDatabaseToFile: copy into" << path << "failed:"
                       << "refused by the test";
            return false;
        }
        return TavikDatabase::backupDatabaseToFile(path);
    }
    // When refuseCommit is set, returns false without calling the base commit; the tests then
    // check that no transaction is left open.
    bool commitTransaction() override
    {
        if (refuseCommit) {
            qWarning() << "failed to commit transaction: "
                       << "refused by the test";
            return false;
        }
        return TavikDatabase::commitTransaction();
    }

    // Mutable because the const override increments it; enterRoom zeroes it so each test counts
    // only its own exports.
    mutable int exports = 0;
    bool refuseCommit = false;
    // The copy for the unit fails, as on a disk that is full.
    bool refuseCopy = false;
};

namespace {

// Connection name for the second, read-only view of the database file; cleanup removes it.
constexpr char OBSERVER[] = "observer";

// Reads through the default connection. On a failed query or a missing row, returns "<no student>"
// and leaves *isNull as the caller set it.
QString storedName(int studentId, bool* isNull)
{
    QSqlQuery query;
    // The second column tells a NULL name from an empty one, since both turn into an empty
    // QString.
    query.prepare(QStringLiteral("SELECT name, name IS NULL FROM student WHERE id = :id;"));
    query.bindValue(QStringLiteral(":id"), studentId);
    if (!query.exec() || !query.next()) {
        return QStringLiteral("<no student>");
    }
    *isNull = query.value(1).toBool();
    return query.value(0).toString();
}

} // namespace

void TestLayoutModes::initTestCase()
{
    nameApplication();
}

void TestLayoutModes::init()
{
    // QVERIFY in init fails the test before its body runs.
    QVERIFY(makeWindow());
    // The same database class, observed.
    db = replaceDatabase<ObservedDatabase>();
    QVERIFY(db != nullptr);

    // The tests' pixel positions and outside-press points rely on this fixed size.
    window->resize(window->minimumSize());
    QVERIFY(showWindowActive());
}

void TestLayoutModes::cleanup()
{
    // Removed before the window stops; every QSqlDatabase handle to it is scoped inside the
    // helpers, so no handle to it is still in use.
    QSqlDatabase::removeDatabase(QString::fromLatin1(OBSERVER));
    db = nullptr;
    // Ends the window, whose UDP socket and broadcasts must not outlive the test.
    stopWindow();
}

// Stores one station per port in a row at y 16, x starting at 32 and stepping 192; {1, 2, 3} gives
// (32, 16), (224, 16) and (416, 16), the places later tests expect for tiles they do not move.
void TestLayoutModes::enterRoom(const QVector<int>& ports, bool split)
{
    int x = 32;
    for (const int port : ports) {
        window->db->addStudentBox(port, x, 16, 1);
        x += 192;
    }
    // Written before login so that the login reads the class's split setting.
    window->db->updateClassSplit(1, split ? 1 : 0);
    login(1, 1);
    // Fails fast if the login did not build one tile per stored station.
    QCOMPARE(window->visibleStudentBoxes_().size(), ports.size());
    // Exports caused by the login itself are not counted.
    db->exports = 0;
}

// Hides the login screen and shows the console before loginAsTeacher, in the same order as the
// class button.
void TestLayoutModes::login(int teacherId, int classId)
{
    // As the login screen's class button does.
    window->hideDialog(window->loginSplashForm);
    window->ui->centralWidget->show();
    window->loginAsTeacher(teacherId, classId, false);
}

// Linear search over the visible tiles only.
StudentBox* TestLayoutModes::tile(int port) const
{
    const QVector<StudentBox*> boxes = window->visibleStudentBoxes_();
    for (StudentBox* box : boxes) {
        if (box->port == port) {
            return box;
        }
    }
    return nullptr;
}

// Opens the observer connection once per test and reuses it; an empty map comes back when the file
// cannot be opened.
QMap<int, QPoint> TestLayoutModes::committedPlaces() const
{
    QMap<int, QPoint> places;
    {
        QSqlDatabase observer = QSqlDatabase::contains(QString::fromLatin1(OBSERVER))
                                    ? QSqlDatabase::database(QString::fromLatin1(OBSERVER))
                                    : QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"),
                                                                QString::fromLatin1(OBSERVER));
        // Has no effect on an already open connection; it matters only on the first call of a
        // test.
        observer.setDatabaseName(TavikDatabase::getDBPath(QStringLiteral("ondrel.db")));
        if (!observer.isOpen() && !observer.open()) {
            return places;
        }
        QSqlQuery query(observer);
        // Reads stations of every class keyed by port, so when two classes share a port, the row
        // read last wins.
        if (query.exec(QStringLiteral("SELECT port, x, y FROM station;"))) {
            while (query.next()) {
                places.insert(query.value(0).toInt(),
                              QPoint(query.value(1).toInt(), query.value(2).toInt()));
            }
        }
    }
    return places;
}

// Opens the observer the same way; returns "<no student>" when the id has no committed row.
QString TestLayoutModes::committedName(int studentId) const
{
    // Only its side effect of opening the connection is used; the map is thrown away.
    committedPlaces(); // opens the observing connection
    QSqlQuery query(QSqlDatabase::database(QString::fromLatin1(OBSERVER)));
    query.prepare(QStringLiteral("SELECT name FROM student WHERE id = :id;"));
    query.bindValue(QStringLiteral(":id"), studentId);
    if (!query.exec() || !query.next()) {
        return QStringLiteral("<no student>");
    }
    return query.value(0).toString();
}

// Writes through the window's database, then reads back through the observer: if the window's
// connection still held an open transaction, the observer would not see "Room 4" and the check
// would fail.
void TestLayoutModes::verifyNoTransactionLeftOpen()
{
    // Renames class 1, so a test must not check the class name after calling this.
    window->db->updateClassName(1, QStringLiteral("Room 4"));
    committedPlaces(); // opens the observing connection
    QSqlQuery query(QSqlDatabase::database(QString::fromLatin1(OBSERVER)));
    QVERIFY(query.exec(QStringLiteral("SELECT name FROM class WHERE id = 1;")));
    QVERIFY(query.next());
    QCOMPARE(query.value(0).toString(), QStringLiteral("Room 4"));
}

// A failed QVERIFY here returns from this helper only; the calling test goes on.
void TestLayoutModes::openSettingsMenu()
{
    window->ui->settingsButton->click();
    QVERIFY(window->settingsMenu->isVisible());
    QCOMPARE(window->currentDialog, static_cast<QWidget*>(window->settingsMenu));
}

// Entering from the menu must close the menu, uncheck its buttons, switch title and footer to room
// setup, and make every frame of every tile movable, without any export.
void TestLayoutModes::roomLayoutModeFromTheMenu()
{
    enterRoom({1, 2, 3});
    openSettingsMenu();
    window->settingsMenu->ui->roomLayoutButton->click();

    QVERIFY(!window->settingsMenu->isVisible());
    QVERIFY(!window->ui->settingsButton->isChecked());
    QVERIFY(!window->settingsMenu->ui->roomLayoutButton->isChecked());
    QCOMPARE(window->currentDialog, nullptr);
    QCOMPARE(title(), window->ui->titleRoomSetupPage);
    QCOMPARE(footer(), window->ui->footerRoomLayoutPage);
    for (const StudentBox* box : window->visibleStudentBoxes_()) {
        // Still on the play page; port numbers in place of the pictures.
        QCOMPARE(box->ui->stackedWidget->currentWidget(), box->ui->playPage);
        QVERIFY(box->ui->portNumber->isVisible());
        // Checked with isHidden because the split labels sit on pages that are not current, where
        // isVisible is false whatever the label's own state.
        QVERIFY(!box->ui->portNumberSplit_0->isHidden());
        QVERIFY(!box->ui->portNumberSplit_1->isHidden());
        QVERIFY(!box->ui->studentIcon->isVisible());
        QVERIFY(box->ui->studentIconSplit_0->isHidden());
        QVERIFY(box->ui->studentIconSplit_1->isHidden());
        QVERIFY(box->movable);
        QVERIFY(box->ui->studentFrame->movable);
        QVERIFY(box->ui->studentBoxFrameSplit_0->movable);
        QVERIFY(box->ui->studentBoxFrameSplit_1->movable);
    }
    QCOMPARE(db->exports, 0);
}

// Listens in on seat 1, moves only tile 2 in layout mode and presses Done; tiles 1 and 3 must keep
// their enterRoom places, and exactly one export follows.
void TestLayoutModes::roomLayoutDoneStoresAndSends()
{
    enterRoom({1, 2, 3});
    // The teacher listens in on station 1 before laying out the room.
    window->ui->practiceModeButton->click();
    StudentFrame* listened = tile(1)->ui->studentFrame;
    // Two clicks 200 ms apart make a double click, which switches the seat to monitor.
    const ulong first = later();
    mouse::click(listened, first);
    mouse::click(listened, first + 200);
    QCOMPARE(int(listened->headphoneState), int(HeadphoneMonitor));
    QVERIFY(!tile(1)->ui->headphoneLabel->pixmap(Qt::ReturnByValue).isNull());
    // Entered by direct call; the menu path is covered by roomLayoutModeFromTheMenu.
    window->enterRoomLayoutMode();
    tile(2)->move(48, 96);
    window->ui->roomLayoutDoneButton->click();

    const QMap<int, QPoint> places = committedPlaces();
    QCOMPARE(places.value(1), QPoint(32, 16));
    QCOMPARE(places.value(2), QPoint(48, 96));
    QCOMPARE(places.value(3), QPoint(416, 16));
    QCOMPARE(db->exports, 1);
    // Done must not leave the database marking a transaction as failed.
    QVERIFY(!db->transactionFailed());

    // Back to the normal console.
    QCOMPARE(title(), window->ui->titlePlayPage);
    QCOMPARE(footer(), window->ui->footerPlayPage);
    for (const StudentBox* box : window->visibleStudentBoxes_()) {
        QVERIFY(!box->movable);
        QVERIFY(box->ui->studentIcon->isVisible());
        QVERIFY(!box->ui->portNumber->isVisible());
        QVERIFY(box->ui->portNumberSplit_0->isHidden());
        QVERIFY(box->ui->portNumberSplit_1->isHidden());
        QVERIFY(!box->ui->studentIconSplit_0->isHidden());
        QVERIFY(!box->ui->studentIconSplit_1->isHidden());
        // The whole-station headphone icon is blank, whatever the seat's state.
        QVERIFY(box->ui->headphoneLabel->pixmap(Qt::ReturnByValue).isNull());
    }
    QVERIFY(!window->wizardCompleteForm->isVisible());
    QVERIFY(!window->helpDialogForm->isVisible());

    // The seat still listens; its icon comes back with its next change.
    QCOMPARE(int(listened->headphoneState), int(HeadphoneMonitor));
    QCOMPARE(int(tile(2)->ui->studentFrame->headphoneState), int(HeadphoneNone));
    // A further double click moves the seat from monitor to talk, and the label then gets the talk
    // pixmap, compared as images.
    const ulong again = later();
    mouse::click(listened, again);
    mouse::click(listened, again + 200);
    QCOMPARE(int(listened->headphoneState), int(HeadphoneTalk));
    QCOMPARE(tile(1)->ui->headphoneLabel->pixmap(Qt::ReturnByValue).toImage(),
             retinaPixmap(QStringLiteral(":/res/headphones-mic.png")).toImage());
}

// The same double click that listens in normally must change no seat while the tiles are movable.
void TestLayoutModes::doubleClickInRoomLayoutChangesNoSeat()
{
    enterRoom({1, 2});
    window->ui->practiceModeButton->click();
    StudentFrame* frame = tile(1)->ui->studentFrame;
    window->enterRoomLayoutMode();
    // Two releases 200 ms apart: a double click, which a movable seat ignores.
    const ulong first = later();
    mouse::click(frame, first);
    mouse::click(frame, first + 200);
    QCOMPARE(int(frame->headphoneState), int(HeadphoneNone));
    QCOMPARE(int(tile(2)->ui->studentFrame->headphoneState), int(HeadphoneNone));

    // Out of the mode the same double click listens in.
    window->ui->roomLayoutDoneButton->click();
    const ulong again = later();
    mouse::click(frame, again);
    mouse::click(frame, again + 200);
    QCOMPARE(int(frame->headphoneState), int(HeadphoneMonitor));
}

// Drags tile 2 with real mouse events and checks that the new place is stored only on Done.
void TestLayoutModes::draggedTileIsStored()
{
    enterRoom({1, 2, 3});
    openSettingsMenu();
    window->settingsMenu->ui->roomLayoutButton->click();
    StudentBox* dragged = tile(2);
    QCOMPARE(dragged->pos(), QPoint(224, 16));

    // Pressed on the name and moved with the button held, in two steps.
    QLabel* label = dragged->ui->studentNameLabel;
    // The grip point is mapped to global before the drag, because the label moves with the tile
    // and each later point must be mapped back from global.
    const QPoint grip(10, 10);
    const QPoint start = label->mapToGlobal(grip);
    // Offset from (224, 16) to (48, 96) is (-176, 80); the first step goes half of it, (-88, 40).
    const QPoint pointer(48 - 224, 96 - 16);
    mouse::press(label, later(), grip);
    mouse::drag(label, later(20), label->mapFromGlobal(start + pointer / 2));
    mouse::drag(label, later(20), label->mapFromGlobal(start + pointer));
    mouse::release(label, later(20), label->mapFromGlobal(start + pointer));
    QCOMPARE(dragged->pos(), QPoint(48, 96));
    // Nothing is stored while the tiles are moved.
    QCOMPARE(committedPlaces().value(2), QPoint(224, 16));

    window->ui->roomLayoutDoneButton->click();
    const QMap<int, QPoint> places = committedPlaces();
    QCOMPARE(places.value(2), QPoint(48, 96));
    QCOMPARE(places.value(1), QPoint(32, 16));
    QCOMPARE(places.value(3), QPoint(416, 16));
    QCOMPARE(db->exports, 1);

    // Out of the mode the tile stays put.
    mouse::press(label, later(), grip);
    mouse::drag(label, later(20), grip + QPoint(100, 100));
    mouse::release(label, later(20), grip + QPoint(100, 100));
    QCOMPARE(dragged->pos(), QPoint(48, 96));
}

// A port makes a trigger refuse that station's update; 0 refuses the commit.
void TestLayoutModes::refusedLayoutStoresNothing_data()
{
    // The port whose station the database refuses to move; 0: the commit is
    // refused.
    QTest::addColumn<int>("refusedPort");

    QTest::newRow("first station refused") << 1;
    QTest::newRow("middle station refused") << 2;
    QTest::newRow("last station refused") << 3;
    QTest::newRow("commit refused") << 0;
}

// Any failure during Done must keep the room as stored before, keep the mode and its dragged
// tiles, tell the teacher, and keep cameFromWizard; once the cause is gone, a second Done stores
// the dragged room and shows the complete dialog.
void TestLayoutModes::refusedLayoutStoresNothing()
{
    QFETCH(int, refusedPort);

    enterRoom({1, 2, 3});
    const QMap<int, QPoint> before = committedPlaces();
    // Three rows stored by enterRoom; the final comparisons against before rely on it.
    QCOMPARE(before.size(), 3);
    // Marks the mode as entered from the wizard, so the recovery Done must show the
    // wizard-complete dialog.
    window->ui->roomLayoutDoneButton->setProperty("cameFromWizard", true);
    window->enterRoomLayoutMode();
    const QMap<int, QPoint> dragged = {{1, {48, 96}}, {2, {240, 96}}, {3, {432, 176}}};
    for (auto it = dragged.cbegin(); it != dragged.cend(); ++it) {
        tile(it.key())->move(it.value());
    }

    if (refusedPort != 0) {
        // Created through the default connection; it aborts the update of the one station whose id
        // matches.
        QSqlQuery trigger;
        QVERIFY(trigger.exec(
            QStringLiteral("CREATE TRIGGER refuse_move BEFORE UPDATE ON station WHEN NEW.id = %1 "
                           "BEGIN SELECT RAISE(ABORT, 'refused'); END;")
                .arg(tile(refusedPort)->stationId)));
        // Registered before the click; QtTest fails the test if an expected warning never comes.
        QTest::ignoreMessage(QtWarningMsg,
                             QRegularExpression(QStringLiteral("^failed to update coordinates")));
    } else {
        db->refuseCommit = true;
        QTest::ignoreMessage(QtWarningMsg,
                             QRegularExpression(QStringLiteral("^failed to commit transaction")));
    }
    window->ui->roomLayoutDoneButton->click();

    // Nothing of the batch is stored, not even the stations before the one
    // refused, and nothing goes to the unit.
    QCOMPARE(committedPlaces(), before);
    QMap<int, QPoint> seen;
    // Also reads back through the window's own database, which must show the old places too.
    QVERIFY(window->db->forEachStation(
        1, [&seen](const Station& s) { seen.insert(s.port, QPoint(s.x, s.y)); }));
    QCOMPARE(seen, before);
    QCOMPARE(db->exports, 0);
    QVERIFY(!db->transactionFailed());

    // The mode stays with the tiles as dragged, and the teacher is told.
    QCOMPARE(title(), window->ui->titleRoomSetupPage);
    QCOMPARE(footer(), window->ui->footerRoomLayoutPage);
    for (auto it = dragged.cbegin(); it != dragged.cend(); ++it) {
        QCOMPARE(tile(it.key())->pos(), it.value());
        QVERIFY(tile(it.key())->movable);
    }
    QVERIFY(window->helpDialogForm->isVisible());
    QCOMPARE(window->helpDialogForm->ui->label_2->text(), QStringLiteral("Room Layout"));
    QVERIFY(window->helpDialogForm->ui->helpLabel->text().contains(QLatin1String("Done")));
    QVERIFY(!window->wizardCompleteForm->isVisible());
    QVERIFY(window->ui->roomLayoutDoneButton->property("cameFromWizard").toBool());

    verifyNoTransactionLeftOpen();

    // Once the cause is gone, Done stores the room as dragged.
    QSqlQuery().exec(QStringLiteral("DROP TRIGGER IF EXISTS refuse_move;"));
    db->refuseCommit = false;
    window->helpDialogForm->ui->okButton->click();
    QVERIFY(!window->helpDialogForm->isVisible());
    window->ui->roomLayoutDoneButton->click();
    QCOMPARE(committedPlaces(), dragged);
    QCOMPARE(db->exports, 1);
    QCOMPARE(title(), window->ui->titlePlayPage);
    QVERIFY(window->wizardCompleteForm->isVisible());
}

// The wizard-complete dialog follows a Done only when cameFromWizard is set, takes the place of
// any current popup, and clears the flag; a later Done from the menu shows nothing. Each Done
// exports once, so two in all.
void TestLayoutModes::wizardCompleteShowsOnceAfterTheWizard()
{
    enterRoom({1, 2});
    // A popup current when Done is pressed gives way to the dialog.
    window->ui->roomLayoutDoneButton->setProperty("cameFromWizard", true);
    window->enterRoomLayoutMode();
    window->showDialog(window->volumeMenu);
    window->ui->roomLayoutDoneButton->click();
    QVERIFY(window->wizardCompleteForm->isVisible());
    QCOMPARE(window->currentDialog, static_cast<QWidget*>(window->wizardCompleteForm));
    QVERIFY(!window->volumeMenu->isVisible());
    QVERIFY(!window->ui->roomLayoutDoneButton->property("cameFromWizard").toBool());
    window->wizardCompleteForm->ui->cancelButton->click();
    QVERIFY(!window->wizardCompleteForm->isVisible());

    // Room Layout from the settings menu does not bring it back.
    openSettingsMenu();
    window->settingsMenu->ui->roomLayoutButton->click();
    QCOMPARE(title(), window->ui->titleRoomSetupPage);
    window->ui->roomLayoutDoneButton->click();
    QCOMPARE(title(), window->ui->titlePlayPage);
    QVERIFY(!window->wizardCompleteForm->isVisible());
    QCOMPARE(window->currentDialog, nullptr);
    QCOMPARE(db->exports, 2);
}

// Places the present ports that have no station yet, keeps a stored station where it is, and
// stores the result at once without exporting.
void TestLayoutModes::automaticLayout()
{
    // Port 4 has a station already; it keeps its place.
    enterRoom({4});
    // Moved and refreshed first, so port 4's stored place differs from any slot the layout would
    // choose.
    QVERIFY(window->db->updateStation(tile(4)->stationId, 500, 300));
    window->refreshStations();
    window->ui->titleStackedWidget->setCurrentWidget(window->ui->titleRoomSetupPage);
    // Ports 2, 4 and 7 present.
    window->tavikState.healthyMask.set((1u << 1) | (1u << 3) | (1u << 6));
    // With a count of 0 the test expects the present ports from healthyMask to be placed.
    window->layoutRoomAutomatically(0);

    QMap<int, QPoint> places;
    QVERIFY(window->db->forEachStation(
        1, [&places](const Station& s) { places.insert(s.port, QPoint(s.x, s.y)); }));
    // Port 2 takes the first slot of enterRoom's row and port 7 the third, at x 416, while port 4
    // keeps (500, 300).
    const QMap<int, QPoint> expected = {{2, {32, 16}}, {4, {500, 300}}, {7, {416, 16}}};
    QCOMPARE(places, expected);
    // Stored at once, shown at once, not sent.
    QCOMPARE(committedPlaces(), expected);
    QCOMPARE(window->visibleStudentBoxes_().size(), 3);
    for (auto it = expected.cbegin(); it != expected.cend(); ++it) {
        QVERIFY(tile(it.key()) != nullptr);
        QCOMPARE(tile(it.key())->pos(), it.value());
    }
    QCOMPARE(db->exports, 0);

    // A negative count lays out nothing.
    window->layoutRoomAutomatically(-1);
    QCOMPARE(window->db->getStationCount(), 3);
}

void TestLayoutModes::automaticLayoutStopsAtPort32()
{
    // An empty list stores no station, and the size check in enterRoom passes with zero tiles.
    enterRoom({});
    // Asked for 40 stations, the layout stops at port 32, so exactly ports 1 to 32 must be stored
    // and shown.
    window->layoutRoomAutomatically(40);
    QVector<int> ports;
    QVERIFY(window->db->forEachStation(1, [&ports](const Station& s) { ports.append(s.port); }));
    // Sorted so the check does not depend on the order forEachStation returns.
    std::sort(ports.begin(), ports.end());
    QVector<int> expected;
    for (int port = 1; port <= 32; ++port) {
        expected.append(port);
    }
    QCOMPARE(ports, expected);
    QCOMPARE(window->visibleStudentBoxes_().size(), 32);
}

void TestLayoutModes::refusedStationIsNotPlaced_data()
{
    QTest::addColumn<bool>("automatic");
    QTest::newRow("the automatic layout") << true;
    QTest::newRow("stations placed as they turn up") << false;
}

// Runs both placing paths with port 7's insert refused; port 1 is already stored, so 2 is placed
// and 7 and 9 are not.
void TestLayoutModes::refusedStationIsNotPlaced()
{
    QFETCH(bool, automatic);
    enterRoom({1});
    // Ports 1, 2, 7 and 9 present; the database refuses port 7's station.
    window->tavikState.healthyMask.set((1u << 0) | (1u << 1) | (1u << 6) | (1u << 8));
    QSqlQuery trigger;
    QVERIFY(trigger.exec(QStringLiteral("CREATE TRIGGER refuse_station BEFORE INSERT ON station "
                                        "WHEN NEW.port = 7 BEGIN SELECT RAISE(ABORT, 'refused'); "
                                        "END;")));
    // Both warnings must come, or QtTest fails the test.
    QTest::ignoreMessage(QtWarningMsg,
                         QRegularExpression(QStringLiteral("^adding student box failed")));
    QTest::ignoreMessage(QtWarningMsg, QRegularExpression(QStringLiteral(
                                           "station 7 could not be stored; it and the stations "
                                           "after it are not placed")));
    if (automatic) {
        window->layoutRoomAutomatically(0);
    } else {
        // The path taken when the set of present stations changes while a lesson runs.
        window->numberOfHealthyStudentsHasChanged();
    }

    // Only what was stored shows, and the refused station left nothing.
    QVector<int> stored;
    QVERIFY(window->db->forEachStation(1, [&stored](const Station& s) { stored.append(s.port); }));
    QCOMPARE(stored, QVector<int>({1, 2}));
    QCOMPARE(committedPlaces().keys(), QList<int>({1, 2}));
    QVector<int> shown;
    for (const StudentBox* box : window->visibleStudentBoxes_()) {
        shown.append(box->port);
    }
    // Compared in order, so the visible tiles must come in the same order as the stored stations.
    QCOMPARE(shown, stored);
    QVERIFY(!db->transactionFailed());
    // What was stored is whole, and placing on presence sends it; the
    // automatic layout sends nothing by itself.
    QCOMPARE(db->exports, automatic ? 0 : 1);
    verifyNoTransactionLeftOpen();
}

void TestLayoutModes::stationAssignmentMode_data()
{
    QTest::addColumn<bool>("split");
    QTest::newRow("whole stations") << false;
    QTest::newRow("split stations") << true;
}

// Entering the mode must close any open menu and dialog, switch title and footer, and show every
// tile's setup page with port labels such as "3a" and "3b"; Done must restore the play pages and
// export once.
void TestLayoutModes::stationAssignmentMode()
{
    QFETCH(bool, split);

    enterRoom({3, 7, 12}, split);
    // Both menus are opened on purpose, to check that entering the mode closes each of them.
    window->showDialog(window->settingsExpanded);
    window->settingsMenu->show();
    window->enterStationAssignmentMode();

    QVERIFY(!window->settingsMenu->isVisible());
    QVERIFY(!window->settingsExpanded->isVisible());
    QVERIFY(!window->settingsMenu->ui->stationAssignmentButton->isChecked());
    QCOMPARE(window->currentDialog, nullptr);
    QCOMPARE(title(), window->ui->titleStationAssignmentPage);
    QCOMPARE(footer(), window->ui->stationAssignmentPage);

    const QVector<StudentBox*> boxes = window->visibleStudentBoxes_();
    for (const StudentBox* box : boxes) {
        QCOMPARE(box->ui->stackedWidget->currentWidget(),
                 split ? box->ui->setupPageSplit : box->ui->setupPage);
        QCOMPARE(box->ui->portNumberSetupSplit_0->text(), QStringLiteral("%1a").arg(box->port));
        QCOMPARE(box->ui->portNumberSetupSplit_1->text(), QStringLiteral("%1b").arg(box->port));
        QVERIFY(!box->movable);
    }
    // The teacher types over the first name at once.
    QLineEdit* first =
        split ? boxes.first()->ui->studentNameEditSplit_0 : boxes.first()->ui->studentNameEdit;
    // QTRY_VERIFY polls, since the focus is set after the mode switch has returned.
    QTRY_VERIFY(first->hasFocus());
    QCOMPARE(first->text(), QStringLiteral("Student 3"));
    // The default name is all selected, so the typed "Ada" replaces it rather than adding to it.
    QCOMPARE(first->selectedText(), QStringLiteral("Student 3"));
    QTest::keyClicks(first, QStringLiteral("Ada"));
    QCOMPARE(first->text(), QStringLiteral("Ada"));
    // Return moves on: to the second seat of the same tile, or the next tile.
    QLineEdit* next =
        split ? boxes.first()->ui->studentNameEditSplit_1 : boxes.at(1)->ui->studentNameEdit;
    QTest::keyClick(first, Qt::Key_Return);
    QTRY_VERIFY(next->hasFocus());

    // Done ends the mode.
    window->ui->stationAssignmentDoneButton->click();
    QCOMPARE(title(), window->ui->titlePlayPage);
    QCOMPARE(footer(), window->ui->footerPlayPage);
    for (const StudentBox* box : boxes) {
        QCOMPARE(box->ui->stackedWidget->currentWidget(),
                 split ? box->ui->playPageSplit : box->ui->playPage);
    }
    QCOMPARE(db->exports, 1);
}

// Each row gives the text put into seat a and seat b; second is unused for whole stations.
void TestLayoutModes::namesStoredOnOneLine_data()
{
    QTest::addColumn<bool>("split");
    QTest::addColumn<QString>("first");
    QTest::addColumn<QString>("second");

    const QString quotes = QStringLiteral("O'Brien \"Al\"; DROP TABLE student;--");
    const QString markup = QStringLiteral("<b>Ann</b> & <img src=x>");
    const QString foreign = QStringLiteral("Zoë Łukasz 李");
    QTest::newRow("whole, quotes") << false << quotes << QString();
    QTest::newRow("whole, markup") << false << markup << QString();
    QTest::newRow("whole, non-ASCII") << false << foreign << QString();
    QTest::newRow("whole, emptied") << false << QString() << QString();
    QTest::newRow("split, quotes and markup") << true << quotes << markup;
    QTest::newRow("split, non-ASCII and emptied") << true << foreign << QString();
    QTest::newRow("split, both emptied") << true << QString() << QString();
    // Pasted from a spreadsheet: on one line, without the blanks around.
    QTest::newRow("whole, a pasted line break") << false << "Ann\r\nSmith\n" << QString();
    QTest::newRow("split, blanks around and a tab") << true << "  Ann\tLee "
                                                    << "Bo\n";
    QTest::newRow("split, blanks only") << true << "   "
                                        << "Cy";
}

// Every stored name must equal oneLineName of what was put in, be stored as text and not NULL even
// when empty, leave the other station alone, and show as plain text after a rebuild.
void TestLayoutModes::namesStoredOnOneLine()
{
    QFETCH(bool, split);
    QFETCH(QString, first);
    QFETCH(QString, second);

    enterRoom({5, 6}, split);
    window->enterStationAssignmentMode();
    StudentBox* box = tile(6);
    QLineEdit* edit0 = split ? box->ui->studentNameEditSplit_0 : box->ui->studentNameEdit;
    QLineEdit* edit1 = box->ui->studentNameEditSplit_1;
    // Emptied as a teacher does it, with the keyboard; then typed.
    for (QLineEdit* edit : {edit0, edit1}) {
        edit->selectAll();
        QTest::keyClick(edit, Qt::Key_Backspace);
        QVERIFY(edit->text().isEmpty());
    }
    // insert puts the whole string in at once, as a paste would, line breaks and tabs included.
    edit0->insert(first);
    if (split) {
        edit1->insert(second);
    }
    window->ui->stationAssignmentDoneButton->click();
    QCOMPARE(db->exports, 1);
    first = oneLineName(first);
    second = oneLineName(second);
    // Guards the expected value itself: oneLineName must leave no line break and no leading blank.
    QVERIFY(!first.contains(QLatin1Char('\n')) && !first.startsWith(QLatin1Char(' ')));

    bool isNull = true;
    QCOMPARE(storedName(box->ui->studentBoxFrameSplit_0->studentId, &isNull), first);
    // An emptied name must be stored as an empty string, not as NULL.
    QVERIFY(!isNull);
    if (split) {
        QCOMPARE(storedName(box->ui->studentBoxFrameSplit_1->studentId, &isNull), second);
        QVERIFY(!isNull);
    } else {
        // A whole station names only its first student.
        QCOMPARE(storedName(box->ui->studentBoxFrameSplit_1->studentId, &isNull),
                 QStringLiteral("Student 6"));
    }
    // The other station keeps its names.
    QCOMPARE(storedName(tile(5)->ui->studentBoxFrameSplit_0->studentId, &isNull),
             QStringLiteral("Student 5"));

    // Shown exactly as stored, after the room is built again.
    window->refreshStations();
    box = tile(6);
    QLabel* label0 = split ? box->ui->studentNameLabelSplit_0 : box->ui->studentNameLabel;
    QCOMPARE(label0->text(), first);
    // Plain text, so markup in a name shows as typed and is never rendered.
    QCOMPARE(label0->textFormat(), Qt::PlainText);
    if (split) {
        QCOMPARE(box->ui->studentNameLabelSplit_1->text(), second);
        QCOMPARE(box->ui->studentNameLabelSplit_1->textFormat(), Qt::PlainText);
    }
}

// Rows choose whole or split stations and which step fails.
void TestLayoutModes::refusedNamesStayTyped_data()
{
    QTest::addColumn<bool>("split");
    // What fails: "name" an update of the second station's names, "commit"
    // the commit of a split station's pair, "copy" the export's copy of the
    // stored names.
    QTest::addColumn<QString>("failure");

    QTest::newRow("whole stations, a name refused") << false << "name";
    QTest::newRow("split stations, a name refused") << true << "name";
    QTest::newRow("split stations, the commit refused") << true << "commit";
    QTest::newRow("stored, but the copy for the unit fails") << true << "copy";
}

// A failed Done must keep the mode and every typed name, tell the teacher, start no transfer, and
// store the refused names only when the copy failed after storing; a second Done after the cause
// is removed stores everything.
void TestLayoutModes::refusedNamesStayTyped()
{
    QFETCH(bool, split);
    QFETCH(QString, failure);

    enterRoom({5, 6}, split);
    window->enterStationAssignmentMode();
    const QStringList typed = {QStringLiteral("Ada"), QStringLiteral("Bea"), QStringLiteral("Cy"),
                               QStringLiteral("Dov")};
    QVector<QLineEdit*> edits;
    for (const int port : {5, 6}) {
        StudentBox* box = tile(port);
        // Edits are listed as 5a, 5b, 6a, 6b for split stations and 5, 6 for whole ones, matching
        // typed by index.
        edits << (split ? box->ui->studentNameEditSplit_0 : box->ui->studentNameEdit);
        if (split) {
            edits << box->ui->studentNameEditSplit_1;
        }
    }
    for (int i = 0; i < edits.size(); ++i) {
        edits[i]->selectAll();
        QTest::keyClicks(edits[i], typed.at(i));
    }
    StudentBox* second = tile(6);
    // Station 6's first student, typed as index 2 when split and 1 when whole.
    const int refusedStudent = second->ui->studentBoxFrameSplit_0->studentId;

    if (failure == QLatin1String("name")) {
        QSqlQuery trigger;
        QVERIFY(trigger.exec(
            QStringLiteral("CREATE TRIGGER refuse_name BEFORE UPDATE ON student WHEN OLD.id = %1 "
                           "BEGIN SELECT RAISE(ABORT, 'refused'); END;")
                .arg(refusedStudent)));
    } else if (failure == QLatin1String("commit")) {
        db->refuseCommit = true;
    } else {
        db->refuseCopy = true;
    }
    window->ui->stationAssignmentDoneButton->click();

    // The mode stays with the names as typed, and the teacher is told.
    QCOMPARE(title(), window->ui->titleStationAssignmentPage);
    QCOMPARE(footer(), window->ui->stationAssignmentPage);
    for (const int port : {5, 6}) {
        QCOMPARE(tile(port)->ui->stackedWidget->currentWidget(),
                 split ? tile(port)->ui->setupPageSplit : tile(port)->ui->setupPage);
    }
    for (int i = 0; i < edits.size(); ++i) {
        QCOMPARE(edits[i]->text(), typed.at(i));
    }
    QVERIFY(window->helpDialogForm->isVisible());
    QCOMPARE(window->helpDialogForm->ui->label_2->text(), QStringLiteral("Station Assignment"));
    const QString told = window->helpDialogForm->ui->helpLabel->text();
    QVERIFY2(told.contains(QLatin1String("press Done to try again")), qPrintable(told));
    // Only the copy failure mentions the unit in the message.
    QCOMPARE(told.contains(QLatin1String("Teacher Unit")), failure == QLatin1String("copy"));
    // Nothing went towards the unit; only the copy that failed was tried.
    QCOMPARE(db->exports, failure == QLatin1String("copy") ? 1 : 0);
    // No TFTP transfer was begun and nothing is waiting in its buffer.
    QCOMPARE(window->tftpTransfer.kind, TftpTransfer::Kind::None);
    QVERIFY(window->tftpBuffer.isEmpty());
    // The refused station's names are not stored, and no transaction was
    // left open.
    QCOMPARE(committedName(refusedStudent), failure == QLatin1String("copy")
                                                ? typed.at(split ? 2 : 1)
                                                : QStringLiteral("Student 6"));
    QVERIFY(!db->transactionFailed());
    verifyNoTransactionLeftOpen();

    // Once the cause is gone, Done stores the names as typed and sends them.
    QSqlQuery().exec(QStringLiteral("DROP TRIGGER IF EXISTS refuse_name;"));
    db->refuseCommit = false;
    db->refuseCopy = false;
    window->helpDialogForm->ui->okButton->click();
    window->ui->stationAssignmentDoneButton->click();
    QCOMPARE(title(), window->ui->titlePlayPage);
    QVERIFY(!window->helpDialogForm->isVisible());
    // The copy case counts its failed copy plus the successful one.
    QCOMPARE(db->exports, failure == QLatin1String("copy") ? 2 : 1);
    // Sent once a unit is paired: owed until then.
    QVERIFY(window->unsentChanges.isUnsent());
    // No unit is paired, so the change stays owed, and the export counter matches the change
    // count.
    QCOMPARE(window->changeCountAtLastExport, window->unsentChanges.changeCount());
    QCOMPARE(committedName(refusedStudent), typed.at(split ? 2 : 1));
    if (split) {
        QCOMPARE(committedName(second->ui->studentBoxFrameSplit_1->studentId), typed.at(3));
    }
}

// The expected message uses curly quotes around the class name.
void TestLayoutModes::pairingTimeoutInAMode_data()
{
    // "" for a lesson, "room" or "names" for the mode the timeout ends.
    QTest::addColumn<QString>("mode");
    QTest::addColumn<bool>("refused"); // the database refuses the edits
    QTest::addColumn<QString>("told"); // the message after the next login

    QTest::newRow("a lesson: nothing to keep, nothing told") << "" << false << "";
    QTest::newRow("room layout, the database refuses the room")
        << "room" << true
        << "The link to the Teacher Unit was lost, and the room of \u201cDefault Class\u201d "
           "could not be saved. Please lay it out again.";
    QTest::newRow("station assignment, the database refuses a name")
        << "names" << true
        << "The link to the Teacher Unit was lost, and the names typed for \u201cDefault "
           "Class\u201d could not be saved. Please type them again.";
}

// A pairing timeout during a mode whose edits the database refuses must log the teacher out, store
// nothing and export nothing, then tell the teacher once, at the next login only.
void TestLayoutModes::pairingTimeoutInAMode()
{
    QFETCH(QString, mode);
    QFETCH(bool, refused);
    QFETCH(QString, told);

    enterRoom({5, 6});
    const QMap<int, QPoint> places = committedPlaces();
    const int student = tile(6)->ui->studentFrame->studentId;
    const QString name = committedName(student);
    if (mode == QLatin1String("room")) {
        window->enterRoomLayoutMode();
        tile(6)->move(400, 300);
        // Refused only in the room row; the lesson row never sets it.
        db->refuseCommit = refused;
    } else if (mode == QLatin1String("names")) {
        window->enterStationAssignmentMode();
        tile(6)->ui->studentNameEdit->setText(QStringLiteral("Bea"));
        QSqlQuery trigger;
        QVERIFY(trigger.exec(
            QStringLiteral("CREATE TRIGGER refuse_name BEFORE UPDATE ON student WHEN OLD.id = %1 "
                           "BEGIN SELECT RAISE(ABORT, 'refused'); END;")
                .arg(student)));
    }

    // A unit that pairs and never names this computer: the next tick drops
    // it and logs the teacher out.
    window->tavikState.setUnitAddressValue(0x7f000002);
    // Zeroed so that the next tick counts the pairing as lapsed.
    window->lastPairingMs = 0;
    QTRY_VERIFY(window->loginSplashForm->isVisible());
    QCOMPARE(footer(), window->ui->footerPlayPage);
    db->refuseCommit = false;
    // Refusals are lifted only after the logout, so the checks below read what the logout left.
    QSqlQuery().exec(QStringLiteral("DROP TRIGGER IF EXISTS refuse_name;"));
    // Nothing of the refused edits is stored, and nothing went to the unit.
    QCOMPARE(committedPlaces(), places);
    QCOMPARE(committedName(student), name);
    QCOMPARE(db->exports, 0);

    login(1, 1);
    if (told.isEmpty()) {
        // Gives any queued dialog time to appear before checking that none did.
        QTest::qWait(100);
        QVERIFY(window->helpDialogForm->isHidden());
        return;
    }
    QTRY_VERIFY(window->helpDialogForm->isVisible());
    QCOMPARE(window->helpDialogForm->ui->label_2->text(),
             mode == QLatin1String("room") ? QStringLiteral("Room Layout")
                                           : QStringLiteral("Station Assignment"));
    QCOMPARE(window->helpDialogForm->ui->helpLabel->text(), told);
    window->helpDialogForm->ui->okButton->click();
    // Told once.
    window->logoutTeacher();
    login(1, 1);
    QTest::qWait(100);
    QVERIFY(window->helpDialogForm->isHidden());
}

// Next must hide the wizard and clear the current dialog before the title page changes, then focus
// the first name; Exit only closes the wizard.
void TestLayoutModes::assignmentWizardNextHidesItFirst()
{
    enterRoom({1, 2});
    StationAssignmentWizard* wizard = window->stationAssignmentWizard;
    window->showDialog(wizard);
    bool hiddenOnEntry = false;
    // The lambda records the state at the moment the title page switches, not after the click
    // returns.
    connect(window->ui->titleStackedWidget, &QStackedWidget::currentChanged, this,
            [&] { hiddenOnEntry = !wizard->isVisible() && window->currentDialog == nullptr; });
    wizard->ui->stationAssignmentModeButton->click();
    QVERIFY(hiddenOnEntry);
    QCOMPARE(title(), window->ui->titleStationAssignmentPage);
    QTRY_VERIFY(tile(1)->ui->studentNameEdit->hasFocus());

    // Exit only closes it.
    window->on_stationAssignmentDoneButton_clicked();
    window->showDialog(wizard);
    wizard->ui->exitWizardButton->click();
    QVERIFY(!wizard->isVisible());
    QCOMPARE(window->currentDialog, nullptr);
    QCOMPARE(title(), window->ui->titlePlayPage);
}

void TestLayoutModes::assignmentWizardOnANewClass_data()
{
    QTest::addColumn<bool>("next");
    QTest::newRow("Next") << true;
    QTest::newRow("Exit") << false;
}

// A new class's first login copies class 1's two stations and shows the wizard; Next lets names be
// typed and stored, Exit keeps the default names, and neither way shows the wizard again.
void TestLayoutModes::assignmentWizardOnANewClass()
{
    QFETCH(bool, next);

    enterRoom({4, 9});
    window->addTeacher(QStringLiteral("Ms Rowe"));
    int teacher = 0;
    QVERIFY(window->db->forEachTeacher([&teacher](const Teacher& t) {
        if (t.name == QLatin1String("Ms Rowe")) {
            teacher = t.id;
        }
    }));
    // Teacher 1 already exists, so the new teacher's id must be higher.
    QVERIFY(teacher > 1);
    const int choir =
        window->addClass(QStringLiteral("Choir"), teacher, QStringLiteral("music"), 0);
    QVERIFY(choir > 0);

    // A new class gets the built-in class's room and the wizard.
    login(teacher, choir);
    StationAssignmentWizard* wizard = window->stationAssignmentWizard;
    QVERIFY(wizard->isVisible());
    QCOMPARE(window->currentDialog, static_cast<QWidget*>(wizard));
    QCOMPARE(window->visibleStudentBoxes_().size(), 2);

    if (next) {
        bool hiddenOnEntry = false;
        connect(window->ui->titleStackedWidget, &QStackedWidget::currentChanged, this,
                [&] { hiddenOnEntry = !wizard->isVisible(); });
        wizard->ui->stationAssignmentModeButton->click();
        QVERIFY(hiddenOnEntry);
        QCOMPARE(title(), window->ui->titleStationAssignmentPage);
        QLineEdit* first = tile(4)->ui->studentNameEdit;
        QTRY_VERIFY(first->hasFocus());
        QCOMPARE(first->selectedText(), QStringLiteral("Student 4"));
        QTest::keyClicks(first, QStringLiteral("Bea"));
        window->ui->stationAssignmentDoneButton->click();
        bool isNull = true;
        QCOMPARE(storedName(tile(4)->ui->studentFrame->studentId, &isNull), QStringLiteral("Bea"));
    } else {
        wizard->ui->exitWizardButton->click();
        QVERIFY(!wizard->isVisible());
        QCOMPARE(window->currentDialog, nullptr);
        QCOMPARE(title(), window->ui->titlePlayPage);
        // The copied stations keep their default names.
        QStringList names;
        QVERIFY(window->db->forEachStudent(choir,
                                           [&names](const Student& s) { names.append(s.name); }));
        // Two students per copied station, each named after the station's port.
        QCOMPARE(names, QStringList({"Student 4", "Student 4", "Student 9", "Student 9"}));
    }

    // Entering the class again shows no wizard, whichever way it was closed.
    window->logoutTeacher();
    login(teacher, choir);
    QVERIFY(!wizard->isVisible());
    QCOMPARE(window->currentDialog, nullptr);
    // Two stations for class 1 and two copied for the new class.
    QCOMPARE(window->db->getStationCount(), 4);
}

// Log out must close the dialog, clear the current dialog and leave the login screen up.
void TestLayoutModes::addATeacherLogsOutFirst()
{
    enterRoom({1});
    WizardCompleteForm* complete = window->wizardCompleteForm;
    window->showDialog(complete);
    QVERIFY(complete->isVisible());
    complete->ui->logOutButton->click();
    // Logged out to the login screen, which is up once the dialog has gone.
    QVERIFY(!complete->isVisible());
    QVERIFY(window->loginSplashForm->isVisible());
    QCOMPARE(window->currentDialog, nullptr);
    QCOMPARE(title(), window->ui->titlePlayPage);
}

// Cancel closes the dialog only; the teacher stays in the room with its one tile.
void TestLayoutModes::teachAClassOnlyCloses()
{
    enterRoom({1});
    WizardCompleteForm* complete = window->wizardCompleteForm;
    window->showDialog(complete);
    complete->ui->cancelButton->click();
    QVERIFY(!complete->isVisible());
    QVERIFY(!window->loginSplashForm->isVisible());
    QCOMPARE(window->visibleStudentBoxes_().size(), 1);
    QCOMPARE(title(), window->ui->titlePlayPage);
}

// A press outside the dialogs at (900, 400) leaves the wizard open but closes the complete dialog.
void TestLayoutModes::outsidePressClosesOnlyTheCompleteDialog()
{
    enterRoom({1});
    window->showDialog(window->stationAssignmentWizard);
    // Fixed timestamps 10000 apart, so the two presses never count as a double click.
    mouse::click(window->ui->onlyPage, 10000, QPoint(900, 400));
    QVERIFY(window->stationAssignmentWizard->isVisible());
    QCOMPARE(window->currentDialog, static_cast<QWidget*>(window->stationAssignmentWizard));

    window->showDialog(window->wizardCompleteForm);
    // Showing one dialog hides the one that was current.
    QVERIFY(!window->stationAssignmentWizard->isVisible());
    mouse::click(window->ui->onlyPage, 20000, QPoint(900, 400));
    QVERIFY(!window->wizardCompleteForm->isVisible());
    QCOMPARE(window->currentDialog, nullptr);
}

// Creates the application and runs each private slot; the moc include is needed because the
// Q_OBJECT class is defined in this .cpp.
QTEST_MAIN(TestLayoutModes)
#include "tst_layoutmodes.moc"
