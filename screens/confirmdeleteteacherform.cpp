/*
 * Asks before deleting the logged-in teacher. Each showing names that teacher in the question.
 * Delete logs out, deletes through the main window and then sends the database to the Teacher
 * Unit, in that order. Cancel goes back to the settings panel.
 */
#include "screens/confirmdeleteteacherform.h"

#include "console/mainwindow.h"
#include "screens/settingsexpanded.h"
#include "ui_confirmdeleteteacherform.h"

#include <QShowEvent>

ConfirmDeleteTeacherForm::ConfirmDeleteTeacherForm(QWidget* parent)
    : QWidget(parent), ui(new Ui_ConfirmDeleteTeacherForm)
{
    ui->setupUi(this);
}

ConfirmDeleteTeacherForm::~ConfirmDeleteTeacherForm()
{
    delete ui;
}

void ConfirmDeleteTeacherForm::showEvent(QShowEvent* event)
{
    // Read on every showing, so the question always names the teacher who was logged in at that
    // moment.
    ui->deleteTeacherLabel->setText(QStringLiteral("Are you sure you want to delete teacher %1?")
                                        .arg(mw->currentTeacher().first.name));
    QWidget::showEvent(event);
}

void ConfirmDeleteTeacherForm::on_teacherDeleteButton_clicked()
{
    // The id is taken before the log-out, so the delete uses the teacher the question named.
    const int teacherId = mw->currentTeacherId();
    // The log-out hides the panel, whose hide hides this dialog.
    mw->logoutTeacher();
    // The cascade takes the teacher's classes, students, stations and presets.
    mw->deleteTeacher(teacherId);
    // Sent after the delete, so the unit's copy no longer holds that teacher.
    mw->exportDatabaseToTU();
}

void ConfirmDeleteTeacherForm::on_cancelButton_clicked()
{
    mw->showDialog(mw->settingsExpanded);
}
