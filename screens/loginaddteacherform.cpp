#include "screens/loginaddteacherform.h"

#include "ui_loginaddteacherform.h"

LoginAddTeacherForm::LoginAddTeacherForm(QWidget* parent)
    : QWidget(parent), ui(new Ui_LoginAddTeacherForm)
{
    ui->setupUi(this);
}

LoginAddTeacherForm::~LoginAddTeacherForm()
{
    delete ui;
}
