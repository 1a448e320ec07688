#include "screens/settingsexpanded.h"

#include "console/csvclassfile.h"
#include "console/filedialogs.h"
#include "console/helpdialogform.h"
#include "console/mainwindow.h"
#include "console/onelinename.h"
#include "database/tavikdatabaseinterface.h"
#include "screens/loginaddclassform.h"
#include "ui_settingsexpanded.h"

#include <QComboBox>
#include <QDebug>
#include <QEvent>
#include <QFileInfo>
#include <QFrame>
#include <QHideEvent>
#include <QLineEdit>
#include <QPushButton>
#include <QRegularExpression>
#include <QShowEvent>
#include <QSizePolicy>
#include <QSqlError>
#include <QSqlQuery>
#include <QTimer>

namespace {

// The panel's dialogs sit this much above the window's centre.
constexpr int DIALOG_RAISE = 150;
constexpr int CLASS_ROWS = 8;
constexpr int DEFAULT_TEACHER_ID = 1;
constexpr int TYPE_INDEX_MUSIC = 0;
constexpr int TYPE_INDEX_LANGUAGE = 1;

// Rows and their controls are found by name: the names inside the rows are
// irregular. The caret keeps "splitButton" from matching the unsplit
// buttons, whose names contain it.
const QRegularExpression& rowPattern()
{
    static const QRegularExpression pattern(QStringLiteral("classEditFrame_*"));
    return pattern;
}
const QRegularExpression& nameEditPattern()
{
    static const QRegularExpression pattern(QStringLiteral("classNameLineEdit_*"));
    return pattern;
}
const QRegularExpression& typeComboPattern()
{
    static const QRegularExpression pattern(QStringLiteral("^typeComboBox_*"));
    return pattern;
}
const QRegularExpression& deleteButtonPattern()
{
    static const QRegularExpression pattern(QStringLiteral("classDeleteButton_*"));
    return pattern;
}
const QRegularExpression& unsplitButtonPattern()
{
    static const QRegularExpression pattern(QStringLiteral("^unsplitButton_*"));
    return pattern;
}
const QRegularExpression& splitButtonPattern()
{
    static const QRegularExpression pattern(QStringLiteral("^splitButton_*"));
    return pattern;
}

template <typename T> T* firstChild(QWidget* parent, const QRegularExpression& pattern)
{
    const QList<T*> found = parent->findChildren<T*>(pattern);
    return found.isEmpty() ? nullptr : found.first();
}

int rowId(const QLineEdit* edit)
{
    return edit->property("rowid").toInt();
}

void placeDialog(QWidget* dialog)
{
    mw->moveToCenter(dialog);
    dialog->move(dialog->x(), dialog->y() - DIALOG_RAISE);
}

constexpr char FIRST_STUDENT_UPDATE[] =
    "UPDATE student SET name = :name WHERE id = (SELECT student_0 FROM station WHERE class = "
    ":class AND port = :port);";
constexpr char SECOND_STUDENT_UPDATE[] =
    "UPDATE student SET name = :name WHERE id = (SELECT student_1 FROM station WHERE class = "
    ":class AND port = :port);";

// One name of a class list onto the seat at `port` of the class. Every value
// is bound: the file's cells never become part of the statement. False when
// the statement failed (logged).
bool writeStudentName(QSqlQuery& statement, const QString& name, int classId, const QString& port)
{
    statement.bindValue(QStringLiteral(":name"), oneLineName(name));
    statement.bindValue(QStringLiteral(":class"), classId);
    statement.bindValue(QStringLiteral(":port"), port);
    if (!statement.exec()) {
        qWarning() << "CSV class import: the name for port" << port
                   << "could not be stored:" << statement.lastError();
        return false;
    }
    return true;
}

constexpr char IMPORT_TITLE[] = "CSV Class Import";

} // namespace

SettingsExpanded::SettingsExpanded(TavikDatabaseInterface* db, QWidget* parent)
    : QWidget(parent), ui(new Ui_SettingsExpanded), db(db)
{
    ui->setupUi(this);

    // Children of the main window, which owns them.
    editTeacherNameForm = new EditTeacherNameForm(mw);
    placeDialog(editTeacherNameForm);
    editTeacherNameForm->hide();
    confirmDeleteTeacherForm = new ConfirmDeleteTeacherForm(mw);
    placeDialog(confirmDeleteTeacherForm);
    confirmDeleteTeacherForm->hide();
    confirmDeleteClassForm = new ConfirmDeleteClassForm(mw);
    placeDialog(confirmDeleteClassForm);
    confirmDeleteClassForm->hide();

    ui->stackedWidget->setCurrentWidget(ui->teacherClassPage);

    const QList<QFrame*> rows = ui->teacherClassPage->findChildren<QFrame*>(rowPattern());
    for (QFrame* row : rows) {
        QLineEdit* edit = firstChild<QLineEdit>(row, nameEditPattern());
        QComboBox* combo =
            firstChild<QComboBox>(row, QRegularExpression(QStringLiteral("typeComboBox*")));
        QPushButton* deleteButton = firstChild<QPushButton>(row, deleteButtonPattern());
        QPushButton* unsplit = firstChild<QPushButton>(row, unsplitButtonPattern());
        QPushButton* split = firstChild<QPushButton>(row, splitButtonPattern());

        connect(edit, &QLineEdit::editingFinished, this, [this, edit] { nameEdited(edit); });
        connect(unsplit, &QPushButton::clicked, this,
                [this, edit, unsplit, split] { splitClicked(edit, unsplit, split, 0); });
        connect(split, &QPushButton::clicked, this,
                [this, edit, unsplit, split] { splitClicked(edit, split, unsplit, 1); });
        connect(combo, &QComboBox::currentTextChanged, this,
                [this, edit, combo] { typeChanged(edit, combo); });
        connect(deleteButton, &QPushButton::clicked, this, [this, edit] { deleteClicked(edit); });
        // A hidden delete button (the built-in teacher's first class) keeps
        // its place, so that the rows' columns stay aligned.
        QSizePolicy policy = deleteButton->sizePolicy();
        policy.setRetainSizeWhenHidden(true);
        deleteButton->setSizePolicy(policy);
        row->hide();
    }

    connect(ui->classAddButton, &QPushButton::clicked, this, [this] { addClassClicked(); });
    // Whoever exports (a teacher's deletion, an added class, placed stations)
    // takes the panel's changes along.
    connect(mw, &MainWindow::databaseExported, this, [this] { changedSinceExport = false; });

    installEventFilter(this);
}

SettingsExpanded::~SettingsExpanded()
{
    delete ui;
}

void SettingsExpanded::refreshClasses()
{
    const std::pair<Teacher, bool> teacher = mw->currentTeacher();
    teacherId = mw->currentTeacherId();
    const MIC_GAIN_SELECTION selection = db->getGlobalSettings();

    const QList<QFrame*> rows = ui->teacherClassPage->findChildren<QFrame*>(rowPattern());
    for (QFrame* row : rows) {
        row->hide();
    }

    int k = 0;
    // A database from the unit or a backup may hold more classes than the
    // application would make; only the rows there are get filled.
    db->forEachClass(teacherId, [this, &k](const Class& theClass) {
        if (k < CLASS_ROWS) {
            fillClassRow(theClass, k);
            ++k;
        }
    });

    ui->oskrenHeadsetCheckBox->setChecked(selection == MIC_GAIN_HB40_HEADSETS);
    ui->globalPresetCheckBox->setChecked(teacher.first.globalPreset);

    const bool defaultTeacher = teacherId == DEFAULT_TEACHER_ID;
    ui->csvClassImportButton->setVisible(!defaultTeacher);
    ui->classAddButton->setVisible(!defaultTeacher);
    ui->classDeleteButton_0->setVisible(!defaultTeacher);
}

void SettingsExpanded::fillClassRow(const Class& theClass, int index)
{
    const QList<QFrame*> rows = ui->teacherClassPage->findChildren<QFrame*>(rowPattern());
    if (index >= rows.size()) {
        return;
    }
    QFrame* row = rows.at(index);
    QLineEdit* edit = firstChild<QLineEdit>(row, nameEditPattern());
    QPushButton* unsplit = firstChild<QPushButton>(row, unsplitButtonPattern());
    QPushButton* split = firstChild<QPushButton>(row, splitButtonPattern());
    QComboBox* combo = firstChild<QComboBox>(row, typeComboPattern());

    // Before the combo's index: changing it runs the row's type handler,
    // which must write for this class.
    edit->setProperty("rowid", theClass.id);
    edit->setText(theClass.name);
    const bool builtIn = theClass.name == QLatin1String("Default Class");
    edit->setReadOnly(builtIn);
    edit->setEnabled(!builtIn);
    combo->setCurrentIndex(theClass.type.toLower() != Class::MUSIC_TYPE ? TYPE_INDEX_LANGUAGE
                                                                        : TYPE_INDEX_MUSIC);
    unsplit->setChecked(theClass.split == 0);
    split->setChecked(theClass.split != 0);
    row->show();
}

void SettingsExpanded::showEvent(QShowEvent* event)
{
    // A dialog stacked over the panel disabled it; its hide brings us here.
    setEnabled(true);
    ui->teacherNameLabel->setText(mw->currentTeacher().first.name);
    refreshClasses();
    const bool defaultTeacher = mw->currentTeacherId() == DEFAULT_TEACHER_ID;
    ui->teacherNameEditButton->setVisible(!defaultTeacher);
    ui->deleteTeacherButton->setVisible(!defaultTeacher);
    QWidget::showEvent(event);
}

void SettingsExpanded::hideEvent(QHideEvent* event)
{
    // Whatever hides the panel also closes what is stacked over it.
    if (mw->helpDialogForm != nullptr) {
        mw->helpDialogForm->hide();
    }
    editTeacherNameForm->hide();
    confirmDeleteTeacherForm->hide();
    confirmDeleteClassForm->hide();
    if (!event->spontaneous()) {
        // A dialog going back to the panel hides it and shows it again at
        // once; only a panel still hidden on the next turn was left.
        QTimer::singleShot(0, this, [this] { leftWithoutDone(); });
    }
    QWidget::hideEvent(event);
}

bool SettingsExpanded::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == this && event->type() == QEvent::Resize) {
        placeDialog(editTeacherNameForm);
    }
    return QWidget::eventFilter(watched, event);
}

void SettingsExpanded::leftWithoutDone()
{
    // Changes made here reach the unit only by an export; without one the
    // next import from the unit would write its older copy over them.
    if (!isHidden() || !changedSinceExport) {
        return;
    }
    changedSinceExport = false;
    mw->exportDatabaseToTU();
}

void SettingsExpanded::on_settingsExpandedDoneButton_clicked()
{
    // A class name still being edited ends its editing, and is saved, first.
    setFocus(Qt::OtherFocusReason);
    changedSinceExport = false;
    mw->exportDatabaseToTU();
    mw->hideDialog(this);
}

void SettingsExpanded::on_globalPresetCheckBox_clicked(bool checked)
{
    db->updateTeacherGlobalPreset(teacherId, checked);
    databaseChanged();
}

void SettingsExpanded::on_oskrenHeadsetCheckBox_clicked(bool checked)
{
    db->updateGlobalSettings(checked ? MIC_GAIN_HB40_HEADSETS : MIC_GAIN_OTHER_HEADSETS);
    databaseChanged();
    // The next record carries the selection to the unit.
    mw->mixerStateChanged();
}

void SettingsExpanded::on_csvClassImportButton_clicked()
{
    const QString path =
        FileDialogs::getOpenFileName(this, QStringLiteral("Import Class from CSV"), QString(),
                                     QStringLiteral("CSV Files (*.csv)"));
    if (path.isEmpty()) {
        return;
    }
    bool notAFile = false;
    const std::optional<QVector<QStringList>> rows = CsvClassFile::readRows(path, &notAFile);
    const QString name = HelpDialogForm::outside(QFileInfo(path).fileName());
    if (!rows && notAFile) {
        qWarning().noquote() << "CSV class import refused:" << path
                             << "is a folder, a pipe or a device; nothing was imported";
        importRefused(QStringLiteral("\u201c%1\u201d is a folder, a pipe or a device, not a file.")
                          .arg(name));
        return;
    }
    if (!rows) {
        qWarning().noquote() << "CSV class import refused: the file" << path
                             << "cannot be opened; nothing was imported";
        importRefused(QStringLiteral("The file \u201c%1\u201d could not be opened. Check that "
                                     "it is still there and that you may open it.")
                          .arg(name));
        return;
    }
    csvLinesToClass(*rows, mw->currentTeacherId());
}

void SettingsExpanded::importRefused(const QString& cause)
{
    mw->showSimpleDialog(QString::fromLatin1(IMPORT_TITLE),
                         cause + QStringLiteral(" Nothing was imported."), [] {});
}

void SettingsExpanded::namesNotImported(const QString& className)
{
    mw->showSimpleDialog(QString::fromLatin1(IMPORT_TITLE),
                         QStringLiteral("The class \u201c%1\u201d was added without the "
                                        "names of the file (is the disk full?). Delete it and "
                                        "import the file again.")
                             .arg(className),
                         [] {});
}

void SettingsExpanded::on_teacherNameEditButton_clicked()
{
    mw->showDialogStacked(editTeacherNameForm);
}

void SettingsExpanded::on_deleteTeacherButton_clicked()
{
    mw->showDialogStacked(confirmDeleteTeacherForm);
}

void SettingsExpanded::on_globalPresetHelpButton_clicked()
{
    mw->showSimpleDialog(QStringLiteral("Help"),
                         QStringLiteral("One set of group presets are shared among all the "
                                        "teacher's classes when Global Preset is enabled."),
                         [] {});
}

void SettingsExpanded::nameEdited(QLineEdit* edit)
{
    const int classId = rowId(edit);
    // Stored on one line, also when empty; the row shows what is stored.
    const QString name = oneLineName(edit->text());
    if (name != edit->text()) {
        edit->setText(name);
    }
    if (db->getClass(classId).first.name != name) {
        databaseChanged();
    }
    mw->updateClass(mw->currentTeacherId(), classId, name);
}

void SettingsExpanded::splitClicked(QLineEdit* edit, QPushButton* clicked, QPushButton* other,
                                    int split)
{
    // A pair of radio buttons: the clicked one stays checked, whatever it was.
    other->setChecked(false);
    clicked->setChecked(true);
    const int classId = rowId(edit);
    if (db->getClass(classId).first.split != split) {
        databaseChanged();
    }
    db->updateClassSplit(classId, split);
    if (classId == mw->currentClassId()) {
        mw->refreshStations();
    }
}

void SettingsExpanded::typeChanged(QLineEdit* edit, QComboBox* combo)
{
    // The index decides; the text shown is not what is stored.
    const QString type =
        combo->currentIndex() != TYPE_INDEX_MUSIC ? Class::LANGUAGE_TYPE : Class::MUSIC_TYPE;
    const int classId = rowId(edit);
    if (db->getClass(classId).first.type != type) {
        databaseChanged();
    }
    db->updateClassType(classId, type);
    if (classId == mw->currentClassId()) {
        mw->setPracticeIconBasedOnType();
    }
}

void SettingsExpanded::deleteClicked(QLineEdit* edit)
{
    // The last class that the panel offers for deletion stays.
    int visible = 0;
    const QList<QPushButton*> buttons = findChildren<QPushButton*>(deleteButtonPattern());
    for (const QPushButton* button : buttons) {
        if (button->isVisible()) {
            ++visible;
        }
    }
    if (visible <= 1) {
        return;
    }
    confirmDeleteClassForm->setProperty("classid", rowId(edit));
    confirmDeleteClassForm->setProperty("classname", edit->text());
    mw->showDialogStacked(confirmDeleteClassForm);
}

void SettingsExpanded::addClassClicked()
{
    mw->loginAddClassForm->teacherId = teacherId;
    mw->loginAddClassForm->setProperty("fromlogin", false);
    mw->showDialogStacked(mw->loginAddClassForm);
}

void SettingsExpanded::csvLinesToClass(QVector<QStringList> rows, int teacherId)
{
    const std::optional<CsvClassList> list = CsvClassFile::classFromRows(rows);
    if (!list) {
        qWarning() << "CSV class import refused: the file has no class name, type or split cell "
                      "(third field of lines 5 to 7); nothing was imported";
        importRefused(QStringLiteral("This file is not a class list: the class name, type and "
                                     "split belong in column C of lines 5, 6 and 7."));
        return;
    }

    const int classId = mw->addClass(oneLineName(list->name), teacherId, list->type, list->split);
    if (classId == 0) {
        // Refused by the database (and logged there): nothing more is written.
        importRefused(LoginAddClassForm::whyNoClassAdded(teacherId));
        return;
    }
    databaseChanged();
    if (!mw->copyRoomLayoutFromDefaultClass(classId)) {
        // Without stations there is nobody to name; the class gets its room
        // when it is first logged into.
        qWarning() << "CSV class import: the new class has no room yet; its names were not "
                      "imported";
        refreshClasses();
        namesNotImported(list->name);
        return;
    }

    // The names go in as one batch: all of them or, when any fails (a full
    // disk makes the engine undo the batch by itself), none, and no statement
    // after a failure runs on its own outside the batch.
    db->startTransaction();
    QSqlQuery firstStudent;
    firstStudent.prepare(QLatin1String(FIRST_STUDENT_UPDATE));
    QSqlQuery secondStudent;
    secondStudent.prepare(QLatin1String(SECOND_STUDENT_UPDATE));
    bool stored = !db->transactionFailed();
    for (const CsvStationLine& line : list->stations) {
        if (!stored) {
            break;
        }
        if (list->split != 0 && !line.name1.isEmpty()) {
            stored = writeStudentName(secondStudent, line.name1, classId, line.port1);
        }
        // An empty cell keeps the seat's default name.
        if (stored && !line.name0.isEmpty()) {
            stored = writeStudentName(firstStudent, line.name0, classId, line.port0);
        }
    }
    if (!stored || !db->commitTransaction()) {
        // Not left open either: everything written later would wait in it.
        db->rollbackTransaction();
        qWarning() << "CSV class import: the names of the class list were not stored; the class "
                      "keeps its default names";
        refreshClasses();
        namesNotImported(list->name);
        return;
    }

    refreshClasses();
}
