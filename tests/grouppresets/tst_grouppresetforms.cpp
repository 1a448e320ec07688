#include "classroom.h"
#include "console/mainwindow.h"
#include "console/onelinename.h"
#include "database/tavikdatabase.h"
#include "enginerefusal.h"
#include "screens/grouppresetrecallform.h"
#include "screens/grouppresetsaveform.h"
#include "screens/grouprenameform.h"
#include "screens/groupsbystride.h"
#include "screens/loginsplashform.h"
#include "screens/settingsexpanded.h"
#include "ui_grouppresetrecallform.h"
#include "ui_grouppresetsaveform.h"
#include "ui_grouprenameform.h"
#include "ui_mainwindow.h"
#include "ui_studentbox.h"
#include "windowfixture.h"

#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSqlQuery>
#include <QStackedWidget>
#include <QTemporaryDir>
#include <QtTest>
#include <algorithm>
#include <memory>
#include <sqlite3.h>

// The group-preset screens on a logged-in room: the save form and its naming
// dialog, the recall form's presets and its five automatic groupings. Each
// action is checked for what it stores, what it sends (one record, seen in
// the sequence number) and what it exports. The window binds UDP 8080: a
// namespace of its own.
class TestGroupPresetForms : public QObject, private WindowFixture {
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();

    void saveFormFilledOnEveryShow();
    void renameFormStaysOnOutsidePress();
    void naming_data();
    void naming();
    void failedSaveKeepsLabelAndExportsNothing();
    void globalPresetSave_data();
    void globalPresetSave();

    void recallButtonsInScreenOrder();
    void recallRestoresSavedGroups();
    void automaticGrouping_data();
    void automaticGrouping();
    void splitDuetPairsTheHalves();

private:
    // A class of teacher 1 with `stations` stations, logged in, in group mode.
    void showClass(int split, int stations);
    QList<GroupPreset> presets() const;
    int rowsOf(int presetId) const;
    QVector<int> groups() const;
    void setGroups(const QVector<int>& groups);
    quint32 sequence() const { return window->tavikState.sequence.get(); }
    QPushButton* pencil(int k) const;
    QList<QPushButton*> recallButtonsFromTop() const;
    GroupRenameForm* renameForm() const { return window->groupPresetSaveForm->groupRenameForm; }
    // Opens the naming dialog of the k-th preset the way the teacher does.
    void openNaming(int k);
    QLabel* presetNameLabel() const { return window->ui->groupPresetNameLabel; }

    class ExportCountingDatabase* database = nullptr;
    int classId = 0;
};

namespace {

// The export copy is made for every database export, and only then.
constexpr char EXPORT_FILE[] = "ondrel-export.db";

} // namespace

class ExportCountingDatabase : public TavikDatabase {
public:
    bool backupDatabaseToFile(QString path) const override
    {
        if (path.endsWith(QLatin1String(EXPORT_FILE))) {
            ++exports;
        }
        return TavikDatabase::backupDatabaseToFile(path);
    }
    mutable int exports = 0;
};

void TestGroupPresetForms::initTestCase()
{
    nameApplication();
}

void TestGroupPresetForms::init()
{
    QVERIFY(makeWindow());
    database = replaceDatabase<ExportCountingDatabase>();
    QVERIFY(database != nullptr);
    QVERIFY(showWindow());
}

void TestGroupPresetForms::cleanup()
{
    database = nullptr;
    stopWindow();
}

void TestGroupPresetForms::showClass(int split, int stations)
{
    classId = room::addClassWithStations(*window->db, 1, QStringLiteral("Choir"), split,
                                         room::firstPorts(stations));
    // Logged in as a teacher does: the teacher's button, then the class's.
    logInToGroupMode(*window, QStringLiteral("Choir"), classId, stations * (split != 0 ? 2 : 1));
}

QList<GroupPreset> TestGroupPresetForms::presets() const
{
    QList<GroupPreset> list;
    window->db->forEachGroupPreset(classId, [&list](const GroupPreset& p) { list.append(p); });
    return list;
}

int TestGroupPresetForms::rowsOf(int presetId) const
{
    int rows = 0;
    const QVector<StudentFrame*> frames = window->visibleStudentFrames();
    for (const StudentFrame* frame : frames) {
        window->db->forEachGroupPresetStudent(frame->studentId, presetId,
                                              [&rows](const GroupPresetStudent&) { ++rows; });
    }
    return rows;
}

QVector<int> TestGroupPresetForms::groups() const
{
    QVector<int> list;
    const QVector<StudentFrame*> frames = window->visibleStudentFrames();
    for (const StudentFrame* frame : frames) {
        list.append(frame->group);
    }
    return list;
}

void TestGroupPresetForms::setGroups(const QVector<int>& groups)
{
    const QVector<StudentFrame*> frames = window->visibleStudentFrames();
    QCOMPARE(frames.size(), groups.size());
    for (int i = 0; i < frames.size(); ++i) {
        frames.at(i)->setGroup(groups.at(i));
    }
}

QPushButton* TestGroupPresetForms::pencil(int k) const
{
    return window->groupPresetSaveForm->findChild<QPushButton*>(
        QStringLiteral("groupSaveButton_%1").arg(k, 2, 10, QLatin1Char('0')));
}

QList<QPushButton*> TestGroupPresetForms::recallButtonsFromTop() const
{
    QList<QPushButton*> buttons = window->groupPresetRecallForm->findChildren<QPushButton*>(
        QRegularExpression(QStringLiteral("^groupPresetButton_")));
    std::sort(buttons.begin(), buttons.end(), [](const QPushButton* a, const QPushButton* b) {
        return a->mapTo(a->window(), QPoint()).y() < b->mapTo(b->window(), QPoint()).y();
    });
    return buttons;
}

void TestGroupPresetForms::openNaming(int k)
{
    window->ui->groupPresetSaveButton->click();
    QVERIFY(window->groupPresetSaveForm->isVisible());
    pencil(k)->click();
    QVERIFY(renameForm()->isVisible());
    QVERIFY(!window->groupPresetSaveForm->isVisible());
    QCOMPARE(window->currentDialog, renameForm());
}

void TestGroupPresetForms::saveFormFilledOnEveryShow()
{
    showClass(0, 3);
    QList<GroupPreset> list = presets();
    QCOMPARE(list.size(), 6);
    window->db->updateGroupPresetName(list.at(1).id, QStringLiteral("<b>Lab</b>"));

    Ui_GroupPresetSaveForm* form = window->groupPresetSaveForm->ui;
    const QList<QLabel*> labels{form->groupPresetLabel_00, form->groupPresetLabel_01,
                                form->groupPresetLabel_02, form->groupPresetLabel_03,
                                form->groupPresetLabel_04, form->groupPresetLabel_05};
    for (int round = 0; round < 2; ++round) {
        window->ui->groupPresetSaveButton->click();
        QVERIFY(window->groupPresetSaveForm->isVisible());
        QCOMPARE(window->currentDialog, window->groupPresetSaveForm);
        list = presets();
        for (int k = 0; k < 6; ++k) {
            // Names as typed: markup is shown, not rendered.
            QCOMPARE(labels.at(k)->text(), list.at(k).name);
            QCOMPARE(labels.at(k)->textFormat(), Qt::PlainText);
            QCOMPARE(pencil(k)->property("rowid").toInt(), list.at(k).id);
            QCOMPARE(pencil(k)->property("presetName").toString(), list.at(k).name);
            QCOMPARE(pencil(k)->property("row_index").toInt(), k);
        }
        // The title-bar button closes it again.
        window->ui->groupPresetSaveButton->click();
        QVERIFY(!window->groupPresetSaveForm->isVisible());
        QCOMPARE(window->currentDialog, nullptr);
        // A name changed meanwhile shows at the next opening.
        window->db->updateGroupPresetName(list.at(4).id, QStringLiteral("A & B"));
    }
    QCOMPARE(form->groupPresetLabel_04->text(), QStringLiteral("A & B"));

    // A pencil hands its preset to the naming dialog.
    openNaming(4);
    QCOMPARE(renameForm()->property("rowid").toInt(), list.at(4).id);
    QCOMPARE(renameForm()->ui->saveButton->property("presetName").toString(),
             QStringLiteral("A & B"));
    QCOMPARE(renameForm()->ui->saveButton->property("row_index").toInt(), 4);
    QCOMPARE(renameForm()->ui->groupNameLineEdit->text(), QStringLiteral("A & B"));
    QCOMPARE(renameForm()->parentWidget(), window.get());
    // Cancel closes it and stores nothing.
    renameForm()->ui->cancelButton->click();
    QVERIFY(!renameForm()->isVisible());
    QCOMPARE(window->currentDialog, nullptr);
    QCOMPARE(database->exports, 0);
}

void TestGroupPresetForms::renameFormStaysOnOutsidePress()
{
    showClass(0, 2);
    window->resize(1200, 800);
    QTRY_COMPARE(window->size(), QSize(1200, 800));
    QCOMPARE(renameForm()->objectName(), QStringLiteral("GroupRenameForm"));
    // Placed 150 px above the centre, the save form at the centre.
    QCOMPARE(renameForm()->pos(), QPoint(600 - 310 / 2, 400 - 209 / 2 - 10 - 150));
    QCOMPARE(window->groupPresetSaveForm->pos(), QPoint(600 - 240 / 2, 400 - 470 / 2 - 10));

    window->ui->groupPresetSaveButton->click();
    QTest::mouseClick(window->ui->onlyPage, Qt::LeftButton, {}, QPoint(5, 5));
    QVERIFY(!window->groupPresetSaveForm->isVisible());
    QCOMPARE(window->currentDialog, nullptr);

    openNaming(0);
    QTest::mouseClick(window->ui->onlyPage, Qt::LeftButton, {}, QPoint(5, 5));
    QTest::mouseClick(window->ui->titleHFrame, Qt::LeftButton, {}, QPoint(5, 5));
    QVERIFY(renameForm()->isVisible());
    QCOMPARE(window->currentDialog, renameForm());
}

void TestGroupPresetForms::naming_data()
{
    QTest::addColumn<QString>("stored");    // the fourth preset's name beforehand
    QTest::addColumn<QString>("opensWith"); // the edit's text when the dialog opens
    QTest::addColumn<bool>("focused");      // and whether it has the focus
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QStringList>("steps"); // "save", "return", "cancel"
    QTest::addColumn<QString>("confirmation");
    QTest::addColumn<bool>("saved");

    const QStringList save{QStringLiteral("save")};
    const QString labTwo =
        QStringLiteral("Confirm the saving of preset Lab 2 over Lab. The old preset is lost.");

    QTest::newRow("Custom Preset 4: empty, focused, no confirmation")
        << "Custom Preset 4"
        << "" << true << "Quartets" << save << "" << true;
    QTest::newRow("custom preset 4: kept (case-sensitive), no confirmation (ignores case)")
        << "custom preset 4"
        << "custom preset 4" << false << "Quartets" << save << "" << true;
    QTest::newRow("Lab as Lab 2, then Save again")
        << "Lab"
        << "Lab" << false << "Lab 2" << QStringList{"save", "save"} << labTwo << true;
    QTest::newRow("Lab as Lab 2, then Cancel")
        << "Lab"
        << "Lab" << false << "Lab 2" << QStringList{"save", "cancel"} << labTwo << false;
    QTest::newRow("Return saves") << "Custom Preset 4"
                                  << "" << true << "Quartets" << QStringList{"return"} << ""
                                  << true;
    QTest::newRow("Return asks, and only Save goes on")
        << "Lab"
        << "Lab" << false << "Lab 2" << QStringList{"return", "return"} << labTwo << false;
    QTest::newRow("an empty name does nothing")
        << "Custom Preset 4"
        << "" << true << "" << QStringList{"save", "return"} << "" << false;
    // Names on one line: blanks only are none, a pasted line break a space.
    QTest::newRow("one space is no name") << "Custom Preset 4"
                                          << "" << true << " " << save << "" << false;
    QTest::newRow("a pasted line break") << "Custom Preset 4"
                                         << "" << true << "Quartets\r\nTuesday\n"
                                         << save << "" << true;
    QTest::newRow("names as typed, markup and %2 included")
        << "<b>Lab</b>"
        << "<b>Lab</b>" << false << "%2 & <i>co</i>" << QStringList{"save", "save"}
        << "Confirm the saving of preset %2 & <i>co</i> over <b>Lab</b>. The old preset is lost."
        << true;
}

void TestGroupPresetForms::naming()
{
    QFETCH(QString, stored);
    QFETCH(QString, opensWith);
    QFETCH(bool, focused);
    QFETCH(QString, typed);
    QFETCH(QStringList, steps);
    QFETCH(QString, confirmation);
    QFETCH(bool, saved);

    showClass(0, 3);
    setGroups({0, 0, -1});
    const int preset = presets().at(3).id;
    window->db->updateGroupPresetName(preset, stored);
    presetNameLabel()->setText(QStringLiteral("Before"));

    openNaming(3);
    Ui_GroupRenameForm* form = renameForm()->ui;
    QCOMPARE(form->stackedWidget->currentWidget(), form->editPage);
    QCOMPARE(form->groupNameLineEdit->text(), opensWith);
    QCOMPARE(window->focusWidget() == form->groupNameLineEdit, focused);
    form->groupNameLineEdit->setText(typed);

    const quint32 sequenceBefore = sequence();
    for (int i = 0; i < steps.size(); ++i) {
        const QString& step = steps.at(i);
        if (step == QLatin1String("save")) {
            form->saveButton->click();
        } else if (step == QLatin1String("return")) {
            emit form->groupNameLineEdit->returnPressed();
        } else {
            form->cancelButton->click();
        }
        // The first step of a name that overwrites a chosen one only asks.
        if (i == 0 && !confirmation.isEmpty()) {
            QCOMPARE(form->stackedWidget->currentWidget(), form->confirmPage);
            QCOMPARE(form->confirmLabel->text(), confirmation);
            QCOMPARE(form->confirmLabel->textFormat(), Qt::PlainText);
            QVERIFY(renameForm()->isVisible());
            QCOMPARE(rowsOf(preset), 0);
            QCOMPARE(database->exports, 0);
        }
    }

    const GroupPreset after = window->db->getGroupPreset(preset).first;
    if (saved) {
        // Stored on one line, and so shown.
        const QString savedAs = oneLineName(typed);
        QCOMPARE(after.name, savedAs);
        QVERIFY(!savedAs.contains(QLatin1Char('\n')));
        QCOMPARE(rowsOf(preset), 3);
        QVERIFY(!renameForm()->isVisible());
        QCOMPARE(window->currentDialog, nullptr);
        QCOMPARE(presetNameLabel()->text(), savedAs);
        QCOMPARE(presetNameLabel()->textFormat(), Qt::PlainText);
        QCOMPARE(database->exports, 1);
    } else {
        QCOMPARE(after.name, stored);
        QCOMPARE(rowsOf(preset), 0);
        QCOMPARE(presetNameLabel()->text(), QStringLiteral("Before"));
        QCOMPARE(database->exports, 0);
        // Cancel closes the dialog; an empty name or a Return on the
        // confirmation page leave it open.
        QCOMPARE(renameForm()->isVisible(), steps.last() != QLatin1String("cancel"));
    }
    // Saving sends nothing to the routing.
    QCOMPARE(sequence(), sequenceBefore);

    // The next opening starts again on the edit page.
    if (!renameForm()->isVisible()) {
        openNaming(3);
        QCOMPARE(form->stackedWidget->currentWidget(), form->editPage);
    }
}

void TestGroupPresetForms::failedSaveKeepsLabelAndExportsNothing()
{
    showClass(1, 2);
    setGroups({0, 0, 1, 1});
    const int preset = presets().at(0).id;
    presetNameLabel()->setText(QStringLiteral("Before"));

    // The engine refuses the third seat's row.
    static int inserts = 0;
    inserts = 0;
    EngineRefusal refusal([](int action, const char* table, const char*) {
        return action == SQLITE_INSERT && qstrcmp(table, "group_preset_student") == 0 &&
               ++inserts == 3;
    });
    window->db->closeDatabase();
    QVERIFY(window->db->initializeDatabase());

    openNaming(0);
    renameForm()->ui->groupNameLineEdit->setText(QStringLiteral("Quartets"));
    renameForm()->ui->saveButton->click();

    // The dialog closes as it always does; the preset is as it was, the title
    // bar keeps its text and the unit keeps its copy.
    QVERIFY(!renameForm()->isVisible());
    QCOMPARE(window->currentDialog, nullptr);
    QCOMPARE(inserts, 3);
    QCOMPARE(window->db->getGroupPreset(preset).first.name, QStringLiteral("Custom Preset 1"));
    QCOMPARE(rowsOf(preset), 0);
    QCOMPARE(presetNameLabel()->text(), QStringLiteral("Before"));
    QCOMPARE(database->exports, 0);
}

namespace {

// The presets of a class in their order, each as its name and its member
// rows' groups in the order stored.
QStringList presetContents(int classId)
{
    QStringList contents;
    QSqlQuery presets;
    presets.prepare(QStringLiteral("SELECT id, name FROM group_preset WHERE class = :class;"));
    presets.bindValue(QStringLiteral(":class"), classId);
    if (!presets.exec()) {
        return {QStringLiteral("<query failed>")};
    }
    while (presets.next()) {
        QSqlQuery rows;
        rows.prepare(QStringLiteral(
            "SELECT index_ FROM group_preset_student WHERE group_preset = :preset ORDER BY id;"));
        rows.bindValue(QStringLiteral(":preset"), presets.value(0));
        QStringList groups;
        if (rows.exec()) {
            while (rows.next()) {
                groups.append(rows.value(0).toString());
            }
        }
        contents.append(presets.value(1).toString() + QLatin1Char(':') +
                        groups.join(QLatin1Char(',')));
    }
    return contents;
}

// Six presets of a new class, the k-th (from 0) given `name` and `rows`.
QStringList presetsWith(int k, const QString& name, const QString& rows)
{
    QStringList contents;
    for (int i = 0; i < 6; ++i) {
        contents.append(i == k ? name + QLatin1Char(':') + rows
                               : QStringLiteral("Custom Preset %1:").arg(i + 1));
    }
    return contents;
}

} // namespace

void TestGroupPresetForms::globalPresetSave_data()
{
    QTest::addColumn<bool>("global");
    QTest::newRow("with the teacher's global flag") << true;
    QTest::newRow("without it") << false;
}

void TestGroupPresetForms::globalPresetSave()
{
    QFETCH(bool, global);
    // A teacher other than the built-in one, with a second class that has
    // more students than the room has seats; the built-in teacher's classes,
    // which no save of this teacher's touches.
    TavikDatabaseInterface& db = *window->db;
    const int brun = room::addTeacher(db, QStringLiteral("Mr Brun"));
    classId = room::addClassWithStations(db, brun, QStringLiteral("Choir"), 0, room::firstPorts(3));
    const int band =
        room::addClassWithStations(db, brun, QStringLiteral("Band"), 0, room::firstPorts(4));
    const int strings =
        room::addClassWithStations(db, 1, QStringLiteral("Strings"), 0, room::firstPorts(3));
    window->loginSplashForm->refreshTeachers();
    QVERIFY(room::logInByName(*window, QStringLiteral("Mr Brun"), QStringLiteral("Choir")));
    window->ui->groupModeButton->click();
    setGroups({2, -1, 2});

    // The flag is read when the preset is saved, not when the dialog opens,
    // and it is the logged-in teacher's.
    openNaming(2);
    db.updateTeacherGlobalPreset(brun, global);
    db.updateTeacherGlobalPreset(1, true);
    renameForm()->ui->groupNameLineEdit->setText(QStringLiteral("Trios"));
    renameForm()->ui->saveButton->click();
    QVERIFY(!renameForm()->isVisible());
    QCOMPARE(database->exports, 1);

    // The room's own preset at that position, whatever the flag; with it,
    // the same position in the teacher's other class too, groups by seat as
    // far as both lists go.
    const QStringList saved = presetsWith(2, QStringLiteral("Trios"), QStringLiteral("2,-1,2"));
    const QStringList untouched = presetsWith(-1, QString(), QString());
    QCOMPARE(presetContents(classId), saved);
    QCOMPARE(presetContents(band), global ? saved : untouched);
    QCOMPARE(presetContents(strings), untouched);
    QCOMPARE(presetContents(1), untouched);
}

void TestGroupPresetForms::recallButtonsInScreenOrder()
{
    showClass(0, 2);
    const QList<GroupPreset> list = presets();
    for (int k = 0; k < list.size(); ++k) {
        window->db->updateGroupPresetName(list.at(k).id, QStringLiteral("P%1").arg(k + 1));
    }
    window->db->updateGroupPresetName(list.at(2).id, QStringLiteral("Bass & Drums"));

    window->ui->groupPresetRecallButton->click();
    QVERIFY(window->groupPresetRecallForm->isVisible());
    QCOMPARE(window->currentDialog, window->groupPresetRecallForm);
    const QList<QPushButton*> buttons = recallButtonsFromTop();
    QCOMPARE(buttons.size(), 6);
    const QStringList names{"groupPresetButton_00", "groupPresetButton_02", "groupPresetButton_01",
                            "groupPresetButton_03", "groupPresetButton_04", "groupPresetButton_05"};
    for (int k = 0; k < 6; ++k) {
        QCOMPARE(buttons.at(k)->objectName(), names.at(k));
        QCOMPARE(buttons.at(k)->property("rowid").toInt(), list.at(k).id);
    }
    QCOMPARE(buttons.at(0)->text(), QStringLiteral("P1"));
    QCOMPARE(buttons.at(1)->text(), QStringLiteral("P2"));
    // An '&' shows as itself, not as a shortcut.
    QCOMPARE(buttons.at(2)->text(), QStringLiteral("Bass && Drums"));
    QCOMPARE(buttons.at(5)->text(), QStringLiteral("P6"));

    // The title bar shows the name itself.
    const quint32 before = sequence();
    buttons.at(2)->click();
    QCOMPARE(presetNameLabel()->text(), QStringLiteral("Bass & Drums"));
    QCOMPARE(sequence(), before + 1);
    QVERIFY(!window->groupPresetRecallForm->isVisible());
    QCOMPARE(window->currentDialog, nullptr);

    // Cancel only closes it.
    window->ui->groupPresetRecallButton->click();
    window->groupPresetRecallForm->ui->cancelButton->click();
    QVERIFY(!window->groupPresetRecallForm->isVisible());
    QCOMPARE(sequence(), before + 1);
    QCOMPARE(presetNameLabel()->text(), QStringLiteral("Bass & Drums"));
}

void TestGroupPresetForms::recallRestoresSavedGroups()
{
    showClass(1, 3);
    const QVector<int> saved{0, 0, 1, -1, 1, -1};
    setGroups(saved);
    openNaming(1);
    renameForm()->ui->groupNameLineEdit->setText(QStringLiteral("Mine"));
    renameForm()->ui->saveButton->click();
    QCOMPARE(database->exports, 1);

    // Another grouping, and a station added since the save.
    setGroups({4, 4, 4, 4, 4, 4});
    room::addStations(*window->db, classId, {9});
    window->refreshStations();
    QCOMPARE(window->visibleStudentFrames().size(), 8);
    setGroups({4, 4, 4, 4, 4, 4, 4, 4});
    StudentFrame* chosen = window->visibleStudentFrames().at(2);
    chosen->setSelected(true);
    presetNameLabel()->setText(QString());

    const quint32 before = sequence();
    window->ui->groupPresetRecallButton->click();
    recallButtonsFromTop().at(1)->click();

    // The saved groups return, ungrouped seats included; the new station's
    // seats are in no group.
    QCOMPARE(groups(), (saved + QVector<int>{-1, -1}));
    QCOMPARE(presetNameLabel()->text(), QStringLiteral("Mine"));
    QCOMPARE(sequence(), before + 1);
    QVERIFY(!window->groupPresetRecallForm->isVisible());
    // The selection is kept, and nothing is exported.
    QVERIFY(chosen->property("selected").toBool());
    QCOMPARE(window->ui->footerStackedWidget->currentWidget(), window->ui->groupActionPage);
    QCOMPARE(database->exports, 1);
}

void TestGroupPresetForms::automaticGrouping_data()
{
    QTest::addColumn<QString>("button");
    QTest::addColumn<int>("stations");
    QTest::addColumn<QString>("label");
    QTest::addColumn<QVector<int>>("expected"); // empty: the shuffled Duet

    QTest::newRow("Duet") << "duetButton" << 5 << "Duet" << QVector<int>{0, 0, 1, 1, -1};
    QTest::newRow("Random Duet") << "randomButton" << 5 << "Random Duet" << QVector<int>();
    QTest::newRow("Quartet") << "quartetButton" << 5 << "Quartet" << QVector<int>{0, 0, 0, 0, -1};
    QTest::newRow("Group All") << "groupAllButton" << 5 << "Group All"
                               << QVector<int>{0, 0, 0, 0, 0};
    QTest::newRow("Ungroup All") << "ungroupAllButton" << 5 << ""
                                 << QVector<int>{-1, -1, -1, -1, -1};
    QTest::newRow("Duet, no seats") << "duetButton" << 0 << "Duet" << QVector<int>();
    QTest::newRow("Group All, no seats") << "groupAllButton" << 0 << "Group All" << QVector<int>();
}

void TestGroupPresetForms::automaticGrouping()
{
    QFETCH(QString, button);
    QFETCH(int, stations);
    QFETCH(QString, label);
    QFETCH(QVector<int>, expected);

    showClass(0, stations);
    const QVector<int> start(stations, 3);
    setGroups(start);
    const QVector<StudentFrame*> frames = window->visibleStudentFrames();
    for (int i = 0; i < frames.size(); i += 2) {
        frames.at(i)->setSelected(true);
    }
    if (expected.isEmpty() && stations > 0) {
        groupShuffleEngine() = std::mt19937(7);
        std::mt19937 same(7);
        expected = groupsByStride(start, 2, &same);
        // This seed pairs other seats than the plain Duet.
        QVERIFY(expected != groupsByStride(start, 2));
    }
    presetNameLabel()->setText(QStringLiteral("Before"));

    const quint32 before = sequence();
    window->ui->groupPresetRecallButton->click();
    auto* action = window->groupPresetRecallForm->findChild<QPushButton*>(button);
    QVERIFY(action != nullptr);
    action->click();

    QCOMPARE(groups(), expected);
    QCOMPARE(presetNameLabel()->text(), label);
    // One record for the whole room.
    QCOMPARE(sequence(), before + 1);
    QVERIFY(!window->groupPresetRecallForm->isVisible());
    QCOMPARE(window->currentDialog, nullptr);
    for (const StudentFrame* frame : frames) {
        QVERIFY(!frame->property("selected").toBool());
    }
    QCOMPARE(window->ui->footerStackedWidget->currentWidget(), window->ui->footerPlayPage);
    QCOMPARE(database->exports, 0);
}

void TestGroupPresetForms::splitDuetPairsTheHalves()
{
    showClass(1, 3);
    window->ui->groupPresetRecallButton->click();
    window->groupPresetRecallForm->ui->duetButton->click();
    // Both halves of the k-th tile join group k - 1.
    for (int port = 1; port <= 3; ++port) {
        QCOMPARE(seatAt(*window, port, 1)->group, port - 1);
        QCOMPARE(seatAt(*window, port, 2)->group, port - 1);
    }
}

QTEST_MAIN(TestGroupPresetForms)
#include "tst_grouppresetforms.moc"
