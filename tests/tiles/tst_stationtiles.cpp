/*
 * Drives a real main window with a few stations shown and checks how its station tiles and seat
 * frames react to pointer, key and status input. Mouse events carry timestamps from the test's own
 * clock, so gaps between releases are exact, while waits for the delayed single click are measured
 * on the wall clock. The window's outgoing records are counted through room::records, and each
 * check compares the count with one taken before the action. Results are read back from seat
 * properties, headphone state, footer buttons, focus, the database, and pixels of grabbed tiles. A
 * message handler installed once collects log lines under a mutex, and init clears them and gives
 * every test function and data row a fresh window and data directory.
 */
#include "console/groupcolors.h"
#include "console/mainwindow.h"
#include "console/retinapixmap.h"
#include "console/studentbox.h"
#include "console/studentframe.h"
#include "database/tavikdatabaseinterface.h"
#include "mouseevents.h"
#include "room.h"
#include "ui_mainwindow.h"
#include "ui_studentbox.h"

#include <QElapsedTimer>
#include <QGestureEvent>
#include <QLineEdit>
#include <QMutex>
#include <QPushButton>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QToolButton>
#include <QtTest>
#include <memory>

// The station tiles and their seat frames in a main window with a few
// stations shown: telling presses, single and double clicks apart, what each
// does to the seats and the record, group colours and buttons, the drag of a
// tile, the name edits and the tile's look. Runs in a namespace of its own
// (the window binds UDP 8080 and broadcasts).
class TestStationTiles : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();

    // Each _data slot fills the table for the slot of the same name without the suffix; QtTest
    // runs that slot once per row, with init and cleanup around every row.
    void releaseGap_data();
    void releaseGap();
    void releaseAfterDoubleClick();
    void longPress_data();
    void longPress();
    void doubleClick_data();
    void doubleClick();
    void groupActionButtons_data();
    void groupActionButtons();
    void groupTint_data();
    void groupTint();
    void drag_data();
    void drag();
    void movesStopAtTheTile();
    void gesturesAreLogged();
    void savedPosition();
    void returnMovesTheFocus_data();
    void returnMovesTheFocus();
    void wholeStationEditSelectsOnFocus_data();
    void wholeStationEditSelectsOnFocus();
    void nameEditsShowInTheLabels();
    void statusAndClearCalls();
    void tileLook_data();
    void tileLook();
    void marksOnAPageShownLater_data();
    void marksOnAPageShownLater();
    void markedUpNamesShowLiterally_data();
    void markedUpNamesShowLiterally();

private:
    // Performance is practice mode with the performance button also checked, as setMode shows;
    // data tables carry these values in int columns.
    enum Mode { Lecture, Practice, Group, Performance };
    void setMode(Mode mode);
    // Indexes the frames the window currently shows, so index 1 is the second visible seat, not
    // necessarily port 2.
    StudentFrame* seat(int index) const { return window->visibleStudentFrames().at(index); }
    // The window may send records while starting up, so tests always work with a difference from a
    // count taken just before the action.
    quint32 records() const { return room::records(*window); }
    // The test's own clock for event timestamps, well past a fresh frame's 0.
    ulong later(ulong ms = 2000) { return clock += ms; }
    void doubleClickOn(QWidget* widget);
    // Waits until the number of records reaches `target` and gives the time
    // that took, or -1.
    qint64 waitForRecords(quint32 target, int timeoutMs = 5000);

    // Holds the directory used as XDG_DATA_HOME; cleanup resets the window first, so the directory
    // outlives it.
    std::unique_ptr<QTemporaryDir> data;
    std::unique_ptr<MainWindow> window;
    ulong clock = 10000;
};

// Lets QVector<int> be used as a column type in the doubleClick and groupActionButtons data
// tables.
Q_DECLARE_METATYPE(QVector<int>)

namespace {

// The timers are coarse ones, which may fire up to 5% early.
constexpr qint64 SINGLE_CLICK_EARLIEST_MS = 570;
// 570 is 95% of the 600 ms single-click delay, and 285 is 95% of 300 ms, by the same 5% margin.
constexpr qint64 LONG_PRESS_EARLIEST_MS = 285;

// Guards logLines, since Qt may call a message handler from more than one thread.
QMutex logMutex;
QStringList logLines;
// The handler that was installed before captureLog; it is called afterwards so messages still
// reach the usual output.
QtMessageHandler previousHandler = nullptr;

// Records the text of every message, of any type, then passes it on; the lock is released before
// the chained call, so the previous handler runs without holding it.
void captureLog(QtMsgType type, const QMessageLogContext& context, const QString& message)
{
    {
        QMutexLocker lock(&logMutex);
        logLines.append(message);
    }
    if (previousHandler != nullptr) {
        previousHandler(type, context, message);
    }
}

// The icon a seat in headphone state `state` shows.
QImage headphoneIcon(int state)
{
    // HeadphoneNone and any other value give a null image, and a label with no pixmap also gives a
    // null image through shown(), so comparing the two checks that no icon is shown.
    switch (state) {
    case HeadphoneMonitor:
        return retinaPixmap(QStringLiteral(":/res/headphones-nomic.png")).toImage();
    case HeadphoneTalk:
        return retinaPixmap(QStringLiteral(":/res/headphones-mic.png")).toImage();
    case HeadphoneOmit:
        return retinaPixmap(QStringLiteral(":/res/omit.png")).toImage();
    default:
        return QImage();
    }
}

// How a status frame on the tile's page looks in a grab of the tile: the
// background below the middle of the top border, and the bottom edge (red
// while the station is absent), away from the rounded corners and the labels.
struct FrameLook {
    QColor background;
    QColor bottom;
};

// Points are mapped into the box because the image is a grab of the whole box. For a frame 100
// wide and 66 high at the box's origin, the samples are at (50, 2) and (50, 64).
FrameLook lookOf(const QImage& tile, const StudentBox* box, const QFrame* frame)
{
    const QPoint top = frame->mapTo(box, QPoint(frame->width() / 2, 2));
    const QPoint bottom = frame->mapTo(box, QPoint(frame->width() / 2, frame->height() - 2));
    return {tile.pixelColor(top), tile.pixelColor(bottom)};
}

// The tile's status frames on the page it shows.
QList<QFrame*> statusFramesShown(const StudentBox* box)
{
    // Only frames inside the stacked widget's current page are visible, so frames on other pages
    // would not be in a grab.
    const QWidget* page = box->ui->stackedWidget->currentWidget();
    QList<QFrame*> frames;
    for (QFrame* frame :
         {static_cast<QFrame*>(box->ui->studentFrame),
          static_cast<QFrame*>(box->ui->studentBoxFrameSplit_0),
          static_cast<QFrame*>(box->ui->studentBoxFrameSplit_1), box->ui->studentBoxFrameSetup,
          box->ui->studentBoxFrameSetupSplit_0, box->ui->studentBoxFrameSetupSplit_1}) {
        // isAncestorOf also matches frames nested deeper in the page, not only its direct
        // children.
        if (page->isAncestorOf(frame)) {
            frames.append(frame);
        }
    }
    return frames;
}

// Turns the label's pixmap into an image so icons can be compared pixel by pixel with QCOMPARE.
QImage shown(const QLabel* label)
{
    return label->pixmap(Qt::ReturnByValue).toImage();
}

// The opaque pixels of a picture: how many, and whether all have `colour`.
struct Opaque {
    int count = 0;
    // True only when at least one opaque pixel exists and all of them equal the first, which must
    // be colour; an empty or fully transparent picture fails.
    bool allOf(QColor colour) const { return count > 0 && others == 0 && colour == first; }
    QColor first;
    int others = 0;
};

// Converts to ARGB32 first so pixelColor gives a real alpha for any source format. Only pixels
// with alpha exactly 255 count, so antialiased edges are skipped. For example, opaque pixels red,
// red, blue give count 3, first red and others 1.
Opaque opaquePixels(const QImage& picture)
{
    const QImage image = picture.convertToFormat(QImage::Format_ARGB32);
    Opaque opaque;
    for (int y = 0; y < image.height(); ++y) {
        for (int x = 0; x < image.width(); ++x) {
            const QColor colour = image.pixelColor(x, y);
            if (colour.alpha() != 255) {
                continue;
            }
            if (opaque.count == 0) {
                opaque.first = colour;
            } else if (colour != opaque.first) {
                ++opaque.others;
            }
            ++opaque.count;
        }
    }
    return opaque;
}

} // namespace

void TestStationTiles::initTestCase()
{
    QCoreApplication::setApplicationName(QStringLiteral("Zelvor Ondrel"));
    QCoreApplication::setApplicationVersion(QStringLiteral("106"));
    // Installed once for the whole run; init clears the collected lines before each test.
    previousHandler = qInstallMessageHandler(captureLog);
}

void TestStationTiles::init()
{
    {
        QMutexLocker lock(&logMutex);
        // Cleared so a test such as gesturesAreLogged sees only messages produced during its own
        // run.
        logLines.clear();
    }
    // A new directory for each test function and each data row, so nothing the window stored in a
    // previous run is seen again.
    data = std::make_unique<QTemporaryDir>();
    QVERIFY(data->isValid());
    // Set before the window is constructed, so the window sees the temporary directory as its data
    // location from the start.
    qputenv("XDG_DATA_HOME", data->path().toUtf8());
    window = std::make_unique<MainWindow>();
    window->show();
    // Positions, sizes and grabs checked later need a window that is shown and laid out.
    QVERIFY(QTest::qWaitForWindowExposed(window.get()));
}

void TestStationTiles::cleanup()
{
    // The window goes first, so nothing of it is still using the data directory when the directory
    // is removed.
    window.reset();
    data.reset();
}

// Checks the buttons with setChecked instead of clicking them. Performance sets the practice and
// performance buttons together, and every other button is unchecked.
void TestStationTiles::setMode(Mode mode)
{
    Ui_MainWindow* ui = window->ui.get();
    ui->lectureModeButton->setChecked(mode == Lecture);
    ui->practiceModeButton->setChecked(mode == Practice || mode == Performance);
    ui->groupModeButton->setChecked(mode == Group);
    ui->performanceButton->setChecked(mode == Performance);
}

// The two clicks are 200 ms apart on the test clock, well inside the gap between releases that
// releaseGap finds still makes a double click.
void TestStationTiles::doubleClickOn(QWidget* widget)
{
    mouse::click(widget, later());
    mouse::click(widget, later(200));
}

// Polls every 2 ms, so the time returned stays close to the moment the record went out; qWait also
// processes events, which lets the window's timers fire.
qint64 TestStationTiles::waitForRecords(quint32 target, int timeoutMs)
{
    QElapsedTimer timer;
    timer.start();
    while (records() < target) {
        if (timer.elapsed() > timeoutMs) {
            return -1;
        }
        QTest::qWait(2);
    }
    return timer.elapsed();
}

void TestStationTiles::releaseGap_data()
{
    // gap is the time on the event clock between the first release and the second; 499 and 500 lie
    // on either side of the limit for a double click.
    QTest::addColumn<ulong>("gap");
    QTest::addColumn<bool>("doubleClick");
    QTest::newRow("499 ms: a double click") << 499ul << true;
    QTest::newRow("500 ms: two clicks, one single click") << 500ul << false;
}

void TestStationTiles::releaseGap()
{
    QFETCH(ulong, gap);
    QFETCH(bool, doubleClick);
    room::show(*window, 3);
    setMode(Practice);
    StudentFrame* frame = seat(1);
    const quint32 before = records();

    // A click given time t stamps its release at t + 50, as the check of lastRelease shows, so the
    // first release lands exactly at first.
    const ulong first = later();
    mouse::click(frame, first - 50);
    QCOMPARE(frame->property("lastRelease").toULongLong(), quint64(first));
    QVERIFY(frame->clickTimer.isActive());
    // The second press comes 50 ms before the second release, so the releases are exactly gap
    // apart.
    mouse::press(frame, first + gap - 50);
    QElapsedTimer sinceRelease;
    mouse::release(frame, first + gap);
    sinceRelease.start();

    if (doubleClick) {
        // The double click listens to the seat and sends at once; no single
        // click follows.
        QCOMPARE(int(frame->headphoneState), int(HeadphoneMonitor));
        // The record is counted right after the release returns, with no wait, so the double click
        // sends it synchronously.
        QCOMPARE(records(), before + 1);
        // lastRelease goes back to 0, so the next release cannot pair with this double click;
        // releaseAfterDoubleClick relies on this.
        QCOMPARE(frame->property("lastRelease").toULongLong(), quint64(0));
        QVERIFY(!frame->clickTimer.isActive());
        // Waiting past the 600 ms single-click delay shows that no single click follows the double
        // click.
        QTest::qWait(1000);
        QCOMPARE(records(), before + 1);
        QCOMPARE(int(frame->headphoneState), int(HeadphoneMonitor));
    } else {
        // The second release starts the single click again.
        QCOMPARE(records(), before);
        // The second release becomes the first of a new possible double click, and the timer is
        // started again from it.
        QCOMPARE(frame->property("lastRelease").toULongLong(), quint64(first + gap));
        QVERIFY(frame->clickTimer.isActive());
        const qint64 waited = waitForRecords(before + 1);
        QVERIFY(waited >= 0);
        QVERIFY2(sinceRelease.elapsed() >= SINGLE_CLICK_EARLIEST_MS,
                 qPrintable(QString::number(sinceRelease.elapsed())));
        QTest::qWait(1000);
        QCOMPARE(records(), before + 1);
        // In practice mode the single click leaves the seat with no headphone state.
        QCOMPARE(int(frame->headphoneState), int(HeadphoneNone));
    }
}

void TestStationTiles::releaseAfterDoubleClick()
{
    room::show(*window, 2);
    setMode(Practice);
    StudentFrame* frame = seat(0);
    doubleClickOn(frame);
    QCOMPARE(int(frame->headphoneState), int(HeadphoneMonitor));
    const quint32 before = records();

    // Right after the double click a release begins a click again.
    const ulong third = later(100);
    // third is 100 ms after the double click's clock value, and this release lands on it, 50 ms
    // after the double click's release. It still starts a click because lastRelease was reset, and
    // in the end the single click turns the listening seat back to none.
    mouse::click(frame, third - 50);
    QCOMPARE(frame->property("lastRelease").toULongLong(), quint64(third));
    QVERIFY(frame->clickTimer.isActive());
    QCOMPARE(int(frame->headphoneState), int(HeadphoneMonitor));
    QVERIFY(waitForRecords(before + 1) >= 0);
    QCOMPARE(int(frame->headphoneState), int(HeadphoneNone));
}

void TestStationTiles::longPress_data()
{
    // States are headphone state values held as ints; as the row names show, 1 is a listener, 2 a
    // talker and 3 omitted.
    QTest::addColumn<int>("mode");
    QTest::addColumn<QString>("titlePage");
    QTest::addColumn<int>("state");
    QTest::addColumn<bool>("selected");
    QTest::addColumn<int>("stateAfterPress");
    QTest::addColumn<bool>("selectedAfterPress");
    QTest::addColumn<int>("recordsOfPress");
    QTest::addColumn<int>("stateAfterClick");

    // recordsOfPress counts the records the long press alone sends, and stateAfterClick is the
    // state after the single click that the ending release starts.
    const QString play = QStringLiteral("titlePlayPage");
    QTest::newRow("group mode selects, sends nothing")
        << int(Group) << play << 0 << false << 0 << true << 0 << 0;
    QTest::newRow("group mode deselects")
        << int(Group) << play << 0 << true << 0 << false << 0 << 0;
    QTest::newRow("group mode leaves the state to the click")
        << int(Group) << play << 2 << false << 2 << true << 0 << 0;
    QTest::newRow("lecture omits") << int(Lecture) << play << 0 << false << 3 << false << 1 << 3;
    QTest::newRow("lecture gives the omitted back")
        << int(Lecture) << play << 3 << false << 0 << false << 1 << 0;
    QTest::newRow("lecture leaves a listener")
        << int(Lecture) << play << 1 << false << 1 << false << 1 << 0;
    QTest::newRow("lecture leaves a talker")
        << int(Lecture) << play << 2 << false << 2 << false << 1 << 0;
    QTest::newRow("practice: nothing")
        << int(Practice) << play << 0 << false << 0 << false << 0 << 0;
    // A long press acts only while the play title page is shown; on the other title pages it
    // changes nothing, even in lecture or group mode.
    QTest::newRow("room layout title: nothing")
        << int(Lecture) << QStringLiteral("titleRoomSetupPage") << 0 << false << 0 << false << 0
        << 0;
    QTest::newRow("station assignment title: nothing")
        << int(Group) << QStringLiteral("titleStationAssignmentPage") << 0 << false << 0 << false
        << 0 << 0;
    QTest::newRow("group title: nothing")
        << int(Group) << QStringLiteral("titleGroupPage") << 0 << false << 0 << false << 0 << 0;
}

void TestStationTiles::longPress()
{
    QFETCH(int, mode);
    QFETCH(QString, titlePage);
    QFETCH(int, state);
    QFETCH(bool, selected);
    QFETCH(int, stateAfterPress);
    QFETCH(bool, selectedAfterPress);
    QFETCH(int, recordsOfPress);
    QFETCH(int, stateAfterClick);

    room::show(*window, 3);
    setMode(Mode(mode));
    // The title page is found among the title stack's children by its object name.
    window->ui->titleStackedWidget->setCurrentWidget(
        window->ui->titleStackedWidget->findChild<QWidget*>(titlePage));
    StudentFrame* frame = seat(1);
    frame->setHeadphoneState(HeadphoneState(state));
    frame->setSelected(selected);
    // Every row starts with a call mark, so the single click that follows can be seen clearing it.
    frame->box->setStatus("yellowStatus", true);
    const quint32 before = records();

    const ulong pressed = later();
    QElapsedTimer held;
    mouse::press(frame, pressed);
    held.start();
    // The press starts the long-press timer, and the long press happens when that timer expires.
    QVERIFY(frame->pressTimer.isActive());
    QTRY_VERIFY(!frame->pressTimer.isActive());
    // Guards against the timer firing too early beyond the 5% allowed for a coarse timer.
    QVERIFY(held.elapsed() >= LONG_PRESS_EARLIEST_MS);
    // Let a long press that does something show it.
    QTest::qWait(20);
    QCOMPARE(int(frame->headphoneState), stateAfterPress);
    QCOMPARE(frame->property("selected").toBool(), selectedAfterPress);
    QCOMPARE(frame->nameFrame->property("selected").toBool(), selectedAfterPress);
    QCOMPARE(int(records() - before), recordsOfPress);
    QCOMPARE(shown(frame->headphoneIcon), headphoneIcon(stateAfterPress));

    // The release that ends it is a click: 600 ms later the single click
    // clears the call and the seat (unless omitted) and sends.
    QElapsedTimer sinceRelease;
    // The release comes 400 ms after the press on the event clock; ending a press counts as a
    // click whatever the press's length.
    mouse::release(frame, pressed + 400);
    sinceRelease.start();
    // Nothing is sent at the release itself, because the single click waits for its timer.
    QCOMPARE(int(records() - before), recordsOfPress);
    // The target adds the press's own records and the single click's one, for example 1 + 1 after
    // a lecture long press.
    QVERIFY(waitForRecords(before + quint32(recordsOfPress) + 1) >= 0);
    QVERIFY2(sinceRelease.elapsed() >= SINGLE_CLICK_EARLIEST_MS,
             qPrintable(QString::number(sinceRelease.elapsed())));
    // In "lecture omits" the seat stays at 3 after the click, while the other rows end at 0.
    QCOMPARE(int(frame->headphoneState), stateAfterClick);
    QCOMPARE(shown(frame->headphoneIcon), headphoneIcon(stateAfterClick));
    QVERIFY(!frame->property("yellowStatus").toBool());
    // The click clears the call and the headphone state but leaves the selection made by the long
    // press.
    QCOMPARE(frame->property("selected").toBool(), selectedAfterPress);
    QCOMPARE(int(records() - before), recordsOfPress + 1);
}

void TestStationTiles::doubleClick_data()
{
    QTest::addColumn<int>("mode");
    QTest::addColumn<QVector<int>>("states");
    QTest::addColumn<QVector<int>>("groups");
    QTest::addColumn<bool>("calling");
    QTest::addColumn<bool>("movable");
    QTest::addColumn<QVector<int>>("expected");
    QTest::addColumn<bool>("callingAfter");

    // -1 leaves every seat without a group.
    const QVector<int> none{-1, -1, -1};
    // The double click is always on seat 1; "calling" is its station.
    QTest::newRow("practice: another talker is cleared, the seat listens")
        << int(Practice) << QVector<int>{2, 0, 1} << none << false << false << QVector<int>{0, 1, 0}
        << false;
    QTest::newRow("practice: a listener talks") << int(Practice) << QVector<int>{0, 1, 0} << none
                                                << false << false << QVector<int>{0, 2, 0} << false;
    QTest::newRow("practice: a calling seat is answered with talk")
        << int(Practice) << QVector<int>{0, 0, 0} << none << true << false << QVector<int>{0, 2, 0}
        << true;
    QTest::newRow("practice: talk ends and clears the call")
        << int(Practice) << QVector<int>{0, 2, 0} << none << true << false << QVector<int>{0, 0, 0}
        << false;
    QTest::newRow("practice: an omitted seat stays omitted")
        << int(Practice) << QVector<int>{2, 3, 0} << none << false << false << QVector<int>{0, 3, 0}
        << false;
    QTest::newRow("lecture: 0 to talk, other talkers stay")
        << int(Lecture) << QVector<int>{2, 0, 3} << none << false << false << QVector<int>{2, 2, 3}
        << false;
    QTest::newRow("lecture: talk ends") << int(Lecture) << QVector<int>{2, 2, 0} << none << false
                                        << false << QVector<int>{2, 0, 0} << false;
    QTest::newRow("performance: the others keep their states")
        << int(Performance) << QVector<int>{1, 0, 2} << none << false << false
        << QVector<int>{1, 1, 2} << false;
    // Seats 1 and 2 share group 3, so the double click on seat 1 makes both listen, and seat 2
    // drops from talk to listen; seat 0 in group 7 stays at 0.
    QTest::newRow("group: the group hears what its member does")
        << int(Group) << QVector<int>{0, 0, 2} << QVector<int>{7, 3, 3} << false << false
        << QVector<int>{0, 1, 1} << false;
    // Seats 0 and 1 in group 3 both listen, so both go to talk, and seat 2 in group 7 goes from
    // listening to 0.
    QTest::newRow("group: talk to the whole group")
        << int(Group) << QVector<int>{0, 1, 1} << QVector<int>{3, 3, 7} << false << false
        << QVector<int>{2, 2, 0} << false;
    QTest::newRow("group: an ungrouped seat alone")
        << int(Group) << QVector<int>{2, 0, 0} << none << false << false << QVector<int>{0, 1, 0}
        << false;
    // A movable tile ignores the double click: no record, unchanged states, and the call stays.
    QTest::newRow("movable: nothing") << int(Practice) << QVector<int>{2, 0, 0} << none << true
                                      << true << QVector<int>{2, 0, 0} << true;
}

void TestStationTiles::doubleClick()
{
    QFETCH(int, mode);
    QFETCH(QVector<int>, states);
    QFETCH(QVector<int>, groups);
    QFETCH(bool, calling);
    QFETCH(bool, movable);
    QFETCH(QVector<int>, expected);
    QFETCH(bool, callingAfter);

    room::show(*window, 3);
    setMode(Mode(mode));
    for (int i = 0; i < 3; ++i) {
        seat(i)->setGroup(groups.at(i));
        seat(i)->setHeadphoneState(HeadphoneState(states.at(i)));
    }
    StudentFrame* frame = seat(1);
    // The call mark and movability are set on the tile that holds the seat, not on the frame
    // itself.
    frame->box->setStatus("yellowStatus", calling);
    frame->box->setMovable(movable);
    const quint32 before = records();

    doubleClickOn(frame);

    // The record goes out at once, or nothing does.
    QCOMPARE(int(records() - before), movable ? 0 : 1);
    QVERIFY(!frame->clickTimer.isActive());
    for (int i = 0; i < 3; ++i) {
        QCOMPARE(int(seat(i)->headphoneState), expected.at(i));
        QCOMPARE(shown(seat(i)->headphoneIcon), headphoneIcon(expected.at(i)));
    }
    QCOMPARE(frame->property("yellowStatus").toBool(), callingAfter);
}

void TestStationTiles::groupActionButtons_data()
{
    // buttonGroups lists, in button order, the groups the visible buttons must carry. Judging by
    // the rows, groups 0 and 31 get buttons while -1, -5, 32 and 40 do not, and at most five
    // buttons show.
    QTest::addColumn<QVector<int>>("groups");
    QTest::addColumn<QVector<int>>("selected");
    QTest::addColumn<QVector<int>>("buttonGroups");

    QTest::newRow("groups 3, 3, 7, none and 40")
        << QVector<int>{3, 3, 7, -1, 40} << QVector<int>{0, 1, 2, 3, 4} << QVector<int>{3, 7};
    QTest::newRow("only group 40: no button")
        << QVector<int>{3, 3, 7, -1, 40} << QVector<int>{4} << QVector<int>{};
    // Only the selected seats count: the unselected seats in group 2 give no button.
    QTest::newRow("only ungrouped seats")
        << QVector<int>{-1, -1, 2, 2, 2} << QVector<int>{0, 1} << QVector<int>{};
    QTest::newRow("in the order first met")
        << QVector<int>{31, 0, 31, 5, 0} << QVector<int>{0, 1, 2, 3, 4} << QVector<int>{31, 0, 5};
    // Six selected groups fill only five buttons, so group 10, met last, gets none.
    QTest::newRow("six groups, five buttons")
        << QVector<int>{4, 8, 15, 16, 23, 10} << QVector<int>{0, 1, 2, 3, 4, 5}
        << QVector<int>{4, 8, 15, 16, 23};
    QTest::newRow("-1 then 32 and -5: none of them")
        << QVector<int>{-1, 32, -5, 1, 1} << QVector<int>{0, 1, 2} << QVector<int>{};
}

void TestStationTiles::groupActionButtons()
{
    QFETCH(QVector<int>, groups);
    QFETCH(QVector<int>, selected);
    QFETCH(QVector<int>, buttonGroups);

    room::show(*window, groups.size());
    setMode(Group);
    for (int i = 0; i < groups.size(); ++i) {
        seat(i)->setGroup(groups.at(i));
    }
    const quint32 before = records();
    for (const int i : selected) {
        seat(i)->setSelected(true);
    }

    Ui_MainWindow* ui = window->ui.get();
    QCOMPARE(ui->footerStackedWidget->currentWidget(), ui->groupActionPage);
    // These five are the buttons filled in order; groupActionButton_03 is not among them.
    const QList<QPushButton*> buttons = {ui->groupActionButton_00, ui->groupActionButton_01,
                                         ui->groupActionButton_02, ui->groupActionButton_04,
                                         ui->groupActionButton_05};
    for (int b = 0; b < buttons.size(); ++b) {
        QPushButton* button = buttons.at(b);
        if (b < buttonGroups.size()) {
            const int g = buttonGroups.at(b);
            QVERIFY2(button->isVisible(), qPrintable(button->objectName()));
            QCOMPARE(button->property("group").toInt(), g);
            // at() is given only groups that got a button here, so the index is always inside the
            // table.
            QCOMPARE(button->property("color").value<QColor>(), group_colors.at(std::size_t(g)));
        } else {
            QVERIFY2(button->isHidden(), qPrintable(button->objectName()));
        }
    }
    // Selecting sends nothing.
    QCOMPARE(records(), before);

    // The footer goes back with the last selected seat.
    for (int k = 0; k < selected.size(); ++k) {
        QCOMPARE(ui->footerStackedWidget->currentWidget(), ui->groupActionPage);
        seat(selected.at(k))->setSelected(false);
    }
    QCOMPARE(ui->footerStackedWidget->currentWidget(), ui->footerPlayPage);
}

void TestStationTiles::groupTint_data()
{
    QTest::addColumn<bool>("half");
    QTest::addColumn<int>("group");
    QTest::addColumn<QString>("picture"); // "tinted", "untinted" or "unchanged"
    QTest::addColumn<QColor>("colour");   // the tint, for "tinted"

    // The colours are the expected group_colors entries for these groups; the test checks both the
    // table and the tinted picture against them.
    QTest::newRow("group 31, whole station")
        << false << 31 << QStringLiteral("tinted") << QColor(0, 85, 255);
    QTest::newRow("group 0, whole station")
        << false << 0 << QStringLiteral("tinted") << QColor(255, 0, 0);
    QTest::newRow("group 4, half")
        << true << 4 << QStringLiteral("tinted") << QColor(255, 212, 129);
    QTest::newRow("group 5, whole station")
        << false << 5 << QStringLiteral("tinted") << QColor(0, 0, 0);
    QTest::newRow("group 26, half")
        << true << 26 << QStringLiteral("tinted") << QColor(188, 190, 192);
    QTest::newRow("group 32 is only stored")
        << false << 32 << QStringLiteral("unchanged") << QColor();
    QTest::newRow("group -2 is only stored")
        << true << -2 << QStringLiteral("unchanged") << QColor();
    QTest::newRow("no group") << false << -1 << QStringLiteral("untinted") << QColor();
    QTest::newRow("no group, half") << true << -1 << QStringLiteral("untinted") << QColor();
}

void TestStationTiles::groupTint()
{
    QFETCH(bool, half);
    QFETCH(int, group);
    QFETCH(QString, picture);
    QFETCH(QColor, colour);

    // The third argument shows the station as a half-size seat, which the next check confirms
    // through halfSize.
    room::show(*window, 1, half);
    StudentFrame* frame = seat(0);
    QCOMPARE(frame->halfSize, half);
    // Another group's tint first, so that each case changes the picture.
    frame->setGroup(7);
    const QImage before = shown(frame->personIcon);
    frame->setGroup(group);
    QCOMPARE(frame->group, group);

    const QImage after = shown(frame->personIcon);
    // The untinted source of the group icon, used for its size and its count of opaque pixels.
    const QImage groupPicture =
        retinaPixmap(QStringLiteral(":/res/group-person-icon.png")).toImage();
    if (picture == QLatin1String("tinted")) {
        // The table's entry, and the picture in that colour.
        QCOMPARE(group_colors.at(std::size_t(group)), colour);
        const Opaque opaque = opaquePixels(after);
        QVERIFY(opaque.allOf(colour));
        const QSize full = groupPicture.size();
        if (half) {
            // Each side is halved and rounded with qRound, so an 11 by 9 picture would give 6 by
            // 5.
            QCOMPARE(after.size(), QSize(qRound(full.width() / 2.0), qRound(full.height() / 2.0)));
        } else {
            QCOMPARE(after.size(), full);
            // The same count of opaque pixels as the source shows that tinting changed colours and
            // not the shape.
            QCOMPARE(opaque.count, opaquePixels(groupPicture).count);
        }
    } else if (picture == QLatin1String("unchanged")) {
        // An out-of-range group is stored in frame->group but leaves group 7's tint in place.
        QCOMPARE(after, before);
    } else {
        // Without a group the frame shows its normal pixmap, which has to differ from group 7's
        // tinted one.
        QCOMPARE(after, frame->normalPixmap.toImage());
        QVERIFY(after != before);
    }
}

void TestStationTiles::drag_data()
{
    // pointer is the whole pointer movement; whileDragged and afterRelease are the tile's
    // positions.
    QTest::addColumn<bool>("split");
    QTest::addColumn<bool>("movable");
    QTest::addColumn<QPoint>("other"); // the second tile's place
    QTest::addColumn<QPoint>("pointer");
    QTest::addColumn<QPoint>("whileDragged");
    QTest::addColumn<QPoint>("afterRelease");

    // The dragged tile starts at (224, 16); the other one lies out of the way
    // unless a case puts it somewhere.
    const QPoint away(608, 496);
    // The grid is 16 pixels: x 224 + 8 = 232 is 8 past 224 and goes up to 240, while y 16 + 7 = 23
    // goes back to 16.
    QTest::newRow("8 pixels past a grid line go up, 7 go back")
        << false << true << away << QPoint(8, 7) << QPoint(240, 16) << QPoint(240, 16);
    QTest::newRow("x + dx = 23 goes to 16, y + dy = 24 to 32")
        << false << true << away << QPoint(-201, 8) << QPoint(16, 32) << QPoint(16, 32);
    QTest::newRow("past the top left: 0")
        << false << true << away << QPoint(-400, -300) << QPoint(0, 0) << QPoint(0, 0);
    // With the 1024 by 650 page and a 162 by 66 tile the clamp is (862, 584); each is 14 or 8 past
    // a grid line, so both go up to (864, 592).
    QTest::newRow("past the bottom right: the clamp, snapped up")
        << false << true << away << QPoint(2000, 2000) << QPoint(864, 592) << QPoint(864, 592);
    // 224 - 192 = 32 puts the tile exactly on the other one at (32, 16), so the release sends it
    // back to (224, 16); one pixel apart, or half overlapping, it stays.
    QTest::newRow("exactly on another tile: back")
        << false << true << QPoint(32, 16) << QPoint(-192, 0) << QPoint(32, 16) << QPoint(224, 16);
    QTest::newRow("one pixel off another tile: stays")
        << false << true << QPoint(33, 16) << QPoint(-192, 0) << QPoint(32, 16) << QPoint(32, 16);
    QTest::newRow("half over another tile: stays")
        << false << true << QPoint(112, 16) << QPoint(-192, 0) << QPoint(32, 16) << QPoint(32, 16);
    // Dragged by the second seat's name label, the split tile snaps like a whole one: 224 - 201 =
    // 23 goes to 16.
    QTest::newRow("split: dragged by its second seat")
        << true << true << away << QPoint(-201, 8) << QPoint(16, 32) << QPoint(16, 32);
    QTest::newRow("split, not movable: never")
        << true << false << away << QPoint(100, 100) << QPoint(224, 16) << QPoint(224, 16);
    QTest::newRow("not movable: never")
        << false << false << away << QPoint(100, 100) << QPoint(224, 16) << QPoint(224, 16);
}

void TestStationTiles::drag()
{
    QFETCH(bool, split);
    QFETCH(bool, movable);
    QFETCH(QPoint, other);
    QFETCH(QPoint, pointer);
    QFETCH(QPoint, whileDragged);
    QFETCH(QPoint, afterRelease);

    room::show(*window, 2, split);
    // The clamp and snap positions in the data rows depend on this page size.
    QCOMPARE(window->ui->onlyPage->size(), QSize(1024, 650));
    StudentBox* first = room::tileAtPort(*window, 1);
    StudentBox* dragged = room::tileAtPort(*window, 2);
    first->move(other);
    dragged->move(224, 16);
    dragged->setMovable(movable);

    // Pressed on the name and moved in three steps, as the pointer goes: the
    // label passes the events on to its frame.
    QLabel* label = split ? dragged->ui->studentNameLabelSplit_1 : dragged->ui->studentNameLabel;
    const QPoint grip(10, 10);
    const QPoint start = label->mapToGlobal(grip);
    mouse::press(label, later(), grip);
    // Pressed, a movable tile comes on top of the others.
    QCOMPARE(window->ui->onlyPage->children().last() == dragged, movable);
    // QPoint division rounds, so for (-201, 8) the steps land at (-67, 3), (-134, 5) and (-201, 8)
    // from the start.
    for (int step = 1; step <= 3; ++step) {
        const QPoint at = start + pointer * step / 3;
        mouse::drag(label, later(20), label->mapFromGlobal(at));
    }
    // The tile is already snapped and clamped while it is dragged, not only at the release.
    QCOMPARE(dragged->pos(), whileDragged);
    mouse::release(label, later(20), label->mapFromGlobal(start + pointer));
    QCOMPARE(dragged->pos(), afterRelease);
    // The other tile never moves, whether or not the dragged one is sent back.
    QCOMPARE(first->pos(), other);
}

void TestStationTiles::movesStopAtTheTile()
{
    room::show(*window, 1);
    StudentBox* box = room::tileAtPort(*window, 1);
    // A filter on the room page counts the moves that reach it.
    struct Counter : QObject {
        int moves = 0;
        bool eventFilter(QObject*, QEvent* event) override
        {
            moves += event->type() == QEvent::MouseMove ? 1 : 0;
            return false;
        }
    } counter;
    window->ui->onlyPage->installEventFilter(&counter);
    // Moves on the tile and on its name label are taken there and not passed on to the room page,
    // so the count stays 0.
    mouse::drag(box, later(), QPoint(5, 5));
    mouse::drag(box->ui->studentNameLabel, later(), QPoint(5, 5));
    QCOMPARE(counter.moves, 0);
    // The room page itself still gets its own.
    mouse::drag(window->ui->onlyPage, later(), QPoint(900, 600));
    QCOMPARE(counter.moves, 1);
}

void TestStationTiles::gesturesAreLogged()
{
    room::show(*window, 1);
    StudentBox* box = room::tileAtPort(*window, 1);
    // Counts the captured lines that contain "gesture", matched case-sensitively.
    const auto gestureLines = [] {
        QMutexLocker lock(&logMutex);
        return logLines.filter(QStringLiteral("gesture")).size();
    };
    const int before = gestureLines();
    // Gestures reach only a widget that takes them.
    QLabel* label = box->ui->headphoneLabel;
    // Without grabGesture the label would not take the gesture event, and nothing would be logged.
    label->grabGesture(Qt::TapGesture);
    QTapGesture tap;
    QGestureEvent gesture{QList<QGesture*>{&tap}};
    // The event goes straight to the label, bypassing gesture recognition.
    QCoreApplication::sendEvent(label, &gesture);
    QCOMPARE(gestureLines(), before + 1);
}

void TestStationTiles::savedPosition()
{
    room::show(*window, 2);
    StudentBox* box = room::tileAtPort(*window, 2);
    box->move(48, 96);
    // Writes this tile's position to the window's database; the other station is not saved by this
    // call.
    box->save(window->db.get());
    QMap<int, QPoint> places;
    // forEachStation reports whether it succeeded, which the QVERIFY checks.
    QVERIFY(window->db->forEachStation(window->classId, [&places](const Station& station) {
        places.insert(station.port, QPoint(station.x, station.y));
    }));
    QCOMPARE(places.value(2), QPoint(48, 96));
    // The station left alone keeps the place that room gave the first tile.
    QCOMPARE(places.value(1), room::place(0));
}

void TestStationTiles::returnMovesTheFocus_data()
{
    QTest::addColumn<bool>("split");
    QTest::addColumn<int>("from"); // index into the list of the visible edits
    // With split tiles each tile has two edits, so three tiles give six, and index 5 is the last
    // one.
    QTest::addColumn<int>("to");   // -1: the focus stays
    // Whole-station edits select their text when the Return key moves the focus to them;
    // split-seat edits do not.
    QTest::addColumn<bool>("selected");

    QTest::newRow("to the next tile") << false << 0 << 1 << true;
    QTest::newRow("from the second to the third") << false << 1 << 2 << true;
    QTest::newRow("the last edit keeps the focus") << false << 2 << -1 << true;
    QTest::newRow("split: to the second seat of the same tile") << true << 0 << 1 << false;
    QTest::newRow("split: from the second seat to the next tile") << true << 1 << 2 << false;
    QTest::newRow("split: the last edit keeps the focus") << true << 5 << -1 << false;
}

void TestStationTiles::returnMovesTheFocus()
{
    QFETCH(bool, split);
    QFETCH(int, from);
    QFETCH(int, to);
    QFETCH(bool, selected);

    // Keyboard focus needs an active window.
    window->activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(window.get()));
    room::show(*window, 3, split);
    QVector<QLineEdit*> edits;
    for (StudentBox* box : window->visibleStudentBoxes_()) {
        // The name edits are on the setup pages, so those are shown first.
        box->ui->stackedWidget->setCurrentWidget(split ? box->ui->setupPageSplit
                                                       : box->ui->setupPage);
        if (split) {
            edits << box->ui->studentNameEditSplit_0 << box->ui->studentNameEditSplit_1;
        } else {
            edits << box->ui->studentNameEdit;
        }
    }
    QLineEdit* start = edits.at(from);
    start->setFocus();
    QTRY_COMPARE(QApplication::focusWidget(), start);

    QTest::keyClick(start, Qt::Key_Return);
    QLineEdit* expected = to < 0 ? start : edits.at(to);
    QTRY_COMPARE(QApplication::focusWidget(), expected);
    if (to >= 0) {
        // The whole-station edit offers its name for overtyping.
        QCOMPARE(expected->selectedText(), selected ? expected->text() : QString());
    }

    // An edit that is not among the visible ones moves nothing: here that of
    // a hidden tile.
    StudentBox* hidden = window->studentBoxes.back();
    QVERIFY(hidden->isHidden());
    // returnPressed is emitted directly, because a hidden edit cannot get the key itself.
    emit hidden->ui->studentNameEdit->returnPressed();
    QCOMPARE(QApplication::focusWidget(), expected);
}

void TestStationTiles::wholeStationEditSelectsOnFocus_data()
{
    QTest::addColumn<QString>("how");
    QTest::newRow("click") << QStringLiteral("click");
    QTest::newRow("tab") << QStringLiteral("tab");
    QTest::newRow("set by the program") << QStringLiteral("program");
}

void TestStationTiles::wholeStationEditSelectsOnFocus()
{
    QFETCH(QString, how);
    window->activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(window.get()));
    room::show(*window, 2);
    const QVector<StudentBox*> boxes = window->visibleStudentBoxes_();
    for (StudentBox* box : boxes) {
        box->ui->stackedWidget->setCurrentWidget(box->ui->setupPage);
    }
    QLineEdit* first = boxes.at(0)->ui->studentNameEdit;
    QLineEdit* edit = boxes.at(1)->ui->studentNameEdit;
    edit->setText(QStringLiteral("Student Two"));
    first->setFocus();
    QTRY_COMPARE(QApplication::focusWidget(), first);

    // The click's position lies inside the edit, where placing the cursor would clear a selection
    // made on focus.
    if (how == QLatin1String("click")) {
        // The click places the cursor, which would drop the selection.
        QTest::mouseClick(edit, Qt::LeftButton, Qt::NoModifier, QPoint(20, 15));
    } else if (how == QLatin1String("tab")) {
        edit->setFocus(Qt::TabFocusReason);
    } else {
        edit->setFocus();
    }
    QTRY_COMPARE(QApplication::focusWidget(), edit);
    QTRY_COMPARE(edit->selectedText(), QStringLiteral("Student Two"));
    // Checked again after a pause, so a selection dropped just after it was made would still be
    // caught.
    QTest::qWait(50);
    QCOMPARE(edit->selectedText(), QStringLiteral("Student Two"));

    // Typing replaces the name.
    QTest::keyClicks(edit, QStringLiteral("Ann"));
    // Typing over the selection replaces the whole name.
    QCOMPARE(edit->text(), QStringLiteral("Ann"));
}

void TestStationTiles::nameEditsShowInTheLabels()
{
    room::show(*window, 1, true);
    StudentBox* box = room::tileAtPort(*window, 1);
    box->ui->studentNameEditSplit_1->setText(QStringLiteral("Bea"));
    QCOMPARE(box->ui->studentNameLabelSplit_1->text(), QStringLiteral("Bea"));
    box->ui->studentNameEditSplit_0->setText(QStringLiteral("Al"));
    QCOMPARE(box->ui->studentNameLabelSplit_0->text(), QStringLiteral("Al"));
    box->ui->studentNameEdit->setText(QStringLiteral("Cy"));
    QCOMPARE(box->ui->studentNameLabel->text(), QStringLiteral("Cy"));
    // The database changes only when station assignment is finished.
    QStringList names;
    QVERIFY(window->db->forEachStudentStation(
        window->classId, [&names](const StudentStation& s) { names << s.name0 << s.name1; }));
    // Each seat of the one station still has the name it had before the edits.
    QCOMPARE(names, QStringList({QStringLiteral("Student 1"), QStringLiteral("Student 1")}));
}

void TestStationTiles::statusAndClearCalls()
{
    room::show(*window, 3);
    setMode(Practice);
    StudentBox* first = room::tileAtPort(*window, 1);
    StudentBox* second = room::tileAtPort(*window, 2);
    QToolButton* clearCalls = window->ui->clearCallsButton;
    QVERIFY(clearCalls->isHidden());
    // All six status frames of a tile, on every page, whether shown or not.
    const auto frames = [](StudentBox* box) {
        return QList<QFrame*>{box->ui->studentFrame,
                              box->ui->studentBoxFrameSplit_0,
                              box->ui->studentBoxFrameSplit_1,
                              box->ui->studentBoxFrameSetup,
                              box->ui->studentBoxFrameSetupSplit_0,
                              box->ui->studentBoxFrameSetupSplit_1};
    };

    for (QFrame* frame : frames(first)) {
        QVERIFY(!frame->property("greenStatus").toBool());
    }
    // setStatus on the tile sets the property on all six frames at once.
    first->setStatus("greenStatus", true);
    for (QFrame* frame : frames(first)) {
        QVERIFY(frame->property("greenStatus").toBool());
    }
    // Presence alone does not show Clear Calls; only a call does.
    QVERIFY(clearCalls->isHidden());

    first->setStatus("yellowStatus", true);
    second->setStatus("yellowStatus", true);
    for (QFrame* frame : frames(first)) {
        QVERIFY(frame->property("yellowStatus").toBool());
    }
    QVERIFY(!clearCalls->isHidden());

    // A single click on one clears its call; the other still calls.
    const quint32 before = records();
    // The single click clears the first tile's call once its timer fires, which is why the wait
    // for the record comes before the checks.
    mouse::click(first->ui->studentFrame, later());
    QVERIFY(waitForRecords(before + 1) >= 0);
    for (QFrame* frame : frames(first)) {
        QVERIFY(!frame->property("yellowStatus").toBool());
    }
    QVERIFY(second->ui->studentFrame->property("yellowStatus").toBool());
    QVERIFY(!clearCalls->isHidden());

    // Clearing the last remaining call hides the button again.
    second->setStatus("yellowStatus", false);
    QVERIFY(clearCalls->isHidden());
}

void TestStationTiles::tileLook_data()
{
    QTest::addColumn<bool>("present");
    QTest::addColumn<bool>("calling");
    QTest::addColumn<bool>("selected");
    QTest::addColumn<QColor>("background");
    QTest::addColumn<bool>("redEdge");

    const QColor white(255, 255, 255);
    const QColor yellow(255, 255, 0);
    const QColor blue(0x11, 0x6c, 0xd6);
    QTest::newRow("absent") << false << false << false << white << true;
    QTest::newRow("present") << true << false << false << white << false;
    QTest::newRow("calling") << true << true << false << yellow << false;
    QTest::newRow("absent and calling") << false << true << false << yellow << true;
    QTest::newRow("selected") << true << false << true << blue << false;
    QTest::newRow("selected while calling") << true << true << true << blue << false;
}

void TestStationTiles::tileLook()
{
    QFETCH(bool, present);
    QFETCH(bool, calling);
    QFETCH(bool, selected);
    QFETCH(QColor, background);
    QFETCH(bool, redEdge);

    room::show(*window, 1);
    StudentBox* box = room::tileAtPort(*window, 1);
    box->setStatus("greenStatus", present);
    box->setStatus("yellowStatus", calling);
    box->ui->studentFrame->setSelected(selected);
    const QImage tile = box->grab().toImage();
    // The pixel positions below assume this size of a whole tile.
    QCOMPARE(tile.size(), QSize(162, 66));

    // Straight stretches of the frame, away from the rounded corners and the
    // labels.
    QCOMPARE(tile.pixelColor(140, 8), background);
    const QColor edge = tile.pixelColor(81, 64);
    if (redEdge) {
        QCOMPARE(edge, QColor(200, 37, 44));
    } else {
        QVERIFY2(edge != QColor(200, 37, 44), qPrintable(edge.name()));
    }

    // Deselected, the seat looks as it would unselected.
    if (selected) {
        box->ui->studentFrame->setSelected(false);
        // After deselecting, the background returns to the call's yellow or to white, as without
        // selection.
        const QColor unselected = calling ? QColor(255, 255, 0) : QColor(255, 255, 255);
        QCOMPARE(box->grab().toImage().pixelColor(140, 8), unselected);
    }
}

// Marks set while a page is not shown (the unit's datagrams mark a tile
// whatever page it shows) must show when the page is shown: in station
// assignment, back at Done, and when a tile changes between whole and split.
void TestStationTiles::marksOnAPageShownLater_data()
{
    QTest::addColumn<bool>("split");
    // assignment switches pages through station assignment mode and the Done button; otherwise the
    // tile changes between whole and split.
    QTest::addColumn<bool>("assignment"); // else a change of split
    QTest::addColumn<bool>("presentBefore");
    QTest::addColumn<bool>("callingBefore");
    QTest::addColumn<bool>("presentAfter");
    QTest::addColumn<bool>("callingAfter");

    QTest::newRow("whole: calling before assignment, gone at Done")
        << false << true << true << true << false << false;
    QTest::newRow("whole: absent before assignment, calling at Done")
        << false << true << false << false << true << true;
    QTest::newRow("split: calling before assignment, gone at Done")
        << true << true << true << true << false << false;
    QTest::newRow("split: absent before assignment, present at Done")
        << true << true << false << false << true << false;
    QTest::newRow("whole to split and back") << false << false << true << false << false << true;
    QTest::newRow("split to whole and back") << true << false << false << true << true << false;
    QTest::newRow("marks kept") << true << true << true << true << true << true;
}

void TestStationTiles::marksOnAPageShownLater()
{
    QFETCH(bool, split);
    QFETCH(bool, assignment);
    QFETCH(bool, presentBefore);
    QFETCH(bool, callingBefore);
    QFETCH(bool, presentAfter);
    QFETCH(bool, callingAfter);

    room::show(*window, 2, split);
    StudentBox* box = room::tileAtPort(*window, 1);
    QVERIFY(box != nullptr);
    // Kept to check that showFirst really brings back the page the test started from.
    QWidget* const firstPage = box->ui->stackedWidget->currentWidget();
    const auto showOther = [&] {
        if (assignment) {
            window->enterStationAssignmentMode();
        } else {
            box->setSplit(!split);
        }
    };
    const auto showFirst = [&] {
        if (assignment) {
            window->on_doneButton_clicked();
        } else {
            box->setSplit(split);
        }
    };
    const auto mark = [box](bool present, bool calling) {
        // The opposite first, so that the frames of the page not shown
        // change twice while it is not shown.
        box->setStatus("greenStatus", !present);
        box->setStatus("yellowStatus", !calling);
        box->setStatus("greenStatus", present);
        box->setStatus("yellowStatus", calling);
    };
    const auto verifyLook = [box](bool present, bool calling) {
        const QImage tile = box->grab().toImage();
        const QList<QFrame*> frames = statusFramesShown(box);
        QVERIFY(!frames.isEmpty());
        const QColor background = calling ? QColor(255, 255, 0) : QColor(255, 255, 255);
        for (const QFrame* frame : frames) {
            const FrameLook look = lookOf(tile, box, frame);
            QCOMPARE(look.background, background);
            QCOMPARE(look.bottom, present ? background : QColor(200, 37, 44));
        }
    };

    mark(presentBefore, callingBefore);
    verifyLook(presentBefore, callingBefore);
    // verifyLook's checks return only from the lambda, so the test has to stop itself after a
    // failure.
    if (QTest::currentTestFailed()) {
        return;
    }
    showOther();
    // The marks must also show on the other page, though they were set while it was hidden.
    QVERIFY(box->ui->stackedWidget->currentWidget() != firstPage);
    verifyLook(presentBefore, callingBefore);
    if (QTest::currentTestFailed()) {
        return;
    }

    mark(presentAfter, callingAfter);
    verifyLook(presentAfter, callingAfter);
    if (QTest::currentTestFailed()) {
        return;
    }
    showFirst();
    QCOMPARE(box->ui->stackedWidget->currentWidget(), firstPage);
    verifyLook(presentAfter, callingAfter);
    if (QTest::currentTestFailed()) {
        return;
    }
    // The Clear Calls button follows the marks wherever they are set.
    QCOMPARE(window->ui->clearCallsButton->isHidden(), !callingAfter);
}

void TestStationTiles::markedUpNamesShowLiterally_data()
{
    QTest::addColumn<bool>("split");
    QTest::addColumn<QString>("name");
    // The names contain markup, which must show as typed and not be interpreted.
    QTest::newRow("bold") << false << QStringLiteral("<b>Ann</b>");
    QTest::newRow("picture, split")
        << true << QStringLiteral("<img src=\"/etc/hostname\">Ben & Co");
}

void TestStationTiles::markedUpNamesShowLiterally()
{
    QFETCH(bool, split);
    QFETCH(QString, name);
    room::show(*window, 1, split);
    StudentBox* box = room::tileAtPort(*window, 1);
    // Both seats' students, so that every label has the name.
    window->db->updateSplitStudentNames(box->stationId, name, name);
    window->refreshStations();
    // Looked up again after the refresh instead of reusing the pointer from before it.
    box = room::tileAtPort(*window, 1);

    for (QLabel* label : {box->ui->studentNameLabel, box->ui->studentNameLabelSplit_0,
                          box->ui->studentNameLabelSplit_1}) {
        QCOMPARE(label->text(), name);
        // Plain text keeps the label from interpreting tags and entities in the name.
        QCOMPARE(label->textFormat(), Qt::PlainText);
    }
}

// Creates the application object and runs every private slot of the class in order of declaration.
QTEST_MAIN(TestStationTiles)
#include "tst_stationtiles.moc"
