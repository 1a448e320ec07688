#include "console/teacherchangeform.h"

#include "console/mainwindow.h"
#include "ui_mainwindow.h"
#include "ui_teacherchangeform.h"

TeacherChangeForm::TeacherChangeForm(QWidget* parent)
    : QWidget(parent), ui(new Ui_TeacherChangeForm)
{
    ui->setupUi(this);
}

TeacherChangeForm::~TeacherChangeForm()
{
    delete ui;
}

void TeacherChangeForm::setVisible(bool visible)
{
    mw->ui->teacherChangeButton->setChecked(visible);
    QWidget::setVisible(visible);
}
