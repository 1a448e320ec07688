#include "screens/roomlayoutwizardform.h"

#include "ui_roomlayoutwizardform.h"

RoomLayoutWizardForm::RoomLayoutWizardForm(QWidget* parent)
    : QWidget(parent), ui(new Ui_RoomLayoutWizardForm)
{
    ui->setupUi(this);
    ui->stackedWidget->setCurrentWidget(ui->welcomePage);
}

RoomLayoutWizardForm::~RoomLayoutWizardForm()
{
    delete ui;
}
