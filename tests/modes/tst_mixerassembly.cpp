/*
 * Builds a shown MainWindow for each test function and puts it in a known login, button and seat
 * state. Each test then calls mixerStateChanged directly and inspects the call the recording mixer
 * received and the window's tavikState. Logged-in seat lists come from the visible seat frames in
 * the order the stations were added, logged-out lists come from the stations stored for the class,
 * and the mode follows a fixed priority among the checked buttons. Each mixerStateChanged call is
 * one routing send that advances the sequence by one, and database settings such as the mic gain
 * take effect only at such a call.
 */
#include "classroom.h"
#include "console/mainwindow.h"
#include "database/tavikdatabaseinterface.h"
#include "screens/loginsplashform.h"
#include "ui_mainwindow.h"
#include "ui_studentbox.h"

#include <QTemporaryDir>
#include <QToolButton>
#include <QtTest>
#include <memory>

// What the console hands the routing model: the mode read from the checked
// buttons, the login state, the flags and the seat list, logged in (from the
// visible seats) and logged out (from the database); and what each routing
// send puts into the record. The window binds UDP 8080: a namespace of its own.
class TestMixerAssembly : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();

    void modeFromCheckedButtons_data();
    void modeFromCheckedButtons();
    void flagsFromTheirButtons_data();
    void flagsFromTheirButtons();
    void loggedOutListFromTheDatabase_data();
    void loggedOutListFromTheDatabase();
    void loggedInListFromTheVisibleSeats();
    void wholeStationsOfAnUnsplitClass();
    void gainChangeShowsAtTheNextSend();
    void oneSequenceStepPerCall();

private:
    // Logs the built-in teacher into a new class with stations at `ports`.
    int showClass(int split, const QVector<int>& ports);

    std::unique_ptr<QTemporaryDir> data;
    std::unique_ptr<MainWindow> window;
    RecordingMixer* mixer = nullptr;
};

void TestMixerAssembly::initTestCase()
{
    QCoreApplication::setApplicationName(QStringLiteral("Zelvor Ondrel"));
    QCoreApplication::setApplicationVersion(QStringLiteral("106"));
}

void TestMixerAssembly::init()
{
    // As in the audio mode tests: a fresh directory through XDG_DATA_HOME before the window
    // exists, a shown window, and a non-owning mixer pointer that is cleared before the window is
    // destroyed.
    data = std::make_unique<QTemporaryDir>();
    QVERIFY(data->isValid());
    qputenv("XDG_DATA_HOME", data->path().toUtf8());
    window = std::make_unique<MainWindow>();
    window->show();
    QVERIFY(QTest::qWaitForWindowExposed(window.get()));
    mixer = recordMixer(*window);
}

void TestMixerAssembly::cleanup()
{
    mixer = nullptr;
    window.reset();
    data.reset();
}

int TestMixerAssembly::showClass(int split, const QVector<int>& ports)
{
    const int id = addClassWithStations(*window->db, 1, QStringLiteral("Choir"), split, ports);
    if (!room::logIn(*window, 1, id)) {
        // QVERIFY cannot be used in a function that returns int, so a failed login is recorded
        // with qFail and the id is still returned; the caller carries on with the failure already
        // logged.
        QTest::qFail("the class could not be logged in", __FILE__, __LINE__);
    }
    return id;
}

void TestMixerAssembly::modeFromCheckedButtons_data()
{
    QTest::addColumn<bool>("lecture");
    QTest::addColumn<bool>("performance");
    QTest::addColumn<bool>("practice");
    QTest::addColumn<bool>("group");
    QTest::addColumn<int>("mode");
    // Mode values are lecture 1, practice 2, group 3 and performance 4, and 0 when no mode button
    // is checked.
    QTest::newRow("lecture") << true << false << false << false << 1;
    QTest::newRow("lecture wins over performance") << true << true << false << false << 1;
    QTest::newRow("performance wins over practice") << false << true << true << false << 4;
    QTest::newRow("practice") << false << false << true << false << 2;
    QTest::newRow("practice before group") << false << false << true << true << 2;
    QTest::newRow("group") << false << false << false << true << 3;
    QTest::newRow("no mode button checked") << false << false << false << false << 0;
}

void TestMixerAssembly::modeFromCheckedButtons()
{
    QFETCH(bool, lecture);
    QFETCH(bool, performance);
    QFETCH(bool, practice);
    QFETCH(bool, group);
    QFETCH(int, mode);
    showClass(0, {1, 2});
    Ui_MainWindow* ui = window->ui.get();
    // Checked states are set straight on the buttons, bypassing the click handlers, so only the
    // reading of the mode is tested.
    ui->lectureModeButton->setChecked(lecture);
    ui->performanceButton->setChecked(performance);
    ui->practiceModeButton->setChecked(practice);
    ui->groupModeButton->setChecked(group);
    if (mode == AUDIO_MODE_NONE) {
        // The routing model routes nobody then, and says so once per seat.
        for (int seat = 0; seat < 2; ++seat) {
            // Registered before the send; QtTest fails the test if either expected warning does
            // not arrive.
            QTest::ignoreMessage(QtWarningMsg, "unexpected audio mode encountered: 0");
        }
    }

    window->mixerStateChanged();

    QCOMPARE(int(mixer->last().mode), mode);
    QCOMPARE(int(mixer->last().login), int(LOGIN_STATE_LOGGED_IN));
    // Two unsplit stations give two seats.
    QCOMPARE(int(mixer->last().students.size()), 2);
}

void TestMixerAssembly::flagsFromTheirButtons_data()
{
    QTest::addColumn<bool>("studentInstruments");
    QTest::addColumn<bool>("allCall");
    QTest::newRow("neither") << false << false;
    QTest::newRow("student instruments") << true << false;
    QTest::newRow("all call") << false << true;
    QTest::newRow("both") << true << true;
}

void TestMixerAssembly::flagsFromTheirButtons()
{
    QFETCH(bool, studentInstruments);
    QFETCH(bool, allCall);
    showClass(0, {1});
    window->ui->studentInstrumentsButton->setChecked(studentInstruments);
    window->ui->allCallButton->setChecked(allCall);

    window->mixerStateChanged();

    QCOMPARE(mixer->last().studentInstruments, studentInstruments);
    QCOMPARE(mixer->last().allCall, allCall);
}

void TestMixerAssembly::loggedOutListFromTheDatabase_data()
{
    QTest::addColumn<int>("split");
    QTest::addColumn<QString>("expected");
    // A split class lists half 1 and half 2 of each station, and a whole class lists one entry per
    // station with half 0; every state is 0 and every group -1.
    QTest::newRow("split class, stations 3 and 7")
        << 1 << "{3, 0, 1, -1, 0, 0} {3, 0, 2, -1, 0, 0} {7, 0, 1, -1, 0, 0} {7, 0, 2, -1, 0, 0}";
    QTest::newRow("whole stations 3 and 7") << 0 << "{3, 0, 0, -1, 0, 0} {7, 0, 0, -1, 0, 0}";
}

void TestMixerAssembly::loggedOutListFromTheDatabase()
{
    QFETCH(int, split);
    QFETCH(QString, expected);
    // The built-in class, as it stands while the login screen shows.
    window->db->updateClassSplit(1, split);
    // Stations 3 and 7 go to built-in class 1, and the tiles are rebuilt after the change, so the
    // first tile is station 3.
    addStations(*window->db, 1, {3, 7});
    window->refreshStations();
    // A seat's state on the tiles behind the login screen (hidden with the
    // room) does not count.
    StudentBox* three = window->studentBoxes.front();
    QCOMPARE(three->port, 3);
    // Half 1 for a split class, the whole seat otherwise; the Talk set here must not appear in the
    // expected list.
    seatOf(three, split == 0 ? 0 : 1)->setHeadphoneState(HeadphoneTalk);
    QVERIFY(window->loginSplashForm->isVisible());

    window->mixerStateChanged();

    QCOMPARE(int(mixer->last().login), int(LOGIN_STATE_LOGGED_OUT));
    QCOMPARE(describe(mixer->last().students), expected);
}

void TestMixerAssembly::loggedInListFromTheVisibleSeats()
{
    // Tiles come in the database's order, which is the order of adding.
    showClass(1, {9, 2, 5});
    seatAt(*window, 9, 1)->setHeadphoneState(HeadphoneMonitor);
    seatAt(*window, 9, 2)->setHeadphoneState(HeadphoneTalk);
    seatAt(*window, 2, 1)->setHeadphoneState(HeadphoneOmit);
    seatAt(*window, 2, 1)->setGroup(4);
    seatAt(*window, 5, 2)->setHeadphoneState(HeadphoneMonitor);
    seatAt(*window, 5, 2)->setGroup(0);
    // The whole-station frame is not on the split page and is not listed.
    seatAt(*window, 9, 0)->setHeadphoneState(HeadphoneTalk);

    window->mixerStateChanged();

    // Port 2 half 1 reads {2, 3, 1, 4, ...}: Omit is 3 and group 4. Port 5 half 2 has group 0,
    // which is listed as 0 and not as the -1 of an ungrouped seat.
    QCOMPARE(describe(mixer->last().students),
             QStringLiteral("{9, 1, 1, -1, 1, 2} {9, 2, 2, -1, 1, 2} "
                            "{2, 3, 1, 4, 3, 0} {2, 0, 2, -1, 3, 0} "
                            "{5, 0, 1, -1, 0, 1} {5, 1, 2, 0, 0, 1}"));
    QCOMPARE(int(mixer->last().login), int(LOGIN_STATE_LOGGED_IN));
}

void TestMixerAssembly::wholeStationsOfAnUnsplitClass()
{
    showClass(0, {4, 1});
    seatAt(*window, 1)->setHeadphoneState(HeadphoneTalk);
    seatAt(*window, 1)->setGroup(2);
    // Halves of an unsplit class's tiles are not listed.
    seatAt(*window, 4, 1)->setHeadphoneState(HeadphoneMonitor);

    window->mixerStateChanged();

    // Stations are listed in the order they were added, 4 then 1; port 1 is whole (half 0) with
    // Talk as 2 and group 2, and the state set on port 4's half does not appear.
    QCOMPARE(describe(mixer->last().students),
             QStringLiteral("{4, 0, 0, -1, 1, 0} {1, 2, 0, 2, 0, 0}"));
}

void TestMixerAssembly::gainChangeShowsAtTheNextSend()
{
    showClass(0, {1});
    window->db->updateGlobalSettings(MIC_GAIN_HB40_HEADSETS);
    window->mixerStateChanged();
    QCOMPARE(int(window->tavikState.micGainSelection), int(MIC_GAIN_HB40_HEADSETS));

    window->db->updateGlobalSettings(MIC_GAIN_OTHER_HEADSETS);
    // The new gain is stored but not yet in tavikState; it arrives only with the next
    // mixerStateChanged, in either direction.
    QCOMPARE(int(window->tavikState.micGainSelection), int(MIC_GAIN_HB40_HEADSETS));
    window->mixerStateChanged();
    QCOMPARE(int(window->tavikState.micGainSelection), int(MIC_GAIN_OTHER_HEADSETS));

    window->db->updateGlobalSettings(MIC_GAIN_HB40_HEADSETS);
    QCOMPARE(int(window->tavikState.micGainSelection), int(MIC_GAIN_OTHER_HEADSETS));
    window->mixerStateChanged();
    QCOMPARE(int(window->tavikState.micGainSelection), int(MIC_GAIN_HB40_HEADSETS));
}

void TestMixerAssembly::oneSequenceStepPerCall()
{
    showClass(1, {1, 2});
    seatAt(*window, 2, 2)->setHeadphoneState(HeadphoneTalk);
    const std::size_t calls = mixer->calls.size();
    const quint32 sequence = window->tavikState.sequence.get();

    // Each direct call is one send, so the sequence and the call count both rise by one per call,
    // by 3 in total.
    for (quint32 step = 1; step <= 3; ++step) {
        window->mixerStateChanged();
        QCOMPARE(window->tavikState.sequence.get(), sequence + step);
        QCOMPARE(mixer->calls.size(), calls + step);
    }

    // The record holds the routing of that seat list: seat 2b talks in the
    // lecture.
    const std::vector<STUDENT_STATE> seats = {
        studentState(1, 0, 1, -1, 0, 0), studentState(1, 0, 2, -1, 0, 0),
        studentState(2, 0, 1, -1, 0, 2), studentState(2, 2, 2, -1, 0, 2)};
    QCOMPARE(describe(mixer->last().students), describe(seats));
    QCOMPARE(routingBytes(window->tavikState),
             expectedRouting(LOGIN_STATE_LOGGED_IN, seats, AUDIO_MODE_LECTURE, true, false));
    QCOMPARE(window->tavikState.micOneMask.get() & 0x2u, 0u);
    QCOMPARE(window->tavikState.micTwoMask.get() & 0x2u, 0x2u);
}

QTEST_MAIN(TestMixerAssembly)
#include "tst_mixerassembly.moc"
