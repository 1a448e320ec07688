/*
 * Tests a teacher's login to a class, logout, the class switch that loginAsTeacher performs
 * directly, and the class, teacher and factory-reset wrappers on the main window. A fixture starts
 * a window per test; init then records the mixer and captures the log, and cleanup releases them
 * in reverse order before stopping the window. Most tests build classes with room helpers, log in,
 * then check the tiles, labels, dialogs, log lines and the states the mixer received, counting
 * sends by the rise of the shared sequence number. Database failures are staged either by a
 * refusal installed on the database engine or by swapping in a database whose factory reset fails.
 */
#include "classroom.h"
#include "console/mainwindow.h"
#include "console/studentbox.h"
#include "console/studentframe.h"
#include "console/volumemenu.h"
#include "database/tavikdatabase.h"
#include "enginerefusal.h"
#include "logcapture.h"
#include "screens/loginsplashform.h"
#include "screens/settingsexpanded.h"
#include "screens/stationassignmentwizard.h"
#include "ui_loginsplashform.h"
#include "ui_mainwindow.h"
#include "ui_studentbox.h"
#include "windowfixture.h"

#include <QFileInfo>
#include <QLabel>
#include <QPushButton>
#include <QSignalSpy>
#include <QStackedWidget>
#include <QTemporaryDir>
#include <QTimer>
#include <QToolButton>
#include <QtTest>
#include <memory>
#include <sqlite3.h>

// Logging a teacher into a class (through the login screen's class button
// and directly, as the class switcher does), logging out, the room's tiles
// from one class to the next, the teacher and class wrappers the screens use,
// and the factory reset. The window binds UDP 8080: a namespace of its own.
class TestLogin : public QObject, private WindowFixture {
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();

    void classButtonLogsIn();
    void loginClearsCallsThenLecturesThenRefreshes();
    void defaultClassNeverCopiesALayout();
    void newClassCopiesTheDefaultLayout_data();
    void newClassCopiesTheDefaultLayout();
    void refusedRoomCopyLeavesNoPart();
    void splitWordIsOneOrZero_data();
    void splitWordIsOneOrZero();
    void splitClassSeatsCarryTheirStudents();
    void moreStationsThanTiles();
    void logoutShowsTheLoginScreen();

    void seatsStartCleanInTheNextClass_data();
    void seatsStartCleanInTheNextClass();
    void seatsStayWithTheirStation();

    void addClassUpToEight();
    void updateClassRenamesTheTitle();
    void deleteClass_data();
    void deleteClass();
    void teachersAddedAndDeleted();
    void currentTeacher();

    void failedFactoryResetExportsNothing_data();
    void failedFactoryResetExportsNothing();
    void factoryReset_data();
    void factoryReset();

private:
    LoginSplashForm* login() const { return window->loginSplashForm; }
    Ui_MainWindow* ui() const { return window->ui.get(); }
    // A rise of one in this counter is one state sent to the mixer.
    quint32 sequence() const { return window->tavikState.sequence.get(); }
    // Chooses the teacher and then the class on the login screen, by name.
    void clickTeacherAndClass(const QString& teacher, const QString& className);
    // Gives 0 for a name no teacher has, which the deletion tests compare against.
    int teacherIdOf(const QString& name) const;
    // The tests check whether this file exists to see whether a database export was written.
    QString exportPath() const
    {
        return TavikDatabase::getDBPath(QStringLiteral("ondrel-export.db"));
    }

    // Made after the window starts, so messages from startup are not counted.
    std::unique_ptr<LogCapture> log;
    RecordingMixer* mixer = nullptr;
};

namespace {

QString loginLine(int teacherId, int classId)
{
    // The debug line a login writes: loginLine(2, 5) gives "loginAsTeacher: 2, class: 5"; counting
    // it tells how many logins ran.
    return QStringLiteral("loginAsTeacher: %1, class: %2").arg(teacherId).arg(classId);
}

// A database whose rebuild fails the way a real one does: closed, and not
// opened again.
class FailingResetDatabase : public TavikDatabase {
public:
    bool factoryResetDatabase() override
    {
        ++resets;
        closeDatabase();
        return false;
    }
    int resets = 0;
};

} // namespace

void TestLogin::initTestCase()
{
    nameApplication();
}

void TestLogin::init()
{
    // The mixer is recorded before the log capture starts.
    QVERIFY(startWindow());
    mixer = recordMixer(*window);
    log = std::make_unique<LogCapture>();
}

void TestLogin::cleanup()
{
    // Released in the reverse order of init: the log, then the mixer pointer, then the window that
    // owns the mixer.
    log.reset();
    mixer = nullptr;
    stopWindow();
}

void TestLogin::clickTeacherAndClass(const QString& teacher, const QString& className)
{
    // Rebuilds the teacher buttons, so a teacher added straight to the database has one.
    login()->refreshTeachers();
    QPushButton* teacherButton =
        room::shownLoginButton(login(), QStringLiteral("teacherLoginButton"), teacher);
    QVERIFY2(teacherButton != nullptr, qPrintable(teacher));
    teacherButton->click();
    // A teacher's button must lead to the class page before a class button can be found there.
    QCOMPARE(login()->ui->stackedWidget->currentWidget(), login()->ui->classPage);
    QPushButton* classButton =
        room::shownLoginButton(login(), QStringLiteral("classLoginButton"), className);
    QVERIFY2(classButton != nullptr, qPrintable(className));
    classButton->click();
}

int TestLogin::teacherIdOf(const QString& name) const
{
    return room::teacherId(*window->db, name);
}

void TestLogin::classButtonLogsIn()
{
    TavikDatabaseInterface& db = *window->db;
    db.addTeacher(QStringLiteral("Ms Alba"));
    const int alba = teacherIdOf(QStringLiteral("Ms Alba"));
    const int choir = room::addClassWithStations(db, alba, QStringLiteral("Choir"), 0, {2, 4},
                                                 Class::LANGUAGE_TYPE);
    // The preset label, the healthy mask and the hidden central widget are each states that the
    // login below is expected to reset.
    ui()->groupPresetNameLabel->setText(QStringLiteral("Duet"));
    window->lastHealthyMask = 0x5;
    ui()->centralWidget->hide();
    const quint32 before = sequence();

    clickTeacherAndClass(QStringLiteral("Ms Alba"), QStringLiteral("Choir"));

    // Exactly one login, for this teacher and class.
    QCOMPARE(log->count(QtDebugMsg, loginLine(alba, choir)), 1);
    QVERIFY(log->messages(QtDebugMsg).contains(loginLine(alba, choir)));
    QVERIFY(!login()->isVisible());
    QVERIFY(ui()->centralWidget->isVisible());
    // The login screen goes back to its teacher page for the next login.
    QCOMPARE(login()->ui->stackedWidget->currentWidget(), login()->ui->teacherPage);
    QVERIFY(window->currentDialog == nullptr);
    QVERIFY(!window->stationAssignmentWizard->isVisible());
    QCOMPARE(window->currentTeacherId(), alba);
    QCOMPARE(window->currentClassId(), choir);
    QCOMPARE(ui()->teacherNameLabel->text(), QStringLiteral("Ms Alba"));
    QCOMPARE(ui()->classNameLabel->text(), QStringLiteral("Choir"));
    QCOMPARE(ui()->groupPresetNameLabel->text(), QString());
    QVERIFY(ui()->lectureModeButton->isChecked());
    QCOMPARE(ui()->studentInstrumentsButton->text(), QStringLiteral("Student Stations"));
    // The remembered mask is cleared by the login.
    QCOMPARE(window->lastHealthyMask, 0u);

    // The room shows the class's stations where they stand.
    const QVector<StudentBox*> tiles = window->visibleStudentBoxes_();
    QCOMPARE(tiles.size(), 2);
    QCOMPARE(tiles.at(0)->port, 2);
    QCOMPARE(tiles.at(0)->pos(), room::place(0));
    QCOMPARE(tiles.at(1)->port, 4);
    QCOMPARE(tiles.at(1)->pos(), room::place(1));
    // The lecture handler's send, then the room's two.
    QCOMPARE(sequence(), before + 3);
    QCOMPARE(int(mixer->last().login), int(LOGIN_STATE_LOGGED_IN));
    QCOMPARE(int(mixer->last().mode), int(AUDIO_MODE_LECTURE));
    // One entry per station in port order.
    QCOMPARE(describe(mixer->last().students),
             QStringLiteral("{2, 0, 0, -1, 0, 0} {4, 0, 0, -1, 0, 0}"));
}

void TestLogin::loginClearsCallsThenLecturesThenRefreshes()
{
    TavikDatabaseInterface& db = *window->db;
    // A whole class of three stations and a split class of two.
    const int first = room::addClassWithStations(db, 1, QStringLiteral("First"), 0, {1, 2, 3});
    const int second = room::addClassWithStations(db, 1, QStringLiteral("Second"), 1, {5, 6});
    QVERIFY(room::logIn(*window, 1, first));
    StudentBox* third = room::tileAtPort(*window, 3);
    third->setStatus("yellowStatus", true);
    QVERIFY(ui()->clearCallsButton->isVisible());
    // Seat 2 talks with the teacher before the switch.
    seatAt(*window, 2)->setHeadphoneState(HeadphoneTalk);
    // The number of calls so far, so the switch's own calls are taken from this index on.
    const std::size_t calls = mixer->calls.size();

    window->loginAsTeacher(1, second, false);

    // The call was cleared while its tile still showed: the tile is hidden
    // now and keeps no mark.
    QVERIFY(third->isHidden());
    QVERIFY(!third->ui->studentFrame->property("yellowStatus").toBool());
    QVERIFY(!ui()->clearCallsButton->isVisible());
    // The lecture handler ran on the tiles still showing (listed as seats of
    // the new, split class), then the room was rebuilt.
    QCOMPARE(mixer->calls.size(), calls + 2);
    const MixerCall& lecture = mixer->calls.at(calls);
    QCOMPARE(int(lecture.mode), int(AUDIO_MODE_LECTURE));
    QCOMPARE(describe(lecture.students),
             QStringLiteral("{1, 0, 1, -1, 0, 0} {1, 0, 2, -1, 0, 0} {2, 0, 1, -1, 0, 0} "
                            "{2, 0, 2, -1, 0, 0} {3, 0, 1, -1, 0, 0} {3, 0, 2, -1, 0, 0}"));
    QCOMPARE(describe(mixer->last().students),
             QStringLiteral("{5, 0, 1, -1, 0, 0} {5, 0, 2, -1, 0, 0} {6, 0, 1, -1, 0, 0} "
                            "{6, 0, 2, -1, 0, 0}"));
    // The shared split word follows the new class.
    QCOMPARE(window->tavikState.classSplit.get(), 1u);
}

void TestLogin::defaultClassNeverCopiesALayout()
{
    // A fresh database holds no stations, not even for the built-in class.
    QCOMPARE(window->db->getStationCount(), 0);

    QVERIFY(room::logIn(*window, 1, 1));

    QCOMPARE(log->count(QtDebugMsg, loginLine(1, 1)), 1);
    // Logging into the built-in class adds no stations.
    QCOMPARE(window->db->getStationCount(), 0);
    QVERIFY(window->visibleStudentBoxes_().isEmpty());
    QVERIFY(!window->stationAssignmentWizard->isVisible());
    QVERIFY(window->currentDialog == nullptr);
    QCOMPARE(ui()->classNameLabel->text(), QStringLiteral("Default Class"));
    QCOMPARE(ui()->teacherNameLabel->text(), QStringLiteral("Default Teacher"));
}

void TestLogin::newClassCopiesTheDefaultLayout_data()
{
    QTest::addColumn<bool>("noWizard");
    QTest::newRow("with the station-assignment wizard") << false;
    QTest::newRow("without the wizard") << true;
}

void TestLogin::newClassCopiesTheDefaultLayout()
{
    QFETCH(bool, noWizard);
    TavikDatabaseInterface& db = *window->db;
    // Two stations of class 1, the layout a new class copies.
    window->db->addStudentBox(3, 48, 96, 1);
    window->db->addStudentBox(7, 400, 160, 1);
    window->addTeacher(QStringLiteral("Mr Brun"));
    const int brun = teacherIdOf(QStringLiteral("Mr Brun"));
    // The new class gets an id above the built-in class's 1.
    const int band = window->addClass(QStringLiteral("Band"), brun, Class::MUSIC_TYPE, 0);
    QVERIFY(band > 1);
    // In the room of the built-in class, as a teacher logs in; then into the
    // new class, as the class switcher does.
    QVERIFY(room::logIn(*window, 1, 1));
    // A dialog left open in the old room; the switch must close it.
    window->showDialog(window->volumeMenu);

    window->loginAsTeacher(brun, band, noWizard);

    QVector<Station> stations;
    // forEachStation reports whether it could read the stations.
    QVERIFY(db.forEachStation(band, [&stations](const Station& s) { stations.append(s); }));
    QCOMPARE(stations.size(), 2);
    QCOMPARE(stations.at(0).port, 3);
    QCOMPARE(QPoint(stations.at(0).x, stations.at(0).y), QPoint(48, 96));
    QCOMPARE(stations.at(1).port, 7);
    QCOMPARE(QPoint(stations.at(1).x, stations.at(1).y), QPoint(400, 160));
    const QVector<StudentBox*> tiles = window->visibleStudentBoxes_();
    QCOMPARE(tiles.size(), 2);
    QCOMPARE(tiles.at(0)->pos(), QPoint(48, 96));
    // Copied stations are named after their port.
    QCOMPARE(tiles.at(0)->ui->studentNameLabel->text(), QStringLiteral("Student 3"));
    QCOMPARE(tiles.at(1)->ui->studentNameLabel->text(), QStringLiteral("Student 7"));
    // Class 1 keeps its own two stations.
    QCOMPARE(db.getStationCount(), 4);

    // The wizard is shown and becomes the current dialog only when the caller allows it.
    QCOMPARE(window->stationAssignmentWizard->isVisible(), !noWizard);
    QCOMPARE(window->currentDialog,
             noWizard ? nullptr : static_cast<QWidget*>(window->stationAssignmentWizard));
    QVERIFY(!window->volumeMenu->isVisible());

    // A class with students is not given the layout again.
    window->hideCurrentDialog();
    // The wizard is allowed this time, yet the class already has students, so neither a copy nor
    // the wizard follows.
    window->loginAsTeacher(brun, band, false);
    QCOMPARE(db.getStationCount(), 4);
    QVERIFY(!window->stationAssignmentWizard->isVisible());
}

void TestLogin::refusedRoomCopyLeavesNoPart()
{
    TavikDatabaseInterface& db = *window->db;
    for (const int port : {3, 7, 9}) {
        // Stations at ports 3, 7 and 9 of class 1, at x 96, 224 and 288.
        db.addStudentBox(port, 32 * port, 96, 1);
    }
    const int band = window->addClass(QStringLiteral("Band"), 1, Class::MUSIC_TYPE, 0);
    // The engine refuses the second station of the copy, as a full disk
    // would refuse a write.
    static int stationInserts = 0;
    stationInserts = 0;
    auto refusal = std::make_unique<EngineRefusal>([](int action, const char* table, const char*) {
        return action == SQLITE_INSERT && qstrcmp(table, "station") == 0 && ++stationInserts == 2;
    });
    // Reopened once the refusal is in place; the same is done again once it is removed.
    db.closeDatabase();
    QVERIFY(db.initializeDatabase());
    // From the room of the built-in class, as the class switcher does it.
    QVERIFY(room::logIn(*window, 1, 1));
    // The built-in class shows its three tiles before the switch.
    QCOMPARE(window->visibleStudentBoxes_().size(), 3);

    window->loginAsTeacher(1, band, false);

    // Nothing of the room is kept, no tile shows, and there is nothing to
    // name yet.
    QCOMPARE(stationInserts, 2);
    QVERIFY(log->contains(QtWarningMsg, QStringLiteral("copying the room of the default class")));
    int students = 0;
    QVERIFY(db.forEachStudent(band, [&students](const Student&) { ++students; }));
    QCOMPARE(students, 0);
    // Only class 1's three stations remain: the first copied station is gone as well.
    QCOMPARE(db.getStationCount(), 3);
    QVERIFY(window->visibleStudentBoxes_().isEmpty());
    QVERIFY(!window->stationAssignmentWizard->isVisible());
    // The failed copy leaves no failed transaction behind to stop later writes.
    QVERIFY(!db.transactionFailed());

    // The next login, with the engine willing, copies the whole room.
    refusal.reset();
    db.closeDatabase();
    QVERIFY(db.initializeDatabase());
    window->loginAsTeacher(1, band, false);
    QCOMPARE(window->visibleStudentBoxes_().size(), 3);
    // Class 1's three plus the three copied now.
    QCOMPARE(db.getStationCount(), 6);
    // With the room copied, the wizard is shown to name the new students.
    QVERIFY(window->stationAssignmentWizard->isVisible());
}

void TestLogin::splitWordIsOneOrZero_data()
{
    QTest::addColumn<int>("stored");
    QTest::addColumn<uint>("sent");
    QTest::newRow("whole stations") << 0 << 0u;
    QTest::newRow("split stations") << 1 << 1u;
    // What a restored or imported file may hold for a split class.
    QTest::newRow("split stored as 2") << 2 << 1u;
    QTest::newRow("split stored as -1") << -1 << 1u;
    // Any nonzero stored value counts as split and is sent as 1.
    QTest::newRow("split stored as 65536") << 65536 << 1u;
}

void TestLogin::splitWordIsOneOrZero()
{
    QFETCH(int, stored);
    QFETCH(uint, sent);
    TavikDatabaseInterface& db = *window->db;
    const int id = room::addClassWithStations(db, 1, QStringLiteral("Pairs"), 0, {1, 2});
    db.updateClassSplit(id, stored);
    // A value neither 0 nor 1, so a login that left the word untouched fails the comparison.
    window->tavikState.classSplit.set(0xdeadbeefu);

    QVERIFY(room::logIn(*window, 1, id));

    QCOMPARE(window->tavikState.classSplit.get(), sent);
    for (const StudentBox* tile : window->visibleStudentBoxes_()) {
        // Every tile's split flag follows whether the stored value is nonzero.
        QCOMPARE(tile->split, stored != 0);
    }
}

void TestLogin::splitClassSeatsCarryTheirStudents()
{
    TavikDatabaseInterface& db = *window->db;
    const int pairs =
        room::addClassWithStations(db, 1, QStringLiteral("Pairs"), 1, {1, 2, 3, 4, 5});
    QVector<Station> stations;
    // The test relies on the second station listed being the one at port 2.
    db.forEachStation(pairs, [&stations](const Station& s) { stations.append(s); });
    QCOMPARE(stations.size(), 5);
    // The two halves of that station get their own student names.
    db.updateSplitStudentNames(stations.at(1).id, QStringLiteral("Ann"), QStringLiteral("Ben"));
    QVERIFY(room::logIn(*window, 1, pairs));

    const StudentBox* tile = room::tileAtPort(*window, 2);
    QVERIFY(tile->split);
    QCOMPARE(tile->ui->stackedWidget->currentWidget(), tile->ui->playPageSplit);
    QCOMPARE(tile->ui->studentNameLabelSplit_0->text(), QStringLiteral("Ann"));
    QCOMPARE(tile->ui->studentNameLabelSplit_1->text(), QStringLiteral("Ben"));
    // Halves show their port with a and b.
    QCOMPARE(tile->ui->portNumberSplit_0->text(), QStringLiteral("2a"));
    QCOMPARE(tile->ui->portNumberSplit_1->text(), QStringLiteral("2b"));
    QCOMPARE(tile->ui->studentBoxFrameSplit_0->studentId, stations.at(1).student0);
    QCOMPARE(tile->ui->studentBoxFrameSplit_1->studentId, stations.at(1).student1);
    QVERIFY(stations.at(1).student0 != stations.at(1).student1);

    // Ten seats, first and second halves alternating by tile.
    const QVector<StudentFrame*> frames = window->visibleStudentFrames();
    // Five split tiles give ten frames; frame 7, for instance, is port 7 / 2 + 1 = 4, seat 7 % 2 +
    // 1 = 2.
    QCOMPARE(frames.size(), 10);
    for (int i = 0; i < frames.size(); ++i) {
        QCOMPARE(frames.at(i)->port, i / 2 + 1);
        QCOMPARE(frames.at(i)->seat, i % 2 + 1);
    }
}

void TestLogin::moreStationsThanTiles()
{
    TavikDatabaseInterface& db = *window->db;
    QVector<int> ports = room::firstPorts(32);
    // Ports 1 and 2 appended, giving 34 stations in all.
    ports << 1 << 2;
    const int big = room::addClassWithStations(db, 1, QStringLiteral("Big"), 0, ports);
    const int small = room::addClassWithStations(db, 1, QStringLiteral("Small"), 0, {9, 10});
    QVERIFY(room::logIn(*window, 1, big));
    // One tile per station, even beyond 32.
    QCOMPARE(int(window->studentBoxes.size()), 34);
    QCOMPARE(window->visibleStudentBoxes_().size(), 34);
    for (StudentBox* tile : window->studentBoxes) {
        // Every tile is placed on the same page of the room.
        QCOMPARE(tile->parentWidget(), ui()->onlyPage);
    }

    window->loginAsTeacher(1, small, false);
    // Switching to a smaller class keeps all 34 tiles and hides all but two.
    QCOMPARE(int(window->studentBoxes.size()), 34);
    QCOMPARE(window->visibleStudentBoxes_().size(), 2);
}

void TestLogin::logoutShowsTheLoginScreen()
{
    TavikDatabaseInterface& db = *window->db;
    const int pairs = room::addClassWithStations(db, 1, QStringLiteral("Pairs"), 1, {3, 7});
    QVERIFY(room::logIn(*window, 1, pairs));
    // The room is hidden behind the login screen afterwards: the tiles are
    // kept at hand.
    StudentBox* seven = room::tileAtPort(*window, 7);
    StudentFrame* talker = seatAt(*window, 3, 2);
    StudentBox* first = window->visibleStudentBoxes_().at(0);
    // A call, a talking seat, a tone value, a preset name, the room setup title and a movable
    // tile: each is a state the logout must undo.
    seven->setStatus("yellowStatus", true);
    talker->setHeadphoneState(HeadphoneTalk);
    window->tavikState.fennicTone = 0x85;
    ui()->groupPresetNameLabel->setText(QStringLiteral("Duet"));
    ui()->titleStackedWidget->setCurrentWidget(ui()->titleRoomSetupPage);
    first->setMovable(true);
    const quint32 before = sequence();

    window->logoutTeacher();

    QVERIFY(log->messages(QtDebugMsg).contains(QStringLiteral("logoutTeacher")));
    // The logout zeroes the tone value.
    QCOMPARE(int(window->tavikState.fennicTone), 0);
    QVERIFY(!seven->ui->studentFrame->property("yellowStatus").toBool());
    QVERIFY(!ui()->clearCallsButton->isVisible());
    QCOMPARE(ui()->groupPresetNameLabel->text(), QString());
    QVERIFY(ui()->practiceModeButton->isChecked());
    QCOMPARE(int(talker->headphoneState), int(HeadphoneNone));
    QVERIFY(login()->isVisible());
    QVERIFY(ui()->centralWidget->isHidden());
    // The widget at the window's centre belongs to the login screen, so that screen covers the
    // room.
    QWidget* top = window->childAt(window->width() / 2, window->height() / 2);
    QVERIFY(top == login() || login()->isAncestorOf(top));
    QCOMPARE(ui()->titleStackedWidget->currentWidget(), ui()->titlePlayPage);
    QCOMPARE(ui()->footerStackedWidget->currentWidget(), ui()->footerPlayPage);
    QVERIFY(!first->movable);
    // The class stays current behind the login screen.
    QCOMPARE(window->currentClassId(), pairs);

    // The practice handler's send, then the logged-out one.
    QCOMPARE(sequence(), before + 2);
    const MixerCall& out = mixer->last();
    QCOMPARE(int(out.login), int(LOGIN_STATE_LOGGED_OUT));
    QCOMPARE(describe(out.students),
             QStringLiteral("{3, 0, 1, -1, 0, 0} {3, 0, 2, -1, 0, 0} {7, 0, 1, -1, 0, 0} "
                            "{7, 0, 2, -1, 0, 0}"));
    // The routing bytes in the shared state match those expected for a logged-out room in practice
    // mode.
    QCOMPARE(routingBytes(window->tavikState), expectedRouting(LOGIN_STATE_LOGGED_OUT, out.students,
                                                               AUDIO_MODE_PRACTICE, false, false));
}

void TestLogin::seatsStartCleanInTheNextClass_data()
{
    // Classes in the order they are used; the seats are set up in the first.
    QTest::addColumn<QVector<int>>("splits");
    QTest::addColumn<QVector<int>>("stations");
    QTest::addColumn<bool>("viaLogout");
    QTest::newRow("omission released before the log-out")
        << QVector<int>({0, 0}) << QVector<int>({4, 4}) << true;
    QTest::newRow("whole seats through a split class, hidden there")
        << QVector<int>({0, 1, 0}) << QVector<int>({4, 2, 4}) << false;
    QTest::newRow("halves through a whole class, hidden there")
        << QVector<int>({1, 0, 1}) << QVector<int>({4, 2, 4}) << false;
}

void TestLogin::seatsStartCleanInTheNextClass()
{
    QFETCH(QVector<int>, splits);
    QFETCH(QVector<int>, stations);
    QFETCH(bool, viaLogout);
    TavikDatabaseInterface& db = *window->db;
    QVector<int> classes;
    for (int i = 0; i < splits.size(); ++i) {
        classes.append(room::addClassWithStations(db, 1, QStringLiteral("Class %1").arg(i),
                                                  splits.at(i), room::firstPorts(stations.at(i))));
    }
    QVERIFY(room::logIn(*window, 1, classes.first()));

    // The first class's students: one omitted from the lecture (a long
    // press) and released by Practice, then selected in group mode (a long
    // press), another talking with the teacher (double clicks: listen, talk).
    const int first = splits.first() != 0 ? 1 : 0;
    const int second = splits.first() != 0 ? 2 : 0;
    StudentFrame* omitted = seatAt(*window, 3, first);
    StudentFrame* talking = seatAt(*window, 4, second);
    // A long press in lecture mode omits the seat.
    seatclick::longPress(omitted, 10000);
    QCOMPARE(int(omitted->headphoneState), int(HeadphoneOmit));
    ui()->practiceModeButton->click();
    // Practice releases the omission but marks the seat as once omitted.
    QVERIFY(omitted->wasOmitted);
    ui()->groupModeButton->click();
    // In group mode the same long press selects the seat.
    seatclick::longPress(omitted, 20000);
    QVERIFY(omitted->property("selected").toBool());
    seatclick::doubleClick(talking, 30000);
    seatclick::doubleClick(talking, 40000);
    QCOMPARE(int(talking->headphoneState), int(HeadphoneTalk));

    // Each later class in turn, ending at the last.
    for (int i = 1; i < classes.size(); ++i) {
        if (viaLogout) {
            window->logoutTeacher();
            clickTeacherAndClass(QStringLiteral("Default Teacher"),
                                 QStringLiteral("Class %1").arg(i));
        } else {
            // As the class switcher does it.
            window->loginAsTeacher(1, classes.at(i), false);
        }
    }
    QCOMPARE(window->currentClassId(), classes.last());

    // Checks seats 0 to 2 of every visible tile, so both the whole frame and the halves are
    // covered whatever the class.
    const auto verifyClean = [this](const char* when) {
        for (const StudentBox* tile : window->visibleStudentBoxes_()) {
            for (int seat = 0; seat <= 2; ++seat) {
                const StudentFrame* frame = seatOf(tile, seat);
                const QString where = QStringLiteral("%1: port %2 seat %3")
                                          .arg(QLatin1String(when))
                                          .arg(tile->port)
                                          .arg(seat);
                QVERIFY2(frame->headphoneState == HeadphoneNone, qPrintable(where));
                QVERIFY2(frame->headphoneIcon->pixmap(Qt::ReturnByValue).isNull(),
                         qPrintable(where));
                QVERIFY2(!frame->wasOmitted, qPrintable(where));
                QVERIFY2(!frame->property("selected").toBool(), qPrintable(where));
            }
        }
    };
    verifyClean("after the login");
    // A failed check inside the lambda returns only from the lambda, so the test stops here
    // itself.
    if (QTest::currentTestFailed()) {
        return;
    }
    QCOMPARE(ui()->footerStackedWidget->currentWidget(), ui()->footerPlayPage);
    // Routed as a room where nobody does anything yet.
    const MixerCall& routed = mixer->last();
    for (const STUDENT_STATE& s : routed.students) {
        QCOMPARE(s.headphoneState, int(HeadphoneNone));
    }
    QCOMPARE(
        routingBytes(window->tavikState),
        expectedRouting(LOGIN_STATE_LOGGED_IN, routed.students, AUDIO_MODE_LECTURE, true, false));

    // Nobody of this class comes back omitted when the lecture resumes.
    ui()->practiceModeButton->click();
    ui()->lectureModeButton->click();
    verifyClean("after Practice and Lecture");
}

void TestLogin::seatsStayWithTheirStation()
{
    TavikDatabaseInterface& db = *window->db;
    const int theClass =
        room::addClassWithStations(db, 1, QStringLiteral("Choir"), 0, {1, 2, 3, 4});
    QVERIFY(room::logIn(*window, 1, theClass));

    // Logged out and back into the same class: the omission returns.
    seatclick::longPress(seatAt(*window, 3), 10000);
    QCOMPARE(int(seatAt(*window, 3)->headphoneState), int(HeadphoneOmit));
    // Behind the login screen the room is hidden: the seat is kept at hand.
    StudentFrame* omitted = seatAt(*window, 3);
    window->logoutTeacher();
    // The omission is remembered on the seat across the logout.
    QVERIFY(omitted->wasOmitted);
    clickTeacherAndClass(QStringLiteral("Default Teacher"), QStringLiteral("Choir"));
    QCOMPARE(int(seatAt(*window, 3)->headphoneState), int(HeadphoneOmit));
    // Entry 2 is port 3's, the class's stations being ports 1 to 4 in order.
    QCOMPARE(mixer->last().students.at(2).headphoneState, int(HeadphoneOmit));

    // A station the unit reports is placed; the seats already there keep
    // what they do.
    ui()->practiceModeButton->click();
    seatclick::doubleClick(seatAt(*window, 2), 20000);
    seatclick::doubleClick(seatAt(*window, 2), 30000);
    QCOMPARE(int(seatAt(*window, 2)->headphoneState), int(HeadphoneTalk));
    // With this mask the room shows five tiles, one more than the class's four.
    window->tavikState.healthyMask.set(0x1fu);
    window->numberOfHealthyStudentsHasChanged();
    QCOMPARE(window->visibleStudentBoxes_().size(), 5);
    QCOMPARE(int(seatAt(*window, 2)->headphoneState), int(HeadphoneTalk));
    QVERIFY(seatAt(*window, 3)->wasOmitted);
    // Entry 1 is port 2, still talking after the new tile appears.
    QCOMPARE(mixer->last().students.at(1).headphoneState, int(HeadphoneTalk));
}

void TestLogin::addClassUpToEight()
{
    window->addTeacher(QStringLiteral("Ms Alba"));
    const int alba = teacherIdOf(QStringLiteral("Ms Alba"));
    QSignalSpy refreshed(window.get(), &MainWindow::refreshClasses);
    for (int i = 0; i < 8; ++i) {
        QVERIFY(window->addClass(QStringLiteral("Class %1").arg(i), alba, Class::MUSIC_TYPE, 0) >
                0);
    }
    // Each successful add emits one class refresh.
    QCOMPARE(refreshed.count(), 8);

    // A ninth class for the same teacher is refused with 0, yet a refresh is still emitted,
    // carrying that teacher's id.
    QCOMPARE(window->addClass(QStringLiteral("Ninth"), alba, Class::LANGUAGE_TYPE, 1), 0);
    QCOMPARE(refreshed.count(), 9);
    QCOMPARE(refreshed.last().at(0).toInt(), alba);
    int classes = 0;
    window->db->forEachClass(alba, [&classes](const Class&) { ++classes; });
    QCOMPARE(classes, 8);
    // Adding is not exported by the wrapper; its callers export.
    QCOMPARE(window->tftpTransfer.kind, TftpTransfer::Kind::None);
}

void TestLogin::updateClassRenamesTheTitle()
{
    const int current = room::addClassWithStations(*window->db, 1, QStringLiteral("Choir"), 0, {1});
    const int other = room::addClassWithStations(*window->db, 1, QStringLiteral("Band"), 0, {1});
    QVERIFY(room::logIn(*window, 1, current));
    QSignalSpy refreshed(window.get(), &MainWindow::refreshClasses);

    window->updateClass(1, other, QStringLiteral("Brass"));
    // Renaming another class leaves the title alone.
    QCOMPARE(ui()->classNameLabel->text(), QStringLiteral("Choir"));
    QCOMPARE(window->db->getClass(other).first.name, QStringLiteral("Brass"));

    window->updateClass(1, current, QStringLiteral("<b>Voices</b> & more"));
    QCOMPARE(ui()->classNameLabel->text(), QStringLiteral("<b>Voices</b> & more"));
    // The title shows markup literally, as plain text.
    QCOMPARE(ui()->classNameLabel->textFormat(), Qt::PlainText);
    QCOMPARE(refreshed.count(), 2);
    // The refresh carries the teacher id, here 1.
    QCOMPARE(refreshed.at(1).at(0).toInt(), 1);
}

void TestLogin::deleteClass_data()
{
    QTest::addColumn<bool>("current");
    QTest::newRow("the current class") << true;
    QTest::newRow("another class") << false;
}

void TestLogin::deleteClass()
{
    QFETCH(bool, current);
    window->addTeacher(QStringLiteral("Ms Alba"));
    const int alba = teacherIdOf(QStringLiteral("Ms Alba"));
    const int choir =
        room::addClassWithStations(*window->db, alba, QStringLiteral("Choir"), 0, {1, 2});
    const int band = room::addClassWithStations(*window->db, alba, QStringLiteral("Band"), 0, {3});
    QVERIFY(room::logIn(*window, alba, choir));
    log->clear();
    QSignalSpy refreshed(window.get(), &MainWindow::refreshClasses);

    window->deleteClass(current ? choir : band);

    // The deleted class can no longer be read: the found flag is false.
    QVERIFY(!window->db->getClass(current ? choir : band).second);
    QCOMPARE(refreshed.count(), 1);
    if (current) {
        // The built-in teacher with the first of its classes.
        QCOMPARE(log->count(QtDebugMsg, loginLine(1, 1)), 1);
        QCOMPARE(window->currentTeacherId(), 1);
        QCOMPARE(window->currentClassId(), 1);
        QCOMPARE(ui()->classNameLabel->text(), QStringLiteral("Default Class"));
        QCOMPARE(refreshed.at(0).at(0).toInt(), 1);
        // The built-in class has no stations, so no tile shows.
        QVERIFY(window->visibleStudentBoxes_().isEmpty());
    } else {
        // Deleting another class runs no login and keeps the current room.
        QCOMPARE(log->count(QtDebugMsg, QStringLiteral("loginAsTeacher")), 0);
        QCOMPARE(window->currentClassId(), choir);
        QCOMPARE(refreshed.at(0).at(0).toInt(), alba);
        QCOMPARE(window->visibleStudentBoxes_().size(), 2);
    }
}

void TestLogin::teachersAddedAndDeleted()
{
    QSignalSpy refreshed(window.get(), &MainWindow::teacherRefresh);
    window->addTeacher(QStringLiteral("Ms Alba"));
    // Each addition or deletion emits one teacher refresh.
    QCOMPARE(refreshed.count(), 1);
    const int alba = teacherIdOf(QStringLiteral("Ms Alba"));
    QVERIFY(alba > 1);

    window->deleteTeacher(alba);
    QCOMPARE(refreshed.count(), 2);
    QCOMPARE(teacherIdOf(QStringLiteral("Ms Alba")), 0);
    // Deleting a teacher starts no transfer and writes no export file.
    QCOMPARE(window->tftpTransfer.kind, TftpTransfer::Kind::None);
    QVERIFY(!QFileInfo::exists(exportPath()));
}

void TestLogin::currentTeacher()
{
    window->addTeacher(QStringLiteral("Ms Alba"));
    const int alba = teacherIdOf(QStringLiteral("Ms Alba"));
    const int choir =
        room::addClassWithStations(*window->db, alba, QStringLiteral("Choir"), 0, {1});
    // Before any login the current teacher is the built-in one.
    QCOMPARE(window->currentTeacher().first.name, QStringLiteral("Default Teacher"));
    QVERIFY(room::logIn(*window, alba, choir));

    std::pair<Teacher, bool> teacher = window->currentTeacher();
    QVERIFY(teacher.second);
    QCOMPARE(teacher.first.id, alba);
    QCOMPARE(teacher.first.name, QStringLiteral("Ms Alba"));

    // Deleted underneath the window: the found flag turns false.
    window->db->deleteTeacher(alba);
    teacher = window->currentTeacher();
    QVERIFY(!teacher.second);
}

void TestLogin::failedFactoryResetExportsNothing_data()
{
    QTest::addColumn<bool>("demo");
    QTest::newRow("with a unit") << false;
    QTest::newRow("in demo mode") << true;
}

void TestLogin::failedFactoryResetExportsNothing()
{
    QFETCH(bool, demo);
    // The window's database is replaced: the old one closed, the failing one opened, and the
    // settings screen and the change watch pointed at the new object.
    window->db->closeDatabase();
    auto failing = std::make_unique<FailingResetDatabase>();
    FailingResetDatabase* database = failing.get();
    window->db = std::move(failing);
    QVERIFY(window->db->initializeDatabase());
    window->settingsExpanded->db = window->db.get();
    window->watchDatabaseChanges();
    window->demoMode = demo;
    QVERIFY(!QFileInfo::exists(exportPath()));

    // The reset runs inside the application's event loop, as from the About
    // page's button; the quit it asks for ends that loop with a failure
    // status (not the guard's 42).
    bool result = true;
    // Runs once the loop below starts; the guard ends the loop with 42 if nothing has quit within
    // ten seconds.
    QTimer::singleShot(0, window.get(), [this, &result] { result = window->factoryReset(); });
    QTimer guard;
    guard.setSingleShot(true);
    connect(&guard, &QTimer::timeout, &guard, [] { QCoreApplication::exit(42); });
    guard.start(10000);
    QCOMPARE(QCoreApplication::exec(), EXIT_FAILURE);

    // Exactly one reset attempt, reported as a failure.
    QCOMPARE(database->resets, 1);
    QVERIFY(!result);
    // A failed reset leaves demo mode as it was, starts no transfer and writes no export.
    QCOMPARE(window->demoMode, demo);
    QCOMPARE(window->tftpTransfer.kind, TftpTransfer::Kind::None);
    QVERIFY(window->tftpBuffer.isEmpty());
    QVERIFY(!QFileInfo::exists(exportPath()));
    QVERIFY(log->contains(QtWarningMsg, QStringLiteral("factory reset")));
}

void TestLogin::factoryReset_data()
{
    QTest::addColumn<bool>("demo");
    QTest::newRow("with a unit: the new database is exported") << false;
    QTest::newRow("in demo mode: nothing is exported, demo mode ends") << true;
}

void TestLogin::factoryReset()
{
    QFETCH(bool, demo);
    // A teacher and a station for the reset to wipe.
    window->addTeacher(QStringLiteral("Ms Alba"));
    window->db->addStudentBox(1, 32, 16, 1);
    window->demoMode = demo;

    QVERIFY(window->factoryReset());

    // A successful reset always ends demo mode.
    QVERIFY(!window->demoMode);
    QCOMPARE(teacherIdOf(QStringLiteral("Ms Alba")), 0);
    QCOMPARE(window->db->getStationCount(), 0);
    // Without a unit the new database is owed to it, and goes once one is
    // paired; demo mode's never.
    QCOMPARE(window->unsentChanges.isUnsent(), !demo);
    QCOMPARE(window->tftpTransfer.kind, TftpTransfer::Kind::None);
    // The export file is written only with a unit.
    QCOMPARE(QFileInfo::exists(exportPath()), !demo);
}

QTEST_MAIN(TestLogin)
#include "tst_login.moc"
