#include "screens/wizardcompleteform.h"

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
