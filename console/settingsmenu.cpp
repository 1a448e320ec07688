/*
 * Builds the settings drop-down from its form and hands its button actions to mw; showing or
 * hiding it also sets the title bar's settings button, and logging out exports the database before
 * the teacher is logged out.
 */
#include "console/settingsmenu.h"

#include "console/mainwindow.h"
#include "ui_mainwindow.h"
#include "ui_settingsmenu.h"

namespace {

// The built-in teacher and class that every database starts with.
constexpr int DEFAULT_TEACHER_ID = 1;
constexpr int DEFAULT_CLASS_ID = 1;

} // namespace

SettingsMenu::SettingsMenu(QWidget* parent) : QWidget(parent), ui(new Ui_SettingsMenu)
{
    ui->setupUi(this);
}

SettingsMenu::~SettingsMenu()
{
    delete ui;
}

void SettingsMenu::setVisible(bool visible)
{
    // Checked anew on each show or hide, so it follows the current class.
    ui->stationAssignmentButton->setVisible(mw->currentClassId() != DEFAULT_CLASS_ID);
    mw->ui->settingsButton->setChecked(visible);
    QWidget::setVisible(visible);
}

void SettingsMenu::on_teacherClassStudentButton_clicked(bool checked)
{
    Q_UNUSED(checked)
}

void SettingsMenu::on_stationAssignmentButton_clicked(bool checked)
{
    Q_UNUSED(checked)
    // The built-in teacher's students are not named.
    if (mw->currentTeacherId() == DEFAULT_TEACHER_ID) {
        return;
    }
    mw->enterStationAssignmentMode();
}

void SettingsMenu::on_roomLayoutButton_clicked(bool checked)
{
    Q_UNUSED(checked)
}

void SettingsMenu::on_logoutButton_clicked()
{
    // Exports first, then closes the open dialog and this menu before logging out.
    mw->exportDatabaseToTU();
    mw->ui->settingsButton->setChecked(false);
    mw->hideDialog(mw->currentDialog);
    hide();
    mw->logoutTeacher();
}
