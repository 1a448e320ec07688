#include "screens/confirmdatabaserestoreform.h"

#include "ui_confirmdatabaserestoreform.h"

ConfirmDatabaseRestoreForm::ConfirmDatabaseRestoreForm(QWidget* parent)
    : QWidget(parent), ui(new Ui_ConfirmDatabaseRestoreForm)
{
    ui->setupUi(this);
}

ConfirmDatabaseRestoreForm::~ConfirmDatabaseRestoreForm()
{
    delete ui;
}

void ConfirmDatabaseRestoreForm::on_cancelButton_clicked()
{
    hide();
}
