/*
 * Builds the generated form on construction and deletes it on destruction. Both buttons hide the
 * widget; the log-out button first calls mw->logoutTeacher().
 */
#include "screens/wizardcompleteform.h"

#include "console/mainwindow.h"
#include "ui_wizardcompleteform.h"

WizardCompleteForm::WizardCompleteForm(QWidget* parent)
    : QWidget(parent), ui(new Ui_WizardCompleteForm)
{
    ui->setupUi(this);
}

WizardCompleteForm::~WizardCompleteForm()
{
    delete ui;
}

void WizardCompleteForm::showEvent(QShowEvent* event)
{
    Q_UNUSED(event)
}

void WizardCompleteForm::on_logOutButton_clicked()
{
    // The login screen is already up when this dialog goes.
    mw->logoutTeacher();
    hide();
}

void WizardCompleteForm::on_cancelButton_clicked()
{
    hide();
}
