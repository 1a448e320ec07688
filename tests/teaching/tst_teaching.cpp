#include "classroom.h"
#include "console/mainwindow.h"
#include "console/studentbox.h"
#include "console/studentframe.h"
#include "database/tavikdatabaseinterface.h"
#include "link/tavikstate.h"
#include "mouseevents.h"
#include "screens/loginsplashform.h"
#include "testfiles.h"
#include "ui_loginsplashform.h"
#include "ui_mainwindow.h"
#include "ui_studentbox.h"
#include "unitsimulator.h"
#include "windowfixture.h"

#include <QDir>
#include <QFile>
#include <QHostAddress>
#include <QMap>
#include <QPushButton>
#include <QStackedWidget>
#include <QTemporaryDir>
#include <QToolButton>
#include <QtTest>
#include <memory>

// A lesson end to end with the simulated Teacher Unit: the program pairs,
// imports the unit's database, a teacher logs into a class of 32 split
// stations with the class button, talks to a student in the lecture and
// forms a group by hand. After each step the unit holds the record the
// routing model computes for the seats as the teacher left them, one new
// sequence number per step. Runs in the namespaces of zo-netns-run --unit.
class TestTeaching : public QObject, private WindowFixture {
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();

    void lessonReachesTheUnit();

private:
    // The unit's database: the local rows plus a teacher with a split class
    // of 32 stations; the teacher is not kept locally.
    void makeUnitDatabase(const QString& path);
    // The last record the unit received, once it is the one with `sequence`;
    // a record of zeros when none with it came.
    tavik_state unitRecordWithSequence(quint32 sequence);
    quint32 sequence() const { return window->tavikState.sequence.get(); }
    LoginSplashForm* login() const { return window->loginSplashForm; }

    std::unique_ptr<QTemporaryDir> temp;
    std::unique_ptr<UnitSimulator> unit;
};

namespace {

constexpr int STATIONS = 32;
constexpr int PAIRING_AND_IMPORT_WAIT_MS = 20000;
constexpr int RECORD_WAIT_MS = 5000;
const QString TEACHER = QStringLiteral("Ms Alba");
const QString CLASS = QStringLiteral("Language Lab");

// The seats of the split class as the routing model should get them: port by
// port, seat a then seat b, with the states and groups given per (port, seat).
std::vector<STUDENT_STATE> splitSeats(const QMap<QPair<int, int>, int>& states,
                                      const QMap<QPair<int, int>, int>& groups)
{
    std::vector<STUDENT_STATE> seats;
    for (int port = 1; port <= STATIONS; ++port) {
        const int a = states.value({port, 1}, HeadphoneNone);
        const int b = states.value({port, 2}, HeadphoneNone);
        seats.push_back(studentState(port, a, 1, groups.value({port, 1}, -1), a, b));
        seats.push_back(studentState(port, b, 2, groups.value({port, 2}, -1), a, b));
    }
    return seats;
}

} // namespace

void TestTeaching::initTestCase()
{
    nameApplication();
    QVERIFY2(!qEnvironmentVariableIsEmpty("ZO_UNIT_EXEC"), "run under zo-netns-run --unit");
}

void TestTeaching::init()
{
    // Without blanks: the simulator's commands take the path as one word.
    temp =
        std::make_unique<QTemporaryDir>(QDir::tempPath() + QStringLiteral("/zo-teaching-XXXXXX"));
    QVERIFY(temp->isValid());
    QVERIFY(startWindow());
    unit = std::make_unique<UnitSimulator>();
}

void TestTeaching::cleanup()
{
    unit.reset();
    stopWindow();
    temp.reset();
}

void TestTeaching::makeUnitDatabase(const QString& path)
{
    TavikDatabaseInterface& db = *window->db;
    const int teacherId = room::addTeacher(db, TEACHER);
    QVERIFY(teacherId > 1);
    room::addClassWithStations(db, teacherId, CLASS, 1, room::firstPorts(STATIONS),
                               Class::LANGUAGE_TYPE);
    // The built-in class has a station too, so no first-run wizard opens.
    db.addStudentBox(1, 32, 16, 1);
    db.backupDatabaseToFile(path);
    db.deleteTeacher(teacherId);
    QVERIFY(QFile::exists(path));
}

tavik_state TestTeaching::unitRecordWithSequence(quint32 wanted)
{
    const bool arrived = QTest::qWaitFor(
        [this, wanted] { return unit->status(QStringLiteral("last-sequence")).toUInt() == wanted; },
        RECORD_WAIT_MS);
    if (!arrived) {
        qWarning() << "the unit's last record has sequence"
                   << unit->status(QStringLiteral("last-sequence")) << "instead of" << wanted;
        return tavik_state{};
    }
    const QByteArray bytes =
        unit->dump(QStringLiteral("dump-record"), temp->filePath(QStringLiteral("received.bin")));
    if (bytes.size() != int(TAVIK_STATE_SIZE)) {
        qWarning().noquote() << "dump-record:" << bytes.size() << "bytes";
    }
    return tavikStateFromDatagram(bytes.constData(), std::size_t(bytes.size()));
}

void TestTeaching::lessonReachesTheUnit()
{
    const QString image = temp->filePath(QStringLiteral("unit.db"));
    makeUnitDatabase(image);
    if (QTest::currentTestFailed()) {
        return;
    }
    QVERIFY2(unit->start({QStringLiteral("--image"), image}), qPrintable(unit->lastError()));

    // Paired and imported: the login screen offers the unit's teachers.
    QTRY_COMPARE_WITH_TIMEOUT(login()->ui->stackedWidget->currentWidget(), login()->ui->teacherPage,
                              PAIRING_AND_IMPORT_WAIT_MS);
    QPushButton* teacherButton =
        room::shownLoginButton(login(), QStringLiteral("teacherLoginButton"), TEACHER);
    QVERIFY(teacherButton != nullptr);
    teacherButton->click();
    QPushButton* classButton =
        room::shownLoginButton(login(), QStringLiteral("classLoginButton"), CLASS);
    QVERIFY(classButton != nullptr);

    // The class button: lecture mode over the class's 64 seats.
    classButton->click();
    QVERIFY(!login()->isVisible());
    QCOMPARE(window->visibleStudentBoxes_().size(), STATIONS);
    QCOMPARE(window->visibleStudentFrames().size(), 2 * STATIONS);
    tavik_state record = unitRecordWithSequence(sequence());
    QCOMPARE(record.sequence.get(), sequence());
    QCOMPARE(record.classSplit.get(), 1u);
    QCOMPARE(routingBytes(record), expectedRouting(LOGIN_STATE_LOGGED_IN, splitSeats({}, {}),
                                                   AUDIO_MODE_LECTURE, true, false));

    // A double click on seat 5b: the teacher talks with that student, and
    // the others hear them.
    quint32 before = sequence();
    StudentFrame* talker = seatAt(*window, 5, 2);
    mouse::click(talker, 10000);
    mouse::click(talker, 10200);
    QCOMPARE(int(talker->headphoneState), int(HeadphoneTalk));
    QCOMPARE(sequence(), before + 1);
    record = unitRecordWithSequence(before + 1);
    QCOMPARE(record.sequence.get(), before + 1);
    QCOMPARE(record.classSplit.get(), 1u);
    QCOMPARE(routingBytes(record),
             expectedRouting(LOGIN_STATE_LOGGED_IN, splitSeats({{{5, 2}, HeadphoneTalk}}, {}),
                             AUDIO_MODE_LECTURE, true, false));
    QCOMPARE(int(record.teacherMic), 1);
    QCOMPARE(record.micTwoMask.get(), 1u << 4);

    // Group mode, then seats 1a and 2b selected by long presses and made a
    // group.
    before = sequence();
    window->ui->groupModeButton->click();
    QCOMPARE(sequence(), before + 1);
    record = unitRecordWithSequence(before + 1);
    QCOMPARE(record.sequence.get(), before + 1);
    QCOMPARE(routingBytes(record), expectedRouting(LOGIN_STATE_LOGGED_IN, splitSeats({}, {}),
                                                   AUDIO_MODE_GROUP, false, false));

    before = sequence();
    for (StudentFrame* seat : {seatAt(*window, 1, 1), seatAt(*window, 2, 2)}) {
        mouse::press(seat, 20000);
        QTRY_VERIFY(seat->property("selected").toBool());
        mouse::release(seat, 20400);
        // The click that ends a long press clears the seat's call and sends.
        QTRY_COMPARE_WITH_TIMEOUT(sequence(), before + 1, RECORD_WAIT_MS);
        before = sequence();
    }
    QCOMPARE(window->ui->footerStackedWidget->currentWidget(), window->ui->groupActionPage);
    window->ui->groupActionGroupButton->click();
    QCOMPARE(seatAt(*window, 1, 1)->group, 0);
    QCOMPARE(seatAt(*window, 2, 2)->group, 0);
    QCOMPARE(sequence(), before + 1);
    record = unitRecordWithSequence(before + 1);
    QCOMPARE(record.sequence.get(), before + 1);
    QCOMPARE(record.classSplit.get(), 1u);
    QCOMPARE(routingBytes(record),
             expectedRouting(LOGIN_STATE_LOGGED_IN, splitSeats({}, {{{1, 1}, 0}, {{2, 2}, 0}}),
                             AUDIO_MODE_GROUP, false, false));
    // Both microphones of a grouped seat's station go on, but seat 1b,
    // listed after 1a and in no group, sets its own bit again.
    QCOMPARE(record.micOneMask.get(), 0x3u);
    QCOMPARE(record.micTwoMask.get(), 0x2u);
}

QTEST_MAIN(TestTeaching)
#include "tst_teaching.moc"
