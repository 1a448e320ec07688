#include "screens/loginaddclassform.h"

#include "console/mainwindow.h"
#include "console/onelinename.h"
#include "database/class.h"
#include "screens/settingsexpanded.h"
#include "ui_loginaddclassform.h"

#include <QShowEvent>

LoginAddClassForm::LoginAddClassForm(QWidget* parent)
    : QWidget(parent), ui(new Ui_LoginAddClassForm)
{
    ui->setupUi(this);
}

LoginAddClassForm::~LoginAddClassForm()
{
    delete ui;
}

void LoginAddClassForm::showEvent(QShowEvent* event)
{
    // Closed by "Back to Teachers" or a log-out, the dialog kept the name
    // typed last, perhaps for another teacher.
    ui->classNameLineEdit->clear();
    ui->classNameLineEdit->setFocus(Qt::OtherFocusReason);
    QWidget::showEvent(event);
}

void LoginAddClassForm::on_classAddButton_clicked()
{
    // Stored on one line; a name of blanks only is none. At the database's
    // limit it refuses (and logs) and the dialog still closes.
    const QString name = oneLineName(ui->classNameLineEdit->text());
    if (!name.isEmpty()) {
        // A new class teaches music to one student a station; the settings
        // panel changes both later.
        mw->addClass(name, teacherId, Class::MUSIC_TYPE, 0);
        mw->exportDatabaseToTU();
        mw->hideDialog(this);
    }
    ui->classNameLineEdit->clear();
    if (!property("fromlogin").toBool()) {
        mw->showDialog(mw->settingsExpanded);
    }
}

void LoginAddClassForm::on_classNameLineEdit_returnPressed()
{
    on_classAddButton_clicked();
}

void LoginAddClassForm::on_cancelButton_clicked()
{
    mw->hideDialog(this);
    ui->classNameLineEdit->clear();
    if (!property("fromlogin").toBool()) {
        mw->showDialog(mw->settingsExpanded);
    }
}
