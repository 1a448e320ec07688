#include "console/settingsmenu.h"

#include "console/mainwindow.h"
#include "ui_mainwindow.h"
#include "ui_settingsmenu.h"

SettingsMenu::SettingsMenu(QWidget* parent) : QWidget(parent), ui(new Ui_SettingsMenu)
{
    ui->setupUi(this);
}

SettingsMenu::~SettingsMenu()
{
    delete ui;
}

void SettingsMenu::setVisible(bool visible)
{
    ui->stationAssignmentButton->setVisible(mw->currentClassId() != 1);
    mw->ui->settingsButton->setChecked(visible);
    QWidget::setVisible(visible);
}
