/*
 * Asks before deleting one class of the settings panel and returns to that panel whether the
 * teacher deletes or cancels. The dynamic properties "classid" and "classname" must be set on this
 * widget before it is shown: showEvent puts the name into the question, and the delete button
 * reads the id.
 */
#include "screens/confirmdeleteclassform.h"

#include "console/mainwindow.h"
#include "screens/settingsexpanded.h"
#include "ui_confirmdeleteclassform.h"

#include <QShowEvent>

ConfirmDeleteClassForm::ConfirmDeleteClassForm(QWidget* parent)
    : QWidget(parent), ui(new Ui_ConfirmDeleteClassForm)
{
    ui->setupUi(this);
}

ConfirmDeleteClassForm::~ConfirmDeleteClassForm()
{
    delete ui;
}

void ConfirmDeleteClassForm::showEvent(QShowEvent* event)
{
    // Rebuilt on every showing, so the question names whatever class the properties held when the
    // form appeared.
    ui->deleteClassLabel->setText(QStringLiteral("Are you sure you want to delete class %1?")
                                      .arg(property("classname").toString()));
    QWidget::showEvent(event);
}

// The id is read as unsigned and cast to int, so a property that was never set reads as 0.
void ConfirmDeleteClassForm::on_classDeleteButton_clicked()
{
    // Deleting the current class logs the default teacher in again.
    mw->deleteClass(static_cast<int>(property("classid").toUInt()));
    // The panel is told of the change before it is shown again.
    mw->settingsExpanded->databaseChanged();
    mw->showDialog(mw->settingsExpanded);
}

void ConfirmDeleteClassForm::on_cancelButton_clicked()
{
    mw->showDialog(mw->settingsExpanded);
}
