#include "screens/grouprenameform.h"

#include "console/mainwindow.h"
#include "console/onelinename.h"
#include "console/studentframe.h"
#include "database/tavikdatabaseinterface.h"
#include "screens/storegrouppreset.h"
#include "ui_grouprenameform.h"
#include "ui_mainwindow.h"

#include <QLabel>

namespace {

// The name the database gives every new preset ("Custom Preset 1" to 6).
const QString CUSTOM_PRESET = QStringLiteral("Custom Preset");

} // namespace

GroupRenameForm::GroupRenameForm(QWidget* parent) : QWidget(parent), ui(new Ui_GroupRenameForm)
{
    ui->setupUi(this);
}

GroupRenameForm::~GroupRenameForm()
{
    delete ui;
}

void GroupRenameForm::setVisible(bool visible)
{
    bool focusEdit = false;
    if (visible) {
        ui->stackedWidget->setCurrentWidget(ui->editPage);
        const GroupPreset preset = mw->db->getGroupPreset(property("rowid").toInt()).first;
        // A made-up name is not worth editing; a name the teacher chose is.
        if (preset.name.startsWith(CUSTOM_PRESET, Qt::CaseSensitive)) {
            ui->groupNameLineEdit->clear();
            focusEdit = true;
        } else {
            ui->groupNameLineEdit->setText(preset.name);
        }
    }
    QWidget::setVisible(visible);
    if (focusEdit) {
        ui->groupNameLineEdit->setFocus();
    }
}

void GroupRenameForm::on_cancelButton_clicked()
{
    mw->hideDialog(this);
}

void GroupRenameForm::on_groupNameLineEdit_returnPressed()
{
    // The edit is hidden on the confirmation page; only its Save goes on.
    if (ui->stackedWidget->currentWidget() == ui->editPage) {
        on_saveButton_clicked();
    }
}

void GroupRenameForm::on_saveButton_clicked()
{
    const QString oldName = ui->saveButton->property("presetName").toString();
    // On one line; a name of blanks only is none.
    const QString newName = oneLineName(ui->groupNameLineEdit->text());
    if (newName.isEmpty()) {
        return;
    }
    if (!oldName.startsWith(CUSTOM_PRESET, Qt::CaseInsensitive) &&
        ui->stackedWidget->currentWidget() == ui->editPage) {
        // Both names in one pass, so that a "%2" typed in the new name stays
        // as typed.
        ui->confirmLabel->setText(
            QStringLiteral("Confirm the saving of preset %1 over %2. The old preset is lost.")
                .arg(newName, oldName));
        ui->stackedWidget->setCurrentWidget(ui->confirmPage);
        return;
    }

    const int presetId = property("rowid").toInt();
    const int rowIndex = ui->saveButton->property("row_index").toInt();
    const bool global = mw->currentTeacher().first.globalPreset;

    QVector<SeatGroup> seats;
    const QVector<StudentFrame*> frames = mw->visibleStudentFrames();
    seats.reserve(frames.size());
    for (const StudentFrame* frame : frames) {
        seats.append({frame->studentId, frame->group});
    }
    const bool stored = storeGroupPreset(*mw->db, mw->currentTeacherId(), presetId, rowIndex,
                                         newName, global, seats);

    mw->hideDialog(this);
    // A save that was rolled back changed nothing: the title bar keeps what it
    // showed and the unit keeps its copy.
    if (stored) {
        mw->ui->groupPresetNameLabel->setText(newName);
        mw->exportDatabaseToTU();
    }
}
