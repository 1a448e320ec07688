/*
 * Drives the login screen on the main window that WindowFixture supplies. It checks the screen's
 * start state, where each button leads, the teacher and class buttons built from the database, the
 * first-run check on show, the About page's links, and whether texts fit. QtTest runs init before
 * and cleanup after every test function and data row, so each begins with startWindow's window and
 * a new LogCapture. takeLog reads and clears the captured debug lines. Several tests call
 * showEvent directly or set the window's state by hand to build a case.
 */
#include "console/helpdialogform.h"
#include "console/mainwindow.h"
#include "console/volumemenu.h"
#include "database/tavikdatabaseinterface.h"
#include "keyboard.h"
#include "link/sitesettings.h"
#include "logcapture.h"
#include "screens/confirmdatabaserestoreform.h"
#include "screens/confirmfactoryresetform.h"
#include "screens/loginaddclassform.h"
#include "screens/loginaddteacherform.h"
#include "screens/loginsplashform.h"
#include "screens/roomlayoutwizardform.h"
#include "ui_loginsplashform.h"
#include "ui_mainwindow.h"
#include "ui_roomlayoutwizardform.h"
#include "windowfixture.h"

#include <QAbstractButton>
#include <QApplication>
#include <QDesktopServices>
#include <QDir>
#include <QFile>
#include <QInputMethodQueryEvent>
#include <QKeySequence>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPointer>
#include <QProgressBar>
#include <QPushButton>
#include <QStackedWidget>
#include <QStyle>
#include <QStyleOptionButton>
#include <QTemporaryDir>
#include <QTextCursor>
#include <QTimer>
#include <QUrlQuery>
#include <QtTest>
#include <memory>

// The login screen on the main window: its construction, the pages its
// buttons lead to, the teacher and class buttons, the searching animation,
// the licence page and the About page's links. Runs in a namespace (the
// window binds UDP 8080 and broadcasts); no Teacher Unit answers.
class TestLoginScreen : public QObject, private WindowFixture {
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();

    void constructed();
    void licenceText();
    void inputMethodQueriesTaken();
    void searchingDots();
    void navigation_data();
    void navigation();
    void confirmationsShownAndRaised();
    void teacherButtons_data();
    void teacherButtons();
    void classButtons_data();
    void classButtons();
    void namesShownAsTyped();
    void everyShowHidesTheRoom();
    void checkLogLines();
    void classClickAndTheNextShow();
    void firstRunCheck_data();
    void firstRunCheck();
    void demoModeGivesUpThePendingImport();
    void links();
    void textsFit();
    void startUpPageTakesNoKey();
    void pageShownByTheProgramTakesNoKey_data();
    void pageShownByTheProgramTakesNoKey();

private:
    // The window made active, so that keys reach its focus.
    bool activate();
    // Keys as a teacher types them (keyboard::type).
    void type(const QString& keys) { keyboard::type(window.get(), keys); }
    // Read through the window each time, so it always names the screen of the window that the
    // current test started.
    LoginSplashForm* login() const { return window->loginSplashForm; }
    // Searches recursively below the stack for a page of that object name; returns null for a name
    // that no page has.
    QWidget* page(const QString& name) const
    {
        return login()->ui->stackedWidget->findChild<QWidget*>(name);
    }
    QStringList shownButtons(const QString& family) const;
    QPushButton* button(const QString& family, int index) const;
    // The program's debug lines since the last call.
    QStringList takeLog();

    // Created in init and reset in cleanup, so takeLog can only be used while a test runs.
    std::unique_ptr<LogCapture> log;
};

namespace {

// Notes every address handed to the desktop's URL opener.
class UrlRecorder : public QObject {
    Q_OBJECT

public slots:
    // The slot is named open so QDesktopServices can call it by that name with the URL; it only
    // records the URL.
    void open(const QUrl& url) { urls.append(url); }

public:
    // Filled in call order.
    QList<QUrl> urls;
};

} // namespace

// Runs once before any test function, not once per row.
void TestLoginScreen::initTestCase()
{
    nameApplication();
}

void TestLoginScreen::init()
{
    // If startWindow fails, init fails and the test function for that row is not run.
    QVERIFY(startWindow());
    // The program's log lines from here on.
    log = std::make_unique<LogCapture>();
}

void TestLoginScreen::cleanup()
{
    // The window is stopped before the capture is dropped, so lines written while the window
    // closes still go to the capture.
    stopWindow();
    log.reset();
}

QStringList TestLoginScreen::takeLog()
{
    // Only debug-level messages are returned; clearing afterwards means the next call starts
    // empty.
    const QStringList lines = log->messages(QtDebugMsg);
    log->clear();
    return lines;
}

// Scans indexes 00 to 15 in order, skipping buttons that are absent or hidden. isHidden is the
// button's own flag, so the list stays correct while the screen itself is hidden, where isVisible
// would be false for every button.
QStringList TestLoginScreen::shownButtons(const QString& family) const
{
    QStringList texts;
    for (int i = 0; i < 16; ++i) {
        const QPushButton* shown = button(family, i);
        if (shown != nullptr && !shown->isHidden()) {
            texts.append(shown->text());
        }
    }
    return texts;
}

// Builds names such as teacherLoginButton_07 from the family and index, and returns null when no
// such button exists under the screen.
QPushButton* TestLoginScreen::button(const QString& family, int index) const
{
    return login()->findChild<QPushButton*>(
        QStringLiteral("%1_%2").arg(family).arg(index, 2, 10, QLatin1Char('0')));
}

// Checks the screen as startWindow leaves it: showing the search page, with the demo and firmware
// controls hidden, both confirmations built, and the dots timer running.
void TestLoginScreen::constructed()
{
    LoginSplashForm* screen = login();
    QCOMPARE(screen->ui->stackedWidget->currentWidget(), screen->ui->connectPage);
    QVERIFY(screen->isVisible());
    // While the screen shows, the room underneath is hidden.
    QVERIFY(window->ui->centralWidget->isHidden());
    QVERIFY(screen->ui->exitDemoModeButton->isHidden());
    QVERIFY(screen->ui->firmwareUpdateButton->isHidden());
    QVERIFY(screen->ui->firmwareUpdateProgressBar->isHidden());
    QCOMPARE(screen->ui->firmwareUpdateLabel->text(), QString());
    QCOMPARE(screen->ui->tavikVersionLabel->text(), QStringLiteral("Tavik Version: 106"));

    // Both confirmations are hidden children of the screen, typed as theirs.
    QVERIFY(screen->confirmFactoryResetForm != nullptr);
    QVERIFY(screen->confirmDatabaseRestoreForm != nullptr);
    QCOMPARE(screen->confirmFactoryResetForm->parentWidget(), screen);
    QCOMPARE(screen->confirmDatabaseRestoreForm->parentWidget(), screen);
    QVERIFY(screen->confirmFactoryResetForm->isHidden());
    QVERIFY(screen->confirmDatabaseRestoreForm->isHidden());
    // No MAC address form exists right after construction.
    QVERIFY(screen->setMACAddressForm == nullptr);

    QVERIFY(screen->dotsTimer != nullptr);
    QCOMPARE(screen->dotsTimer->parent(), screen);
    QVERIFY(screen->dotsTimer->isActive());
    QVERIFY(!screen->dotsTimer->isSingleShot());
    // The timer repeats every 500 ms and is parented to the screen, so it is destroyed with the
    // screen.
    QCOMPARE(screen->dotsTimer->interval(), 500);
}

void TestLoginScreen::licenceText()
{
    QFile file(QStringLiteral(":/res/lgpl-2.1.txt"));
    QVERIFY(file.open(QIODevice::ReadOnly | QIODevice::Text));
    QByteArray bytes = file.readAll();
    // The expected text is the resource up to its first NUL byte, read as Latin-1, which is how
    // the view's text must match it.
    if (bytes.contains('\0')) {
        bytes.truncate(bytes.indexOf('\0'));
    }
    const QPlainTextEdit* edit = login()->ui->licenseTextEdit;
    QCOMPARE(edit->toPlainText(), QString::fromLatin1(bytes));
    QVERIFY(edit->toPlainText().contains(QLatin1String("GNU LESSER GENERAL PUBLIC LICENSE")));
    QVERIFY(edit->toPlainText().contains(QLatin1String("Version 2.1, February 1999")));
    // Cursor at position 0: the view opens at the top of the licence.
    QCOMPARE(edit->textCursor().position(), 0);
}

void TestLoginScreen::inputMethodQueriesTaken()
{
    QPlainTextEdit* edit = login()->ui->licenseTextEdit;
    // A view that takes input-method text would answer these queries itself.
    edit->setAttribute(Qt::WA_InputMethodEnabled, true);
    // Both query flags go in one event; neither may come back with a value once the filter takes
    // the event.
    QInputMethodQueryEvent query(Qt::ImEnabled | Qt::ImCursorRectangle);
    QCOMPARE(int(query.type()), 207);
    // Taken by the screen's filter: the text view never answers it.
    QVERIFY(QCoreApplication::sendEvent(edit, &query));
    QVERIFY(!query.value(Qt::ImEnabled).isValid());
    QVERIFY(!query.value(Qt::ImCursorRectangle).isValid());

    // Other events pass on to the text view.
    QEvent show(QEvent::Show);
    // Calling eventFilter directly isolates its return value: false lets these events through to
    // the view.
    QVERIFY(!login()->eventFilter(edit, &show));
    QEvent font(QEvent::FontChange);
    QVERIFY(!login()->eventFilter(edit, &font));
    // A query for another object is not the filter's business.
    QInputMethodQueryEvent other(Qt::ImEnabled);
    QVERIFY(!login()->eventFilter(login()->ui->demoModeButton, &other));
}

// Each timeout writes dotCount groups of a dot and two blanks, then advances the count modulo 4.
// From 0 it writes an empty text and moves to 1; from 3 it writes three groups and wraps to 0, as
// the expected lists trace.
void TestLoginScreen::searchingDots()
{
    LoginSplashForm* screen = login();
    // Driven by hand from here on.
    screen->dotsTimer->stop();
    screen->dotCount = 0;
    const QStringList expected = {
        QString(), QStringLiteral(".  "), QStringLiteral(".  .  "), QStringLiteral(".  .  .  "),
        QString(), QStringLiteral(".  ")};
    const QList<int> counts = {1, 2, 3, 0, 1, 2};
    // On every page alike.
    screen->ui->stackedWidget->setCurrentWidget(screen->ui->aboutPage);
    for (int step = 0; step < expected.size(); ++step) {
        // invokeMethod emits the timer's timeout signal by name, which counts as one tick.
        QVERIFY(QMetaObject::invokeMethod(screen->dotsTimer, "timeout"));
        QCOMPARE(screen->ui->dotsLabel->text(), expected.at(step));
        QCOMPARE(screen->dotCount, counts.at(step));
    }
}

// Columns: the starting page, demo mode before the click, the button clicked, the page expected
// after, the object name of the dialog expected to be current (empty for none), the widget
// expected to hold focus (empty means not checked), demo mode after, and whether the firmware
// progress bar drops to 0.
void TestLoginScreen::navigation_data()
{
    QTest::addColumn<QString>("from");
    QTest::addColumn<bool>("demo");
    QTest::addColumn<QString>("clicked");
    QTest::addColumn<QString>("to");
    QTest::addColumn<QString>("dialog");
    QTest::addColumn<QString>("focus");
    QTest::addColumn<bool>("demoAfter");
    QTest::addColumn<bool>("progressReset");

    QTest::newRow("Demo Mode") << "connectPage" << false << "demoModeButton"
                               << "teacherPage"
                               << ""
                               << "" << true << false;
    // Entering About from either page resets the firmware bar; Done returns to the search page, or
    // to the teacher list while in demo mode.
    QTest::newRow("About, searching") << "connectPage" << false << "aboutButton2"
                                      << "aboutPage"
                                      << ""
                                      << "" << false << true;
    QTest::newRow("About, teachers") << "teacherPage" << true << "aboutButton"
                                     << "aboutPage"
                                     << ""
                                     << "" << true << true;
    QTest::newRow("Done, searching") << "aboutPage" << false << "aboutDoneButton"
                                     << "connectPage"
                                     << ""
                                     << "" << false << false;
    QTest::newRow("Done, demo mode") << "aboutPage" << true << "aboutDoneButton"
                                     << "teacherPage"
                                     << ""
                                     << "" << true << false;
    QTest::newRow("Acknowledgments") << "aboutPage" << false << "licenseButton"
                                     << "licensePage"
                                     << ""
                                     << "licenseDoneButton" << false << false;
    QTest::newRow("Acknowledgments, Done") << "licensePage" << false << "licenseDoneButton"
                                           << "aboutPage"
                                           << ""
                                           << "" << false << false;
    QTest::newRow("Add a Teacher") << "teacherPage" << false << "addTeacherButton"
                                   << "teacherPage"
                                   << "LoginAddTeacherForm"
                                   << "" << false << false;
    QTest::newRow("Add a Class") << "classPage" << false << "addClassButton"
                                 << "classPage"
                                 << "LoginAddClassForm"
                                 << "" << false << false;
    QTest::newRow("Add a Class, centred") << "classPage" << false << "addFirstClassButton"
                                          << "classPage"
                                          << "LoginAddClassForm"
                                          << "" << false << false;
    QTest::newRow("Back to Teachers") << "classPage" << false << "backButton"
                                      << "teacherPage"
                                      << ""
                                      << "" << false << false;
    QTest::newRow("Exit Demo Mode") << "teacherPage" << true << "exitDemoModeButton"
                                    << "connectPage"
                                    << ""
                                    << "" << false << false;
    QTest::newRow("Logout Other Teacher")
        << "logoutOtherTeacherPage" << false << "logoutOtherTeacherButton"
        << "connectPage"
        << ""
        << "" << false << false;
}

void TestLoginScreen::navigation()
{
    QFETCH(QString, from);
    QFETCH(bool, demo);
    QFETCH(QString, clicked);
    QFETCH(QString, to);
    QFETCH(QString, dialog);
    QFETCH(QString, focus);
    QFETCH(bool, demoAfter);
    QFETCH(bool, progressReset);

    LoginSplashForm* screen = login();
    // A station: the first-run start stays away.
    window->db->addStudentBox(1, 32, 16, 1);
    window->demoMode = demo;
    screen->ui->stackedWidget->setCurrentWidget(page(from));
    // The bar is set to 40 of 95, so a reset to 0 can be told apart from no change.
    screen->ui->firmwareUpdateProgressBar->setMaximum(95);
    screen->ui->firmwareUpdateProgressBar->setValue(40);
    // fromlogin is cleared first, so a true value afterwards can only come from the click.
    window->loginAddTeacherForm->setProperty("fromlogin", false);
    window->loginAddClassForm->setProperty("fromlogin", false);
    if (clicked == QLatin1String("backButton")) {
        // Whatever add dialog was open goes with the way back.
        window->showDialog(window->loginAddClassForm);
        window->loginAddTeacherForm->show();
    }
    // The sequence is read before the click to show that the take-over click sends nothing.
    const quint32 sequence = window->tavikState.sequence.get();

    auto* target = screen->findChild<QPushButton*>(clicked);
    QVERIFY(target != nullptr);
    // click emits clicked synchronously, so the handler's effects can be checked right after this
    // call.
    target->click();

    QCOMPARE(screen->ui->stackedWidget->currentWidget()->objectName(), to);
    QCOMPARE(window->demoMode, demoAfter);
    QCOMPARE(screen->ui->firmwareUpdateProgressBar->value(), progressReset ? 0 : 40);
    // With no dialog expected, only Back to Teachers goes on to check that both add dialogs it
    // opened are closed and that no dialog is current.
    if (dialog.isEmpty()) {
        if (clicked == QLatin1String("backButton")) {
            QVERIFY(window->currentDialog == nullptr);
            QVERIFY(window->loginAddClassForm->isHidden());
            QVERIFY(window->loginAddTeacherForm->isHidden());
        }
    } else {
        QVERIFY(window->currentDialog != nullptr);
        QCOMPARE(window->currentDialog->objectName(), dialog);
        QVERIFY(window->currentDialog->isVisible());
        QCOMPARE(window->currentDialog->property("fromlogin").toBool(), true);
    }
    if (!focus.isEmpty()) {
        QVERIFY(screen->focusWidget() != nullptr);
        QCOMPARE(screen->focusWidget()->objectName(), focus);
    }
    if (clicked == QLatin1String("logoutOtherTeacherButton")) {
        // A request for the next record; nothing is sent now.
        QCOMPARE(window->tavikState.takeOver.get(), 1u);
        QCOMPARE(window->tavikState.sequence.get(), sequence);
    } else {
        QCOMPARE(window->tavikState.takeOver.get(), 0u);
    }
    if (clicked == QLatin1String("demoModeButton")) {
        QVERIFY(!screen->ui->exitDemoModeButton->isHidden());
        QVERIFY(screen->isVisible());
    }
    if (clicked == QLatin1String("exitDemoModeButton")) {
        // Logged out: the screen stays over the room.
        QVERIFY(screen->isVisible());
        QVERIFY(window->ui->centralWidget->isHidden());
    }
}

// With the volume menu open as the window's current dialog, each confirmation must still appear
// above everything on the screen.
void TestLoginScreen::confirmationsShownAndRaised()
{
    LoginSplashForm* screen = login();
    screen->ui->stackedWidget->setCurrentWidget(screen->ui->aboutPage);
    window->showDialog(window->volumeMenu);
    const QList<std::pair<QPushButton*, QWidget*>> cases = {
        {screen->ui->factoryResetButton, screen->confirmFactoryResetForm},
        {screen->ui->systemRestoreButton, screen->confirmDatabaseRestoreForm}};
    for (const auto& [trigger, confirmation] : cases) {
        trigger->click();
        QVERIFY(confirmation->isVisible());
        // childAt at the confirmation's centre returns the topmost child there; getting the
        // confirmation or one of its own children means nothing covers it.
        QWidget* top = screen->childAt(confirmation->geometry().center());
        QVERIFY(top != nullptr);
        QVERIFY2(top == confirmation || confirmation->isAncestorOf(top),
                 qPrintable(top->objectName()));
        // Not through the dialog operations: the current dialog stays.
        QCOMPARE(window->currentDialog, static_cast<QWidget*>(window->volumeMenu));
        QVERIFY(window->volumeMenu->isVisible());
        confirmation->hide();
    }
}

// The total number of teachers, including the built-in one; 16 fills every teacher button.
void TestLoginScreen::teacherButtons_data()
{
    QTest::addColumn<int>("teachers");
    QTest::newRow("the built-in teacher") << 1;
    QTest::newRow("3 teachers") << 3;
    QTest::newRow("16 teachers") << 16;
}

void TestLoginScreen::teacherButtons()
{
    QFETCH(int, teachers);
    // Starts at 2 because the database already holds the built-in teacher.
    for (int i = 2; i <= teachers; ++i) {
        window->db->addTeacher(QStringLiteral("Teacher %1").arg(i));
    }
    QStringList names;
    // forEachTeacher gives the database's order, which is the order the buttons must show.
    QVERIFY(window->db->forEachTeacher([&names](const Teacher& t) { names.append(t.name); }));
    QCOMPARE(names.size(), teachers);

    // Refreshed by the next hide (and show), in the database's order.
    login()->hide();
    QCOMPARE(shownButtons(QStringLiteral("teacherLoginButton")), names);
    for (int i = 0; i < 16; ++i) {
        // Buttons past the last teacher are hidden: with 3 teachers, buttons 00 to 02 show and 03
        // to 15 are hidden.
        QCOMPARE(button(QStringLiteral("teacherLoginButton"), i)->isHidden(), i >= teachers);
    }
    login()->show();
    QCOMPARE(shownButtons(QStringLiteral("teacherLoginButton")), names);

    // Two refreshes: a click still runs its handler once.
    login()->refreshTeachers();
    login()->refreshTeachers();
    QStackedWidget* pages = login()->ui->stackedWidget;
    pages->setCurrentWidget(login()->ui->teacherPage);
    // Each run of the handler selects the class page; it is sent back at once
    // so that a second run would select it again.
    int runs = 0;
    const QMetaObject::Connection counting =
        connect(pages, &QStackedWidget::currentChanged, this, [&runs, pages, this](int index) {
            if (pages->widget(index) == login()->ui->classPage) {
                ++runs;
                pages->setCurrentWidget(login()->ui->teacherPage);
            }
        });
    // The last teacher's button. Its id equals teachers, as the check below pins: ids run from 1
    // for the built-in teacher in insertion order.
    button(QStringLiteral("teacherLoginButton"), teachers - 1)->click();
    // Disconnected before the lambda's captured locals go out of scope.
    disconnect(counting);
    // One run shows that refreshing twice does not stack a second handler on the button.
    QCOMPARE(runs, 1);
    QCOMPARE(login()->ui->selectClassLabel->text(),
             QStringLiteral("Select a class for %1.").arg(names.last()));
    QCOMPARE(window->loginAddClassForm->teacherId, teachers);
}

// Columns: the teacher's name, the classes to add, and whether the lower Add a Class button shows.
// The lower button is hidden for any teacher named exactly Default Teacher, whether built in or
// added, and shown for a name that only begins with it.
void TestLoginScreen::classButtons_data()
{
    QTest::addColumn<QString>("teacher");
    QTest::addColumn<int>("classes");
    QTest::addColumn<bool>("lowerAddClass");
    QTest::newRow("no class") << "Ms Alba" << 0 << true;
    QTest::newRow("8 classes") << "Ms Alba" << 8 << true;
    QTest::newRow("the built-in teacher") << "Default Teacher" << 1 << false;
    QTest::newRow("another teacher named so") << "Default Teacher" << 2 << false;
    QTest::newRow("a name that only begins so") << "Default Teacher 2" << 0 << true;
}

void TestLoginScreen::classButtons()
{
    QFETCH(QString, teacher);
    QFETCH(int, classes);
    QFETCH(bool, lowerAddClass);

    int teacherId = 1;
    QStringList names;
    // Every row but the built-in one adds a new teacher, which gets id 2, together with its
    // classes.
    if (teacher != QLatin1String("Default Teacher") || classes != 1) {
        window->db->addTeacher(teacher);
        teacherId = 2;
        for (int i = 1; i <= classes; ++i) {
            names.append(QStringLiteral("Class %1 of %2").arg(i).arg(teacher));
            QVERIFY(window->db->addClassForTeacher(names.last(), teacherId, QStringLiteral("music"),
                                                   0) > 0);
        }
    } else {
        names.append(QStringLiteral("Default Class"));
    }
    login()->refreshTeachers();
    login()->ui->stackedWidget->setCurrentWidget(login()->ui->teacherPage);

    // The button index is the id minus 1: teacher 2 is button 01.
    button(QStringLiteral("teacherLoginButton"), teacherId - 1)->click();
    QCOMPARE(login()->ui->stackedWidget->currentWidget(), login()->ui->classPage);
    QCOMPARE(shownButtons(QStringLiteral("classLoginButton")), names);
    // The centred Add a Class button shows only for a teacher with no classes.
    QCOMPARE(login()->ui->addFirstClassButton->isHidden(), classes > 0);
    QCOMPARE(!login()->ui->addClassButton->isHidden(), lowerAddClass);
    QCOMPARE(window->loginAddClassForm->teacherId, teacherId);
}

// A teacher name with an ampersand and markup, and a class name with an ampersand, must appear
// exactly as typed.
void TestLoginScreen::namesShownAsTyped()
{
    const QString teacher = QStringLiteral("R&D <b>Lab</b>");
    window->db->addTeacher(teacher);
    QVERIFY(window->db->addClassForTeacher(QStringLiteral("Choir & Band"), 2,
                                           QStringLiteral("music"), 0) > 0);
    login()->refreshTeachers();

    QPushButton* teacherButton = button(QStringLiteral("teacherLoginButton"), 1);
    // The button text doubles the ampersand, so it displays as one character and is not taken as a
    // shortcut marker.
    QCOMPARE(teacherButton->text(), QStringLiteral("R&&D <b>Lab</b>"));
    // No keyboard shortcut is made of the name's '&'.
    QVERIFY(QKeySequence::mnemonic(teacherButton->text()).isEmpty());

    teacherButton->click();
    QLabel* label = login()->ui->selectClassLabel;
    QCOMPARE(label->text(), QStringLiteral("Select a class for R&D <b>Lab</b>."));
    QCOMPARE(label->textFormat(), Qt::PlainText);
    // The whole text, markup included, is laid out as characters.
    QVERIFY(label->sizeHint().width() >=
            label->fontMetrics().horizontalAdvance(QStringLiteral("<b>Lab</b>")));
    // Class buttons double the ampersand the same way.
    QCOMPARE(shownButtons(QStringLiteral("classLoginButton")),
             QStringList({QStringLiteral("Choir && Band")}));
    // The built-in teacher's rule reads the button's name as stored.
    QVERIFY(!login()->ui->addClassButton->isHidden());
}

// For both demo states, a real show and a direct showEvent call each hide the room, and each sets
// Exit Demo Mode to match demoMode.
void TestLoginScreen::everyShowHidesTheRoom()
{
    LoginSplashForm* screen = login();
    for (const bool demo : {true, false}) {
        window->demoMode = demo;
        window->ui->centralWidget->show();
        screen->hide();
        QVERIFY(window->ui->centralWidget->isVisible());
        screen->show();
        QVERIFY(window->ui->centralWidget->isHidden());
        QCOMPARE(screen->ui->exitDemoModeButton->isHidden(), !demo);

        // Called directly, as the import and Demo Mode do.
        window->ui->centralWidget->show();
        window->demoMode = !demo;
        // showEvent is given a null event here, so it must not read its argument.
        screen->showEvent(nullptr);
        QVERIFY(window->ui->centralWidget->isHidden());
        QCOMPARE(screen->ui->exitDemoModeButton->isHidden(), demo);
    }
    // No show in this test moves the screen off the search page.
    QCOMPARE(screen->ui->stackedWidget->currentWidget(), screen->ui->connectPage);
}

// When the check runs, the show logs three lines in a fixed order: showEvent, the check line, then
// the station count.
void TestLoginScreen::checkLogLines()
{
    LoginSplashForm* screen = login();
    window->db->addStudentBox(1, 32, 16, 1);
    window->db->addStudentBox(2, 224, 16, 1);
    window->db->addStudentBox(3, 416, 16, 1);

    // Searching: the check does not run.
    screen->hide();
    takeLog();
    screen->show();
    QStringList lines = takeLog();
    // A single show logs showEvent exactly once.
    QCOMPARE(lines.count(QStringLiteral("showEvent................")), 1);
    QVERIFY(!lines.contains(QStringLiteral("Checking if default class has been set up.......")));

    screen->ui->stackedWidget->setCurrentWidget(screen->ui->teacherPage);
    screen->hide();
    takeLog();
    screen->show();
    lines = takeLog();
    const int shown = int(lines.indexOf(QStringLiteral("showEvent................")));
    const int checking =
        int(lines.indexOf(QStringLiteral("Checking if default class has been set up.......")));
    const int counted = int(lines.indexOf(QStringLiteral("numStations = 3")));
    // The three indexes must rise in order; on failure the whole log is printed, joined with bars.
    QVERIFY2(shown >= 0 && checking > shown && counted > checking,
             qPrintable(lines.join(QLatin1Char('|'))));
    // Stations exist: the screen stays.
    QVERIFY(screen->isVisible());
    QVERIFY(window->currentDialog == nullptr);
}

// Clicking a class hides the screen over a room showing that class's stations, and the next show
// starts on the teacher list.
void TestLoginScreen::classClickAndTheNextShow()
{
    window->db->addTeacher(QStringLiteral("Ms Alba"));
    const int choir =
        window->db->addClassForTeacher(QStringLiteral("Choir"), 2, QStringLiteral("music"), 0);
    // Two stations in the new class, so the room shows two boxes after the login.
    window->db->addStudentBox(4, 32, 16, choir);
    window->db->addStudentBox(9, 224, 16, choir);
    LoginSplashForm* screen = login();
    screen->refreshTeachers();
    screen->ui->stackedWidget->setCurrentWidget(screen->ui->teacherPage);
    button(QStringLiteral("teacherLoginButton"), 1)->click();
    // The log is cleared so that the login line checked below can only come from the class click.
    takeLog();

    button(QStringLiteral("classLoginButton"), 0)->click();

    QVERIFY(screen->isHidden());
    QVERIFY(window->ui->centralWidget->isVisible());
    QCOMPARE(window->currentTeacherId(), 2);
    QCOMPARE(window->currentClassId(), choir);
    QVERIFY(takeLog().contains(QStringLiteral("loginAsTeacher: 2, class: %1").arg(choir)));
    QCOMPARE(window->visibleStudentBoxes_().size(), 2);
    // The next teacher is greeted by the teacher list.
    QCOMPARE(screen->ui->stackedWidget->currentWidget(), screen->ui->teacherPage);
    QVERIFY(window->currentDialog == nullptr);

    // Logged out: the screen covers the room again, on the teacher list; the
    // room has stations, so nothing is set up.
    window->logoutTeacher();
    QVERIFY(screen->isVisible());
    QVERIFY(window->ui->centralWidget->isHidden());
    QCOMPARE(screen->ui->stackedWidget->currentWidget(), screen->ui->teacherPage);
    QVERIFY(takeLog().contains(QStringLiteral("numStations = 2")));
    QVERIFY(window->currentDialog == nullptr);
    QCOMPARE(shownButtons(QStringLiteral("teacherLoginButton")),
             QStringList({QStringLiteral("Default Teacher"), QStringLiteral("Ms Alba")}));
}

// Columns: the starting page, whether an import is pending, the stations to add, whether showEvent
// is called directly rather than through hide and show, and whether the room layout wizard starts.
// The check runs only off the search and take-over pages with no pending import, and it starts the
// wizard only when there is no station. For example, no station on the About page gives the
// wizard.
void TestLoginScreen::firstRunCheck_data()
{
    QTest::addColumn<QString>("onPage");
    QTest::addColumn<bool>("importPending");
    QTest::addColumn<int>("stations");
    QTest::addColumn<bool>("direct");
    QTest::addColumn<bool>("wizard");

    QTest::newRow("searching, shown") << "connectPage" << false << 0 << false << false;
    QTest::newRow("searching, called") << "connectPage" << false << 0 << true << false;
    QTest::newRow("take-over, shown") << "logoutOtherTeacherPage" << false << 0 << false << false;
    QTest::newRow("take-over, called") << "logoutOtherTeacherPage" << false << 0 << true << false;
    QTest::newRow("import pending, shown") << "teacherPage" << true << 0 << false << false;
    QTest::newRow("import pending, called") << "teacherPage" << true << 0 << true << false;
    QTest::newRow("a station, shown") << "teacherPage" << false << 1 << false << false;
    QTest::newRow("a station, called") << "teacherPage" << false << 1 << true << false;
    QTest::newRow("no station, shown") << "teacherPage" << false << 0 << false << true;
    QTest::newRow("no station, called") << "teacherPage" << false << 0 << true << true;
    QTest::newRow("no station, About page") << "aboutPage" << false << 0 << false << true;
    QTest::newRow("no station, class page") << "classPage" << false << 0 << true << true;
}

void TestLoginScreen::firstRunCheck()
{
    QFETCH(QString, onPage);
    QFETCH(bool, importPending);
    QFETCH(int, stations);
    QFETCH(bool, direct);
    QFETCH(bool, wizard);

    LoginSplashForm* screen = login();
    Ui_MainWindow* room = window->ui.get();
    if (stations > 0) {
        window->db->addStudentBox(3, 32, 16, 1);
    }
    if (importPending) {
        // A timer object's presence alone stands for a pending import.
        window->importTimer = new QTimer(window.get());
    }
    // Somewhere else than where the first run puts them.
    window->teacherId = 5;
    window->classId = 6;
    RoomLayoutWizardForm* layout = window->roomLayoutWizardForm;
    // The wizard is put on its second page, so a return to its welcome page is visible.
    layout->ui->stackedWidget->setCurrentIndex(1);
    screen->ui->stackedWidget->setCurrentWidget(page(onPage));
    QCOMPARE(room->footerStackedWidget->currentWidget(), room->footerPlayPage);
    QCOMPARE(room->titleStackedWidget->currentWidget(), room->titlePlayPage);
    takeLog();

    if (direct) {
        screen->showEvent(nullptr);
    } else {
        screen->hide();
        screen->show();
    }

    const QStringList lines = takeLog();
    // checked mirrors the rule in the data rows: the station count line appears exactly when the
    // check ran.
    const bool checked = onPage != QLatin1String("connectPage") &&
                         onPage != QLatin1String("logoutOtherTeacherPage") && !importPending;
    QCOMPARE(lines.contains(QStringLiteral("numStations = %1").arg(stations)), checked);
    QCOMPARE(lines.contains(QStringLiteral("loginAsTeacher: 1, class: 1")), wizard);
    // On the wizard path the window logs in as teacher 1, class 1, hides the screen, shows room
    // setup in the title with a blank footer, and makes the wizard the current dialog.
    if (wizard) {
        QVERIFY(screen->isHidden());
        QVERIFY(room->centralWidget->isVisible());
        QCOMPARE(window->currentTeacherId(), 1);
        QCOMPARE(window->currentClassId(), 1);
        QCOMPARE(room->footerStackedWidget->currentWidget(), room->blankPage);
        QCOMPARE(room->titleStackedWidget->currentWidget(), room->titleRoomSetupPage);
        QCOMPARE(layout->ui->stackedWidget->currentWidget(), layout->ui->welcomePage);
        QVERIFY(layout->isVisible());
        QCOMPARE(window->currentDialog, static_cast<QWidget*>(layout));
    } else {
        QCOMPARE(screen->isVisible(), true);
        QVERIFY(room->centralWidget->isHidden());
        QCOMPARE(window->currentTeacherId(), 5);
        QCOMPARE(window->currentClassId(), 6);
        QCOMPARE(room->footerStackedWidget->currentWidget(), room->footerPlayPage);
        QCOMPARE(room->titleStackedWidget->currentWidget(), room->titlePlayPage);
        QVERIFY(layout->isHidden());
        QVERIFY(window->currentDialog == nullptr);
        QCOMPARE(screen->ui->stackedWidget->currentWidget(), page(onPage));
    }
}

void TestLoginScreen::demoModeGivesUpThePendingImport()
{
    // An import under way: its timer and the first blocks of the image.
    window->importTimer = new QTimer(window.get());
    window->importTimer->start(IMPORT_RETRY_MS);
    window->tftpTransfer.kind = TftpTransfer::Kind::Import;
    window->tftpBuffer = QByteArray(512, 'x');
    // A QPointer turns null when its object is deleted, which tells a deleted timer apart from one
    // that was only stopped.
    QPointer<QTimer> timer = window->importTimer;

    login()->ui->demoModeButton->click();

    QVERIFY(window->demoMode);
    // The window's pointer is cleared as well as the timer deleted.
    QVERIFY(window->importTimer == nullptr);
    QVERIFY(timer.isNull());
    QCOMPARE(window->tftpTransfer.kind, TftpTransfer::Kind::None);
    QVERIFY(window->tftpBuffer.isEmpty());
    // The first-run check ran: a database without stations is set up.
    QCOMPARE(window->currentDialog, static_cast<QWidget*>(window->roomLayoutWizardForm));
    QCOMPARE(window->currentClassId(), 1);
}

void TestLoginScreen::links()
{
    UrlRecorder recorder;
    // These handlers send openUrl calls for both schemes to the recorder instead of the desktop;
    // the slot is named as a string.
    QDesktopServices::setUrlHandler(QStringLiteral("mailto"), &recorder, "open");
    QDesktopServices::setUrlHandler(QStringLiteral("https"), &recorder, "open");
    LoginSplashForm* screen = login();
    screen->ui->stackedWidget->setCurrentWidget(screen->ui->aboutPage);

    screen->ui->updateNotifyButton->click();
    screen->ui->privacyPolicyButton->click();
    // Unset before the recorder, a local, is destroyed, so a later test cannot reach it.
    QDesktopServices::unsetUrlHandler(QStringLiteral("mailto"));
    QDesktopServices::unsetUrlHandler(QStringLiteral("https"));

    QCOMPARE(recorder.urls.size(), 2);
    // The order follows the clicks: the update-notice mail first, then the privacy policy page.
    const QUrl mail = recorder.urls.at(0);
    QVERIFY(mail.isValid());
    QCOMPARE(mail.scheme(), QStringLiteral("mailto"));
    QCOMPARE(mail.path(), QString::fromUtf8(sitesettings::UPDATE_NOTICE_ADDRESS));
    // Fully decoded, the subject must equal the configured text.
    QCOMPARE(QUrlQuery(mail).queryItemValue(QStringLiteral("subject"), QUrl::FullyDecoded),
             QString::fromUtf8(sitesettings::UPDATE_NOTICE_SUBJECT));
    // Percent-encoded: the subject's blanks do not end the address.
    const QByteArray encoded = mail.toEncoded();
    QVERIFY2(!encoded.contains(' '), encoded.constData());
    QVERIFY(encoded.startsWith("mailto:"));
    QVERIFY(encoded.contains("?subject="));
    QCOMPARE(recorder.urls.at(1), QUrl(QString::fromUtf8(sitesettings::PRIVACY_POLICY_URL)));
    // Neither link changes the page.
    QCOMPARE(screen->ui->stackedWidget->currentWidget(), screen->ui->aboutPage);
}

namespace {

// Texts that do not fit their widget, by the widget's own font and style:
// a label's line wider than the label (or, wrapped, taller), a button's text
// wider than the room its style leaves for it.
QStringList textsTooLarge(const QWidget* area)
{
    QStringList tooLarge;
    const QList<QWidget*> widgets = area->findChildren<QWidget*>();
    for (const QWidget* widget : widgets) {
        // isVisibleTo looks only up to area, so hidden children are skipped even while area itself
        // is not on screen.
        if (!widget->isVisibleTo(area)) {
            continue;
        }
        if (const auto* label = qobject_cast<const QLabel*>(widget)) {
            if (label->text().isEmpty()) {
                continue;
            }
            const QRect room = label->contentsRect();
            // A wrapped label is judged by the height it needs at its current width: needing 60
            // pixels in a 40-pixel contents rectangle reports "name: 60 px high in 40".
            if (label->wordWrap()) {
                const int needed = label->heightForWidth(room.width());
                if (needed > room.height()) {
                    tooLarge.append(QStringLiteral("%1: %2 px high in %3")
                                        .arg(label->objectName())
                                        .arg(needed)
                                        .arg(room.height()));
                }
                continue;
            }
            // An unwrapped label needs the width of its widest line, and each line between
            // newlines is measured on its own.
            int widest = 0;
            for (const QString& line : label->text().split(QLatin1Char('\n'))) {
                widest = std::max(widest, label->fontMetrics().horizontalAdvance(line));
            }
            if (widest > room.width()) {
                tooLarge.append(QStringLiteral("%1: %2 px wide in %3")
                                    .arg(label->objectName())
                                    .arg(widest)
                                    .arg(room.width()));
            }
        } else if (const auto* button = qobject_cast<const QPushButton*>(widget)) {
            QString text = button->text();
            if (text.isEmpty()) {
                continue;
            }
            // A doubled ampersand displays as one, so it is measured as one.
            text.replace(QLatin1String("&&"), QLatin1String("&"));
            QStyleOptionButton option;
            option.initFrom(button);
            option.text = text;
            // The room is the contents rectangle that the button's own style leaves inside its
            // frame and margins.
            const QRect room =
                button->style()->subElementRect(QStyle::SE_PushButtonContents, &option, button);
            const int wide = button->fontMetrics().horizontalAdvance(text);
            // A button is also flagged if it is shorter than one line of its font.
            if (wide > room.width() || button->fontMetrics().height() > button->height()) {
                tooLarge.append(QStringLiteral("%1 (\"%2\"): %3 px wide in %4")
                                    .arg(button->objectName(), text)
                                    .arg(wide)
                                    .arg(room.width()));
            }
        }
    }
    return tooLarge;
}

} // namespace

void TestLoginScreen::textsFit()
{
    // The forms are laid out for 1 point = 1 pixel, the resolution the
    // program sets for itself.
    QCOMPARE(qgetenv("QT_FONT_DPI"), QByteArray("72"));
    // Measured at the window's minimum size, where every page has the least room.
    window->resize(window->minimumSize());
    LoginSplashForm* screen = login();
    // Names and the longest texts the pages are given at run time.
    for (const char* name : {"Ms Genevieve Ashworth", "Mr Okonkwo-Lindqvist", "Ms Alba"}) {
        window->db->addTeacher(QString::fromUtf8(name));
    }
    for (const char* name : {"Advanced Choir", "Strings 3b", "Language Lab Tuesday"}) {
        window->db->addClassForTeacher(QString::fromUtf8(name), 2, QStringLiteral("music"), 0);
    }
    window->db->addStudentBox(1, 32, 16, 1);
    // Demo mode together with a direct showEvent shows Exit Demo Mode, so that button is measured
    // too.
    window->demoMode = true;
    screen->refreshTeachers();
    screen->showEvent(nullptr);
    // The timer is stopped so the three-dot text set next stays in place while the texts are
    // measured.
    screen->dotsTimer->stop();
    screen->ui->dotsLabel->setText(QStringLiteral(".  .  .  "));
    screen->ui->aboutButton->setText(QStringLiteral("About (!)"));
    screen->ui->aboutButton2->setText(QStringLiteral("About (!)"));
    screen->ui->firmwareVersionLabel->setText(QStringLiteral("Firmware version: 0.0.0.100"));
    screen->ui->firmwareUpdateLabel->setText(QStringLiteral(
        "The firmware update is complete. Reboot the Teacher Unit by toggling the power switch."));
    screen->ui->firmwareUpdateButton->show();
    screen->ui->firmwareUpdateProgressBar->show();
    // Opening the second teacher fills the class page with that teacher's three classes.
    button(QStringLiteral("teacherLoginButton"), 1)->click();

    // Screenshots go to the directory in ZO_TEST_HOME when it is set, and to the temporary
    // directory otherwise.
    const QString shots = qEnvironmentVariable("ZO_TEST_HOME", QDir::tempPath());
    QStringList tooLarge;
    for (int index = 0; index < screen->ui->stackedWidget->count(); ++index) {
        screen->ui->stackedWidget->setCurrentIndex(index);
        // processEvents lets the newly current page lay out before it is measured.
        QCoreApplication::processEvents();
        tooLarge += textsTooLarge(screen->ui->stackedWidget->currentWidget());
        screen->grab().save(QStringLiteral("%1/login-page%2.png").arg(shots).arg(index));
    }
    screen->ui->stackedWidget->setCurrentWidget(screen->ui->aboutPage);

    // The About page's dialogs, and a message with the longest text it shows.
    const QList<QWidget*> dialogs = {screen->confirmFactoryResetForm,
                                     screen->confirmDatabaseRestoreForm, window->helpDialogForm};
    // One pixel up and back down gives the window a fresh resize to its minimum size before the
    // dialogs show.
    window->resize(window->size() + QSize(1, 1));
    window->resize(window->minimumSize());
    for (QWidget* dialog : dialogs) {
        // The help dialog is filled through showSimpleDialog with the longest message; the empty
        // lambda is its callback.
        if (dialog == window->helpDialogForm) {
            window->showSimpleDialog(
                QStringLiteral("There was a problem!"),
                QStringLiteral("Incorrect confirmation word. You must type in YES (in all caps) "
                               "if you want to perform a Factory Reset."),
                [] {});
        } else {
            dialog->show();
            dialog->raise();
        }
        QCoreApplication::processEvents();
        tooLarge += textsTooLarge(dialog);
        window->grab().save(QStringLiteral("%1/login-%2.png").arg(shots, dialog->objectName()));
        dialog->hide();
    }
    // All overflows are gathered first, so one failure lists every text that does not fit.
    QVERIFY2(tooLarge.isEmpty(), qPrintable(tooLarge.join(QStringLiteral("; "))));
}

// Returns false if the window never becomes active within the QtTest wait.
bool TestLoginScreen::activate()
{
    window->activateWindow();
    return QTest::qWaitForWindowActive(window.get());
}

void TestLoginScreen::startUpPageTakesNoKey()
{
    // A station: the first-run start stays away.
    window->db->addStudentBox(1, 32, 16, 1);
    QVERIFY(activate());
    QVERIFY2(keyboard::noButtonFocused(), qPrintable(keyboard::focusName()));
    // Letters, blanks and Returns reach no button: demo mode stays off and the page does not
    // change.
    type(QStringLiteral("ab \r c \r"));
    QVERIFY(!window->demoMode);
    QCOMPARE(login()->ui->stackedWidget->currentWidget(), login()->ui->connectPage);
    // Tab leads on to the page's buttons.
    type(QStringLiteral("\t"));
    QVERIFY(!keyboard::noButtonFocused());
    QVERIFY2(login()->ui->connectPage->isAncestorOf(QApplication::focusWidget()),
             qPrintable(keyboard::focusName()));
}

void TestLoginScreen::pageShownByTheProgramTakesNoKey_data()
{
    // The page the screen is on and the button there that holds the focus
    // ("room": the screen is hidden, a name edit of station assignment holds
    // it), and the page the program shows.
    QTest::addColumn<QString>("from");
    QTest::addColumn<QString>("focused");
    QTest::addColumn<QString>("to");
    QTest::newRow("searching, from the teacher list") << "teacherPage"
                                                      << "teacherLoginButton_00"
                                                      << "connectPage";
    QTest::newRow("take-over, from the searching page") << "connectPage"
                                                        << "demoModeButton"
                                                        << "logoutOtherTeacherPage";
    QTest::newRow("take-over, from About") << "aboutPage"
                                           << "aboutDoneButton"
                                           << "logoutOtherTeacherPage";
    QTest::newRow("teacher list, from the searching page") << "connectPage"
                                                           << "aboutButton2"
                                                           << "teacherPage";
    QTest::newRow("take-over, over the room") << "room"
                                              << ""
                                              << "logoutOtherTeacherPage";
    QTest::newRow("searching, over the room") << "room"
                                              << ""
                                              << "connectPage";
}

// Whatever held focus before, a page the program shows takes no typed key until Tab moves focus
// onto its buttons.
void TestLoginScreen::pageShownByTheProgramTakesNoKey()
{
    QFETCH(QString, from);
    QFETCH(QString, focused);
    QFETCH(QString, to);
    LoginSplashForm* screen = login();
    QVERIFY(activate());
    if (from == QLatin1String("room")) {
        window->db->addStudentBox(1, 32, 16, 1);
        window->db->addStudentBox(2, 224, 16, 1);
        screen->refreshTeachers();
        // Button 00 is the built-in teacher and class button 00 its class, so these two clicks log
        // into the room.
        button(QStringLiteral("teacherLoginButton"), 0)->click();
        button(QStringLiteral("classLoginButton"), 0)->click();
        QVERIFY(screen->isHidden());
        // Station assignment gives a line edit the focus while the screen is hidden.
        window->enterStationAssignmentMode();
        QVERIFY(qobject_cast<QLineEdit*>(QApplication::focusWidget()) != nullptr);
    } else {
        window->db->addStudentBox(1, 32, 16, 1);
        screen->ui->stackedWidget->setCurrentWidget(page(from));
        auto* holder = screen->findChild<QPushButton*>(focused);
        QVERIFY(holder != nullptr);
        // Focus is given with the Tab reason, as if the teacher had tabbed there.
        holder->setFocus(Qt::TabFocusReason);
        QCOMPARE(QApplication::focusWidget(), static_cast<QWidget*>(holder));
    }

    screen->showPageByProgram(page(to));
    QVERIFY(screen->isVisible());
    QCOMPARE(screen->ui->stackedWidget->currentWidget(), page(to));
    QVERIFY2(keyboard::noButtonFocused(), qPrintable(keyboard::focusName()));
    // Typed names, blanks and Returns must not act: the page does not change, and there is no demo
    // mode, no take-over and no dialog.
    type(QStringLiteral("Ada \r Lin \r\r "));
    QCOMPARE(screen->ui->stackedWidget->currentWidget(), page(to));
    QVERIFY(!window->demoMode);
    QCOMPARE(window->tavikState.takeOver.get(), 0u);
    QVERIFY(window->currentDialog == nullptr);
    QVERIFY(screen->isVisible());

    // Tab leads on to the page's buttons; the teacher acts from there.
    type(QStringLiteral("\t"));
    QVERIFY2(!keyboard::noButtonFocused(), qPrintable(keyboard::focusName()));
    QVERIFY2(page(to)->isAncestorOf(QApplication::focusWidget()),
             qPrintable(keyboard::focusName()));
}

// QTEST_MAIN supplies main and runs the slots in declaration order, with init and cleanup around
// each one.
QTEST_MAIN(TestLoginScreen)
#include "tst_loginscreen.moc"
