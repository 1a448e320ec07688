#include "screens/loginaddclassform.h"

#include "ui_loginaddclassform.h"

LoginAddClassForm::LoginAddClassForm(QWidget* parent)
    : QWidget(parent), ui(new Ui_LoginAddClassForm)
{
    ui->setupUi(this);
}

LoginAddClassForm::~LoginAddClassForm()
{
    delete ui;
}
