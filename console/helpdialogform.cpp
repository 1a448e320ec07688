#include "console/helpdialogform.h"

#include "ui_helpdialogform.h"

HelpDialogForm::HelpDialogForm(QWidget* parent) : QWidget(parent), ui(new Ui_HelpDialogForm)
{
    ui->setupUi(this);
}

HelpDialogForm::~HelpDialogForm()
{
    delete ui;
}

void HelpDialogForm::setTitle(QString title)
{
    ui->label_2->setText(title);
}

void HelpDialogForm::setHelpText(QString text)
{
    ui->helpLabel->setText(text);
}

void HelpDialogForm::on_okButton_clicked()
{
    // Hiding first hands control back to the dialog underneath.
    hide();
    if (callback) {
        callback();
    }
}
