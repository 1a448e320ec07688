#include "screens/confirmfactoryresetform.h"

#include "ui_confirmfactoryresetform.h"

#include <QShowEvent>

ConfirmFactoryResetForm::ConfirmFactoryResetForm(QWidget* parent)
    : QWidget(parent), ui(new Ui_ConfirmFactoryResetForm)
{
    ui->setupUi(this);
}

ConfirmFactoryResetForm::~ConfirmFactoryResetForm()
{
    delete ui;
}

void ConfirmFactoryResetForm::showEvent(QShowEvent* event)
{
    ui->factoryResetLineEdit->clear();
    QWidget::showEvent(event);
}

void ConfirmFactoryResetForm::on_cancelButton_clicked()
{
    hide();
}
