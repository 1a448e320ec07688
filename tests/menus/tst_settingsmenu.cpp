/*
 * Drives the settings drop-down through the main window that MenusFixture starts fresh for each
 * test. Each test adds one teacher, one class and one student box, then logs in as that teacher or
 * as the built-in one. The menu is opened with its title-bar button. The checks read the menu's
 * buttons, the window's currentDialog and the checked state of the title-bar button, so the open
 * helper has to run before any press on the menu. The data-driven cases repeat one body for each
 * way the menu can close, and for demo mode on and off.
 */
#include "console/mainwindow.h"
#include "console/settingsmenu.h"
#include "console/volumemenu.h"
#include "database/tavikdatabase.h"
#include "menusfixture.h"
#include "room.h"
#include "screens/loginsplashform.h"
#include "screens/settingsexpanded.h"
#include "ui_mainwindow.h"
#include "ui_settingsmenu.h"

#include <QFile>
#include <QPushButton>
#include <QStackedWidget>
#include <QtTest>

// The settings drop-down: which actions it offers, that its title-bar
// button follows it however it closes, and the log-out.
class TestSettingsMenu : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();

    void stationAssignmentShownByClass();
    void stationAssignmentInertForTheDefaultTeacher();
    void buttonUncheckedHoweverTheMenuCloses_data();
    void buttonUncheckedHoweverTheMenuCloses();
    void logOut_data();
    void logOut();

private:
    MainWindow* window() const { return fixture.window.get(); }
    SettingsMenu* menu() const { return fixture.window->settingsMenu; }
    void loginAsAlba();
    void open();

    MenusFixture fixture;
    int alba = 0;
    int choir = 0;
};

namespace {

// The path TavikDatabase resolves for the export file; logOut only checks whether this file exists
// after the log-out.
QString exportPath()
{
    return TavikDatabase::getDBPath(QStringLiteral("ondrel-export.db"));
}

} // namespace

void TestSettingsMenu::initTestCase()
{
    MenusFixture::nameApplication();
}

void TestSettingsMenu::init()
{
    QVERIFY(fixture.startWindow());
    alba = room::addTeacher(*window()->db, QStringLiteral("Ms Alba"));
    choir =
        window()->db->addClassForTeacher(QStringLiteral("Choir"), alba, QStringLiteral("music"), 0);
    window()->db->addStudentBox(1, 32, 16, choir);
    // Ids above 1 keep these rows apart from the built-in teacher and class, which the tests reach
    // as id 1.
    QVERIFY(alba > 1 && choir > 1);
}

void TestSettingsMenu::cleanup()
{
    fixture.stopWindow();
}

void TestSettingsMenu::loginAsAlba()
{
    window()->loginAsTeacher(alba, choir, false);
    window()->loginSplashForm->hide();
    // A fresh login leaves no popup open, so the open helper that follows starts with nothing
    // shown.
    QVERIFY(window()->currentDialog == nullptr);
}

// Opens the menu with its title-bar button and checks what later steps rely on: the menu shows,
// the button stays checked, and the window records the menu as its current dialog.
void TestSettingsMenu::open()
{
    window()->ui->settingsButton->click();
    QVERIFY(menu()->isVisible());
    QVERIFY(window()->ui->settingsButton->isChecked());
    QCOMPARE(window()->currentDialog, static_cast<QWidget*>(menu()));
}

void TestSettingsMenu::stationAssignmentShownByClass()
{
    // The built-in teacher and class, as at first start.
    window()->loginAsTeacher(1, 1, false);
    window()->loginSplashForm->hide();
    open();
    QVERIFY(menu()->ui->teacherClassStudentButton->isVisible());
    QVERIFY(!menu()->ui->stationAssignmentButton->isVisible());
    QVERIFY(menu()->ui->roomLayoutButton->isVisible());
    QVERIFY(menu()->ui->logoutButton->isVisible());
    // A second click on the checked button closes the menu before the next login.
    window()->ui->settingsButton->click();

    loginAsAlba();
    open();
    QVERIFY(menu()->ui->stationAssignmentButton->isVisible());
}

void TestSettingsMenu::stationAssignmentInertForTheDefaultTeacher()
{
    // The built-in teacher in a class of its own.
    const int second =
        window()->db->addClassForTeacher(QStringLiteral("Second"), 1, QStringLiteral("music"), 0);
    window()->db->addStudentBox(1, 32, 16, second);
    window()->loginAsTeacher(1, second, false);
    window()->loginSplashForm->hide();
    open();
    QVERIFY(menu()->ui->stationAssignmentButton->isVisible());

    // For the built-in teacher the press changes nothing: the menu stays open, its button stays
    // checked and the title bar stays on the play page.
    menu()->ui->stationAssignmentButton->click();
    QVERIFY(menu()->isVisible());
    QVERIFY(window()->ui->settingsButton->isChecked());
    QCOMPARE(window()->currentDialog, static_cast<QWidget*>(menu()));
    QCOMPARE(window()->ui->titleStackedWidget->currentWidget(), window()->ui->titlePlayPage);

    // Any other teacher goes on to name the students.
    window()->ui->settingsButton->click();
    loginAsAlba();
    open();
    menu()->ui->stationAssignmentButton->click();
    QVERIFY(!menu()->isVisible());
    QVERIFY(!window()->ui->settingsButton->isChecked());
    QCOMPARE(window()->ui->titleStackedWidget->currentWidget(),
             window()->ui->titleStationAssignmentPage);
}

void TestSettingsMenu::buttonUncheckedHoweverTheMenuCloses_data()
{
    QTest::addColumn<QString>("road");
    QTest::newRow("Teacher and Class") << "panel";
    QTest::newRow("press on the room") << "room";
    QTest::newRow("press on the title bar") << "title";
    QTest::newRow("another popup") << "volume";
    QTest::newRow("its own button") << "button";
    QTest::newRow("a mode change") << "mode";
    QTest::newRow("log-out") << "logout";
}

// Each row closes the open menu a different way, and the window's current dialog becomes the
// settings panel, the volume menu or nothing. Whatever replaces it, the two checks at the end
// require the menu hidden and its title-bar button unchecked.
void TestSettingsMenu::buttonUncheckedHoweverTheMenuCloses()
{
    QFETCH(QString, road);
    loginAsAlba();
    open();

    if (road == QLatin1String("panel")) {
        menu()->ui->teacherClassStudentButton->click();
        QCOMPARE(window()->currentDialog, static_cast<QWidget*>(window()->settingsExpanded));
    } else if (road == QLatin1String("room")) {
        // A plain press on the room page, with no control clicked, is enough to dismiss the menu.
        QTest::mouseClick(window()->ui->onlyPage, Qt::LeftButton, {}, QPoint(600, 500));
        QVERIFY(window()->currentDialog == nullptr);
    } else if (road == QLatin1String("title")) {
        QTest::mouseClick(window()->ui->titleHFrame, Qt::LeftButton, {}, QPoint(300, 10));
        QVERIFY(window()->currentDialog == nullptr);
    } else if (road == QLatin1String("volume")) {
        window()->ui->volumeButton->click();
        QCOMPARE(window()->currentDialog, static_cast<QWidget*>(window()->volumeMenu));
    } else if (road == QLatin1String("button")) {
        window()->ui->settingsButton->click();
        QVERIFY(window()->currentDialog == nullptr);
    } else if (road == QLatin1String("mode")) {
        window()->ui->practiceModeButton->click();
        QVERIFY(window()->currentDialog == nullptr);
    } else {
        // This row makes no currentDialog check here; logOut covers the state after a log-out.
        menu()->ui->logoutButton->click();
    }
    QVERIFY(!menu()->isVisible());
    QVERIFY(!window()->ui->settingsButton->isChecked());
}

void TestSettingsMenu::logOut_data()
{
    QTest::addColumn<bool>("demo");
    QTest::newRow("with a unit") << false;
    // Nothing goes to a unit in demo mode; the log-out is the same.
    QTest::newRow("demo mode") << true;
}

void TestSettingsMenu::logOut()
{
    QFETCH(bool, demo);
    window()->demoMode = demo;
    loginAsAlba();
    // A non-zero tone that carries the 0x80 lock bit, as the volume tests use it for a locked
    // sound, so that the reset to 0 after the log-out can be seen.
    window()->tavikState.fennicTone = 0x85;
    open();

    menu()->ui->logoutButton->click();

    QVERIFY(window()->currentDialog == nullptr);
    QVERIFY(!menu()->isVisible());
    QVERIFY(!window()->ui->settingsButton->isChecked());
    QVERIFY(window()->loginSplashForm->isVisible());
    QCOMPARE(int(window()->tavikState.fennicTone), 0);
    // The database went to the unit first (its copy was written).
    QCOMPARE(QFile::exists(exportPath()), !demo);
    // The teacher and class stay until the next login.
    QCOMPARE(window()->currentTeacherId(), alba);
    QCOMPARE(window()->currentClassId(), choir);
}

QTEST_MAIN(TestSettingsMenu)
#include "tst_settingsmenu.moc"
