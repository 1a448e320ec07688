/*
 * Tests group mode in the console window: seats are given groups and selected directly on their
 * frames, one footer button is clicked, and each test checks the resulting groups, the cleared
 * selections, the footer page and what reached the mixer. Every test builds a fresh window in init
 * over a new temporary data directory and destroys both in cleanup, so no test sees another's
 * classes or seats. The mixer pointer comes from the window and is cleared before the window goes.
 * Sends are counted through the shared state's sequence number, one rise per state sent.
 */
#include "classroom.h"
#include "console/mainwindow.h"
#include "console/studentbox.h"
#include "console/studentframe.h"
#include "screens/loginsplashform.h"
#include "ui_mainwindow.h"
#include "ui_studentbox.h"

#include <QPushButton>
#include <QStackedWidget>
#include <QTemporaryDir>
#include <QToolButton>
#include <QtTest>
#include <memory>

// Groups made by hand in group mode: New Group, joining by colour button,
// Ungroup and Cancel with the rule that no group keeps a single member, the
// selections, and the Clear Calls button. The window binds UDP 8080: a
// namespace of its own.
class TestGroups : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();

    void groupAction_data();
    void groupAction();
    void clearAllSelectionsSendsNothing();
    void clearCallsWithTwoCallingTiles();

private:
    void showClass(int split, int stations);
    // The tests read a rise of one in this counter as one state sent to the mixer.
    quint32 sequence() const { return window->tavikState.sequence.get(); }

    // Owned per test and released only after the window, which may still use the directory while
    // it is destroyed.
    std::unique_ptr<QTemporaryDir> data;
    std::unique_ptr<MainWindow> window;
    // Taken from the window in init and not owned here; cleanup clears it before the window is
    // reset so it never outlives the window.
    RecordingMixer* mixer = nullptr;
};

namespace {

// Seat i of a 32-station split class in group i / 2: every number in use.
QVector<int> everyNumberInUse()
{
    // 64 seats, two per station: seat 5 gets 5 / 2 = 2, seat 63 gets 31, so each of the numbers 0
    // to 31 is held by exactly one pair.
    QVector<int> groups;
    for (int seat = 0; seat < 64; ++seat) {
        groups.append(seat / 2);
    }
    return groups;
}

} // namespace

void TestGroups::initTestCase()
{
    // Set once for the whole run, before init builds any window.
    QCoreApplication::setApplicationName(QStringLiteral("Zelvor Ondrel"));
    QCoreApplication::setApplicationVersion(QStringLiteral("106"));
}

void TestGroups::init()
{
    data = std::make_unique<QTemporaryDir>();
    // Without a valid directory the test stops here instead of writing into the real data
    // location.
    QVERIFY(data->isValid());
    // Set before the window is built, so anything the window finds through this variable lands in
    // this test's own directory.
    qputenv("XDG_DATA_HOME", data->path().toUtf8());
    window = std::make_unique<MainWindow>();
    window->show();
    // The clicks and the isVisible checks below need a shown, exposed window.
    QVERIFY(QTest::qWaitForWindowExposed(window.get()));
    mixer = recordMixer(*window);
}

void TestGroups::cleanup()
{
    mixer = nullptr;
    // The window goes first; the directory it stored data in is removed after it.
    window.reset();
    data.reset();
}

void TestGroups::showClass(int split, int stations)
{
    // The class belongs to teacher 1 and gets the ports returned by firstPorts for the given
    // station count.
    const int id = addClassWithStations(*window->db, 1, QStringLiteral("Ensemble"), split,
                                        firstPorts(stations));
    QVERIFY(room::logIn(*window, 1, id));
    // Group mode is entered after the login, so the group footer can appear once seats are
    // selected.
    window->ui->groupModeButton->click();
}

void TestGroups::groupAction_data()
{
    // Seats are numbered in the room's order (per tile, seat a before b).
    QTest::addColumn<int>("split");
    // before and after hold one group per seat, with -1 for no group; selected holds seat indices;
    // sends is the expected rise in the sequence number.
    QTest::addColumn<int>("stations");
    QTest::addColumn<QVector<int>>("before");
    QTest::addColumn<QVector<int>>("selected");
    QTest::addColumn<QString>("action");
    QTest::addColumn<QVector<int>>("after");
    QTest::addColumn<int>("sends");

    // Groups 0 and 2 are taken, so the pair of seats 4 and 5 gets 1.
    QTest::newRow("new group takes the lowest free number")
        << 0 << 6 << QVector<int>({0, 0, 2, 2, -1, -1}) << QVector<int>({4, 5}) << "new"
        << QVector<int>({0, 0, 2, 2, 1, 1}) << 1;
    // A single selected seat cannot form a group, yet the action still sends once.
    QTest::newRow("a new group of one does not survive")
        << 0 << 4 << QVector<int>({-1, -1, -1, -1}) << QVector<int>({1}) << "new"
        << QVector<int>({-1, -1, -1, -1}) << 1;
    // The new pair is numbered 2 although group 1 ends with no members; seat 4, left alone in
    // group 1, drops to -1.
    QTest::newRow("a new group leaves a former partner alone, ungrouped")
        << 0 << 5 << QVector<int>({0, 0, 0, 1, 1}) << QVector<int>({2, 3}) << "new"
        << QVector<int>({0, 0, 2, 2, -1}) << 1;
    // Seat 1 would be left as the only member of group 3, so it is ungrouped too.
    QTest::newRow("ungrouping one of a pair ungroups both")
        << 0 << 4 << QVector<int>({3, 3, -1, -1}) << QVector<int>({0}) << "ungroup"
        << QVector<int>({-1, -1, -1, -1}) << 1;
    // Seat 2 joins group 0; its former partner, seat 3, would be alone and drops to -1.
    QTest::newRow("joining from another pair dissolves that pair")
        << 0 << 4 << QVector<int>({0, 0, 1, 1}) << QVector<int>({0, 2}) << "join 00"
        << QVector<int>({0, 0, 0, -1}) << 1;
    // Seats 0, 2 and 4 go to group 1; seat 1, the last of group 0, drops to -1.
    QTest::newRow("joining by the second colour button")
        << 0 << 5 << QVector<int>({0, 0, 1, 1, -1}) << QVector<int>({0, 2, 4}) << "join 01"
        << QVector<int>({1, -1, 1, 1, 1}) << 1;
    // Cancel changes no group and sends nothing, but still clears the selections.
    QTest::newRow("cancel keeps every group")
        << 0 << 4 << QVector<int>({0, 0, 1, 1}) << QVector<int>({0, 2}) << "cancel"
        << QVector<int>({0, 0, 1, 1}) << 0;
    // Two split stations give four seats, 1a, 1b, 2a, 2b; seats 0 and 3 are 1a and 2b.
    QTest::newRow("halves of split stations")
        << 1 << 2 << QVector<int>({-1, -1, -1, -1}) << QVector<int>({0, 3}) << "new"
        << QVector<int>({0, -1, -1, 0}) << 1;
    // All 32 numbers are held, so a new group cannot be numbered and every seat keeps its group;
    // one state is still sent.
    QTest::newRow("every number in use: the seats keep their groups")
        << 1 << 32 << everyNumberInUse() << QVector<int>({0, 2}) << "new" << everyNumberInUse()
        << 1;
}

void TestGroups::groupAction()
{
    QFETCH(int, split);
    QFETCH(int, stations);
    QFETCH(QVector<int>, before);
    QFETCH(QVector<int>, selected);
    QFETCH(QString, action);
    QFETCH(QVector<int>, after);
    QFETCH(int, sends);
    showClass(split, stations);
    Ui_MainWindow* ui = window->ui.get();
    const QVector<StudentFrame*> seats = window->visibleStudentFrames();
    // One frame per seat: a split station contributes two.
    QCOMPARE(seats.size(), before.size());
    for (int i = 0; i < seats.size(); ++i) {
        // Groups are put straight on the frames, without going through the buttons.
        seats.at(i)->setGroup(before.at(i));
    }
    for (int i : selected) {
        seats.at(i)->setSelected(true);
    }
    // Selecting seats in group mode must have brought up the group action footer.
    QCOMPARE(ui->footerStackedWidget->currentWidget(), ui->groupActionPage);
    const quint32 sequenceBefore = sequence();

    if (action == QLatin1String("new")) {
        ui->groupActionGroupButton->click();
    } else if (action == QLatin1String("ungroup")) {
        ui->groupActionUGButton->click();
    } else if (action == QLatin1String("cancel")) {
        ui->groupActionCancelButton->click();
    } else {
        // The colour buttons are found by name: "join 01" looks for groupActionButton_01, and it
        // must be shown to be clicked.
        auto* button = window->findChild<QPushButton*>(QStringLiteral("groupActionButton_") +
                                                       action.section(QLatin1Char(' '), 1));
        QVERIFY(button != nullptr && button->isVisible());
        button->click();
    }

    QVector<int> groups;
    for (const StudentFrame* seat : seats) {
        groups.append(seat->group);
        // Every action, cancel included, leaves no seat selected.
        QVERIFY(!seat->property("selected").toBool());
    }
    QCOMPARE(groups, after);
    QCOMPARE(ui->footerStackedWidget->currentWidget(), ui->footerPlayPage);
    QCOMPARE(sequence(), sequenceBefore + quint32(sends));
    if (sends > 0) {
        // The state sent last is in group mode and lists the groups in the same seat order as the
        // frames.
        QCOMPARE(int(mixer->last().mode), int(AUDIO_MODE_GROUP));
        QVector<int> routed;
        for (const STUDENT_STATE& s : mixer->last().students) {
            routed.append(s.group);
        }
        QCOMPARE(routed, after);
    }
}

void TestGroups::clearAllSelectionsSendsNothing()
{
    showClass(0, 3);
    const QVector<StudentFrame*> seats = window->visibleStudentFrames();
    // Seat 0 is grouped and selected, seat 1 grouped only, seat 2 selected but in no group.
    seats.at(0)->setGroup(4);
    seats.at(1)->setGroup(4);
    seats.at(0)->setSelected(true);
    seats.at(2)->setSelected(true);
    const quint32 before = sequence();

    window->clearAllSelections();

    for (const StudentFrame* seat : seats) {
        QVERIFY(!seat->property("selected").toBool());
    }
    QCOMPARE(seats.at(0)->group, 4);
    QCOMPARE(window->ui->footerStackedWidget->currentWidget(), window->ui->footerPlayPage);
    // Clearing selections alone sends nothing to the mixer.
    QCOMPARE(sequence(), before);
}

void TestGroups::clearCallsWithTwoCallingTiles()
{
    showClass(0, 4);
    Ui_MainWindow* ui = window->ui.get();
    // The button is shown only while some tile is calling.
    QVERIFY(!ui->clearCallsButton->isVisible());
    StudentBox* first = room::tileAtPort(*window, 1);
    StudentBox* third = room::tileAtPort(*window, 3);
    first->setStatus("yellowStatus", true);
    third->setStatus("yellowStatus", true);
    QVERIFY(ui->clearCallsButton->isVisible());

    // A single click answers one call: the other still shows the button.
    quint32 before = sequence();
    // Answering one call by a click sends once; the other call keeps the button shown.
    seatclick::singleClick(first->ui->studentFrame, 10000);
    QVERIFY(!first->ui->studentFrame->property("yellowStatus").toBool());
    QVERIFY(third->ui->studentFrame->property("yellowStatus").toBool());
    QVERIFY(ui->clearCallsButton->isVisible());
    QCOMPARE(sequence(), before + 1);
    before = sequence();

    ui->clearCallsButton->click();

    QVERIFY(!third->ui->studentFrame->property("yellowStatus").toBool());
    // The second half's frame of the calling tile is cleared as well.
    QVERIFY(!third->ui->studentBoxFrameSplit_1->property("yellowStatus").toBool());
    QVERIFY(!ui->clearCallsButton->isVisible());
    QCOMPARE(sequence(), before + 1);
    // Clearing calls sends one state, and the room stays in group mode.
    QCOMPARE(int(mixer->last().mode), int(AUDIO_MODE_GROUP));
}

QTEST_MAIN(TestGroups)
#include "tst_groups.moc"
