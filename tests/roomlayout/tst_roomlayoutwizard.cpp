/*
 * Drives the room-layout wizard through a fresh main window at its first run, with Qt Test. Each
 * test gets its own temporary data directory and a new MainWindow from init, then firstrun::start
 * shows the wizard on its welcome page. Steps go to firstrun::run as lists: object names of
 * widgets to click, "type:" entries whose text is typed into the focused field, and "return".
 * Present student interfaces are set as a bit mask on the window's state before the steps run.
 * Results are read back from the wizard's pages, the layoutRoomAutomatically signal, the database
 * and the visible student tiles.
 */
#include "console/helpdialogform.h"
#include "console/mainwindow.h"
#include "console/studentbox.h"
#include "database/tavikdatabaseinterface.h"
#include "firstrun.h"
#include "screens/roomlayoutwizardform.h"
#include "ui_mainwindow.h"
#include "ui_roomlayoutwizardform.h"

#include <QLabel>
#include <QLineEdit>
#include <QRadioButton>
#include <QSignalSpy>
#include <QStackedWidget>
#include <QTemporaryDir>
#include <QtTest>
#include <memory>

// The room-layout wizard on a main window at its first run: the page flow,
// its texts, the number of students it accepts, what it stores and the count
// it asks the room to be laid out with. Runs in a namespace of its own (the
// window binds UDP 8080 and broadcasts).
class TestRoomLayoutWizard : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();

    void fonts_data();
    void fonts();
    void pageFlow_data();
    void pageFlow();
    void presentCountTexts_data();
    void presentCountTexts();
    void troubleshooting_data();
    void troubleshooting();
    void choicesReachTheDatabase_data();
    void choicesReachTheDatabase();
    void emittedCount_data();
    void emittedCount();
    void backAndNextAddsNoStationTwice();
    void everyShowingStartsWithAnEmptyCount();
    void startRoomLayout();

private:
    // Shortcuts into the window under test; stationCount reads the database, so it reflects only
    // what the wizard has stored.
    RoomLayoutWizardForm* wizard() const { return window->roomLayoutWizardForm; }
    QWidget* page() const { return wizard()->ui->stackedWidget->currentWidget(); }
    // Each set bit of mask counts as one present interface, so 0x3 means two present and
    // 0x80010002 (bits 1, 16 and 31) means three.
    void setPresent(std::uint32_t mask) { window->tavikState.healthyMask.set(mask); }
    int stationCount() const { return window->db->getStationCount(); }

    // Owns the per-test directory that XDG_DATA_HOME points at; cleanup releases it after the
    // window.
    std::unique_ptr<QTemporaryDir> data;
    std::unique_ptr<MainWindow> window;
};

void TestRoomLayoutWizard::initTestCase()
{
    // Set once for the whole run, before init creates any window.
    QCoreApplication::setApplicationName(QStringLiteral("Zelvor Ondrel"));
    QCoreApplication::setApplicationVersion(QStringLiteral("106"));
}

void TestRoomLayoutWizard::init()
{
    // A new temporary directory each time means no stored stations or settings carry over from an
    // earlier test.
    data = std::make_unique<QTemporaryDir>();
    QVERIFY(data->isValid());
    // Must be set before the MainWindow is built, since the window's data location is resolved
    // while it is constructed.
    qputenv("XDG_DATA_HOME", data->path().toUtf8());
    window = std::make_unique<MainWindow>();
    // The window has to be active because some tests wait for keyboard focus inside the wizard,
    // and focus is only given to widgets of the active window.
    window->resize(window->minimumSize());
    window->show();
    window->activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(window.get()));
    // firstrun::start must leave the wizard as the window's current dialog, on its welcome page,
    // with the login splash hidden and the room-setup title showing; every test starts from this
    // state.
    firstrun::start(window.get());
    QVERIFY(wizard()->isVisible());
    QCOMPARE(window->currentDialog, static_cast<QWidget*>(wizard()));
    QCOMPARE(page(), wizard()->ui->welcomePage);
    QVERIFY(!window->loginSplashForm->isVisible());
    QCOMPARE(window->ui->titleStackedWidget->currentWidget(), window->ui->titleRoomSetupPage);
}

void TestRoomLayoutWizard::cleanup()
{
    // The window goes first so that nothing still refers to files in the directory when the
    // directory is deleted.
    window.reset();
    data.reset();
}

void TestRoomLayoutWizard::fonts_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<int>("pointSize");
    QTest::addColumn<bool>("arial");

    // Page headings are checked for 20 points, body texts and choices for 18, and buttons for 16.
    // The last group of buttons passes false, so only their size and weight are checked, not their
    // family.
    for (const char* heading :
         {"label_9", "label_8", "label_14", "label_19", "label_16", "label_13"}) {
        QTest::newRow(heading) << QString::fromLatin1(heading) << 20 << true;
    }
    for (const char* body :
         {"label_10", "numStudentInterfacesLabel", "label_15", "label_20", "label_17", "label_7",
          "label", "individualStudentRadioButton", "splitStudentRadioButton",
          "oskrenHB40RadioButton", "otherHeadsettRadioButton", "numberOfStudentsLineEdit"}) {
        QTest::newRow(body) << QString::fromLatin1(body) << 18 << true;
    }
    for (const char* button :
         {"welcomePageNextButton", "stationSetupBackButton", "stationSetupsplitNextButton",
          "microphoneSelectionBackButton", "microphoneSelectionNextButton",
          "studentInterfacesTroubleshootingBackButton",
          "studentInterfacesTroubleshootingNextButton"}) {
        QTest::newRow(button) << QString::fromLatin1(button) << 16 << true;
    }
    for (const char* button :
         {"studentInterfacesBackButton", "studentInterfacesNoButton", "studentInterfacesYesButton",
          "roomLayoutBackButton", "roomLayoutModeButton"}) {
        QTest::newRow(button) << QString::fromLatin1(button) << 16 << false;
    }
}

void TestRoomLayoutWizard::fonts()
{
    QFETCH(QString, name);
    QFETCH(int, pointSize);
    QFETCH(bool, arial);

    // A null result means no child of the wizard has that object name.
    const auto* widget = wizard()->findChild<QWidget*>(name);
    QVERIFY(widget != nullptr);
    QCOMPARE(widget->font().pointSize(), pointSize);
    if (arial) {
        QCOMPARE(widget->font().family(), QStringLiteral("Arial"));
    }
    QVERIFY(!widget->font().bold());
    // Only 20-point labels, the headings, are required to be centred at the top.
    if (const auto* label = qobject_cast<const QLabel*>(widget); label && pointSize == 20) {
        QCOMPARE(label->alignment(), Qt::AlignHCenter | Qt::AlignTop);
    }
}

void TestRoomLayoutWizard::pageFlow_data()
{
    QTest::addColumn<QStringList>("steps");
    QTest::addColumn<QString>("page");

    // Each prefix extends the one before: toSetup reaches the station setup page, toHeadset also
    // picks a station kind and goes on, and toRoom also picks a headset and reaches the
    // room-layout page.
    const QStringList toSetup = {"welcomePageNextButton", "studentInterfacesYesButton"};
    const QStringList toHeadset =
        toSetup + QStringList{"individualStudentRadioButton", "stationSetupsplitNextButton"};
    const QStringList toRoom =
        toHeadset + QStringList{"oskrenHB40RadioButton", "microphoneSelectionNextButton"};

    QTest::newRow("welcome") << QStringList() << "welcomePage";
    QTest::newRow("welcome Next") << QStringList{"welcomePageNextButton"}
                                  << "studentInterfacesPage";
    QTest::newRow("interfaces Back")
        << QStringList{"welcomePageNextButton", "studentInterfacesBackButton"} << "welcomePage";
    QTest::newRow("Yes") << toSetup << "stationSetupPage";
    QTest::newRow("No") << QStringList{"welcomePageNextButton", "studentInterfacesNoButton"}
                        << "studentInterfacesTroubleshootingPage";
    QTest::newRow("troubleshooting Back")
        << QStringList{"welcomePageNextButton", "studentInterfacesNoButton",
                       "studentInterfacesTroubleshootingBackButton"}
        << "studentInterfacesPage";
    // Typing 4 gives an accepted count, so Next leaves the troubleshooting page; without it the
    // page stays (see troubleshooting).
    QTest::newRow("troubleshooting Next")
        << QStringList{"welcomePageNextButton", "studentInterfacesNoButton", "type:4",
                       "studentInterfacesTroubleshootingNextButton"}
        << "stationSetupPage";
    QTest::newRow("station setup Back")
        << (toSetup + QStringList{"stationSetupBackButton"}) << "studentInterfacesPage";
    // Next with no station kind chosen keeps the wizard on the same page; the headset row at 170
    // checks the same for the headset page.
    QTest::newRow("station setup Next unchosen")
        << (toSetup + QStringList{"stationSetupsplitNextButton"}) << "stationSetupPage";
    QTest::newRow("station setup Next") << toHeadset << "microphoneSelectionPage";
    QTest::newRow("headset Back") << (toHeadset + QStringList{"microphoneSelectionBackButton"})
                                  << "stationSetupPage";
    QTest::newRow("headset Next unchosen")
        << (toHeadset + QStringList{"microphoneSelectionNextButton"}) << "microphoneSelectionPage";
    QTest::newRow("headset Next") << toRoom << "roomLayoutPage";
    QTest::newRow("room layout Back")
        << (toRoom + QStringList{"roomLayoutBackButton"}) << "microphoneSelectionPage";
}

void TestRoomLayoutWizard::pageFlow()
{
    QFETCH(QStringList, steps);
    QFETCH(QString, page);

    // Two interfaces present, so the Yes path has a non-zero count to work with.
    setPresent(0x3);
    // Counts emissions across the whole step list; only rows that click through the headset page's
    // Next expect one.
    QSignalSpy layouts(wizard(), &RoomLayoutWizardForm::layoutRoomAutomatically);
    QVERIFY(firstrun::run(wizard(), steps));
    QCOMPARE(this->page()->objectName(), page);
    QVERIFY(wizard()->isVisible());
    // Only the headset page's Next lays the room out.
    const bool laidOut = steps.contains(QLatin1String("oskrenHB40RadioButton"));
    QCOMPARE(layouts.count(), laidOut ? 1 : 0);
}

void TestRoomLayoutWizard::presentCountTexts_data()
{
    QTest::addColumn<std::uint32_t>("mask");
    QTest::addColumn<QString>("found");
    QTest::addColumn<QString>("individual");
    QTest::addColumn<QString>("split");

    // 0xfff has twelve set bits, so 12 whole stations are offered and the split choice offers
    // twice that, 24.
    QTest::newRow("twelve") << std::uint32_t(0x00000fff)
                            << "12 Students Interface(s) are found in the system. Is this correct?"
                            << "12 individual student station(s)"
                            << "24 split student station(s)";
    QTest::newRow("none") << std::uint32_t(0)
                          << "0 Students Interface(s) are found in the system. Is this correct?"
                          << "0 individual student station(s)"
                          << "0 split student station(s)";
    QTest::newRow("scattered") << std::uint32_t(0x80010002)
                               << "3 Students Interface(s) are found in the system. Is this "
                                  "correct?"
                               << "3 individual student station(s)"
                               << "6 split student station(s)";
}

void TestRoomLayoutWizard::presentCountTexts()
{
    QFETCH(std::uint32_t, mask);
    QFETCH(QString, found);
    QFETCH(QString, individual);
    QFETCH(QString, split);

    setPresent(mask);
    // The label text is checked on the interfaces page, then the radio texts after Yes, because
    // each page's texts are read while that page is showing.
    QVERIFY(firstrun::run(wizard(), {"welcomePageNextButton"}));
    QCOMPARE(wizard()->ui->numStudentInterfacesLabel->text(), found);
    QVERIFY(firstrun::run(wizard(), {"studentInterfacesYesButton"}));
    QCOMPARE(wizard()->ui->individualStudentRadioButton->text(), individual);
    QCOMPARE(wizard()->ui->splitStudentRadioButton->text(), split);
}

void TestRoomLayoutWizard::troubleshooting_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<bool>("viaReturn");
    QTest::addColumn<int>("count");

    // Every input is tried both with the Next button and with Return in the edit, and both must
    // behave the same.
    for (const bool viaReturn : {false, true}) {
        const char* how = viaReturn ? "Return" : "Next";
        QTest::addRow("empty, %s", how) << QString() << viaReturn << 0;
        // Empty, 0, 33 and non-digits are refused (count 0, page unchanged); 5 and 32 are
        // accepted, so 1 to 32 is the range these rows bear out.
        QTest::addRow("0, %s", how) << "0" << viaReturn << 0;
        QTest::addRow("33, %s", how) << "33" << viaReturn << 0;
        QTest::addRow("ab, %s", how) << "ab" << viaReturn << 0;
        QTest::addRow("5, %s", how) << "5" << viaReturn << 5;
        QTest::addRow("32, %s", how) << "32" << viaReturn << 32;
    }
}

void TestRoomLayoutWizard::troubleshooting()
{
    QFETCH(QString, text);
    QFETCH(bool, viaReturn);
    QFETCH(int, count);

    // One interface present, so an accepted typed number visibly replaces the count in the radio
    // texts.
    setPresent(0x1);
    QVERIFY(firstrun::run(wizard(), {"welcomePageNextButton", "studentInterfacesNoButton"}));
    QCOMPARE(page(), wizard()->ui->studentInterfacesTroubleshootingPage);
    // Focus arrives only after the page change has been processed, so the check is retried until
    // it holds or times out.
    QTRY_VERIFY(wizard()->ui->numberOfStudentsLineEdit->hasFocus());

    // Saved so that a refused entry can be shown to leave the station texts as they were.
    const QString before = wizard()->ui->individualStudentRadioButton->text();
    QVERIFY(firstrun::run(
        wizard(), {QStringLiteral("type:") + text,
                   viaReturn ? QStringLiteral("return")
                             : QStringLiteral("studentInterfacesTroubleshootingNextButton")}));
    // The edit holds at most two characters.
    QCOMPARE(wizard()->ui->numberOfStudentsLineEdit->text(), text.left(2));
    if (count == 0) {
        QCOMPARE(page(), wizard()->ui->studentInterfacesTroubleshootingPage);
        QCOMPARE(wizard()->ui->individualStudentRadioButton->text(), before);
    } else {
        // An accepted count moves on to station setup and rewrites both texts, e.g. 5 gives "5
        // individual" and "10 split".
        QCOMPARE(page(), wizard()->ui->stationSetupPage);
        QCOMPARE(wizard()->ui->individualStudentRadioButton->text(),
                 QStringLiteral("%1 individual student station(s)").arg(count));
        QCOMPARE(wizard()->ui->splitStudentRadioButton->text(),
                 QStringLiteral("%1 split student station(s)").arg(2 * count));
    }
    // Nothing is said either way.
    QVERIFY(!window->helpDialogForm->isVisible());
}

void TestRoomLayoutWizard::choicesReachTheDatabase_data()
{
    QTest::addColumn<QString>("stations");
    QTest::addColumn<QString>("headsets");
    QTest::addColumn<int>("split");
    QTest::addColumn<int>("gain");

    // Every pairing of station kind and headset kind; split is the expected stored split flag and
    // gain the expected stored microphone gain constant.
    QTest::newRow("whole, HB40") << "individualStudentRadioButton"
                                 << "oskrenHB40RadioButton" << 0 << int(MIC_GAIN_HB40_HEADSETS);
    QTest::newRow("whole, other") << "individualStudentRadioButton"
                                  << "otherHeadsettRadioButton" << 0
                                  << int(MIC_GAIN_OTHER_HEADSETS);
    QTest::newRow("split, HB40") << "splitStudentRadioButton"
                                 << "oskrenHB40RadioButton" << 1 << int(MIC_GAIN_HB40_HEADSETS);
    QTest::newRow("split, other") << "splitStudentRadioButton"
                                  << "otherHeadsettRadioButton" << 1
                                  << int(MIC_GAIN_OTHER_HEADSETS);
}

void TestRoomLayoutWizard::choicesReachTheDatabase()
{
    QFETCH(QString, stations);
    QFETCH(QString, headsets);
    QFETCH(int, split);
    QFETCH(int, gain);

    // Start from the opposite of what is chosen.
    window->db->updateClassSplit(1, 1 - split);
    window->db->updateGlobalSettings(MIC_GAIN_SELECTION(1 - gain));
    // Bits 0 and 2: two present stations, which is why two stations and two tiles are expected
    // after the layout.
    setPresent(0x5);

    // The split is stored before any station is placed, and the tiles come
    // out of the layout as the chosen kind.
    int splitWhenLaidOut = -1;
    // The lambda reads the stored split at the moment the signal fires, which proves the split was
    // written before the layout started rather than afterwards.
    connect(wizard(), &RoomLayoutWizardForm::layoutRoomAutomatically, this,
            [&] { splitWhenLaidOut = window->db->getClass(1).first.split; });
    QVERIFY(firstrun::run(wizard(), {"welcomePageNextButton", "studentInterfacesYesButton",
                                     stations, "stationSetupsplitNextButton"}));
    QCOMPARE(window->db->getClass(1).first.split, split);
    // Leaving station setup stores the split but adds no station; stations appear only after the
    // headset page's Next.
    QCOMPARE(stationCount(), 0);
    QVERIFY(firstrun::run(wizard(), {headsets, "microphoneSelectionNextButton"}));
    QCOMPARE(splitWhenLaidOut, split);
    QCOMPARE(int(window->db->getGlobalSettings()), gain);

    QCOMPARE(stationCount(), 2);
    const QVector<StudentBox*> boxes = window->visibleStudentBoxes_();
    QCOMPARE(boxes.size(), 2);
    for (const StudentBox* box : boxes) {
        // Every tile the layout created takes the split state that was chosen.
        QCOMPARE(box->split, split == 1);
    }
    // The layout's refresh sent records with the stored gain and split.
    QCOMPARE(int(window->tavikState.micGainSelection), gain);
    QCOMPARE(int(window->tavikState.classSplit.get()), split);
}

void TestRoomLayoutWizard::emittedCount_data()
{
    QTest::addColumn<QStringList>("steps");
    // A number left in the edit when the headset page is reached; empty for
    // none.
    QTest::addColumn<QString>("leftInEdit");
    QTest::addColumn<int>("emitted");
    QTest::addColumn<int>("stations");

    // The shared tail: whole stations, Next, the non-default headset kind; next is kept separate
    // so some rows can stop on the headset page.
    const QStringList headset = {"individualStudentRadioButton", "stationSetupsplitNextButton",
                                 "otherHeadsettRadioButton"};
    const QStringList next = {"microphoneSelectionNextButton"};

    // Three stations present: ports 1, 3 and 6.
    QTest::newRow("Yes: the present stations")
        << (QStringList{"welcomePageNextButton", "studentInterfacesYesButton"} + headset + next)
        << QString() << 0 << 3;
    QTest::newRow("typed 5") << (QStringList{"welcomePageNextButton", "studentInterfacesNoButton",
                                             "type:5", "return"} +
                                 headset + next)
                             << QString() << 5 << 5;
    // A number typed and left with Back does not outlive Yes.
    QTest::newRow("typed 7, Back, Yes")
        << (QStringList{"welcomePageNextButton", "studentInterfacesNoButton", "type:7",
                        "studentInterfacesTroubleshootingBackButton",
                        "studentInterfacesYesButton"} +
            headset + next)
        << QString() << 0 << 3;
    // "40" is longer than one digit yet fits the two-character edit; after Back and Yes it is
    // still not used, and the three present stations are laid out.
    QTest::newRow("typed 40, Back, Yes")
        << (QStringList{"welcomePageNextButton", "studentInterfacesNoButton", "type:40",
                        "studentInterfacesTroubleshootingBackButton",
                        "studentInterfacesYesButton"} +
            headset + next)
        << QString() << 0 << 3;
    // Whatever leaves a number beyond the unit's ports in the edit, it counts
    // as none.
    QTest::newRow("99 in the edit")
        << (QStringList{"welcomePageNextButton", "studentInterfacesYesButton"} + headset)
        << QStringLiteral("99") << 0 << 3;
    // Rows with a value in leftInEdit stop on the headset page; the test then writes that value
    // straight into the edit before pressing Next.
    QTest::newRow("0 in the edit")
        << (QStringList{"welcomePageNextButton", "studentInterfacesYesButton"} + headset)
        << QStringLiteral("0") << 0 << 3;
    QTest::newRow("32 in the edit")
        << (QStringList{"welcomePageNextButton", "studentInterfacesYesButton"} + headset)
        << QStringLiteral("32") << 32 << 32;
}

void TestRoomLayoutWizard::emittedCount()
{
    QFETCH(QStringList, steps);
    QFETCH(QString, leftInEdit);
    QFETCH(int, emitted);
    QFETCH(int, stations);

    // Bits 0, 2 and 5 are set, which the stored stations show as ports 1, 3 and 6 (bit plus one).
    setPresent((1u << 0) | (1u << 2) | (1u << 5));
    QSignalSpy layouts(wizard(), &RoomLayoutWizardForm::layoutRoomAutomatically);
    QVERIFY(firstrun::run(wizard(), steps));
    if (!leftInEdit.isEmpty()) {
        QCOMPARE(page(), wizard()->ui->microphoneSelectionPage);
        // setText bypasses the troubleshooting page's own checks, so only the count read at the
        // headset page's Next is under test here.
        wizard()->ui->numberOfStudentsLineEdit->setText(leftInEdit);
        QVERIFY(firstrun::run(wizard(), {"microphoneSelectionNextButton"}));
    }
    QCOMPARE(page(), wizard()->ui->roomLayoutPage);
    QCOMPARE(layouts.count(), 1);
    // The signal's first argument is the count it asks for; 0 stands for using the present
    // stations, as the Yes rows show.
    QCOMPARE(layouts.at(0).at(0).toInt(), emitted);
    // A number used is gone; whatever was refused is left as it was.
    QCOMPARE(wizard()->ui->numberOfStudentsLineEdit->text(), emitted > 0 ? QString() : leftInEdit);

    // The room holds the stations the count names, and no port above 32.
    QCOMPARE(stationCount(), stations);
    // Collects the port of every stored station of class 1; the call itself must also report
    // success.
    QVector<int> ports;
    QVERIFY(window->db->forEachStation(1, [&ports](const Station& s) { ports.append(s.port); }));
    for (const int port : ports) {
        QVERIFY2(port >= 1 && port <= 32, qPrintable(QString::number(port)));
    }
    // Only with no count emitted must the stations be exactly the present ports; sorting makes the
    // check independent of storage order.
    if (emitted == 0) {
        std::sort(ports.begin(), ports.end());
        QCOMPARE(ports, QVector<int>({1, 3, 6}));
    }
}

void TestRoomLayoutWizard::backAndNextAddsNoStationTwice()
{
    // Three present, but the typed 4 replaces them, so four stations and four tiles are expected.
    setPresent(0x7);
    QSignalSpy layouts(wizard(), &RoomLayoutWizardForm::layoutRoomAutomatically);
    QVERIFY(firstrun::run(wizard(),
                          {"welcomePageNextButton", "studentInterfacesNoButton", "type:4", "return",
                           "individualStudentRadioButton", "stationSetupsplitNextButton",
                           "oskrenHB40RadioButton", "microphoneSelectionNextButton"}));
    QCOMPARE(stationCount(), 4);
    QCOMPARE(window->visibleStudentBoxes_().size(), 4);

    // Back from the room-layout page and Next again: the selection is stored
    // again and the room laid out again, with the present stations now that
    // the typed number has been used; they all have a tile already.
    QVERIFY(firstrun::run(wizard(), {"roomLayoutBackButton", "otherHeadsettRadioButton",
                                     "microphoneSelectionNextButton"}));
    QCOMPARE(layouts.count(), 2);
    QCOMPARE(layouts.at(1).at(0).toInt(), 0);
    QCOMPARE(int(window->db->getGlobalSettings()), int(MIC_GAIN_OTHER_HEADSETS));
    QCOMPARE(stationCount(), 4);
    QCOMPARE(window->visibleStudentBoxes_().size(), 4);

    // And once more from Back on the headset page to the station setup.
    QVERIFY(
        firstrun::run(wizard(), {"roomLayoutBackButton", "microphoneSelectionBackButton",
                                 "stationSetupsplitNextButton", "microphoneSelectionNextButton"}));
    QCOMPARE(layouts.count(), 3);
    QCOMPARE(stationCount(), 4);
}

void TestRoomLayoutWizard::everyShowingStartsWithAnEmptyCount()
{
    // Back from the troubleshooting page leaves the typed 9 in the edit, which the check below
    // relies on.
    QVERIFY(firstrun::run(wizard(), {"welcomePageNextButton", "studentInterfacesNoButton", "type:9",
                                     "studentInterfacesTroubleshootingBackButton"}));
    QCOMPARE(wizard()->ui->numberOfStudentsLineEdit->text(), QStringLiteral("9"));
    wizard()->ui->splitStudentRadioButton->setChecked(true);
    wizard()->ui->otherHeadsettRadioButton->setChecked(true);

    // Hiding and reshowing through the window's own dialog calls clears the count but must keep
    // both radio choices.
    window->hideDialog(wizard());
    window->showDialog(wizard());
    QVERIFY(wizard()->isVisible());
    QVERIFY(wizard()->ui->numberOfStudentsLineEdit->text().isEmpty());
    // The choices stay as they were.
    QVERIFY(wizard()->ui->splitStudentRadioButton->isChecked());
    QVERIFY(wizard()->ui->otherHeadsettRadioButton->isChecked());
    QVERIFY(!wizard()->ui->individualStudentRadioButton->isChecked());
}

void TestRoomLayoutWizard::startRoomLayout()
{
    setPresent(0x3);
    QVERIFY(firstrun::run(wizard(), {"welcomePageNextButton", "studentInterfacesYesButton",
                                     "individualStudentRadioButton", "stationSetupsplitNextButton",
                                     "oskrenHB40RadioButton", "microphoneSelectionNextButton"}));
    // Reaching the room-layout page still keeps the wizard as the current dialog; only the mode
    // button closes it.
    QCOMPARE(window->currentDialog, wizard());
    // The marker must start out false so that its change can be credited to the mode button.
    QVERIFY(!window->ui->roomLayoutDoneButton->property("cameFromWizard").toBool());

    // The mode is entered with the wizard gone and marked as the wizard's.
    bool hiddenOnEntry = false;
    bool markedOnEntry = false;
    // currentChanged on the footer stack fires when the layout mode takes over the footer, so the
    // lambda records the window's state at that moment, not after the whole click is finished.
    connect(window->ui->footerStackedWidget, &QStackedWidget::currentChanged, this, [&] {
        hiddenOnEntry = !wizard()->isVisible() && window->currentDialog == nullptr;
        markedOnEntry = window->ui->roomLayoutDoneButton->property("cameFromWizard").toBool();
    });
    QVERIFY(firstrun::run(wizard(), {"roomLayoutModeButton"}));
    QVERIFY(hiddenOnEntry);
    QVERIFY(markedOnEntry);
    QVERIFY(!wizard()->isVisible());
    QCOMPARE(window->currentDialog, nullptr);
    QCOMPARE(window->ui->titleStackedWidget->currentWidget(), window->ui->titleRoomSetupPage);
    QCOMPARE(window->ui->footerStackedWidget->currentWidget(), window->ui->footerRoomLayoutPage);
    // In layout mode every visible tile can be dragged.
    for (const StudentBox* box : window->visibleStudentBoxes_()) {
        QVERIFY(box->movable);
    }
}

// QTEST_MAIN with widgets in use creates a QApplication, which the windows in these tests need.
QTEST_MAIN(TestRoomLayoutWizard)
#include "tst_roomlayoutwizard.moc"
