#include "screens/loginaddclassform.h"

#include "console/mainwindow.h"
#include "console/onelinename.h"
#include "database/class.h"
#include "database/tavikdatabase.h"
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

QString LoginAddClassForm::whyNoClassAdded(int teacherId)
{
    int classes = 0;
    mw->db->forEachClass(teacherId, [&classes](const Class&) { ++classes; });
    if (classes >= TavikDatabase::MAX_CLASSES_PER_TEACHER) {
        return QStringLiteral("This teacher already has %1 classes, the most a teacher can "
                              "have. Delete a class first.")
            .arg(TavikDatabase::MAX_CLASSES_PER_TEACHER);
    }
    return QStringLiteral("The class could not be saved on this computer (is the disk full?).");
}

void LoginAddClassForm::on_classAddButton_clicked()
{
    // Stored on one line; a name of blanks only is none. At the database's
    // limit it refuses (and logs) and the dialog still closes.
    const QString name = oneLineName(ui->classNameLineEdit->text());
    int added = -1;
    if (!name.isEmpty()) {
        // A new class teaches music to one student a station; the settings
        // panel changes both later.
        added = mw->addClass(name, teacherId, Class::MUSIC_TYPE, 0);
        mw->exportDatabaseToTU();
        mw->hideDialog(this);
    }
    ui->classNameLineEdit->clear();
    if (!property("fromlogin").toBool()) {
        mw->showDialog(mw->settingsExpanded);
    }
    // Once the dialog is closed and the panel back: a message stacked over
    // the panel goes when the panel is hidden.
    if (added == 0) {
        mw->showSimpleDialog(QStringLiteral("New Class"), whyNoClassAdded(teacherId), [] {});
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
