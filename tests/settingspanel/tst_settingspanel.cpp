/*
 * Qt Test cases drive the settings panel of a shown main window through a PanelFixture. init()
 * sets the fixture up and adds stations 1 to 3, the teacher alba and her classes Band and Choir,
 * and cleanup() tears it all down after each test. Tests log in and open the panel, then click or
 * type into its eight class rows and its dialogs. They then read back the database, the main
 * window's widgets and the panel's pending-export flag. The fixture's backups counter is reset
 * before an action, so its value after settle() counts the exports that action caused.
 */
#include "classroom.h"
#include "console/helpdialogform.h"
#include "panelfixture.h"
#include "room.h"
#include "screens/confirmdeleteclassform.h"
#include "screens/confirmdeleteteacherform.h"
#include "screens/editteachernameform.h"
#include "screens/loginaddclassform.h"
#include "testfiles.h"
#include "ui_confirmdeleteclassform.h"
#include "ui_confirmdeleteteacherform.h"
#include "ui_editteachernameform.h"
#include "ui_helpdialogform.h"
#include "ui_loginsplashform.h"
#include "ui_mainwindow.h"
#include "ui_settingsexpanded.h"
#include "ui_settingsmenu.h"
#include "ui_studentbox.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFileInfo>
#include <QLabel>
#include <QLineEdit>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QToolButton>
#include <QtTest>

// The settings panel and its three dialogs on a shown main window: what each
// refresh shows, what each control writes, where each dialog returns, and
// when the panel's changes are exported. The window binds UDP 8080: a
// namespace of its own.
class TestSettingsPanel : public QObject {
    Q_OBJECT

private slots:
    // QtTest runs initTestCase once, then init before and cleanup after each test function and
    // each of its data rows, so the ids below are set afresh every time.
    void initTestCase();
    void init();
    void cleanup();

    void form();
    void refreshShowsTheClass_data();
    void refreshShowsTheClass();
    void defaultTeacher();
    void atMostEightRows();
    void checkBoxesShowTheDatabase_data();
    void checkBoxesShowTheDatabase();

    void nameEdit_data();
    void nameEdit();
    void splitButtons_data();
    void splitButtons();
    void typeCombo_data();
    void typeCombo();
    void globalPreset();
    void headsets_data();
    void headsets();
    void deleteGating_data();
    void deleteGating();
    void addClassStacked();
    void helpMessage();

    void doneDuringAnEdit();
    void stackedDialogsReturn_data();
    void stackedDialogsReturn();

    void rename_data();
    void rename();
    void renameRefusesEmpty_data();
    void renameRefusesEmpty();
    void deleteAnotherClass();
    void deleteTheCurrentClass();
    void cancelDeletions();
    void deleteTeacher();

    void leavingExports_data();
    void leavingExports();
    void dialogReturnIsNoLeaving();
    void demoModeExportsNothing();

private:
    // Widgets of one class row of the panel, gathered so each test can address a row by its index
    // instead of by its widget names.
    struct Row {
        QFrame* frame;
        QLineEdit* edit;
        QComboBox* combo;
        QPushButton* unsplit;
        QPushButton* split;
        QPushButton* remove;
    };
    Row row(int k) const;
    // Ms Alba logged into Band (stations at ports 1 and 2), with Choir as a
    // second class; the panel open.
    void openForAlba();
    // Reads a class straight from the database; the bool is false when no class has that id, which
    // the deletion tests use to prove a class is gone.
    std::pair<Class, bool> stored(int classId) const { return f.db().getClass(classId); }
    // The sequence counter of the window's state record, read so a test can count how many sends
    // an action caused.
    quint32 sequence() const { return f.window->tavikState.sequence.get(); }
    // The class names of the export copy the last export made.
    QStringList exportedClassNames() const;
    // Lets the panel's check of having been left run.
    void settle() const;

    // The fixture owning the database, the main window and its panel; set up in init and torn down
    // in cleanup for every test.
    PanelFixture f;
    // Database ids of the teacher and her two classes, filled in by init; Band is the class
    // openForAlba logs into.
    int alba = 0;
    int band = 0;
    int choir = 0;
};

namespace {

// The exact text the global preset help button must put in the help dialog; it is compared whole,
// so any wording change in the panel breaks helpMessage.
constexpr char HELP_TEXT[] = "One set of group presets are shared among all the teacher's classes "
                             "when Global Preset is enabled.";

} // namespace

void TestSettingsPanel::initTestCase()
{
    // Names the application once for the whole run, before any fixture is set up.
    PanelFixture::nameApplication();
}

void TestSettingsPanel::init()
{
    QVERIFY(f.setUp());
    // Station ports 1, 2 and 3 exist before classes are given stations; Band gets ports 1 and 2
    // and Choir all three, which the frame counts in splitButtons rely on.
    room::addStations(f.db(), 1, {1, 2, 3});
    alba = f.addTeacher(QStringLiteral("Ms Alba"));
    band = room::addClassWithStations(f.db(), alba, QStringLiteral("Band"), 0, {1, 2});
    choir = room::addClassWithStations(f.db(), alba, QStringLiteral("Choir"), 0, {1, 2, 3});
}

void TestSettingsPanel::cleanup()
{
    f.tearDown();
}

// Maps row index 0 to 7 to that row's widgets. The line edit and combo suffixes do not follow the
// index (row 1 uses classNameLineEdit_8 and typeComboBox_22), so the table is spelled out. Any
// index outside 0 to 6, negative ones included, falls to the default branch and yields row 7.
TestSettingsPanel::Row TestSettingsPanel::row(int k) const
{
    Ui_SettingsExpanded* ui = f.ui();
    switch (k) {
    case 0:
        return {ui->classEditFrame_00, ui->classNameLineEdit_0, ui->typeComboBox_16,
                ui->unsplitButton_00,  ui->splitButton_00,      ui->classDeleteButton_0};
    case 1:
        return {ui->classEditFrame_01, ui->classNameLineEdit_8, ui->typeComboBox_22,
                ui->unsplitButton_01,  ui->splitButton_01,      ui->classDeleteButton_1};
    case 2:
        return {ui->classEditFrame_02, ui->classNameLineEdit_2, ui->typeComboBox_18,
                ui->unsplitButton_02,  ui->splitButton_02,      ui->classDeleteButton_2};
    case 3:
        return {ui->classEditFrame_03, ui->classNameLineEdit_3, ui->typeComboBox_20,
                ui->unsplitButton_03,  ui->splitButton_03,      ui->classDeleteButton_3};
    case 4:
        return {ui->classEditFrame_04, ui->classNameLineEdit_4, ui->typeComboBox_15,
                ui->unsplitButton_04,  ui->splitButton_04,      ui->classDeleteButton_4};
    case 5:
        return {ui->classEditFrame_05, ui->classNameLineEdit_5, ui->typeComboBox_17,
                ui->unsplitButton_05,  ui->splitButton_05,      ui->classDeleteButton_5};
    case 6:
        return {ui->classEditFrame_06, ui->classNameLineEdit_6, ui->typeComboBox_19,
                ui->unsplitButton_06,  ui->splitButton_06,      ui->classDeleteButton_6};
    default:
        return {ui->classEditFrame_07, ui->classNameLineEdit_7, ui->typeComboBox_21,
                ui->unsplitButton_07,  ui->splitButton_07,      ui->classDeleteButton_7};
    }
}

void TestSettingsPanel::openForAlba()
{
    // A failing QVERIFY here returns only from this helper; the calling test keeps running after
    // the failure is recorded.
    QVERIFY(f.logIn(QStringLiteral("Ms Alba"), QStringLiteral("Band")));
    // Tests treat row 0 as the current class, so the window must have picked Band.
    QCOMPARE(f.window->currentClassId(), band);
    QVERIFY(f.openPanel());
}

QStringList TestSettingsPanel::exportedClassNames() const
{
    QStringList names;
    {
        // A named connection of its own, so reading the export copy leaves the application's
        // default connection untouched. The handle lives in an inner block because Qt expects no
        // QSqlDatabase to use a connection when removeDatabase runs.
        QSqlDatabase copy =
            QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("exported"));
        copy.setDatabaseName(TavikDatabase::getDBPath(QStringLiteral("ondrel-export.db")));
        // When the copy cannot be opened, the list comes back empty.
        if (copy.open()) {
            QSqlQuery query(copy);
            query.exec(QStringLiteral("SELECT name FROM class;"));
            while (query.next()) {
                names << query.value(0).toString();
            }
            copy.close();
        }
    }
    QSqlDatabase::removeDatabase(QStringLiteral("exported"));
    return names;
}

void TestSettingsPanel::settle() const
{
    // Two turns of the event loop and a little more than nothing.
    QTest::qWait(50);
    // qWait already spins the event loop for 50 ms; one more processEvents call delivers whatever
    // was posted at its end, so a delayed export shows in the backups counter before the test
    // reads it.
    QCoreApplication::processEvents();
}

void TestSettingsPanel::form()
{
    // The rows are found by their irregular names, in order, and start hidden.
    SettingsExpanded* panel = f.panel();
    // Fixed size from the panel's form; the row defaults checked below are also those of the form,
    // before any refresh replaces them.
    QCOMPARE(panel->size(), QSize(704, 590));
    QCOMPARE(f.ui()->stackedWidget->currentWidget(), f.ui()->teacherClassPage);
    for (int k = 0; k < 8; ++k) {
        const Row r = row(k);
        QVERIFY(r.frame->isHidden());
        QCOMPARE(r.combo->count(), 2);
        QCOMPARE(r.combo->itemText(0), QStringLiteral("Music"));
        QCOMPARE(r.combo->itemText(1), QStringLiteral("Language"));
        QVERIFY(r.unsplit->isCheckable() && r.split->isCheckable());
        // Before any refresh, each row holds its form default, Class 1 to Class 8.
        QCOMPARE(r.edit->text(), QStringLiteral("Class %1").arg(k + 1));
        QCOMPARE(r.unsplit->iconSize(), QSize(79, 31));
    }
    QCOMPARE(f.ui()->teacherNameEditButton->property("pencil"), QVariant(true));
    QCOMPARE(f.ui()->oskrenHeadsetCheckBox->layoutDirection(), Qt::RightToLeft);
    QCOMPARE(f.ui()->globalPresetCheckBox->layoutDirection(), Qt::RightToLeft);
    QCOMPARE(f.ui()->teacherNameLabel->textFormat(), Qt::PlainText);
    // The dialogs belong to the main window, placed above its centre.
    QCOMPARE(panel->editTeacherNameForm->parentWidget(), static_cast<QWidget*>(f.window.get()));
    QCOMPARE(panel->confirmDeleteTeacherForm->parentWidget(),
             static_cast<QWidget*>(f.window.get()));
    QCOMPARE(panel->confirmDeleteClassForm->parentWidget(), static_cast<QWidget*>(f.window.get()));
    QCOMPARE(panel->editTeacherNameForm->objectName(), QStringLiteral("EditTeacherNameForm"));
    QCOMPARE(panel->editTeacherNameForm->size(), QSize(310, 177));
    QCOMPARE(panel->confirmDeleteTeacherForm->size(), QSize(310, 260));
    QCOMPARE(panel->confirmDeleteClassForm->size(), QSize(310, 239));
    QVERIFY(panel->editTeacherNameForm->isHidden());
    QVERIFY(panel->confirmDeleteTeacherForm->isHidden());
    QVERIFY(panel->confirmDeleteClassForm->isHidden());

    // The panel places its rename dialog itself, when it is resized (the
    // first time as it first shows).
    f.window->resize(1200, 800);
    // QTRY_COMPARE waits until the window reports the new size, since the panel positions its
    // dialog from that size when it first shows.
    QTRY_COMPARE(f.window->size(), QSize(1200, 800));
    openForAlba();
    // With a 1200 by 800 window the centre is (600, 400) and the dialog is 310 by 177. So x is 600
    // - 155 = 445 and y is 400 - 88 - 10 - 150 = 152: centred across, raised above the middle.
    QCOMPARE(panel->editTeacherNameForm->pos(), QPoint(600 - 155, 400 - 88 - 10 - 150));
}

void TestSettingsPanel::refreshShowsTheClass_data()
{
    // name, type and split are written to Choir before login; editable, typeIndex and typeAfter
    // are what row 1 must then show and the type the database holds after the refresh.
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("type");
    QTest::addColumn<int>("split");
    QTest::addColumn<bool>("editable");
    QTest::addColumn<int>("typeIndex");
    QTest::addColumn<QString>("typeAfter");

    QTest::newRow("music, whole") << "Strings"
                                  << "music" << 0 << true << 0 << "music";
    // The index does not change, so nothing is written.
    QTest::newRow("MUSIC") << "Strings"
                           << "MUSIC" << 0 << true << 0 << "MUSIC";
    QTest::newRow("language, split") << "French"
                                     << "language" << 1 << true << 1 << "language";
    QTest::newRow("split 2") << "French"
                             << "language" << 2 << true << 1 << "language";
    // The combo moves to Language, and its handler rewrites the type.
    QTest::newRow("Language") << "French"
                              << "Language" << 0 << true << 1 << "language";
    // A type that is neither music nor language, or is empty, selects Language, and the combo
    // handler rewrites it to language in the database.
    QTest::newRow("empty type") << "French"
                                << "" << 0 << true << 1 << "language";
    QTest::newRow("other type") << "Drama"
                                << "drama" << 0 << true << 1 << "language";
    // Only the exact name Default Class locks the row; a lower-case form or one with a trailing
    // blank stays editable.
    QTest::newRow("Default Class") << "Default Class"
                                   << "music" << 0 << false << 0 << "music";
    QTest::newRow("default class") << "default class"
                                   << "music" << 0 << true << 0 << "music";
    QTest::newRow("Default Class with a blank") << "Default Class "
                                                << "music" << 0 << true << 0 << "music";
    // Markup and ampersands must come back as typed, neither rendered nor dropped.
    QTest::newRow("markup and ampersand") << "<b>R&B</b> & co"
                                          << "music" << 0 << true << 0 << "music";
    QTest::newRow("empty name") << ""
                                << "music" << 0 << true << 0 << "music";
}

void TestSettingsPanel::refreshShowsTheClass()
{
    QFETCH(QString, name);
    QFETCH(QString, type);
    QFETCH(int, split);
    QFETCH(bool, editable);
    QFETCH(int, typeIndex);
    QFETCH(QString, typeAfter);

    // Written straight to the database before login, so what row 1 shows comes from the refresh on
    // opening.
    f.db().updateClassName(choir, name);
    f.db().updateClassType(choir, type);
    f.db().updateClassSplit(choir, split);
    openForAlba();

    const Row r = row(1);
    QVERIFY(r.frame->isVisible());
    // Each row's line edit carries its class id in the rowid property, which tests use to tell
    // which class a row shows.
    QCOMPARE(r.edit->property("rowid").toInt(), choir);
    QCOMPARE(r.edit->text(), name);
    // A locked row is both read-only and disabled; an editable one is neither.
    QCOMPARE(!r.edit->isReadOnly(), editable);
    QCOMPARE(r.edit->isEnabled(), editable);
    QCOMPARE(r.combo->currentIndex(), typeIndex);
    QCOMPARE(r.unsplit->isChecked(), split == 0);
    QCOMPARE(r.split->isChecked(), split != 0);
    QCOMPARE(stored(choir).first.type, typeAfter);
    // The other class keeps what it had.
    QCOMPARE(stored(band).first.type, QStringLiteral("music"));
    QCOMPARE(stored(choir).first.name, name);
    // The teacher has two classes, so rows 2 and up stay hidden.
    QVERIFY(row(2).frame->isHidden());
}

void TestSettingsPanel::defaultTeacher()
{
    // Teacher 1 gets a second class, so row 1 is filled and its delete button can be checked
    // beside the hidden one of row 0.
    QVERIFY(f.db().addClassForTeacher(QStringLiteral("Second"), 1, Class::MUSIC_TYPE, 0) != 0);
    QVERIFY(f.logIn(QStringLiteral("Default Teacher"), QStringLiteral("Default Class")));
    QVERIFY(f.openPanel());
    Ui_SettingsExpanded* ui = f.ui();
    QCOMPARE(ui->teacherNameLabel->text(), QStringLiteral("Default Teacher"));
    // For teacher 1 the panel hides the rename, teacher-delete, add-class and import buttons and
    // the first row's delete button, and it locks the first row's name.
    QVERIFY(ui->teacherNameEditButton->isHidden());
    QVERIFY(ui->deleteTeacherButton->isHidden());
    QVERIFY(ui->classAddButton->isHidden());
    QVERIFY(ui->csvClassImportButton->isHidden());
    QVERIFY(ui->classDeleteButton_0->isHidden());
    QVERIFY(ui->classDeleteButton_1->isVisible());
    QVERIFY(!ui->classNameLineEdit_0->isEnabled());
    QVERIFY(ui->classNameLineEdit_0->isReadOnly());
    QCOMPARE(ui->classNameLineEdit_8->text(), QStringLiteral("Second"));
    // The first row's columns stand where the second's do, its delete button
    // hidden; as laid out before the panel is painted.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
    const Row first = row(0);
    const Row second = row(1);
    for (const auto& pair : {std::make_pair<QWidget*, QWidget*>(first.edit, second.edit),
                             std::make_pair<QWidget*, QWidget*>(first.combo, second.combo),
                             std::make_pair<QWidget*, QWidget*>(first.unsplit, second.unsplit),
                             std::make_pair<QWidget*, QWidget*>(first.split, second.split)}) {
        QCOMPARE(pair.first->geometry().left(), pair.second->geometry().left());
        QCOMPARE(pair.first->width(), pair.second->width());
    }

    // Another teacher gets them back.
    ui->settingsExpandedDoneButton->click();
    f.window->logoutTeacher();
    QVERIFY(f.logIn(QStringLiteral("Ms Alba"), QStringLiteral("Band")));
    QVERIFY(f.openPanel());
    QCOMPARE(ui->teacherNameLabel->text(), QStringLiteral("Ms Alba"));
    // The controls hidden for teacher 1 must be visible again: the refresh restores them instead
    // of leaving them hidden.
    for (QWidget* w : std::initializer_list<QWidget*>{
             ui->teacherNameEditButton, ui->deleteTeacherButton, ui->classAddButton,
             ui->csvClassImportButton, ui->classDeleteButton_0}) {
        QVERIFY2(w->isVisible(), qPrintable(w->objectName()));
    }
}

void TestSettingsPanel::atMostEightRows()
{
    // A database from the unit or a backup may hold more than the
    // application ever makes.
    QSqlQuery query;
    // Eight extra classes, Extra 3 to Extra 10, are added through the default connection, giving
    // ten classes against eight rows.
    for (int i = 3; i <= 10; ++i) {
        QVERIFY(query.exec(QStringLiteral("INSERT INTO class (name, teacher, type, split) "
                                          "VALUES ('Extra %1', %2, 'music', 0);")
                               .arg(i)
                               .arg(alba)));
    }
    openForAlba();
    QStringList shown;
    for (int k = 0; k < 8; ++k) {
        QVERIFY(row(k).frame->isVisible());
        shown << row(k).edit->text();
    }
    // The first eight in insertion order are shown; Extra 9 and Extra 10 are left out.
    QCOMPARE(shown, (QStringList{"Band", "Choir", "Extra 3", "Extra 4", "Extra 5", "Extra 6",
                                 "Extra 7", "Extra 8"}));

    // A teacher with fewer classes leaves the rest hidden at the next show.
    f.ui()->settingsExpandedDoneButton->click();
    // Back to Band and Choir only; rows filled before must now be hidden, not left showing stale
    // classes.
    QVERIFY(query.exec(QStringLiteral("DELETE FROM class WHERE name LIKE 'Extra%';")));
    QVERIFY(f.openPanel());
    QVERIFY(row(1).frame->isVisible());
    QVERIFY(row(2).frame->isHidden());
    QVERIFY(row(7).frame->isHidden());
}

void TestSettingsPanel::checkBoxesShowTheDatabase_data()
{
    QTest::addColumn<int>("gain");
    QTest::addColumn<bool>("preset");
    // Gain 0 checks the headset box; any other value leaves it unchecked.
    QTest::newRow("HB40, global preset") << 0 << true;
    QTest::newRow("other headsets, no global preset") << 1 << false;
}

void TestSettingsPanel::checkBoxesShowTheDatabase()
{
    QFETCH(int, gain);
    QFETCH(bool, preset);
    f.db().updateGlobalSettings(static_cast<MIC_GAIN_SELECTION>(gain));
    f.db().updateTeacherGlobalPreset(alba, preset);
    openForAlba();
    QCOMPARE(f.ui()->oskrenHeadsetCheckBox->isChecked(), gain == 0);
    QCOMPARE(f.ui()->globalPresetCheckBox->isChecked(), preset);
    // Showing writes nothing.
    QCOMPARE(int(f.db().getGlobalSettings()), gain);
    QCOMPARE(f.db().getTeacher(alba).first.globalPreset, preset);
    // Opening leaves nothing pending, so leaving without a change exports nothing.
    QVERIFY(!f.panel()->hasChangesToExport());
}

void TestSettingsPanel::nameEdit_data()
{
    QTest::addColumn<int>("k");
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("stored");
    // stored is what the database and the row must hold after Return: blanks trimmed, an empty
    // name accepted, and line breaks joined, so Band\r\nand Brass\n becomes Band and Brass.
    QTest::newRow("current class") << 0 << "Band & Brass"
                                   << "Band & Brass";
    QTest::newRow("another class") << 1 << "Chamber Choir"
                                   << "Chamber Choir";
    QTest::newRow("emptied") << 1 << ""
                             << "";
    QTest::newRow("blanks around") << 0 << "  Brass Band  "
                                   << "Brass Band";
    QTest::newRow("blanks only") << 1 << "   "
                                 << "";
    // Pasted from a spreadsheet, with its line breaks.
    QTest::newRow("a line break") << 0 << "Band\r\nand Brass\n"
                                  << "Band and Brass";
}

void TestSettingsPanel::nameEdit()
{
    QFETCH(int, k);
    QFETCH(QString, text);
    QFETCH(QString, stored);
    openForAlba();
    const Row r = row(k);
    // The class id is read from the row before editing, so the check follows the class even if the
    // row is refilled.
    const int id = r.edit->property("rowid").toInt();
    const bool current = id == f.window->currentClassId();
    // The main window's class title before the edit; it must stay unchanged unless the row is the
    // current class.
    const QString title = f.window->ui->classNameLabel->text();

    // Select-all then Delete empties the field through key events, as a user would.
    r.edit->setFocus();
    r.edit->selectAll();
    QTest::keyClick(r.edit, Qt::Key_Delete);
    // Typing a line break would send it as a key of its own, so text holding one is inserted
    // whole.
    if (text.contains(QLatin1Char('\n'))) {
        r.edit->insert(text);
    } else {
        QTest::keyClicks(r.edit, text);
    }
    // Return commits the edit, and the stored name is read right after, so the write happens
    // during the key event.
    QTest::keyClick(r.edit, Qt::Key_Return);

    // On one line; the row shows what is stored.
    QCOMPARE(this->stored(id).first.name, stored);
    QCOMPARE(r.edit->text(), stored);
    QCOMPARE(f.window->ui->classNameLabel->text(), current ? stored : title);
    QVERIFY(f.panel()->hasChangesToExport());
}

void TestSettingsPanel::splitButtons_data()
{
    QTest::addColumn<bool>("currentClass");
    QTest::addColumn<bool>("splitClick");
    QTest::newRow("split the current class") << true << true;
    QTest::newRow("split another class") << false << true;
    QTest::newRow("unsplit the current class") << true << false;
    QTest::newRow("unsplit another class") << false << false;
}

void TestSettingsPanel::splitButtons()
{
    QFETCH(bool, currentClass);
    QFETCH(bool, splitClick);
    const int target = currentClass ? band : choir;
    // Start from the other state.
    f.db().updateClassSplit(target, splitClick ? 0 : 1);
    openForAlba();
    const Row r = row(currentClass ? 0 : 1);
    QPushButton* clicked = splitClick ? r.split : r.unsplit;
    QPushButton* other = splitClick ? r.unsplit : r.split;
    // The split state of the port 1 tile before the click; it must hold when the clicked row is
    // not the current class.
    const bool roomSplitBefore = room::tileAtPort(*f.window, 1)->split;

    // Twice: a pair of radio buttons, the clicked one stays checked.
    for (int i = 0; i < 2; ++i) {
        clicked->click();
        QVERIFY(clicked->isChecked());
        QVERIFY(!other->isChecked());
        QCOMPARE(stored(target).first.split, splitClick ? 1 : 0);
    }
    StudentBox* tile = room::tileAtPort(*f.window, 1);
    QVERIFY(tile != nullptr);
    QCOMPARE(tile->split, currentClass ? splitClick : roomSplitBefore);
    // Band has stations at ports 1 and 2, so two frames show; only splitting the current class
    // gives four.
    QCOMPARE(f.window->visibleStudentFrames().size(), (currentClass && splitClick) ? 4 : 2);
    QVERIFY(f.panel()->hasChangesToExport());
}

void TestSettingsPanel::typeCombo_data()
{
    QTest::addColumn<bool>("currentClass");
    QTest::newRow("current class") << true;
    QTest::newRow("another class") << false;
}

void TestSettingsPanel::typeCombo()
{
    QFETCH(bool, currentClass);
    openForAlba();
    const int target = currentClass ? band : choir;
    const Row r = row(currentClass ? 0 : 1);
    // Baseline label for a music class.
    QCOMPARE(f.window->ui->studentInstrumentsButton->text(), QStringLiteral("Student Instruments"));

    // setCurrentIndex fires the combo's change handler just as a user pick would, so the type is
    // written.
    r.combo->setCurrentIndex(1);
    QCOMPARE(stored(target).first.type, QStringLiteral("language"));
    QCOMPARE(f.window->ui->studentInstrumentsButton->text(),
             currentClass ? QStringLiteral("Student Stations")
                          : QStringLiteral("Student Instruments"));
    // The other class keeps music.
    QCOMPARE(stored(currentClass ? choir : band).first.type, QStringLiteral("music"));

    r.combo->setCurrentIndex(0);
    QCOMPARE(stored(target).first.type, QStringLiteral("music"));
    QCOMPARE(f.window->ui->studentInstrumentsButton->text(), QStringLiteral("Student Instruments"));
}

void TestSettingsPanel::globalPreset()
{
    openForAlba();
    QCheckBox* box = f.ui()->globalPresetCheckBox;
    box->click();
    QVERIFY(f.db().getTeacher(alba).first.globalPreset);
    box->click();
    QVERIFY(!f.db().getTeacher(alba).first.globalPreset);
    // Only the clicks write: a check state set by program does not.
    box->setChecked(true);
    QVERIFY(!f.db().getTeacher(alba).first.globalPreset);
}

void TestSettingsPanel::headsets_data()
{
    QTest::addColumn<int>("before");
    QTest::addColumn<int>("after");
    // The checkbox inverts the stored value: 1 shows unchecked and a click makes it 0 and checked,
    // and 0 does the reverse.
    QTest::newRow("checked: HB40 headsets") << 1 << 0;
    QTest::newRow("unchecked: other headsets") << 0 << 1;
}

void TestSettingsPanel::headsets()
{
    QFETCH(int, before);
    QFETCH(int, after);
    f.db().updateGlobalSettings(static_cast<MIC_GAIN_SELECTION>(before));
    openForAlba();
    // The sequence before the click, so the test can count the sends the click causes.
    const quint32 sent = sequence();
    QCOMPARE(int(f.window->tavikState.micGainSelection), before);

    f.ui()->oskrenHeadsetCheckBox->click();
    QCOMPARE(f.ui()->oskrenHeadsetCheckBox->isChecked(), after == 0);
    QCOMPARE(int(f.db().getGlobalSettings()), after);
    // In the record at once: byte 841, one send.
    QCOMPARE(int(reinterpret_cast<const quint8*>(&f.window->tavikState)[841]), after);
    QCOMPARE(sequence(), sent + 1);
}

void TestSettingsPanel::deleteGating_data()
{
    QTest::addColumn<QString>("teacher");
    QTest::addColumn<int>("classes");
    QTest::addColumn<int>("k");
    QTest::addColumn<bool>("offered");
    // teacher and classes set who logs in and how many classes they own; k is the row whose delete
    // button is clicked; offered says whether the confirmation appears, which it does not with one
    // class left.
    QTest::newRow("one class") << "Ms Alba" << 1 << 0 << false;
    QTest::newRow("two classes, first") << "Ms Alba" << 2 << 0 << true;
    QTest::newRow("two classes, second") << "Ms Alba" << 2 << 1 << true;
    // The first row's delete button is hidden for teacher 1.
    QTest::newRow("teacher 1 with two classes") << "Default Teacher" << 2 << 1 << false;
    // Three classes give teacher 1 a second deletable row, at index 2.
    QTest::newRow("teacher 1 with three classes") << "Default Teacher" << 3 << 2 << true;
}

void TestSettingsPanel::deleteGating()
{
    QFETCH(QString, teacher);
    QFETCH(int, classes);
    QFETCH(int, k);
    QFETCH(bool, offered);
    const int teacherId = f.teacherId(teacher);
    QString login;
    // Teacher 1 already owns Default Class, so classes - 1 extras are added; for alba, Choir is
    // dropped to leave one class.
    if (teacherId == 1) {
        login = QStringLiteral("Default Class");
        for (int i = 2; i <= classes; ++i) {
            room::addClassWithStations(f.db(), 1, QStringLiteral("Extra %1").arg(i), 0, {1});
        }
    } else {
        login = QStringLiteral("Band");
        if (classes == 1) {
            f.db().deleteClass(choir);
        }
    }
    QVERIFY(f.logIn(teacher, login));
    QVERIFY(f.openPanel());
    const Row r = row(k);
    // The button is visible even where no confirmation follows, so the refusal comes from the
    // click handler.
    QVERIFY(r.remove->isVisible());
    const QString name = r.edit->text();
    const int id = r.edit->property("rowid").toInt();

    r.remove->click();
    ConfirmDeleteClassForm* confirm = f.panel()->confirmDeleteClassForm;
    QCOMPARE(confirm->isVisible(), offered);
    // The panel is disabled exactly while the confirmation shows, and it stays the current dialog
    // either way.
    QCOMPARE(f.panel()->isEnabled(), !offered);
    QCOMPARE(f.window->currentDialog, static_cast<QWidget*>(f.panel()));
    if (offered) {
        QCOMPARE(confirm->property("classid").toInt(), id);
        QCOMPARE(confirm->property("classname").toString(), name);
        QCOMPARE(confirm->ui->deleteClassLabel->text(),
                 QStringLiteral("Are you sure you want to delete class %1?").arg(name));
        QCOMPARE(confirm->property("showDialogStacked"), QVariant(true));
    }
    // The click alone deletes nothing. Teacher 1 owns classes rows plus alba's two, so classes +
    // 2, which is 5 for three; alba owns classes rows besides Default Class, so classes + 1.
    QCOMPARE(PanelFixture::count(QStringLiteral("SELECT count(*) FROM class;")),
             teacherId == 1 ? classes + 2 : classes + 1);
}

void TestSettingsPanel::addClassStacked()
{
    openForAlba();
    LoginAddClassForm* add = f.window->loginAddClassForm;
    // Preset to true, so the test sees the add button set it back to false.
    add->setProperty("fromlogin", true);
    f.ui()->classAddButton->click();
    QVERIFY(add->isVisible());
    QCOMPARE(add->teacherId, alba);
    QCOMPARE(add->property("fromlogin"), QVariant(false));
    QCOMPARE(add->property("showDialogStacked"), QVariant(true));
    QVERIFY(!f.panel()->isEnabled());
    QCOMPARE(f.window->currentDialog, static_cast<QWidget*>(f.panel()));
}

void TestSettingsPanel::helpMessage()
{
    openForAlba();
    f.ui()->globalPresetHelpButton->click();
    HelpDialogForm* help = f.window->helpDialogForm;
    QVERIFY(help->isVisible());
    // label_2 is the dialog's title.
    QCOMPARE(help->ui->label_2->text(), QStringLiteral("Help"));
    QCOMPARE(help->ui->helpLabel->text(), QLatin1String(HELP_TEXT));
    QVERIFY(!f.panel()->isEnabled());
    // OK hides the message and hands control back to the re-enabled panel.
    help->ui->okButton->click();
    QVERIFY(!help->isVisible());
    QVERIFY(f.panel()->isEnabled());
    QCOMPARE(f.window->currentDialog, static_cast<QWidget*>(f.panel()));

    // Lecture hides the panel while the message shows: the message goes too.
    f.ui()->globalPresetHelpButton->click();
    QVERIFY(help->isVisible());
    // Lecture mode from the main window closes the panel under an open message; currentDialog is
    // cleared and the mode still switches.
    f.window->ui->lectureModeButton->click();
    QVERIFY(!f.panel()->isVisible());
    QVERIFY(!help->isVisible());
    QCOMPARE(f.window->currentDialog, nullptr);
    QVERIFY(f.window->ui->lectureModeButton->isChecked());
}

void TestSettingsPanel::doneDuringAnEdit()
{
    openForAlba();
    QLineEdit* edit = row(1).edit;
    edit->setFocus();
    // Waits for focus, since a shown window may need an event loop turn to give it.
    QTRY_VERIFY(edit->hasFocus());
    edit->selectAll();
    QTest::keyClicks(edit, QStringLiteral("Chamber Choir"));
    // No Return: the name is still being edited.
    QCOMPARE(stored(choir).first.name, QStringLiteral("Choir"));
    // The counter is reset so that only exports from the Done click are counted.
    f.database->backups = 0;

    // Done with the edit still open must commit it before leaving.
    f.ui()->settingsExpandedDoneButton->click();
    QCOMPARE(stored(choir).first.name, QStringLiteral("Chamber Choir"));
    QCOMPARE(f.database->backups, 1);
    // The export copy already holds the name: saved first, then exported.
    QVERIFY(exportedClassNames().contains(QStringLiteral("Chamber Choir")));
    QVERIFY(!f.panel()->isVisible());
    QVERIFY(f.window->currentDialog == nullptr);
    // After settling the count stays at 1, so the leave check does not export a second time.
    settle();
    QCOMPARE(f.database->backups, 1);
}

void TestSettingsPanel::stackedDialogsReturn_data()
{
    QTest::addColumn<QString>("opener");
    // Object names of the three buttons that open a stacked dialog over the panel.
    QTest::newRow("rename teacher") << "teacherNameEditButton";
    QTest::newRow("delete teacher") << "deleteTeacherButton";
    QTest::newRow("delete class") << "classDeleteButton_1";
}

void TestSettingsPanel::stackedDialogsReturn()
{
    QFETCH(QString, opener);
    openForAlba();
    SettingsExpanded* panel = f.panel();
    QWidget* dialog = nullptr;
    QPushButton* cancel = nullptr;
    if (opener == QLatin1String("teacherNameEditButton")) {
        dialog = panel->editTeacherNameForm;
        cancel = panel->editTeacherNameForm->ui->cancelButton;
    } else if (opener == QLatin1String("deleteTeacherButton")) {
        dialog = panel->confirmDeleteTeacherForm;
        cancel = panel->confirmDeleteTeacherForm->ui->cancelButton;
    } else {
        dialog = panel->confirmDeleteClassForm;
        cancel = panel->confirmDeleteClassForm->ui->cancelButton;
    }
    // Finds the opener among the panel's children by its object name.
    panel->findChild<QPushButton*>(opener)->click();
    QVERIFY(dialog->isVisible());
    QVERIFY(!panel->isEnabled());
    QCOMPARE(f.window->currentDialog, static_cast<QWidget*>(panel));

    // Changed meanwhile: the panel refreshes when it comes back.
    f.db().updateClassName(choir, QStringLiteral("Renamed meanwhile"));
    cancel->click();
    QVERIFY(!dialog->isVisible());
    QVERIFY(panel->isVisible());
    QVERIFY(panel->isEnabled());
    QCOMPARE(f.window->currentDialog, static_cast<QWidget*>(panel));
    QCOMPARE(row(1).edit->text(), QStringLiteral("Renamed meanwhile"));
    // The showDialogStacked property is removed, not merely set false, once the dialog returns.
    QVERIFY(!dialog->property("showDialogStacked").isValid());
}

void TestSettingsPanel::rename_data()
{
    // text is what is entered and byReturn commits by Return instead of OK. stored is the expected
    // teacher name: trimmed, line breaks joined to one space, markup kept literal, another
    // teacher's name accepted.
    QTest::addColumn<QString>("text");
    QTest::addColumn<bool>("byReturn");
    QTest::addColumn<QString>("stored");
    QTest::newRow("OK") << "Mr Bo" << false << "Mr Bo";
    QTest::newRow("Return") << "Mr Bo" << true << "Mr Bo";
    QTest::newRow("blanks around") << "  Mr Bo  " << true << "Mr Bo";
    QTest::newRow("a line break pasted") << "Mr\nBo\r\n" << false << "Mr Bo";
    QTest::newRow("markup and ampersand") << "<i>A & B</i>" << false << "<i>A & B</i>";
    QTest::newRow("another teacher's name") << "Default Teacher" << false << "Default Teacher";
}

void TestSettingsPanel::rename()
{
    QFETCH(QString, text);
    QFETCH(bool, byReturn);
    openForAlba();
    EditTeacherNameForm* dialog = f.panel()->editTeacherNameForm;
    // Stale text placed in the field beforehand must be cleared when the dialog opens.
    dialog->ui->teacherNameLineEdit->setText(QStringLiteral("left from before"));
    f.ui()->teacherNameEditButton->click();
    QVERIFY(dialog->isVisible());
    QVERIFY(dialog->ui->teacherNameLineEdit->text().isEmpty());
    QCOMPARE(dialog->ui->teacherNameLineEdit->placeholderText(), QStringLiteral("Name"));

    QFETCH(QString, stored);
    if (text.contains(QLatin1Char('\n'))) {
        dialog->ui->teacherNameLineEdit->insert(text);
    } else {
        QTest::keyClicks(dialog->ui->teacherNameLineEdit, text);
    }
    if (byReturn) {
        QTest::keyClick(dialog->ui->teacherNameLineEdit, Qt::Key_Return);
    } else {
        dialog->ui->okButton->click();
    }
    // Both the database and the main window's teacher label carry the new name.
    QCOMPARE(f.db().getTeacher(alba).first.name, stored);
    QCOMPARE(f.window->ui->teacherNameLabel->text(), stored);
    QVERIFY(!dialog->isVisible());
    QVERIFY(f.panel()->isVisible() && f.panel()->isEnabled());
    QCOMPARE(f.window->currentDialog, static_cast<QWidget*>(f.panel()));
    QCOMPARE(f.ui()->teacherNameLabel->text(), stored);
    QVERIFY(f.panel()->hasChangesToExport());
}

void TestSettingsPanel::renameRefusesEmpty_data()
{
    // Each row enters text that is empty once trimmed, committed by OK or by Return.
    QTest::addColumn<bool>("byReturn");
    QTest::addColumn<QString>("text");
    QTest::newRow("OK") << false << "";
    QTest::newRow("Return") << true << "";
    // Blanks only are no name.
    QTest::newRow("blanks only, OK") << false << "   ";
    QTest::newRow("a pasted line break only, OK") << false << " \r\n";
}

void TestSettingsPanel::renameRefusesEmpty()
{
    QFETCH(bool, byReturn);
    QFETCH(QString, text);
    openForAlba();
    EditTeacherNameForm* dialog = f.panel()->editTeacherNameForm;
    f.ui()->teacherNameEditButton->click();
    dialog->ui->teacherNameLineEdit->insert(text);
    if (byReturn) {
        QTest::keyClick(dialog->ui->teacherNameLineEdit, Qt::Key_Return);
    } else {
        dialog->ui->okButton->click();
    }
    // The dialog stays open, the panel stays disabled behind it, and nothing is written or marked
    // for export.
    QVERIFY(dialog->isVisible());
    QVERIFY(!f.panel()->isEnabled());
    QCOMPARE(f.db().getTeacher(alba).first.name, QStringLiteral("Ms Alba"));
    QVERIFY(!f.panel()->hasChangesToExport());
}

void TestSettingsPanel::deleteAnotherClass()
{
    openForAlba();
    row(1).remove->click();
    ConfirmDeleteClassForm* confirm = f.panel()->confirmDeleteClassForm;
    QVERIFY(confirm->isVisible());
    // Deleting Choir also removes its stations and students, while Band stays current.
    confirm->ui->classDeleteButton->click();

    QVERIFY(!stored(choir).second);
    QCOMPARE(PanelFixture::count(
                 QStringLiteral("SELECT count(*) FROM station WHERE class = %1;").arg(choir)),
             0);
    QCOMPARE(PanelFixture::count(
                 QStringLiteral("SELECT count(*) FROM student WHERE class = %1;").arg(choir)),
             0);
    QVERIFY(!confirm->isVisible());
    QCOMPARE(f.window->currentDialog, static_cast<QWidget*>(f.panel()));
    QVERIFY(f.panel()->isEnabled());
    QCOMPARE(f.window->currentClassId(), band);
    QCOMPARE(f.window->currentTeacherId(), alba);
    QVERIFY(row(0).frame->isVisible());
    // The panel refreshes with one class left, so row 1 hides.
    QVERIFY(row(1).frame->isHidden());
    QVERIFY(f.panel()->hasChangesToExport());
}

void TestSettingsPanel::deleteTheCurrentClass()
{
    openForAlba();
    row(0).remove->click();
    f.panel()->confirmDeleteClassForm->ui->classDeleteButton->click();

    QVERIFY(!stored(band).second);
    // The default teacher's first class is logged in; the panel comes back
    // showing that teacher's classes.
    QCOMPARE(f.window->currentTeacherId(), 1);
    QCOMPARE(f.window->currentClassId(), 1);
    QCOMPARE(f.window->currentDialog, static_cast<QWidget*>(f.panel()));
    QVERIFY(f.panel()->isVisible() && f.panel()->isEnabled());
    QCOMPARE(f.ui()->teacherNameLabel->text(), QStringLiteral("Default Teacher"));
    // Default Class fills row 0 and row 1 hides, since teacher 1 has a single class here.
    QCOMPARE(row(0).edit->text(), QStringLiteral("Default Class"));
    QVERIFY(row(1).frame->isHidden());
    // Only the clicked class goes; Choir is still there.
    QVERIFY(stored(choir).second);
}

void TestSettingsPanel::cancelDeletions()
{
    openForAlba();
    row(1).remove->click();
    // Both dialogs are cancelled, so no class or teacher is removed and nothing is pending export.
    f.panel()->confirmDeleteClassForm->ui->cancelButton->click();
    f.ui()->deleteTeacherButton->click();
    QCOMPARE(f.panel()->confirmDeleteTeacherForm->ui->deleteTeacherLabel->text(),
             QStringLiteral("Are you sure you want to delete teacher Ms Alba?"));
    f.panel()->confirmDeleteTeacherForm->ui->cancelButton->click();
    QVERIFY(stored(choir).second);
    QCOMPARE(f.teacherId(QStringLiteral("Ms Alba")), alba);
    QCOMPARE(f.window->currentDialog, static_cast<QWidget*>(f.panel()));
    QVERIFY(!f.panel()->hasChangesToExport());
}

void TestSettingsPanel::deleteTeacher()
{
    openForAlba();
    // A pending panel change made before the deletion, to see that it goes out with the deletion's
    // export rather than separately.
    f.ui()->globalPresetCheckBox->click();
    f.database->backups = 0;
    f.ui()->deleteTeacherButton->click();
    ConfirmDeleteTeacherForm* confirm = f.panel()->confirmDeleteTeacherForm;
    QVERIFY(confirm->isVisible());
    confirm->ui->teacherDeleteButton->click();

    // Deleting the logged-in teacher ends at the login screen with the panel and the dialog
    // closed.
    QVERIFY(f.login()->isVisible());
    QVERIFY(!f.panel()->isVisible());
    QVERIFY(!confirm->isVisible());
    QVERIFY(!f.db().getTeacher(alba).second);
    // The cascade took the classes with their students and stations.
    QCOMPARE(PanelFixture::count(
                 QStringLiteral("SELECT count(*) FROM class WHERE teacher = %1;").arg(alba)),
             0);
    QCOMPARE(PanelFixture::count(QStringLiteral("SELECT count(*) FROM station WHERE class IN "
                                                "(%1, %2);")
                                     .arg(band)
                                     .arg(choir)),
             0);
    QCOMPARE(PanelFixture::count(QStringLiteral("SELECT count(*) FROM student WHERE class IN "
                                                "(%1, %2);")
                                     .arg(band)
                                     .arg(choir)),
             0);
    QCOMPARE(PanelFixture::count(QStringLiteral("SELECT count(*) FROM student;")), 6);
    // The login screen no longer offers the teacher.
    const QList<QPushButton*> buttons = f.login()->findChildren<QPushButton*>();
    // A login button may still show the deleted name only if it is hidden.
    for (const QPushButton* button : buttons) {
        if (button->objectName().startsWith(QLatin1String("teacherLoginButton"))) {
            QVERIFY(button->isHidden() || button->text() != QLatin1String("Ms Alba"));
        }
    }
    // Exported once, after the deletion; the panel's own change went with it.
    settle();
    QCOMPARE(f.database->backups, 1);
    // Band went with the cascade, so the export copy no longer lists it.
    QVERIFY(!exportedClassNames().contains(QStringLiteral("Band")));
}

void TestSettingsPanel::leavingExports_data()
{
    // road names how the panel is left, change says whether a split was clicked first, and exports
    // is the expected number of exports.
    QTest::addColumn<QString>("road");
    QTest::addColumn<bool>("change");
    QTest::addColumn<int>("exports");
    // Each of these eight roads runs with and without a change: a change exports once, no change
    // exports nothing.
    const QStringList roads{"Lecture",
                            "Practice",
                            "Group",
                            "volume menu",
                            "settings menu",
                            "class switcher",
                            "hidden as current dialog",
                            "log-out"};
    for (const QString& road : roads) {
        QTest::newRow(qPrintable(road + QStringLiteral(" after a change"))) << road << true << 1;
        QTest::newRow(qPrintable(road + QStringLiteral(" without a change"))) << road << false << 0;
    }
    // Done exports even when nothing changed.
    QTest::newRow("Done after a change") << "Done" << true << 1;
    QTest::newRow("Done without a change") << "Done" << false << 1;
}

void TestSettingsPanel::leavingExports()
{
    QFETCH(QString, road);
    QFETCH(bool, change);
    QFETCH(int, exports);
    openForAlba();
    // Lets anything queued by opening finish before the counter is reset.
    settle();
    f.database->backups = 0;
    if (change) {
        // Splitting Choir is the change that the leave must carry out.
        row(1).split->click();
    }
    Ui_MainWindow* ui = f.window->ui.get();
    if (road == QLatin1String("Lecture")) {
        ui->lectureModeButton->click();
    } else if (road == QLatin1String("Practice")) {
        ui->practiceModeButton->click();
    } else if (road == QLatin1String("Group")) {
        ui->groupModeButton->click();
    } else if (road == QLatin1String("volume menu")) {
        ui->volumeButton->click();
    } else if (road == QLatin1String("settings menu")) {
        ui->settingsButton->click();
    } else if (road == QLatin1String("class switcher")) {
        ui->teacherChangeButton->click();
    } else if (road == QLatin1String("station assignment")) {
        f.window->enterStationAssignmentMode();
    } else if (road == QLatin1String("hidden as current dialog")) {
        f.window->hideCurrentDialog();
    } else if (road == QLatin1String("log-out")) {
        f.window->logoutTeacher();
    } else {
        f.ui()->settingsExpandedDoneButton->click();
    }
    QVERIFY(!f.panel()->isVisible());
    if (exports > 0) {
        // Waits for the export, which may come after the click returns.
        QTRY_COMPARE(f.database->backups, exports);
    }
    settle();
    // After settling, the count must not have grown past the expected value.
    QCOMPARE(f.database->backups, exports);
    QVERIFY(!f.panel()->hasChangesToExport());
    if (change) {
        // The export carried the change.
        QCOMPARE(stored(choir).first.split, 1);
    }

    // Once exported, leaving again exports nothing more.
    if (!f.login()->isVisible()) {
        // Log-out leaves the login screen up, so this reopen check is skipped for that road;
        // reopening and hiding with nothing pending must not add an export.
        QVERIFY(f.openPanel());
        f.window->hideCurrentDialog();
        settle();
        QCOMPARE(f.database->backups, exports);
    }
}

void TestSettingsPanel::dialogReturnIsNoLeaving()
{
    openForAlba();
    settle();
    // A pending change is made before the three dialog round trips.
    row(1).split->click();
    f.database->backups = 0;

    // Each dialog goes back to the panel through a hide of it.
    f.ui()->teacherNameEditButton->click();
    f.panel()->editTeacherNameForm->ui->cancelButton->click();
    row(1).remove->click();
    f.panel()->confirmDeleteClassForm->ui->cancelButton->click();
    f.ui()->teacherNameEditButton->click();
    QTest::keyClicks(f.panel()->editTeacherNameForm->ui->teacherNameLineEdit,
                     QStringLiteral("Mr Bo"));
    // A rename confirmed by OK also returns to the panel and must not count as leaving.
    f.panel()->editTeacherNameForm->ui->okButton->click();
    settle();
    QVERIFY(f.panel()->isVisible());
    // No dialog return exported anything, and the changes are still pending.
    QCOMPARE(f.database->backups, 0);
    QVERIFY(f.panel()->hasChangesToExport());

    // The changes go when the panel is left.
    f.window->ui->practiceModeButton->click();
    QTRY_COMPARE(f.database->backups, 1);
}

void TestSettingsPanel::demoModeExportsNothing()
{
    openForAlba();
    // Demo mode is set after opening, and the export copy is removed so that its absence can be
    // checked.
    f.window->demoMode = true;
    const QString exportCopy = TavikDatabase::getDBPath(QStringLiteral("ondrel-export.db"));
    QFile::remove(exportCopy);
    f.database->backups = 0;
    row(1).split->click();
    // The panel is left once by Practice and once by Done, each time after a change.
    f.window->ui->practiceModeButton->click();
    settle();
    QVERIFY(f.openPanel());
    row(1).unsplit->click();
    f.ui()->settingsExpandedDoneButton->click();
    settle();
    QCOMPARE(f.database->backups, 0);
    QVERIFY(!QFileInfo::exists(exportCopy));
    // The last click still reached the database; only the export is withheld.
    QCOMPARE(stored(choir).first.split, 0);
}

// Builds main for the test class; the moc include is needed because the Q_OBJECT class is declared
// in this .cpp file.
QTEST_MAIN(TestSettingsPanel)
#include "tst_settingspanel.moc"
