#include "screens/stationassignmentwizard.h"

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
