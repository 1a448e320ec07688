#include "link/setmacaddressform.h"

#include "ui_setmacaddressform.h"

SetMACAddressForm::SetMACAddressForm(QWidget* parent)
    : QWidget(parent), ui(new Ui_SetMACAddressForm)
{
    ui->setupUi(this);
}

SetMACAddressForm::~SetMACAddressForm()
{
    delete ui;
}
