#pragma once

#include "screens/confirmdeleteclassform.h"
#include "screens/confirmdeleteteacherform.h"
#include "screens/editteachernameform.h"

#include <QStringList>
#include <QVector>
#include <QWidget>

class TavikDatabaseInterface;
class QComboBox;
class QEvent;
class QHideEvent;
class QLineEdit;
class QPushButton;
class QShowEvent;
struct Class;

QT_BEGIN_NAMESPACE
class Ui_SettingsExpanded;
QT_END_NAMESPACE

// The teacher-and-class management panel: the logged-in teacher's name, the
// global-preset flag, the headset choice and one row per class (at most
// eight), each change written to the database at once; "CSV Class Import"
// adds a class from a class list, and "Done" mirrors the database to the
// Teacher Unit.
class SettingsExpanded : public QWidget {
    Q_OBJECT

public:
    SettingsExpanded(TavikDatabaseInterface* db, QWidget* parent = nullptr);
    ~SettingsExpanded() override;

    // Creates a class for the teacher from the rows of a class list and
    // writes its students' names.
    void csvLinesToClass(QVector<QStringList> rows, int teacherId);
    // Tells the teacher that the class from a class list has its default
    // names only.
    void namesNotImported(const QString& className);
    // Tells the teacher why a class list was not imported (`cause`, a
    // sentence or two); nothing of it was stored.
    void importRefused(const QString& cause);

    // The panel, its dialogs or the import wrote to the database: the unit's
    // copy must follow when the panel is left.
    void databaseChanged() { changedSinceExport = true; }
    bool hasChangesToExport() const { return changedSinceExport; }

    bool eventFilter(QObject* watched, QEvent* event) override;

public slots:
    void refreshClasses();

protected:
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;

private slots:
    void on_settingsExpandedDoneButton_clicked();
    void on_globalPresetCheckBox_clicked(bool checked);
    void on_oskrenHeadsetCheckBox_clicked(bool checked);
    void on_csvClassImportButton_clicked();
    void on_teacherNameEditButton_clicked();
    void on_deleteTeacherButton_clicked();
    void on_globalPresetHelpButton_clicked();

private:
    void fillClassRow(const Class& theClass, int row);
    void nameEdited(QLineEdit* edit);
    void splitClicked(QLineEdit* edit, QPushButton* clicked, QPushButton* other, int split);
    void typeChanged(QLineEdit* edit, QComboBox* combo);
    void deleteClicked(QLineEdit* edit);
    void addClassClicked();
    // After the panel hid: unless it is shown again (a dialog returning to
    // it), the teacher has left it without Done.
    void leftWithoutDone();

public:
    Ui_SettingsExpanded* ui = nullptr;
    EditTeacherNameForm* editTeacherNameForm = nullptr;
    ConfirmDeleteTeacherForm* confirmDeleteTeacherForm = nullptr;
    ConfirmDeleteClassForm* confirmDeleteClassForm = nullptr;
    int teacherId = 1;
    TavikDatabaseInterface* db = nullptr;

private:
    // Written since the database was last exported to the unit.
    bool changedSinceExport = false;
};
