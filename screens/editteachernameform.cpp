#include "screens/editteachernameform.h"

#include "console/mainwindow.h"
#include "console/onelinename.h"
#include "database/tavikdatabaseinterface.h"
#include "screens/settingsexpanded.h"
#include "ui_editteachernameform.h"
#include "ui_mainwindow.h"

#include <QShowEvent>

EditTeacherNameForm::EditTeacherNameForm(QWidget* parent)
    : QWidget(parent), ui(new Ui_EditTeacherNameForm)
{
    ui->setupUi(this);
}

EditTeacherNameForm::~EditTeacherNameForm()
{
    delete ui;
}

void EditTeacherNameForm::showEvent(QShowEvent* event)
{
    // The current name is not offered for editing.
    ui->teacherNameLineEdit->clear();
    // The teacher types the new name at once.
    ui->teacherNameLineEdit->setFocus(Qt::OtherFocusReason);
    QWidget::showEvent(event);
}

void EditTeacherNameForm::on_okButton_clicked()
{
    rename();
}

void EditTeacherNameForm::on_teacherNameLineEdit_returnPressed()
{
    rename();
}

void EditTeacherNameForm::on_cancelButton_clicked()
{
    mw->showDialog(mw->settingsExpanded);
}

void EditTeacherNameForm::rename()
{
    // On one line; a name of blanks only is none.
    const QString name = oneLineName(ui->teacherNameLineEdit->text());
    if (name.isEmpty()) {
        // Refused by staying open.
        return;
    }
    // Names need not differ.
    mw->db->updateTeacherName(mw->currentTeacherId(), name);
    mw->settingsExpanded->databaseChanged();
    mw->ui->teacherNameLabel->setText(name);
    mw->showDialog(mw->settingsExpanded);
}
