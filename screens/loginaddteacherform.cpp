#include "screens/loginaddteacherform.h"

#include "console/mainwindow.h"
#include "console/onelinename.h"
#include "screens/settingsexpanded.h"
#include "ui_loginaddteacherform.h"

#include <QShowEvent>

LoginAddTeacherForm::LoginAddTeacherForm(QWidget* parent)
    : QWidget(parent), ui(new Ui_LoginAddTeacherForm)
{
    ui->setupUi(this);
}

LoginAddTeacherForm::~LoginAddTeacherForm()
{
    delete ui;
}

void LoginAddTeacherForm::showEvent(QShowEvent* event)
{
    // Closed by "Back to Teachers" or a log-out, the dialog kept the name
    // typed last, perhaps for another teacher.
    ui->teacherNameLineEdit->clear();
    ui->teacherNameLineEdit->setFocus(Qt::OtherFocusReason);
    QWidget::showEvent(event);
}

void LoginAddTeacherForm::on_teacherAddButton_clicked()
{
    // Stored on one line; a name of blanks only is none. At the database's
    // limit it refuses (and logs) and the dialog still closes.
    const QString name = oneLineName(ui->teacherNameLineEdit->text());
    if (!name.isEmpty()) {
        mw->addTeacher(name);
        mw->exportDatabaseToTU();
        mw->hideDialog(this);
    }
    ui->teacherNameLineEdit->clear();
    if (!property("fromlogin").toBool()) {
        mw->showDialog(mw->settingsExpanded);
    }
}

void LoginAddTeacherForm::on_teacherNameLineEdit_returnPressed()
{
    on_teacherAddButton_clicked();
}

void LoginAddTeacherForm::on_cancelButton_clicked()
{
    mw->hideDialog(this);
    ui->teacherNameLineEdit->clear();
    if (!property("fromlogin").toBool()) {
        mw->showDialog(mw->settingsExpanded);
    }
}
