/*
 * Checks the class switcher opened by the title bar's teacher-change button: which of its eight
 * fixed rows it shows for the logged-in teacher, their texts, which row is marked last, the
 * drop-down's height, and the login a click on a row makes. init starts a window with one teacher
 * logged in to a class that has a station, hides the login screen and checks that no dialog is
 * current; cleanup stops the window. open clicks the button and checks that the switcher is shown,
 * checked and current. Clicking the button again closes it, which the tests do before changing the
 * database so that the next opening rebuilds the rows.
 */
#include "console/mainwindow.h"
#include "console/teacherchangeform.h"
#include "database/tavikdatabaseinterface.h"
#include "logcapture.h"
#include "menusfixture.h"
#include "room.h"
#include "screens/loginsplashform.h"
#include "screens/stationassignmentwizard.h"
#include "ui_mainwindow.h"
#include "ui_teacherchangeform.h"

#include <QFrame>
#include <QKeySequence>
#include <QLabel>
#include <QPushButton>
#include <QtTest>

// The class switcher under the title bar: the rows it builds from the
// database on every opening, and the login a click makes.
class TestClassSwitcher : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();

    void threeClassesInDatabaseOrder();
    void teacherWithoutClassesGetsOnlyTheHeader();
    void changesShowAtTheNextOpening();
    void clickLogsIntoTheClass();
    void oneLoginPerClickAcrossOpenings();
    void namesShownAsTyped();
    void newClassLeavesTheWizardCurrent();
    void loginScreenSignalDoesNotRefill();

private:
    MainWindow* window() const { return fixture.window.get(); }
    TeacherChangeForm* switcher() const { return fixture.window->teacherChangeForm; }
    // A class of the teacher with one station, so that logging into it
    // leads to no wizard.
    int addClassWithStation(int teacher, const QString& name);
    int addTeacher(const QString& name);
    void open();
    // The eight class buttons and their row frames in display order; index i of one list sits in
    // index i of the other.
    QList<QPushButton*> buttons() const;
    QList<QFrame*> frames() const;
    // Texts of the shown class buttons, top to bottom.
    QStringList shownTexts() const;

    MenusFixture fixture;
    int alba = 0;
    // Ids set by init; Choir is the class logged in at the start of each test.
    int choir = 0;
};

void TestClassSwitcher::initTestCase()
{
    MenusFixture::nameApplication();
}

void TestClassSwitcher::init()
{
    QVERIFY(fixture.startWindow());
    alba = addTeacher(QStringLiteral("Ms Alba"));
    QVERIFY(alba > 1);
    choir = addClassWithStation(alba, QStringLiteral("Choir"));
    QVERIFY(choir > 1);
    window()->loginAsTeacher(alba, choir, false);
    // Hidden so that the switcher becomes the only dialog up; the checks below rely on no dialog
    // being current.
    window()->loginSplashForm->hide();
    QCOMPARE(window()->currentClassId(), choir);
    QVERIFY(window()->currentDialog == nullptr);
}

void TestClassSwitcher::cleanup()
{
    fixture.stopWindow();
}

int TestClassSwitcher::addTeacher(const QString& name)
{
    return room::addTeacher(*window()->db, name);
}

int TestClassSwitcher::addClassWithStation(int teacher, const QString& name)
{
    const int id = window()->db->addClassForTeacher(name, teacher, QStringLiteral("music"), 0);
    window()->db->addStudentBox(1, 32, 16, id);
    return id;
}

void TestClassSwitcher::open()
{
    window()->ui->teacherChangeButton->click();
    QVERIFY(switcher()->isVisible());
    QVERIFY(window()->ui->teacherChangeButton->isChecked());
    QCOMPARE(window()->currentDialog, static_cast<QWidget*>(switcher()));
}

QList<QPushButton*> TestClassSwitcher::buttons() const
{
    const Ui_TeacherChangeForm* ui = switcher()->ui;
    return {ui->classLoginButton_00, ui->classLoginButton_01, ui->classLoginButton_02,
            ui->classLoginButton_03, ui->classLoginButton_04, ui->classLoginButton_05,
            ui->classLoginButton_06, ui->classLoginButton_07};
}

QList<QFrame*> TestClassSwitcher::frames() const
{
    const Ui_TeacherChangeForm* ui = switcher()->ui;
    return {ui->classFrame_00, ui->classFrame_01, ui->classFrame_02, ui->classFrame_03,
            ui->classFrame_04, ui->classFrame_05, ui->classFrame_06, ui->classFrame_07};
}

QStringList TestClassSwitcher::shownTexts() const
{
    QStringList texts;
    const QList<QPushButton*> all = buttons();
    const QList<QFrame*> rows = frames();
    for (int i = 0; i < all.size(); ++i) {
        // Rows past the teacher's classes are hidden, so only the filled rows are listed, in their
        // display order.
        if (rows.at(i)->isVisible() && all.at(i)->isVisible()) {
            texts.append(all.at(i)->text());
        }
    }
    return texts;
}

void TestClassSwitcher::threeClassesInDatabaseOrder()
{
    addClassWithStation(alba, QStringLiteral("Band"));
    addClassWithStation(alba, QStringLiteral("Strings"));
    // Another teacher's class is not offered.
    addClassWithStation(addTeacher(QStringLiteral("Mr Brun")), QStringLiteral("Brass"));

    open();
    // The rows follow the order in which the classes were added; the other teacher's class is left
    // out.
    QCOMPARE(shownTexts(), QStringList({QStringLiteral("Choir"), QStringLiteral("Band"),
                                        QStringLiteral("Strings")}));
    const QList<QFrame*> rows = frames();
    for (int i = 0; i < rows.size(); ++i) {
        QCOMPARE(rows.at(i)->isVisible(), i < 3);
        // Only the last shown row goes without its bottom border.
        QCOMPARE(rows.at(i)->property("last").toBool(), i == 2);
    }
    QVERIFY(switcher()->ui->label_20->isVisible());

    // The drop-down ends below the third row: one row fewer makes it shorter
    // by one row.
    const int threeRows = switcher()->height();
    // The shown height matches the size hint, which the check after the deletion depends on.
    QCOMPARE(threeRows, switcher()->sizeHint().height());
    window()->ui->teacherChangeButton->click();
    // Assumes the ids were given in sequence after Choir, so the current id plus 2 is Strings, the
    // third row.
    window()->db->deleteClass(window()->currentClassId() + 2);
    open();
    QCOMPARE(shownTexts().size(), 2);
    // With Strings gone, the "last" mark moves up to the second row and leaves the third.
    QCOMPARE(rows.at(1)->property("last").toBool(), true);
    QCOMPARE(rows.at(2)->property("last").toBool(), false);
    // The drop-down shrinks by exactly the height of the row that is now hidden.
    QCOMPARE(switcher()->height(), threeRows - rows.at(2)->height());
}

void TestClassSwitcher::teacherWithoutClassesGetsOnlyTheHeader()
{
    open();
    // Height with one row, the logged-in class, taken as the bound for the header-only case.
    const int oneRow = switcher()->height();
    window()->ui->teacherChangeButton->click();
    // The logged-in class goes from the database behind the console's back.
    window()->db->deleteClass(choir);

    open();
    QVERIFY(shownTexts().isEmpty());
    for (const QFrame* row : frames()) {
        QVERIFY(!row->isVisible());
        QVERIFY(!row->property("last").toBool());
    }
    QVERIFY(switcher()->ui->headerFrame->isVisible());
    // With no rows shown only the header is left, so the drop-down is shorter than with one row.
    QVERIFY(switcher()->height() < oneRow);
    QCOMPARE(switcher()->height(), switcher()->sizeHint().height());
}

void TestClassSwitcher::changesShowAtTheNextOpening()
{
    const int band = addClassWithStation(alba, QStringLiteral("Band"));
    addClassWithStation(alba, QStringLiteral("Strings"));
    open();
    QCOMPARE(shownTexts().size(), 3);
    window()->ui->teacherChangeButton->click();

    // Renames the logged-in class through the window and deletes Band while the switcher is
    // closed.
    window()->updateClass(alba, choir, QStringLiteral("Chamber Choir"));
    window()->db->deleteClass(band);
    // Still the old list while closed; the next opening reads the database.
    QCOMPARE(switcher()->ui->classLoginButton_01->text(), QStringLiteral("Band"));
    open();
    QCOMPARE(shownTexts(),
             QStringList({QStringLiteral("Chamber Choir"), QStringLiteral("Strings")}));
}

void TestClassSwitcher::clickLogsIntoTheClass()
{
    const int band = addClassWithStation(alba, QStringLiteral("Band"));
    open();
    // Row 01 is Band, the class added after Choir.
    switcher()->ui->classLoginButton_01->click();

    QCOMPARE(window()->currentTeacherId(), alba);
    QCOMPARE(window()->currentClassId(), band);
    QCOMPARE(window()->ui->classNameLabel->text(), QStringLiteral("Band"));
    QVERIFY(!switcher()->isVisible());
    QVERIFY(!window()->ui->teacherChangeButton->isChecked());
    QVERIFY(window()->currentDialog == nullptr);
    // No station wizard comes up, because Band was given a station.
    QVERIFY(!window()->stationAssignmentWizard->isVisible());

    // The class that is already current logs in again and closes.
    open();
    switcher()->ui->classLoginButton_01->click();
    QCOMPARE(window()->currentClassId(), band);
    QVERIFY(!switcher()->isVisible());
    QVERIFY(window()->currentDialog == nullptr);
}

void TestClassSwitcher::oneLoginPerClickAcrossOpenings()
{
    const int band = addClassWithStation(alba, QStringLiteral("Band"));
    LogCapture log;
    for (int opening = 0; opening < 3; ++opening) {
        open();
        switcher()->ui->classLoginButton_01->click();
        QCOMPARE(window()->currentClassId(), band);
    }
    // Each click writes exactly one "loginAsTeacher: " debug line, so three openings make three.
    QCOMPARE(log.count(QtDebugMsg, QStringLiteral("loginAsTeacher: ")), 3);

    // A button that now stands for another class logs into that one.
    window()->db->deleteClass(band);
    const int strings = addClassWithStation(alba, QStringLiteral("Strings"));
    log.clear();
    open();
    switcher()->ui->classLoginButton_01->click();
    QCOMPARE(window()->currentClassId(), strings);
    QCOMPARE(log.count(QtDebugMsg, QStringLiteral("loginAsTeacher: ")), 1);
}

void TestClassSwitcher::namesShownAsTyped()
{
    const QString name = QStringLiteral("Rock & \"Roll\" <b>'n'</b>");
    addClassWithStation(alba, name);
    open();
    QPushButton* button = switcher()->ui->classLoginButton_01;
    // The '&' is doubled so that it shows as itself and marks no shortcut.
    QCOMPARE(button->text(), QStringLiteral("Rock && \"Roll\" <b>'n'</b>"));
    // The doubled text yields no mnemonic, so Alt plus a letter cannot trigger the button.
    QVERIFY(QKeySequence::mnemonic(button->text()).isEmpty());
    button->click();
    // The title label shows the name as stored, with a single '&'.
    QCOMPARE(window()->ui->classNameLabel->text(), name);
}

void TestClassSwitcher::newClassLeavesTheWizardCurrent()
{
    // Fresh is given no station, so logging into it brings up the station wizard.
    const int fresh =
        window()->db->addClassForTeacher(QStringLiteral("Fresh"), alba, QStringLiteral("music"), 0);
    // The built-in class's room is what a new class starts from.
    window()->db->addStudentBox(3, 224, 16, 1);
    open();
    // Row 01 is Fresh, the class added after Choir.
    switcher()->ui->classLoginButton_01->click();

    QCOMPARE(window()->currentClassId(), fresh);
    QVERIFY(!switcher()->isVisible());
    QVERIFY(!window()->ui->teacherChangeButton->isChecked());
    QWidget* wizard = window()->stationAssignmentWizard;
    QVERIFY(wizard->isVisible());
    // The wizard replaces the switcher as the window's current dialog.
    QCOMPARE(window()->currentDialog, wizard);

    // Being current, the wizard goes with the log-out instead of waiting
    // under the login screen for the next class.
    window()->logoutTeacher();
    QVERIFY(!wizard->isVisible());
    QVERIFY(window()->currentDialog == nullptr);
}

void TestClassSwitcher::loginScreenSignalDoesNotRefill()
{
    const int brun = addTeacher(QStringLiteral("Mr Brun"));
    addClassWithStation(brun, QStringLiteral("Brass"));
    open();
    // The window's refreshClasses signal is emitted for another teacher while the switcher is
    // open; the rows still show only the logged-in teacher's classes.
    emit window()->refreshClasses(brun);
    QCOMPARE(shownTexts(), QStringList({QStringLiteral("Choir")}));
}

QTEST_MAIN(TestClassSwitcher)
#include "tst_classswitcher.moc"
