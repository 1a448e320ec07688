#include "screens/settingsexpanded.h"

#include "ui_settingsexpanded.h"

SettingsExpanded::SettingsExpanded(TavikDatabaseInterface* db, QWidget* parent)
    : QWidget(parent), ui(new Ui_SettingsExpanded), db(db)
{
    ui->setupUi(this);
    ui->stackedWidget->setCurrentWidget(ui->teacherClassPage);
}

SettingsExpanded::~SettingsExpanded()
{
    delete ui;
}
