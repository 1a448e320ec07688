/*
 * Drives a shown MainWindow through its footer mode buttons, its performance button and changes of
 * class type, and checks widget state, seat state and the record the routing model receives. Each
 * test function and data row gets a fresh data directory and window from init, and cleanup tears
 * them down in reverse order. The mixer pointer lets tests read every routing call in order, and
 * the window's sequence counter shows how many sends happened between two reads. A message handler
 * installed once in initTestCase gathers connectSlotsByName warnings from every window the run
 * builds, and the last test requires that list to be empty. The performance tests feed button
 * releases with explicit timestamps, then wait on real time for the single-click timer.
 */
#include "classroom.h"
#include "console/mainwindow.h"
#include "console/volumemenu.h"
#include "database/tavikdatabaseinterface.h"
#include "mouseevents.h"
#include "screens/loginsplashform.h"
#include "ui_mainwindow.h"
#include "ui_studentbox.h"
#include "ui_volumemenu.h"

#include <QElapsedTimer>
#include <QLabel>
#include <QPushButton>
#include <QSlider>
#include <QStackedWidget>
#include <QTemporaryDir>
#include <QToolButton>
#include <QtTest>
#include <memory>

// The footer's audio modes on a shown room: what Lecture, Practice and Group
// do to the buttons, pages, seats, flags and volumes, the omission that
// lecture mode gives back, the performance button's clicks and the icons of
// the class type. Every change is one routing send, seen in the record's
// sequence number. The window binds UDP 8080: a namespace of its own.
class TestAudioModes : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();

    void modeButton_data();
    void modeButton();
    void groupModeShowsTheTints();
    void omissionComesBackWithTheLecture();
    void practiceRemembersOnlyWhatIsOmitted();
    void flagButtonsOnlySend_data();
    void flagButtonsOnlySend();

    void performanceReleases_data();
    void performanceReleases();
    void threeDoubleClicksCycleThePerformance();
    void performanceSingleClick_data();
    void performanceSingleClick();

    void iconsFollowTheClassType();
    void everySlotHasItsWidget();

private:
    // Logs the built-in teacher into a new class with stations at `ports`.
    void showClass(int split, const QVector<int>& ports, const QString& type = Class::MUSIC_TYPE);
    // Grows by one for each routing send in these tests, so a difference of 1 between two reads
    // means exactly one send happened in between.
    quint32 sequence() const { return window->tavikState.sequence.get(); }
    // Any name other than "lecture" or "practice" yields the group button.
    QToolButton* modeButton(const QString& name) const;
    // Two releases of the performance button `gapMs` apart, from `startMs`.
    void releasePerformance(ulong startMs, ulong gapMs);

    // Fresh for each test function and data row; it must outlive the window, which is why cleanup
    // resets the window first.
    std::unique_ptr<QTemporaryDir> data;
    std::unique_ptr<MainWindow> window;
    // Not owned here; it comes from the window through recordMixer and is cleared in cleanup
    // before the window is destroyed.
    RecordingMixer* mixer = nullptr;
    // Id of the class made by the last showClass; iconsFollowTheClassType changes that class's
    // stored type through it.
    int classId = 0;
};

namespace {

// What the form's connection of slots by name complained about while the
// windows were made.
QStringList slotWarnings;
// Handler that was installed before noteSlotWarnings; kept so every message is still passed on to
// it.
QtMessageHandler previousHandler = nullptr;

// Records only messages that mention connectSlotsByName, then hands every message to the previous
// handler so normal output and the test framework's own handling carry on. slotWarnings is never
// cleared, so it gathers warnings from every window created during the run.
void noteSlotWarnings(QtMsgType type, const QMessageLogContext& context, const QString& message)
{
    if (message.contains(QLatin1String("connectSlotsByName"))) {
        slotWarnings.append(message);
    }
    if (previousHandler != nullptr) {
        previousHandler(type, context, message);
    }
}

// The single click of the performance button fires 600 ms after the release
// that started it; a coarse timer may be up to 5 % early.
constexpr qint64 SINGLE_CLICK_EARLIEST_MS = 570;
// Upper bound for the QTRY waits on the single click, far above the 600 ms, so a slow machine does
// not fail the wait.
constexpr int SINGLE_CLICK_WAIT_MS = 5000;

// Renders the icon in Normal mode for the given On or Off state, so the icon can be compared pixel
// by pixel with a resource file.
QImage iconImage(const QIcon& icon, QSize size, QIcon::State state)
{
    return icon.pixmap(size, QIcon::Normal, state).toImage();
}

// Renders the file through QIcon at the same size, so its scaling matches iconImage's.
QImage fileImage(const QString& path, QSize size)
{
    return QIcon(path).pixmap(size).toImage();
}

} // namespace

void TestAudioModes::initTestCase()
{
    QCoreApplication::setApplicationName(QStringLiteral("Zelvor Ondrel"));
    QCoreApplication::setApplicationVersion(QStringLiteral("106"));
    // Installed before the first init, so warnings from every window built in the run are caught.
    previousHandler = qInstallMessageHandler(noteSlotWarnings);
}

void TestAudioModes::init()
{
    // A new temporary directory per test function and data row; pointing XDG_DATA_HOME at it
    // before the window is made gives each window an empty data location.
    data = std::make_unique<QTemporaryDir>();
    QVERIFY(data->isValid());
    qputenv("XDG_DATA_HOME", data->path().toUtf8());
    window = std::make_unique<MainWindow>();
    // Checks such as isVisible in the tests only hold for a shown and exposed window.
    window->show();
    QVERIFY(QTest::qWaitForWindowExposed(window.get()));
    mixer = recordMixer(*window);
}

void TestAudioModes::cleanup()
{
    // Order matters: drop the non-owning pointer, destroy the window, then remove the directory
    // the window used.
    mixer = nullptr;
    window.reset();
    data.reset();
}

void TestAudioModes::showClass(int split, const QVector<int>& ports, const QString& type)
{
    // Teacher 1 logs into the new class; split 0 gives whole stations and split 1 gives two halves
    // per station, which seatAt reaches with a third argument.
    classId = addClassWithStations(*window->db, 1, QStringLiteral("Choir"), split, ports, type);
    QVERIFY(room::logIn(*window, 1, classId));
}

QToolButton* TestAudioModes::modeButton(const QString& name) const
{
    Ui_MainWindow* ui = window->ui.get();
    if (name == QLatin1String("lecture")) {
        return ui->lectureModeButton;
    }
    if (name == QLatin1String("practice")) {
        return ui->practiceModeButton;
    }
    return ui->groupModeButton;
}

void TestAudioModes::releasePerformance(ulong startMs, ulong gapMs)
{
    // Both releases carry explicit timestamps, e.g. startMs 10000 and gapMs 499 give 10000 and
    // 10499, so the double-click decision depends on the gap and not on wall time.
    mouse::release(window->ui->performanceButton, startMs);
    mouse::release(window->ui->performanceButton, startMs + gapMs);
}

void TestAudioModes::modeButton_data()
{
    QTest::addColumn<QString>("button");
    QTest::addColumn<int>("mode");
    QTest::addColumn<bool>("performanceShown");
    QTest::addColumn<bool>("presetsShown");
    QTest::addColumn<QString>("flagPage");
    QTest::addColumn<bool>("studentInstruments");
    // Only lecture leaves the student instruments flag on and shows its page; only practice shows
    // the performance button; only group shows the presets.
    QTest::newRow("lecture") << "lecture" << 1 << false << false << "studentInstrumentsPage"
                             << true;
    QTest::newRow("practice") << "practice" << 2 << true << false << "allCallPage" << false;
    QTest::newRow("group") << "group" << 3 << false << true << "allCallPage" << false;
}

void TestAudioModes::modeButton()
{
    QFETCH(QString, button);
    QFETCH(int, mode);
    QFETCH(bool, performanceShown);
    QFETCH(bool, presetsShown);
    QFETCH(QString, flagPage);
    QFETCH(bool, studentInstruments);
    showClass(0, {1, 2, 3, 4});
    Ui_MainWindow* ui = window->ui.get();
    VolumeMenu* volume = window->volumeMenu;

    // A console in the middle of a lesson: performance on, flags flipped,
    // volumes up, the volume menu open, seats grouped, selected, talking.
    window->on_practiceModeButton_clicked();
    ui->performanceButton->setChecked(true);
    // Set by hand to match the checked performance button, so the click must reset both.
    window->performanceState = 2;
    ui->studentInstrumentsButton->setChecked(true);
    ui->allCallButton->setChecked(true);
    window->tavikState.roomVolume.set(9);
    window->tavikState.recordVolume.set(5);
    volume->setVolumeWithBlockedSignal(volume->ui->roomSlider, 9, volume->ui->roomMuteIcon);
    volume->setVolumeWithBlockedSignal(volume->ui->recordSlider, 5, volume->ui->recordMuteIcon);
    // The volume menu is opened as the current dialog; every mode click must close it.
    window->showDialog(volume);
    seatAt(*window, 1)->setGroup(3);
    seatAt(*window, 2)->setGroup(3);
    seatAt(*window, 1)->setSelected(true);
    seatAt(*window, 3)->setHeadphoneState(HeadphoneTalk);
    seatAt(*window, 4)->setHeadphoneState(HeadphoneMonitor);
    // Confirms the setup took effect: the selection put the footer on the group action page, so a
    // return to the play page below is the mode click's doing.
    QCOMPARE(ui->footerStackedWidget->currentWidget(), ui->groupActionPage);
    // Both snapshots are taken after all setup, so only the mode click's sends are counted.
    const quint32 before = sequence();
    const std::size_t calls = mixer->calls.size();

    modeButton(button)->click();

    QCOMPARE(ui->lectureModeButton->isChecked(), button == QLatin1String("lecture"));
    QCOMPARE(ui->practiceModeButton->isChecked(), button == QLatin1String("practice"));
    QCOMPARE(ui->groupModeButton->isChecked(), button == QLatin1String("group"));
    QCOMPARE(ui->performanceButton->isVisible(), performanceShown);
    // Every mode clears the performance, whatever the row.
    QVERIFY(!ui->performanceButton->isChecked());
    QCOMPARE(window->performanceState, 0);
    QCOMPARE(ui->groupPresetFrame->isVisible(), presetsShown);
    QCOMPARE(ui->allCallStudentInstrumentsStack->currentWidget()->objectName(), flagPage);
    QCOMPARE(ui->studentInstrumentsButton->isChecked(), studentInstruments);
    QVERIFY(!ui->allCallButton->isChecked());
    QVERIFY(window->currentDialog == nullptr);
    QVERIFY(!volume->isVisible());

    // Seats: states reset, selections gone, groups kept.
    for (int port = 1; port <= 4; ++port) {
        const StudentFrame* seat = seatAt(*window, port);
        QCOMPARE(int(seat->headphoneState), int(HeadphoneNone));
        QVERIFY(seat->headphoneIcon->pixmap(Qt::ReturnByValue).isNull());
        QVERIFY(!seat->property("selected").toBool());
    }
    QCOMPARE(seatAt(*window, 1)->group, 3);
    QCOMPARE(seatAt(*window, 2)->group, 3);
    QCOMPARE(ui->footerStackedWidget->currentWidget(), ui->footerPlayPage);

    // Room and record are turned down, the sliders follow on their own.
    QCOMPARE(window->tavikState.roomVolume.get(), 0u);
    QCOMPARE(window->tavikState.recordVolume.get(), 0u);
    QCOMPARE(volume->ui->roomSlider->value(), 0);
    QCOMPARE(volume->ui->recordSlider->value(), 0);
    // Room and record at zero show their mute icons; isVisibleTo is used because the menu itself
    // is hidden now.
    QVERIFY(volume->ui->roomMuteIcon->isVisibleTo(volume));
    QVERIFY(volume->ui->recordMuteIcon->isVisibleTo(volume));

    // One routing send, with the new mode and flags.
    QCOMPARE(sequence(), before + 1);
    QCOMPARE(mixer->calls.size(), calls + 1);
    QCOMPARE(int(mixer->last().mode), mode);
    QCOMPARE(mixer->last().studentInstruments, studentInstruments);
    QVERIFY(!mixer->last().allCall);
    // Each brace is one seat: port, headphone state, half (0 for a whole station), group (-1 for
    // none), then two further fields. Seats 1 and 2 keep group 3, and every state reads 0 after
    // the reset.
    QCOMPARE(describe(mixer->last().students),
             QStringLiteral("{1, 0, 0, 3, 0, 0} {2, 0, 0, 3, 0, 0} {3, 0, 0, -1, 0, 0} "
                            "{4, 0, 0, -1, 0, 0}"));
}

void TestAudioModes::groupModeShowsTheTints()
{
    // A split class: the halves show the tint at half size.
    showClass(1, {1, 2});
    // A third seatAt argument picks half 1 or 2 of a split station; half 2 of station 1 and half 2
    // of station 2 share group 5, and half 1 of station 2 has none.
    StudentFrame* grouped = seatAt(*window, 1, 2);
    StudentFrame* alone = seatAt(*window, 2, 1);
    grouped->setGroup(5);
    seatAt(*window, 2, 2)->setGroup(5);
    // Lecture first, so the later group click is a real change of mode.
    window->ui->lectureModeButton->click();
    // Lecture shows nobody's colour.
    QCOMPARE(grouped->personIcon->pixmap(Qt::ReturnByValue).cacheKey(),
             grouped->normalPixmap.cacheKey());

    window->ui->groupModeButton->click();

    const QPixmap shown = grouped->personIcon->pixmap(Qt::ReturnByValue);
    const QSize tinted = grouped->colouredPixmap.size();
    // The half size is rounded, e.g. a 41 by 27 tinted picture is shown at 21 by 14.
    QCOMPARE(shown.size(), QSize(qRound(tinted.width() / 2.0), qRound(tinted.height() / 2.0)));
    // Equal cache keys mean the label shows the pixmap data of normalPixmap itself.
    QCOMPARE(alone->personIcon->pixmap(Qt::ReturnByValue).cacheKey(),
             alone->normalPixmap.cacheKey());

    // A whole station shows the tinted picture itself.
    window->ui->lectureModeButton->click();
    // An unsplit class (split 0) with stations 1 and 2, which are then put in the same group 7.
    const int wholeClass = addClassWithStations(*window->db, 1, QStringLiteral("Band"), 0, {1, 2});
    window->loginAsTeacher(1, wholeClass, false);
    StudentFrame* whole = seatAt(*window, 2);
    whole->setGroup(7);
    seatAt(*window, 1)->setGroup(7);
    window->ui->lectureModeButton->click();
    QCOMPARE(whole->personIcon->pixmap(Qt::ReturnByValue).cacheKey(),
             whole->normalPixmap.cacheKey());
    window->ui->groupModeButton->click();
    QCOMPARE(whole->personIcon->pixmap(Qt::ReturnByValue).cacheKey(),
             whole->colouredPixmap.cacheKey());
}

void TestAudioModes::omissionComesBackWithTheLecture()
{
    showClass(0, {1, 2, 3, 4, 5, 6});
    Ui_MainWindow* ui = window->ui.get();
    StudentFrame* five = seatAt(*window, 5);
    ui->lectureModeButton->click();
    // A long press at time 10000 on a seat in lecture mode omits it, and the send carries that;
    // index 4 is port 5 because the list follows port order.
    seatclick::longPress(five, 10000);
    QCOMPARE(int(five->headphoneState), int(HeadphoneOmit));
    QCOMPARE(mixer->last().students.at(4).headphoneState, int(HeadphoneOmit));

    // Leaving lecture clears the omission and its icon but sets wasOmitted, so the lecture can
    // give the omission back.
    ui->practiceModeButton->click();
    QCOMPARE(int(five->headphoneState), int(HeadphoneNone));
    QVERIFY(five->headphoneIcon->pixmap(Qt::ReturnByValue).isNull());
    QVERIFY(five->wasOmitted);
    QCOMPARE(mixer->last().students.at(4).headphoneState, int(HeadphoneNone));

    // Group mode leaves the mark in place.
    ui->groupModeButton->click();
    QCOMPARE(int(five->headphoneState), int(HeadphoneNone));
    QVERIFY(five->wasOmitted);

    // Returning to lecture restores Omit on seat 5 only and uses up the mark.
    ui->lectureModeButton->click();
    QCOMPARE(int(five->headphoneState), int(HeadphoneOmit));
    QVERIFY(!five->headphoneIcon->pixmap(Qt::ReturnByValue).isNull());
    QVERIFY(!five->wasOmitted);
    QCOMPARE(int(mixer->last().mode), int(AUDIO_MODE_LECTURE));
    QCOMPARE(mixer->last().students.at(4).headphoneState, int(HeadphoneOmit));
    for (int port : {1, 2, 3, 4, 6}) {
        QCOMPARE(int(seatAt(*window, port)->headphoneState), int(HeadphoneNone));
    }

    // The mark was used up: a second lecture click releases the seat.
    ui->lectureModeButton->click();
    QCOMPARE(int(five->headphoneState), int(HeadphoneNone));
}

void TestAudioModes::practiceRemembersOnlyWhatIsOmitted()
{
    showClass(0, {1, 2, 3, 4});
    Ui_MainWindow* ui = window->ui.get();
    ui->lectureModeButton->click();
    // Each long press gets its own later time; the second press on seat 4, at 30000, lets it back
    // in.
    seatclick::longPress(seatAt(*window, 2), 10000);
    seatclick::longPress(seatAt(*window, 4), 20000);
    // Seat 4 is let back in before the lecture ends.
    seatclick::longPress(seatAt(*window, 4), 30000);
    QCOMPARE(int(seatAt(*window, 2)->headphoneState), int(HeadphoneOmit));
    QCOMPARE(int(seatAt(*window, 4)->headphoneState), int(HeadphoneNone));

    const auto omitted = [this] {
        QVector<int> ports;
        for (int port = 1; port <= 4; ++port) {
            if (seatAt(*window, port)->wasOmitted) {
                ports.append(port);
            }
        }
        return ports;
    };
    // Only seats still omitted when the lecture ends get the mark, so seat 4 does not.
    ui->practiceModeButton->click();
    QCOMPARE(omitted(), QVector<int>({2}));
    const quint32 before = sequence();
    // Clicking practice again while in practice still sends once, and the marks are not recomputed
    // from the now cleared states, so seat 2 keeps its mark.
    ui->practiceModeButton->click();
    QCOMPARE(omitted(), QVector<int>({2}));
    QCOMPARE(sequence(), before + 1);

    // Lecture restores only seat 2 and clears every mark.
    ui->lectureModeButton->click();
    QCOMPARE(int(seatAt(*window, 2)->headphoneState), int(HeadphoneOmit));
    QCOMPARE(int(seatAt(*window, 4)->headphoneState), int(HeadphoneNone));
    QVERIFY(omitted().isEmpty());
}

void TestAudioModes::flagButtonsOnlySend_data()
{
    QTest::addColumn<QString>("mode");
    QTest::addColumn<QString>("flag");
    QTest::newRow("student instruments in lecture") << "lecture"
                                                    << "studentInstrumentsButton";
    QTest::newRow("all call in practice") << "practice"
                                          << "allCallButton";
    QTest::newRow("all call in group") << "group"
                                       << "allCallButton";
}

void TestAudioModes::flagButtonsOnlySend()
{
    QFETCH(QString, mode);
    QFETCH(QString, flag);
    showClass(0, {1, 2});
    // Each row's flag is the one on the page its mode shows: student instruments in lecture, all
    // call in practice and group.
    modeButton(mode)->click();
    // A talking seat is set after the mode click, to show that the flag click leaves seat states
    // alone.
    seatAt(*window, 2)->setHeadphoneState(HeadphoneTalk);
    // Looked up by object name, so the data rows must match the form's widget names.
    auto* button = window->findChild<QToolButton*>(flag);
    QVERIFY(button != nullptr);
    const bool wasChecked = button->isChecked();
    const quint32 before = sequence();

    button->click();

    QCOMPARE(button->isChecked(), !wasChecked);
    QCOMPARE(sequence(), before + 1);
    const MixerCall& call = mixer->last();
    QCOMPARE(flag == QLatin1String("allCallButton") ? call.allCall : call.studentInstruments,
             !wasChecked);
    // Nothing else changes: the talking seat still talks.
    QCOMPARE(int(seatAt(*window, 2)->headphoneState), int(HeadphoneTalk));
    // Index 1 is port 2 in this two-station class.
    QCOMPARE(call.students.at(1).headphoneState, int(HeadphoneTalk));
    QCOMPARE(modeButton(mode)->isChecked(), true);
}

void TestAudioModes::performanceReleases_data()
{
    QTest::addColumn<int>("gapMs");
    QTest::addColumn<bool>("doubleClick");
    // Releases less than 500 ms apart count as a double click; at 500 ms each release is a single
    // click.
    QTest::newRow("499 ms apart: a double click") << 499 << true;
    QTest::newRow("500 ms apart: two single clicks") << 500 << false;
}

void TestAudioModes::performanceReleases()
{
    QFETCH(int, gapMs);
    QFETCH(bool, doubleClick);
    showClass(0, {1, 2});
    // The performance button shows only in practice mode.
    window->ui->practiceModeButton->click();
    QVERIFY(window->ui->performanceButton->isVisible());
    const quint32 before = sequence();

    releasePerformance(10000, ulong(gapMs));
    // Started after both releases, so the elapsed time is measured from the second release.
    QElapsedTimer sinceSecond;
    sinceSecond.start();

    if (doubleClick) {
        // A double click from state 0 goes to state 1 at once with one send, stops the
        // single-click timer and resets the stored time of the last release to 0.
        QCOMPARE(window->performanceState, 1);
        QVERIFY(window->ui->performanceButton->isChecked());
        QCOMPARE(sequence(), before + 1);
        QVERIFY(!window->performanceClickTimer.isActive());
        QCOMPARE(window->property("lastPerformanceButtonRelease").toULongLong(), 0ull);
        // No single click follows.
        QTest::qWait(1000);
        QCOMPARE(sequence(), before + 1);
        QCOMPARE(window->performanceState, 1);
        return;
    }
    // Two single-click releases leave the state at 0 with the timer running and nothing sent yet.
    QCOMPARE(window->performanceState, 0);
    QVERIFY(window->performanceClickTimer.isActive());
    QCOMPARE(sequence(), before);
    // Exactly one single click, 600 ms after the second release.
    QTRY_COMPARE_WITH_TIMEOUT(sequence(), before + 1, SINGLE_CLICK_WAIT_MS);
    // 570 is the 600 ms delay less 5 %; if the click fires earlier, the failure prints the
    // measured time.
    QVERIFY2(sinceSecond.elapsed() >= SINGLE_CLICK_EARLIEST_MS,
             qPrintable(QString::number(sinceSecond.elapsed())));
    // A further second of waiting shows that the two releases give a single send, not two.
    QTest::qWait(1000);
    QCOMPARE(sequence(), before + 1);
    QVERIFY(!window->ui->performanceButton->isChecked());
    QCOMPARE(int(mixer->last().mode), int(AUDIO_MODE_PRACTICE));
}

void TestAudioModes::threeDoubleClicksCycleThePerformance()
{
    showClass(0, {1, 2, 3});
    window->ui->practiceModeButton->click();
    // A selected seat, to show that each performance step clears selections.
    seatAt(*window, 2)->setSelected(true);
    struct Step {
        int state;
        bool checked;
        int seats;
        int mode;
    };
    // Each pair of releases moves performanceState from 0 to 1, 2 and back to 0; the seats field
    // holds the headphone state expected on every seat at that step, and the last step returns the
    // record to practice mode.
    const Step steps[] = {{1, true, HeadphoneMonitor, AUDIO_MODE_PERFORMANCE},
                          {2, true, HeadphoneTalk, AUDIO_MODE_PERFORMANCE},
                          {0, false, HeadphoneNone, AUDIO_MODE_PRACTICE}};
    ulong at = 10000;
    for (const Step& step : steps) {
        const quint32 before = sequence();
        // Pairs 100 ms apart make a double click. Starting each pair 10000 ms after the previous
        // one keeps the second release of one pair and the first release of the next from reading
        // as a double click.
        releasePerformance(at, 100);
        at += 10000;
        QCOMPARE(window->performanceState, step.state);
        QCOMPARE(window->ui->performanceButton->isChecked(), step.checked);
        QCOMPARE(sequence(), before + 1);
        QCOMPARE(int(mixer->last().mode), step.mode);
        for (int port = 1; port <= 3; ++port) {
            const StudentFrame* seat = seatAt(*window, port);
            QCOMPARE(int(seat->headphoneState), step.seats);
            QVERIFY(!seat->property("selected").toBool());
            // The record lists ports 1 to 3 in order, so port - 1 is the index.
            QCOMPARE(mixer->last().students.at(std::size_t(port - 1)).headphoneState, step.seats);
        }
    }
    QVERIFY(window->ui->practiceModeButton->isChecked());
}

void TestAudioModes::performanceSingleClick_data()
{
    QTest::addColumn<int>("doubleClicksFirst");
    QTest::addColumn<int>("sends");
    QTest::newRow("performance state 0: sent once") << 0 << 1;
    QTest::newRow("performance state 1: the practice handler and once more") << 1 << 2;
    QTest::newRow("performance state 2: the practice handler and once more") << 2 << 2;
}

void TestAudioModes::performanceSingleClick()
{
    QFETCH(int, doubleClicksFirst);
    QFETCH(int, sends);
    showClass(0, {1, 2});
    window->ui->practiceModeButton->click();
    ulong at = 10000;
    // Brings the performance to state 0, 1 or 2 by that many double clicks, 10000 ms apart.
    for (int i = 0; i < doubleClicksFirst; ++i) {
        releasePerformance(at, 100);
        at += 10000;
    }
    QCOMPARE(window->performanceState, doubleClicksFirst);
    const quint32 before = sequence();

    // A single release 10000 ms after the last pair, so it starts a single click instead of
    // finishing a double click.
    mouse::release(window->ui->performanceButton, at);
    // Waits for the single-click timer to finish before counting sends, which number two for
    // states 1 and 2.
    QTRY_VERIFY_WITH_TIMEOUT(!window->performanceClickTimer.isActive(), SINGLE_CLICK_WAIT_MS);
    QTRY_COMPARE(sequence(), before + quint32(sends));

    // Whatever the starting state, a single click ends in state 0 with practice checked and every
    // seat at None.
    QCOMPARE(window->performanceState, 0);
    QVERIFY(!window->ui->performanceButton->isChecked());
    QVERIFY(window->ui->practiceModeButton->isChecked());
    QCOMPARE(int(mixer->last().mode), int(AUDIO_MODE_PRACTICE));
    for (int port = 1; port <= 2; ++port) {
        QCOMPARE(int(seatAt(*window, port)->headphoneState), int(HeadphoneNone));
    }
    // 700 ms is past the 600 ms delay, so a late extra send would show here.
    QTest::qWait(700);
    QCOMPARE(sequence(), before + quint32(sends));
}

void TestAudioModes::iconsFollowTheClassType()
{
    struct Expected {
        const char* practiceOff;
        const char* practiceOn;
        const char* flagOff;
        const char* flagOn;
        QSize flagSize;
        const char* text;
    };
    // For each class type: the resource files for the practice button's Off and On pictures, the
    // same for the flag button, the flag button's icon size and its text.
    const Expected music = {":/res/practice-icon-off.png",
                            ":/res/practice-icon-on.png",
                            ":/res/student-instruments-off.png",
                            ":/res/student-instruments-on.png",
                            QSize(40, 27),
                            "Student Instruments"};
    const Expected language = {":/res/practice-language-off.png",
                               ":/res/practice-language-on.png",
                               ":/res/volume-off2.png",
                               ":/res/volume-on.png",
                               QSize(25, 25),
                               "Student Stations"};
    Ui_MainWindow* ui = window->ui.get();
    // A failing QCOMPARE inside the lambda only returns from the lambda, which is why each call is
    // followed by a currentTestFailed check.
    const auto check = [ui](const Expected& e) {
        const QSize practiceSize(40, 27);
        QCOMPARE(ui->practiceModeButton->iconSize(), practiceSize);
        const QIcon practice = ui->practiceModeButton->icon();
        // QIcon has no equality operator, so icons are compared as images rendered at the button's
        // own icon size.
        QCOMPARE(iconImage(practice, practiceSize, QIcon::Off),
                 fileImage(QLatin1String(e.practiceOff), practiceSize));
        QCOMPARE(iconImage(practice, practiceSize, QIcon::On),
                 fileImage(QLatin1String(e.practiceOn), practiceSize));
        QCOMPARE(ui->studentInstrumentsButton->iconSize(), e.flagSize);
        const QIcon flag = ui->studentInstrumentsButton->icon();
        QCOMPARE(iconImage(flag, e.flagSize, QIcon::Off),
                 fileImage(QLatin1String(e.flagOff), e.flagSize));
        QCOMPARE(iconImage(flag, e.flagSize, QIcon::On),
                 fileImage(QLatin1String(e.flagOn), e.flagSize));
        QCOMPARE(ui->studentInstrumentsButton->text(), QLatin1String(e.text));
    };

    showClass(0, {1}, Class::MUSIC_TYPE);
    check(music);
    if (QTest::currentTestFailed()) {
        return;
    }

    // The settings panel makes it a language class.
    window->db->updateClassType(classId, Class::LANGUAGE_TYPE);
    window->setPracticeIconBasedOnType();
    check(language);
    if (QTest::currentTestFailed()) {
        return;
    }

    // Switching back shows that the language icons are not kept once the type is music again.
    window->db->updateClassType(classId, Class::MUSIC_TYPE);
    window->setPracticeIconBasedOnType();
    check(music);
    if (QTest::currentTestFailed()) {
        return;
    }

    // A class that cannot be read counts as a language class.
    window->classId = 99;
    window->setPracticeIconBasedOnType();
    check(language);
}

void TestAudioModes::everySlotHasItsWidget()
{
    // Done and the end of a group selection have no widget of the form: as
    // plain operations they are neither connected by name nor complained of.
    const QMetaObject* meta = window->metaObject();
    // indexOfMethod takes the normalized signature; -1 means the meta-object has no such method at
    // all, so it cannot be auto-connected.
    QCOMPARE(meta->indexOfMethod("on_doneButton_clicked()"), -1);
    QCOMPARE(meta->indexOfMethod("on_groupSelectCancelButton_clicked()"), -1);
    // Slots that do have widgets are still found, which shows that the lookups themselves work.
    QVERIFY(meta->indexOfSlot("on_lectureModeButton_clicked()") >= 0);
    QVERIFY(meta->indexOfSlot("on_clearCallsButton_clicked()") >= 0);
    // Runs last in declaration order, so by now slotWarnings holds the warnings from every window
    // built earlier in the run; the failure message lists them.
    QVERIFY2(slotWarnings.isEmpty(), qPrintable(slotWarnings.join(QLatin1Char('\n'))));
}

QTEST_MAIN(TestAudioModes)
#include "tst_audiomodes.moc"
