/*
 * Drives the add-teacher and add-class dialogs through a running main window and checks, after
 * each way of closing them, the database rows, the export file and the window's current dialog.
 * Each test gets a fresh window from init, holding one added teacher who is logged in to a class
 * of her own, and cleanup stops it. The dialog, nameField, okButton and cancelButton helpers turn
 * the string "teacher" or any other string into the widgets of the matching form. open shows a
 * form by the login road or the settings-panel road, and rows and exported read back what a close
 * stored.
 */
#include "console/mainwindow.h"
#include "console/settingsmenu.h"
#include "database/tavikdatabase.h"
#include "logcapture.h"
#include "menusfixture.h"
#include "room.h"
#include "screens/loginaddclassform.h"
#include "screens/loginaddteacherform.h"
#include "screens/loginsplashform.h"
#include "screens/settingsexpanded.h"
#include "ui_loginaddclassform.h"
#include "ui_loginaddteacherform.h"
#include "ui_mainwindow.h"
#include "ui_settingsexpanded.h"
#include "ui_settingsmenu.h"

#include <QFile>
#include <QLineEdit>
#include <QPushButton>
#include <QtTest>

// The add-teacher and add-class dialogs, opened from the login screen and
// (add class) from the settings panel: what each way of closing them stores,
// exports and leaves current, the database's limits, and the name field on
// every opening.
class TestAddDialogs : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();

    void closing_data();
    void closing();
    void limitsRefusedWhileTheDialogCloses_data();
    void limitsRefusedWhileTheDialogCloses();
    void newClassIsMusicWithSixPresets();
    void namesStoredOnOneLineAndTwice_data();
    void namesStoredOnOneLineAndTwice();
    void loginScreenShowsTheNewTeacherAtOnce();
    void nameClosedWithoutOkNotOfferedAgain_data();
    void nameClosedWithoutOkNotOfferedAgain();
    void demoModeAddsWithoutExport();

private:
    MainWindow* window() const { return fixture.window.get(); }
    // Each of these helpers returns the teacher form's widget for "teacher" and the class form's
    // widget for any other string, "class" included.
    QWidget* dialog(const QString& which) const;
    QLineEdit* nameField(const QString& which) const;
    QPushButton* okButton(const QString& which) const;
    QPushButton* cancelButton(const QString& which) const;
    // Opens the dialog the way the login screen or the settings panel does.
    void open(const QString& which, const QString& road);
    // For "teacher" it counts every teacher in the database; for any other string it counts only
    // the classes of the teacher whose id is in alba.
    int rows(const QString& which) const;
    // The copy for the unit was written and holds the name.
    bool exported(const QString& name) const;

    MenusFixture fixture;
    // Id of the teacher that init adds, used as the owner of every class these tests make; it
    // stays 0 until init runs.
    int alba = 0;
};

namespace {

// Path the database's path helper gives for the export file; tests judge an export by whether this
// file exists and which bytes it holds.
QString exportPath()
{
    return TavikDatabase::getDBPath(QStringLiteral("ondrel-export.db"));
}

} // namespace

void TestAddDialogs::initTestCase()
{
    MenusFixture::nameApplication();
}

void TestAddDialogs::init()
{
    QVERIFY(fixture.startWindow());
    alba = room::addTeacher(*window()->db, QStringLiteral("Ms Alba"));
    QVERIFY(alba > 1);
    // Logged in to a class of her own; the login screen is still up.
    const int choir =
        window()->db->addClassForTeacher(QStringLiteral("Choir"), alba, QStringLiteral("music"), 0);
    // Gives the class a station before the login below.
    window()->db->addStudentBox(1, 32, 16, choir);
    window()->loginAsTeacher(alba, choir, false);
    // Each test starts with no export file, so a later existence check tells whether that test
    // wrote one.
    QVERIFY(!QFile::exists(exportPath()));
}

void TestAddDialogs::cleanup()
{
    // Stops the window, so the next init builds a new one with fresh rows.
    fixture.stopWindow();
}

QWidget* TestAddDialogs::dialog(const QString& which) const
{
    if (which == QLatin1String("teacher")) {
        return window()->loginAddTeacherForm;
    }
    return window()->loginAddClassForm;
}

QLineEdit* TestAddDialogs::nameField(const QString& which) const
{
    if (which == QLatin1String("teacher")) {
        return window()->loginAddTeacherForm->ui->teacherNameLineEdit;
    }
    return window()->loginAddClassForm->ui->classNameLineEdit;
}

QPushButton* TestAddDialogs::okButton(const QString& which) const
{
    if (which == QLatin1String("teacher")) {
        return window()->loginAddTeacherForm->ui->teacherAddButton;
    }
    return window()->loginAddClassForm->ui->classAddButton;
}

QPushButton* TestAddDialogs::cancelButton(const QString& which) const
{
    if (which == QLatin1String("teacher")) {
        return window()->loginAddTeacherForm->ui->cancelButton;
    }
    return window()->loginAddClassForm->ui->cancelButton;
}

void TestAddDialogs::open(const QString& which, const QString& road)
{
    QWidget* w = dialog(which);
    if (road == QLatin1String("login")) {
        // As the login screen's buttons do.
        window()->loginAddClassForm->teacherId = alba;
        // Marks the dialog as opened from the login screen; on this road the closing rows expect
        // no current dialog afterwards, while on the panel road they expect the panel.
        w->setProperty("fromlogin", true);
        window()->showDialog(w);
    } else {
        // "+ Add Class" of the settings panel, opened from the settings menu.
        window()->loginSplashForm->hide();
        // Skips the settings button and menu when the panel is already the current dialog, so a
        // second open lands on the same panel.
        if (window()->currentDialog != window()->settingsExpanded) {
            window()->ui->settingsButton->click();
            window()->settingsMenu->ui->teacherClassStudentButton->click();
        }
        QCOMPARE(window()->currentDialog, static_cast<QWidget*>(window()->settingsExpanded));
        window()->settingsExpanded->ui->classAddButton->click();
        // On the panel road the owning teacher is filled in by the panel itself, unlike the login
        // road, which sets it above.
        QCOMPARE(window()->loginAddClassForm->teacherId, alba);
        // The panel stays disabled while the dialog is up; closing checks that it is enabled again
        // afterwards.
        QVERIFY(!window()->settingsExpanded->isEnabled());
    }
    QVERIFY(w->isVisible());
}

int TestAddDialogs::rows(const QString& which) const
{
    int n = 0;
    if (which == QLatin1String("teacher")) {
        window()->db->forEachTeacher([&n](const Teacher&) { ++n; });
    } else {
        window()->db->forEachClass(alba, [&n](const Class&) { ++n; });
    }
    return n;
}

bool TestAddDialogs::exported(const QString& name) const
{
    QFile file(exportPath());
    // False when the file is missing or cannot be opened; otherwise it is a plain byte search for
    // the UTF-8 name, so the name anywhere in the file counts.
    return file.open(QIODevice::ReadOnly) && file.readAll().contains(name.toUtf8());
}

void TestAddDialogs::closing_data()
{
    QTest::addColumn<QString>("which");
    QTest::addColumn<QString>("road");
    QTest::addColumn<QString>("action");
    QTest::addColumn<int>("added");
    // "none", "dialog" (the add dialog itself) or "panel".
    QTest::addColumn<QString>("current");
    QTest::addColumn<bool>("stillShown");

    // Four rows for each dialog on the login road, plus four for the class dialog on the panel
    // road; the teacher dialog has no panel road here.
    const QStringList dialogs = {QStringLiteral("teacher"), QStringLiteral("class")};
    for (const QString& which : dialogs) {
        const QByteArray w = which.toLatin1();
        QTest::newRow(w + " from login, OK") << which << "login"
                                             << "ok" << 1 << "none" << false;
        // OK on an empty field adds nothing and leaves the dialog shown and current.
        QTest::newRow(w + " from login, empty OK") << which << "login"
                                                   << "empty" << 0 << "dialog" << true;
        QTest::newRow(w + " from login, Return") << which << "login"
                                                 << "return" << 1 << "none" << false;
        QTest::newRow(w + " from login, Cancel") << which << "login"
                                                 << "cancel" << 0 << "none" << false;
    }
    // From the panel, the panel becomes current again after every action, even one that adds a
    // row.
    QTest::newRow("class from panel, OK") << "class"
                                          << "panel"
                                          << "ok" << 1 << "panel" << false;
    // Not hidden, but the panel is shown and raised over it all the same.
    QTest::newRow("class from panel, empty OK") << "class"
                                                << "panel"
                                                << "empty" << 0 << "panel" << true;
    QTest::newRow("class from panel, Return") << "class"
                                              << "panel"
                                              << "return" << 1 << "panel" << false;
    QTest::newRow("class from panel, Cancel") << "class"
                                              << "panel"
                                              << "cancel" << 0 << "panel" << false;
}

void TestAddDialogs::closing()
{
    QFETCH(QString, which);
    QFETCH(QString, road);
    QFETCH(QString, action);
    QFETCH(int, added);
    QFETCH(QString, current);
    QFETCH(bool, stillShown);

    const QString name = QStringLiteral("Orchestra Carla");
    const int before = rows(which);
    open(which, road);
    QLineEdit* field = nameField(which);
    QCOMPARE(field->text(), QString());
    QCOMPARE(window()->focusWidget(), field);
    // The "empty" action types nothing and then reaches the OK click below.
    if (action != QLatin1String("empty")) {
        QTest::keyClicks(field, name);
    }

    if (action == QLatin1String("return")) {
        QTest::keyClick(field, Qt::Key_Return);
    } else if (action == QLatin1String("cancel")) {
        cancelButton(which)->click();
    } else {
        okButton(which)->click();
    }

    QCOMPARE(rows(which), before + added);
    // The field is cleared after every action, including Cancel and a refused empty OK.
    QCOMPARE(field->text(), QString());
    QCOMPARE(dialog(which)->isVisible(), stillShown);
    QWidget* expected = nullptr;
    if (current == QLatin1String("dialog")) {
        expected = dialog(which);
    } else if (current == QLatin1String("panel")) {
        expected = window()->settingsExpanded;
        QVERIFY(window()->settingsExpanded->isVisible());
        // Back on the panel, which takes the teacher's clicks again.
        QVERIFY(window()->settingsExpanded->isEnabled());
    }
    // For "none" the window must have no current dialog at all.
    QCOMPARE(window()->currentDialog, expected);
    // Whatever was added went to the unit's copy.
    QCOMPARE(exported(name), added == 1);
    QCOMPARE(QFile::exists(exportPath()), added == 1);

    // Reopened, the dialog has an empty field with the keyboard focus.
    if (dialog(which)->isVisible()) {
        dialog(which)->hide();
    }
    // Text typed into the hidden field must not survive the next opening.
    QTest::keyClicks(field, QStringLiteral("left over"));
    if (road == QLatin1String("panel")) {
        // The panel is closed too, so open goes through the settings button and menu again.
        window()->hideDialog(window()->settingsExpanded);
    }
    open(which, road);
    QCOMPARE(field->text(), QString());
    QCOMPARE(window()->focusWidget(), field);
}

void TestAddDialogs::limitsRefusedWhileTheDialogCloses_data()
{
    QTest::addColumn<QString>("which");
    QTest::addColumn<int>("limit");
    QTest::addColumn<QString>("logLine");
    // Refusal comes at 16 teachers and at 8 classes for one teacher; the test fills the table up
    // to these counts first.
    QTest::newRow("17th teacher") << "teacher" << 16 << "max teachers reached";
    QTest::newRow("9th class") << "class" << 8
                               << "cannot add class for teacher, max class count reached";
}

void TestAddDialogs::limitsRefusedWhileTheDialogCloses()
{
    QFETCH(QString, which);
    QFETCH(int, limit);
    QFETCH(QString, logLine);

    // Starts from the rows already present. For "class", init's one class makes rows 1, so the
    // loop adds Class 1 to Class 7.
    for (int i = rows(which); i < limit; ++i) {
        if (which == QLatin1String("teacher")) {
            window()->db->addTeacher(QStringLiteral("Teacher %1").arg(i));
        } else {
            window()->db->addClassForTeacher(QStringLiteral("Class %1").arg(i), alba,
                                             QStringLiteral("music"), 0);
        }
    }
    QCOMPARE(rows(which), limit);

    // Capture starts after the fill, so the matched line comes from the dialog's add.
    LogCapture log;
    open(which, QStringLiteral("login"));
    QTest::keyClicks(nameField(which), QStringLiteral("One Too Many"));
    okButton(which)->click();

    QCOMPARE(rows(which), limit);
    QVERIFY(log.contains(QtDebugMsg, logLine));
    // Nothing is shown to the teacher: the dialog closes and the copy goes
    // to the unit as after any addition.
    QVERIFY(!dialog(which)->isVisible());
    QVERIFY(window()->currentDialog == nullptr);
    QVERIFY(QFile::exists(exportPath()));
    // The export exists, yet it does not hold the refused name.
    QVERIFY(!exported(QStringLiteral("One Too Many")));
}

void TestAddDialogs::newClassIsMusicWithSixPresets()
{
    open(QStringLiteral("class"), QStringLiteral("login"));
    QTest::keyClicks(nameField(QStringLiteral("class")), QStringLiteral("Strings"));
    okButton(QStringLiteral("class"))->click();

    // The class dialog stores type "music" and split 0, the same values init passes directly, and
    // creates six presets; the first and last names are checked.
    QList<Class> classes;
    window()->db->forEachClass(alba, [&classes](const Class& c) {
        if (c.name == QLatin1String("Strings")) {
            classes.append(c);
        }
    });
    QCOMPARE(classes.size(), 1);
    QCOMPARE(classes.at(0).type, QStringLiteral("music"));
    QCOMPARE(classes.at(0).split, 0);
    QStringList presets;
    window()->db->forEachGroupPreset(classes.at(0).id,
                                     [&presets](const GroupPreset& p) { presets.append(p.name); });
    QCOMPARE(presets.size(), 6);
    QCOMPARE(presets.at(0), QStringLiteral("Custom Preset 1"));
    QCOMPARE(presets.at(5), QStringLiteral("Custom Preset 6"));
}

void TestAddDialogs::namesStoredOnOneLineAndTwice_data()
{
    QTest::addColumn<QString>("which");
    QTest::newRow("teacher") << "teacher";
    QTest::newRow("class") << "class";
}

void TestAddDialogs::namesStoredOnOneLineAndTwice()
{
    QFETCH(QString, which);
    // Pasted from a spreadsheet: its line breaks and blanks around.
    const QString pasted = QStringLiteral("  O'Brien \"Jr\"\n<b>&amp;</b>\t& co\r\n");
    // Stored form: outer blanks are trimmed, each line break or tab inside becomes one space, and
    // quotes, tags and ampersands stay as typed.
    const QString name = QStringLiteral("O'Brien \"Jr\" <b>&amp;</b> & co");
    for (int i = 0; i < 2; ++i) {
        open(which, QStringLiteral("login"));
        // setText rather than keyClicks, so the line breaks reach the field as text and not as key
        // presses such as Return.
        nameField(which)->setText(pasted);
        okButton(which)->click();
        QVERIFY(!dialog(which)->isVisible());
    }
    // A name of blanks only is no name: the dialog stays open.
    const int before = rows(which);
    open(which, QStringLiteral("login"));
    QTest::keyClicks(nameField(which), QStringLiteral("   "));
    okButton(which)->click();
    QVERIFY(dialog(which)->isVisible());
    QCOMPARE(rows(which), before);

    QStringList names;
    if (which == QLatin1String("teacher")) {
        window()->db->forEachTeacher([&names](const Teacher& t) { names.append(t.name); });
    } else {
        window()->db->forEachClass(alba, [&names](const Class& c) { names.append(c.name); });
    }
    // Names need not differ.
    QCOMPARE(names.count(name), 2);
}

void TestAddDialogs::loginScreenShowsTheNewTeacherAtOnce()
{
    LoginSplashForm* login = window()->loginSplashForm;
    // Builds the teacher buttons before the add, so the check below shows that the add refreshes
    // them.
    login->refreshTeachers();
    open(QStringLiteral("teacher"), QStringLiteral("login"));
    QTest::keyClicks(nameField(QStringLiteral("teacher")), QStringLiteral("Mr Brun"));
    okButton(QStringLiteral("teacher"))->click();

    // The window holds two teachers before the add, as demoModeAddsWithoutExport counts, so the
    // new one takes the third button, index 02.
    auto* third = login->findChild<QPushButton*>(QStringLiteral("teacherLoginButton_02"));
    QVERIFY(third != nullptr);
    QVERIFY(!third->isHidden());
    QCOMPARE(third->text(), QStringLiteral("Mr Brun"));
}

void TestAddDialogs::nameClosedWithoutOkNotOfferedAgain_data()
{
    QTest::addColumn<QString>("which");
    QTest::newRow("teacher") << "teacher";
    QTest::newRow("class") << "class";
}

void TestAddDialogs::nameClosedWithoutOkNotOfferedAgain()
{
    QFETCH(QString, which);
    open(which, QStringLiteral("login"));
    QTest::keyClicks(nameField(which), QStringLiteral("Half Typed"));
    // "Back to Teachers" on the login screen closes both dialogs as they are.
    window()->hideDialog(window()->loginAddClassForm);
    window()->hideDialog(window()->loginAddTeacherForm);
    QVERIFY(!dialog(which)->isVisible());

    open(which, QStringLiteral("login"));
    QCOMPARE(nameField(which)->text(), QString());
    // An empty OK adds nothing, so the half-typed name could reach the export only by surviving
    // the close.
    okButton(which)->click();
    QVERIFY(!exported(QStringLiteral("Half Typed")));
}

void TestAddDialogs::demoModeAddsWithoutExport()
{
    window()->demoMode = true;
    open(QStringLiteral("teacher"), QStringLiteral("login"));
    QTest::keyClicks(nameField(QStringLiteral("teacher")), QStringLiteral("Demo Teacher"));
    okButton(QStringLiteral("teacher"))->click();
    open(QStringLiteral("class"), QStringLiteral("login"));
    QTest::keyClicks(nameField(QStringLiteral("class")), QStringLiteral("Demo Class"));
    okButton(QStringLiteral("class"))->click();

    // Each count rose by one from the two teachers and one class there before, yet no export file
    // was written.
    QCOMPARE(rows(QStringLiteral("teacher")), 3);
    QCOMPARE(rows(QStringLiteral("class")), 2);
    QVERIFY(!QFile::exists(exportPath()));
}

QTEST_MAIN(TestAddDialogs)
#include "tst_adddialogs.moc"
