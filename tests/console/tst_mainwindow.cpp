/*
 * The main window is tested both in this process and by starting the built program, named by
 * ZO_APP, as a child with a home directory of its own. In-process cases construct MainWindow over
 * a temporary XDG_DATA_HOME made by init, so each starts from a fresh database, and the window
 * holds UDP port 8080 while it lives. QtTest runs the slots in declaration order, and the cases
 * rely on it: the failed-database run must find the port free, while secondCopyCannotBind keeps
 * one in-process window bound so that its child fails to bind. runProgram merges the child's
 * output so each check can search it and print it on failure.
 */
#include "console/helpdialogform.h"
#include "console/mainwindow.h"
#include "console/settingsmenu.h"
#include "console/studentbox.h"
#include "console/teacherchangeform.h"
#include "console/volumemenu.h"
#include "database/tavikdatabaseinterface.h"
#include "initialcontrolrecord.h"
#include "room.h"
#include "screens/grouppresetrecallform.h"
#include "screens/grouppresetsaveform.h"
#include "screens/loginaddclassform.h"
#include "screens/loginaddteacherform.h"
#include "screens/loginsplashform.h"
#include "screens/roomlayoutwizardform.h"
#include "screens/settingsexpanded.h"
#include "screens/stationassignmentwizard.h"
#include "screens/wizardcompleteform.h"
#include "ui_loginsplashform.h"
#include "ui_mainwindow.h"
#include "ui_settingsexpanded.h"
#include "ui_settingsmenu.h"

#include <QAbstractButton>
#include <QDir>
#include <QLabel>
#include <QProcess>
#include <QRegularExpression>
#include <QStackedWidget>
#include <QTemporaryDir>
#include <QToolButton>
#include <QUdpSocket>
#include <QtTest>
#include <memory>

// The main window as the program builds it: the order of construction and
// what it leaves behind, the form, and how the program ends when it cannot
// bind its port or open its database. Runs in a namespace of its own (the
// window binds UDP 8080 and broadcasts).
class TestMainWindow : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();

    // Needs port 8080 free, so it runs before any window of this process.
    void failedDatabaseEndsWithFailureStatus();

    void formAfterSetupUiAlone();
    void constructedState();
    void firstRecord();
    void groupActionButtons();
    void setButtonColor_data();
    void setButtonColor();
    void settingsMenuOpensTheSettingsPanel();
    void newlyPresentStationsArePlaced();
    void loginButtonsFollowTheDatabase();
    void titleAndFooterTextsFit();
    void secondCopyCannotBind();

private:
    // A program started the way a teacher starts it, in a home of its own.
    struct Run {
        // These defaults stand when the child never starts: finished stays false, so callers that
        // verify it fail and print empty output.
        int exitCode = -1;
        QProcess::ExitStatus exitStatus = QProcess::CrashExit;
        QString output;
        bool finished = false;
    };
    Run runProgram(const QString& homePath, int timeoutMs);

    std::unique_ptr<QTemporaryDir> data;
};

void TestMainWindow::initTestCase()
{
    // Name and version are set before any window exists; the version reappears in the login
    // screen's label, which constructedState checks.
    QCoreApplication::setApplicationName(QStringLiteral("Zelvor Ondrel"));
    QCoreApplication::setApplicationVersion(QStringLiteral("106"));
    // runProgram starts whatever ZO_APP names, so without it the cases that launch the program
    // could not run.
    QVERIFY2(!qEnvironmentVariable("ZO_APP").isEmpty(), "ZO_APP names the program");
}

void TestMainWindow::init()
{
    // A fresh data directory (and so a fresh database) for every case.
    data = std::make_unique<QTemporaryDir>();
    QVERIFY(data->isValid());
    // Set in this process's environment, so any MainWindow built later in the case keeps its data
    // under the temporary directory.
    qputenv("XDG_DATA_HOME", data->path().toUtf8());
}

void TestMainWindow::cleanup()
{
    // Deleting the directory removes the case's database; each window is a local of its case and
    // is gone by now.
    data.reset();
}

TestMainWindow::Run TestMainWindow::runProgram(const QString& homePath, int timeoutMs)
{
    Run run;
    QProcess process;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    // The child gets HOME and both XDG directories under the given path, so its data, settings and
    // desktop files land there rather than in the user's home; offscreen lets it run without a
    // display.
    environment.insert(QStringLiteral("HOME"), homePath);
    environment.insert(QStringLiteral("XDG_DATA_HOME"), homePath + QStringLiteral("/.local/share"));
    environment.insert(QStringLiteral("XDG_CONFIG_HOME"), homePath + QStringLiteral("/.config"));
    environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    process.setProcessEnvironment(environment);
    // Merged channels put stderr into the same buffer, so messages from either stream show up in
    // output.
    process.setProcessChannelMode(QProcess::MergedChannels);
    process.start(qEnvironmentVariable("ZO_APP"), QStringList());
    if (!process.waitForStarted()) {
        return run;
    }
    // On timeout the child is killed and waited for, so exit code and status are read from an
    // ended process, while finished still records false for the caller to report.
    run.finished = process.waitForFinished(timeoutMs);
    if (!run.finished) {
        process.kill();
        process.waitForFinished();
    }
    run.exitCode = process.exitCode();
    run.exitStatus = process.exitStatus();
    run.output = QString::fromUtf8(process.readAll());
    return run;
}

void TestMainWindow::failedDatabaseEndsWithFailureStatus()
{
    QTemporaryDir home;
    // A directory where the database file belongs cannot be opened as one.
    QVERIFY(QDir().mkpath(home.path() + QStringLiteral("/.local/share/Zelvor Ondrel/ondrel.db")));

    // The child runs with this home and so meets the directory where it looks for its database.
    const Run run = runProgram(home.path(), 30000);
    QVERIFY2(run.finished, qPrintable(run.output));
    // A normal exit with a nonzero code and the exit message means the program ended itself rather
    // than crashing; the absent bind error shows the port was free and the database was the cause.
    QCOMPARE(run.exitStatus, QProcess::NormalExit);
    QVERIFY2(run.exitCode != 0, qPrintable(run.output));
    QVERIFY2(run.output.contains(QStringLiteral("exit called: 1")), qPrintable(run.output));
    QVERIFY(!run.output.contains(QStringLiteral("bind: error")));
}

void TestMainWindow::formAfterSetupUiAlone()
{
    QMainWindow window;
    Ui_MainWindow form;
    // Only the Designer form is applied, without the MainWindow constructor, so these are the
    // form's own defaults; constructedState shows which of them the constructor changes.
    form.setupUi(&window);

    QCOMPARE(window.windowTitle(), QStringLiteral("Zelvor Ondrel"));
    QCOMPARE(window.size(), QSize(1024, 768));
    QCOMPARE(window.minimumSize(), QSize(1024, 685));
    QCOMPARE(form.footerStackedWidget->currentWidget(), form.stationAssignmentPage);
    QCOMPARE(form.titleStackedWidget->currentWidget(), form.titlePlayPage);
    QCOMPARE(form.performanceStackedWidget->currentWidget(), form.performancePage);
    QCOMPARE(form.allCallStudentInstrumentsStack->currentWidget(), form.allCallPage);
    QVERIFY(form.lectureModeButton->isChecked());
    QVERIFY(form.studentInstrumentsButton->isChecked());
    QVERIFY(!form.zelvorLogo->isEnabled());
    QCOMPARE(form.onlyPage->minimumSize(), QSize(1024, 650));
    QCOMPARE(form.onlyPage->maximumSize(), QSize(1024, 650));

    // The settings button changes its picture with its check state.
    const QIcon icon = form.settingsButton->icon();
    // Both states are drawn at one size; different images prove the icon has its own On picture,
    // and a non-null Off image shows the resource loaded.
    const QImage off = icon.pixmap(QSize(25, 25), QIcon::Normal, QIcon::Off).toImage();
    const QImage on = icon.pixmap(QSize(25, 25), QIcon::Normal, QIcon::On).toImage();
    QVERIFY(!off.isNull());
    QVERIFY(off != on);
}

void TestMainWindow::constructedState()
{
    MainWindow window;
    // The constructor sets the global mw to the window being built.
    QCOMPARE(mw, &window);
    QCOMPARE(window.availableFirmwareVersion, QStringLiteral("0.0.0.91"));
    QCOMPARE(window.teacherId, 1);
    QCOMPARE(window.classId, 1);
    QVERIFY(!window.demoMode);
    QVERIFY(window.currentDialog == nullptr);
    QVERIFY(window.importTimer == nullptr);
    QVERIFY(window.firmwareTimer == nullptr);
    // Pairing polls every 500 ms from construction, while the watchdog is not yet running.
    QVERIFY(window.pairingTimer->isActive());
    QCOMPARE(window.pairingTimer->interval(), 500);
    QVERIFY(!window.tuWatchdogTimer->isActive());
    QVERIFY(window.performanceClickTimer.isSingleShot());
    QCOMPARE(window.property("lastPerformanceButtonRelease").toInt(), 0);
    QVERIFY(window.controlSocket != nullptr);
    // The port is already bound when the constructor returns; secondCopyCannotBind depends on
    // that.
    QCOMPARE(window.controlSocket->localPort(), quint16(8080));
    QVERIFY(window.tftpSocket != nullptr);

    Ui_MainWindow* ui = window.ui.get();
    // Unlike the bare form, the constructed window shows the footer's play page and the student
    // instruments page.
    QCOMPARE(ui->footerStackedWidget->currentWidget(), ui->footerPlayPage);
    QCOMPARE(ui->allCallStudentInstrumentsStack->currentWidget(), ui->studentInstrumentsPage);
    QCOMPARE(ui->performanceStackedWidget->currentWidget(), ui->performancePage);
    QCOMPARE(ui->titleStackedWidget->currentWidget(), ui->titlePlayPage);
    QVERIFY(ui->performanceButton->isHidden());
    QVERIFY(ui->clearCallsButton->isHidden());
    QVERIFY(ui->groupPresetFrame->isHidden());
    QCOMPARE(ui->groupPresetNameLabel->text(), QString());

    // 32 hidden tiles in the room, in creation order, for no station yet.
    QCOMPARE(int(window.studentBoxes.size()), 32);
    // Every tile is parented to the room page, hidden, with station id 0 as no station is bound to
    // it yet.
    for (const StudentBox* box : window.studentBoxes) {
        QCOMPARE(box->parentWidget(), ui->onlyPage);
        QVERIFY(box->isHidden());
        QCOMPARE(box->stationId, 0);
    }

    // Every screen is made once, hidden, except the login screen.
    const QList<QWidget*> screens = {window.settingsMenu,         window.settingsExpanded,
                                     window.roomLayoutWizardForm, window.stationAssignmentWizard,
                                     window.teacherChangeForm,    window.volumeMenu,
                                     window.groupPresetSaveForm,  window.groupPresetRecallForm,
                                     window.loginAddTeacherForm,  window.loginAddClassForm,
                                     window.helpDialogForm,       window.wizardCompleteForm};
    // Each screen must exist, belong directly to the window and start hidden; the object name in
    // the message tells which one failed.
    for (QWidget* screen : screens) {
        QVERIFY(screen != nullptr);
        QCOMPARE(screen->parentWidget(), &window);
        QVERIFY2(screen->isHidden(), qPrintable(screen->objectName()));
    }
    QCOMPARE(window.loginSplashForm->parentWidget(), &window);
    QVERIFY(!window.loginSplashForm->isHidden());

    LoginSplashForm* login = window.loginSplashForm;
    // The login screen opens on its connect page, with no firmware update offered and no MAC
    // address form created yet.
    QCOMPARE(login->ui->stackedWidget->currentWidget(), login->ui->connectPage);
    QCOMPARE(login->ui->tavikVersionLabel->text(), QStringLiteral("Tavik Version: 106"));
    QVERIFY(login->ui->firmwareUpdateButton->isHidden());
    QVERIFY(login->ui->firmwareUpdateProgressBar->isHidden());
    QCOMPARE(login->ui->firmwareUpdateLabel->text(), QString());
    QVERIFY(login->setMACAddressForm == nullptr);

    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    QVERIFY(login->isVisible());
    // The login screen lies over the room.
    QWidget* top = window.childAt(window.width() / 2, window.height() / 2);
    QVERIFY(top != nullptr);
    QVERIFY(top == login || login->isAncestorOf(top));
}

void TestMainWindow::firstRecord()
{
    // The first routing send raised the sequence; nothing was sent (unpaired).
    MainWindow window;
    // The record is checked against the global settings read back from the fresh database.
    verifyInitialControlRecord(window.tavikState, int(window.db->getGlobalSettings()));
}

void TestMainWindow::groupActionButtons()
{
    MainWindow window;
    // The pattern is unanchored and _* allows zero underscores, so any object name containing
    // groupActionButton matches; the list keeps the order findChildren returns.
    const QList<QPushButton*> buttons = window.findChildren<QPushButton*>(
        QRegularExpression(QStringLiteral("groupActionButton_*")));
    QStringList names;
    for (const QPushButton* button : buttons) {
        names.append(button->objectName());
        QCOMPARE(button->text(), QString());
    }
    // The expected list has no 03, so a button by that name fails the test just as a missing one
    // would.
    QCOMPARE(
        names,
        QStringList({QStringLiteral("groupActionButton_00"), QStringLiteral("groupActionButton_01"),
                     QStringLiteral("groupActionButton_02"), QStringLiteral("groupActionButton_04"),
                     QStringLiteral("groupActionButton_05")}));
}

void TestMainWindow::setButtonColor_data()
{
    QTest::addColumn<QColor>("first");
    QTest::addColumn<QColor>("second");
    // Tinting twice with one colour must not stack; with two colours the second call replaces the
    // style sheet and the color property rather than adding to them.
    QTest::newRow("group 4 colour") << QColor(255, 212, 129) << QColor(255, 212, 129);
    QTest::newRow("tinted twice keeps the last") << QColor(255, 0, 0) << QColor(0, 85, 255);
}

void TestMainWindow::setButtonColor()
{
    QFETCH(QColor, first);
    QFETCH(QColor, second);
    MainWindow window;
    QPushButton* button = window.ui->groupActionButton_00;
    window.setButtonColor(button, first);
    window.setButtonColor(button, second);
    // For the second row the expected sheet reads background-color rgb(0, 85, 255).
    QCOMPARE(button->styleSheet(),
             QStringLiteral("QPushButton { background-color: rgb(%1, %2, %3); }")
                 .arg(second.red())
                 .arg(second.green())
                 .arg(second.blue()));
    QCOMPARE(button->property("color").value<QColor>(), second);
}

void TestMainWindow::settingsMenuOpensTheSettingsPanel()
{
    MainWindow window;
    window.show();
    QVERIFY(room::logIn(window, 1, 1));
    // The panel starts on a known page before the menu is used.
    window.settingsExpanded->ui->stackedWidget->setCurrentIndex(0);
    window.showDialog(window.settingsMenu);
    // showDialog checks the settings button while the menu is the open screen.
    QVERIFY(window.ui->settingsButton->isChecked());

    window.settingsMenu->ui->teacherClassStudentButton->click();

    // Clicking the menu entry swaps the open screen: the panel replaces the menu as currentDialog,
    // the menu hides and the settings button is released.
    QCOMPARE(window.currentDialog, static_cast<QWidget*>(window.settingsExpanded));
    QVERIFY(window.settingsExpanded->isVisible());
    QVERIFY(!window.settingsMenu->isVisible());
    QVERIFY(!window.ui->settingsButton->isChecked());
    QCOMPARE(window.settingsExpanded->ui->stackedWidget->currentWidget(),
             window.settingsExpanded->ui->teacherClassPage);
}

void TestMainWindow::newlyPresentStationsArePlaced()
{
    MainWindow window;
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    // Two tiles are stored before login, at x 32 and 224 on y 16, which is why two show after it.
    window.db->addStudentBox(1, 32, 16, 1);
    window.db->addStudentBox(2, 224, 16, 1);
    QVERIFY(room::logIn(window, 1, 1));
    QCOMPARE(window.visibleStudentBoxes_().size(), 2);

    // The unit reports stations 1, 2, 5 and 6.
    window.tavikState.healthyMask.set((1u << 0) | (1u << 1) | (1u << 4) | (1u << 5));
    QCOMPARE(window.healthyStudents(), QVector<int>({0, 1, 4, 5}));
    window.numberOfHealthyStudentsHasChanged();

    // Each new station takes the first cell that no tile overlaps, counting
    // the tile of the station placed just before it.
    QMap<int, QPoint> places;
    QVERIFY(window.db->forEachStation(1, [&places](const Station& station) {
        places.insert(station.port, {station.x, station.y});
    }));
    QCOMPARE(places.size(), 4);
    // Tiles lie 192 pixels apart on the row: after 32 and 224 the first free cell is 416, and once
    // station 5 holds it, station 6 gets 608.
    QCOMPARE(places.value(5), QPoint(416, 16));
    QCOMPARE(places.value(6), QPoint(608, 16));
    QCOMPARE(window.visibleStudentBoxes_().size(), 4);
    // The unit is given the new room: no unit is paired, so it is owed, and
    // goes once one is.
    QVERIFY(window.unsentChanges.isUnsent());
    // The count at the last export already equals the current change count, though the changes
    // remain marked unsent.
    QCOMPARE(window.changeCountAtLastExport, window.unsentChanges.changeCount());
}

namespace {

// The texts of the shown buttons of a family of the login screen, in order.
QStringList shownButtons(const LoginSplashForm* login, const QString& family)
{
    QStringList texts;
    // Buttons are named family_00 to family_15 with a two-digit index; missing or hidden ones are
    // skipped, so the list holds shown buttons in index order.
    for (int i = 0; i < 16; ++i) {
        const auto* button = login->findChild<QPushButton*>(
            QStringLiteral("%1_%2").arg(family).arg(i, 2, 10, QLatin1Char('0')));
        if (button != nullptr && !button->isHidden()) {
            texts.append(button->text());
        }
    }
    return texts;
}

QPushButton* teacherButton(const LoginSplashForm* login, int index)
{
    // Same two-digit naming as shownButtons; findChild gives null when no such button exists.
    return login->findChild<QPushButton*>(
        QStringLiteral("teacherLoginButton_%1").arg(index, 2, 10, QLatin1Char('0')));
}

} // namespace

void TestMainWindow::loginButtonsFollowTheDatabase()
{
    MainWindow window;
    LoginSplashForm* login = window.loginSplashForm;
    window.db->addTeacher(QStringLiteral("Ms Alba"));
    window.db->addTeacher(QStringLiteral("Mr Brun"));
    QList<Teacher> teachers;
    window.db->forEachTeacher([&teachers](const Teacher& teacher) { teachers.append(teacher); });
    // The fresh database already holds one teacher, so the two added make three, at indexes 1 and
    // 2 in database order.
    QCOMPARE(teachers.size(), 3);
    const Teacher alba = teachers.at(1);
    const Teacher brun = teachers.at(2);
    QCOMPARE(alba.name, QStringLiteral("Ms Alba"));
    window.db->addClassForTeacher(QStringLiteral("Choir"), alba.id, QStringLiteral("Music"), 0);
    window.db->addClassForTeacher(QStringLiteral("Band"), alba.id, QStringLiteral("Music"), 0);

    // One button per teacher, in the database's order; the rest hidden.
    login->refreshTeachers();
    // The first button belongs to the teacher present from the start, followed by the two added.
    QCOMPARE(shownButtons(login, QStringLiteral("teacherLoginButton")),
             QStringList({teachers.at(0).name, alba.name, brun.name}));

    // A teacher's button offers that teacher's classes.
    teacherButton(login, 1)->click();
    QCOMPARE(login->ui->stackedWidget->currentWidget(), login->ui->classPage);
    QCOMPARE(login->ui->selectClassLabel->text(), QStringLiteral("Select a class for Ms Alba."));
    QCOMPARE(shownButtons(login, QStringLiteral("classLoginButton")),
             QStringList({QStringLiteral("Choir"), QStringLiteral("Band")}));
    QVERIFY(login->ui->addFirstClassButton->isHidden());
    QVERIFY(!login->ui->addClassButton->isHidden());

    // Without a class only the centred "Add a Class" is offered.
    teacherButton(login, 2)->click();
    QCOMPARE(login->ui->selectClassLabel->text(), QStringLiteral("Select a class for Mr Brun."));
    QVERIFY(shownButtons(login, QStringLiteral("classLoginButton")).isEmpty());
    QVERIFY(!login->ui->addFirstClassButton->isHidden());

    // A refresh binds the buttons anew: the second button now stands for the
    // teacher who moved up.
    window.db->deleteTeacher(alba.id);
    login->refreshTeachers();
    QCOMPARE(shownButtons(login, QStringLiteral("teacherLoginButton")),
             QStringList({teachers.at(0).name, brun.name}));
    // A handler still bound to the old list would label the page for Ms Alba here.
    teacherButton(login, 1)->click();
    QCOMPARE(login->ui->selectClassLabel->text(), QStringLiteral("Select a class for Mr Brun."));
    QVERIFY(!login->ui->addFirstClassButton->isHidden());
}

namespace {

// The widest line of a widget's text in its own font.
int textWidth(const QWidget* widget, const QString& text)
{
    int widest = 0;
    // Each line of a multi-line text is measured on its own, since the widget shows the lines
    // stacked; an empty text measures 0.
    const QStringList lines = text.split(QLatin1Char('\n'));
    for (const QString& line : lines) {
        widest = std::max(widest, widget->fontMetrics().horizontalAdvance(line));
    }
    return widest;
}

} // namespace

void TestMainWindow::titleAndFooterTextsFit()
{
    // The forms are laid out for 1 point = 1 pixel; the test runs with the
    // font resolution the program sets for itself.
    QCOMPARE(qgetenv("QT_FONT_DPI"), QByteArray("72"));

    MainWindow window;
    // The window is shrunk to its minimum size, the narrowest the title and footer can be, before
    // any text is measured.
    window.resize(window.minimumSize());
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    QVERIFY(room::logIn(window, 1, 1));
    QCOMPARE(window.ui->teacherNameLabel->text(), QStringLiteral("Default Teacher"));
    QCOMPARE(window.ui->classNameLabel->text(), QStringLiteral("Default Class"));
    // Normally hidden items are shown, with a long preset name, so the check covers the fullest
    // title and footer.
    window.ui->groupPresetNameLabel->setText(QStringLiteral("Custom Preset 6"));
    window.ui->groupPresetFrame->show();
    window.ui->performanceButton->show();
    window.ui->clearCallsButton->show();

    QStringList tooWide;
    const auto check = [&tooWide](const QWidget* area) {
        const QList<QWidget*> widgets = area->findChildren<QWidget*>();
        for (const QWidget* widget : widgets) {
            // Widgets hidden within the area, such as other pages of a stack, are skipped, and so
            // are word-wrapped labels, which break their lines instead of overflowing.
            if (!widget->isVisibleTo(area)) {
                continue;
            }
            QString text;
            int room = widget->width();
            if (const auto* label = qobject_cast<const QLabel*>(widget)) {
                if (label->wordWrap()) {
                    continue;
                }
                text = label->text();
            } else if (const auto* button = qobject_cast<const QAbstractButton*>(widget)) {
                text = button->text();
                room -= 4; // the button's own margins
            }
            // Widgets that are neither labels nor buttons keep an empty text and go unchecked;
            // every overflow is collected so one run reports them all.
            if (!text.isEmpty() && textWidth(widget, text) > room) {
                tooWide.append(QStringLiteral("%1 (\"%2\": %3 > %4)")
                                   .arg(widget->objectName(), text)
                                   .arg(textWidth(widget, text))
                                   .arg(room));
            }
        }
    };

    const QString shots = qEnvironmentVariable("ZO_TEST_HOME", QDir::tempPath());
    // Each footer page is paired with the title page of the same index, or the last title page
    // when the title stack has fewer, e.g. footer page 3 with title page 1 when there are only
    // two.
    for (int page = 0; page < window.ui->footerStackedWidget->count(); ++page) {
        window.ui->footerStackedWidget->setCurrentIndex(page);
        window.ui->titleStackedWidget->setCurrentIndex(
            std::min(page, window.ui->titleStackedWidget->count() - 1));
        // Pending events are processed so the page switch is laid out before any width is read.
        QCoreApplication::processEvents();
        check(window.ui->titleHFrame);
        check(window.ui->footerHFrame);
        // One screenshot per page goes to ZO_TEST_HOME, or the temp directory when it is unset,
        // for checking by eye.
        window.grab().save(QStringLiteral("%1/mainwindow-page%2.png").arg(shots).arg(page));
    }
    QVERIFY2(tooWide.isEmpty(), qPrintable(tooWide.join(QStringLiteral("; "))));
}

void TestMainWindow::secondCopyCannotBind()
{
    // This window holds port 8080 for the whole case, so the child started below meets a bound
    // port.
    MainWindow first;
    QCOMPARE(first.controlSocket->localPort(), quint16(8080));

    QTemporaryDir home;
    // A Desktop directory is made so that a launcher would have a place to appear.
    QVERIFY(QDir().mkpath(home.path() + QStringLiteral("/Desktop")));
    const Run run = runProgram(home.path(), 30000);
    QVERIFY2(run.finished, qPrintable(run.output));
    QCOMPARE(run.exitStatus, QProcess::NormalExit);
    QVERIFY2(run.exitCode != 0, qPrintable(run.output));
    QVERIFY2(run.output.contains(
                 QStringLiteral("bind: error -- is another copy of the application running?")),
             qPrintable(run.output));
    // The constructor's completion message must be absent, so the child stopped during
    // construction.
    QVERIFY(!run.output.contains(QStringLiteral("MainWindow::MainWindow() done")));
    // Before anything of its data directory: nothing was made there, nor a
    // launcher on the desktop.
    QVERIFY(!QFileInfo::exists(home.path() + QStringLiteral("/.local/share/Zelvor Ondrel")));
    QVERIFY(QDir(home.path() + QStringLiteral("/Desktop")).isEmpty());
    // The first copy keeps its socket.
    QCOMPARE(first.controlSocket->state(), QAbstractSocket::BoundState);
}

// QTEST_MAIN provides the full application object that the widgets of these cases need.
QTEST_MAIN(TestMainWindow)
#include "tst_mainwindow.moc"
