#include "screens/stationassignmentwizard.h"

#include "console/mainwindow.h"
#include "ui_stationassignmentwizard.h"

StationAssignmentWizard::StationAssignmentWizard(QWidget* parent)
    : QWidget(parent), ui(new Ui_StationAssignmentWizard)
{
    ui->setupUi(this);
}

StationAssignmentWizard::~StationAssignmentWizard()
{
    delete ui;
}

void StationAssignmentWizard::on_exitWizardButton_clicked()
{
    mw->hideDialog(this);
}

void StationAssignmentWizard::on_stationAssignmentModeButton_clicked()
{
    // Hidden first, so that the first name edit keeps the focus it is given.
    mw->hideDialog(this);
    mw->enterStationAssignmentMode();
}
