/*
 * Walks the first-run room-layout wizard one page at a time: welcome, then confirming how many
 * student interfaces were found, or typing the count on a troubleshooting page, then split or
 * individual stations, then the headset kind, then the automatic layout. Each choice is stored in
 * the database as its page is left: the class's split flag, then the global mic gain. The typed
 * count lives only in numberOfStudentsLineEdit; the layout step sends it with
 * layoutRoomAutomatically, and sends 0 when there is none, so the present stations are laid out.
 */
#include "screens/roomlayoutwizardform.h"

#include "console/automaticlayout.h"
#include "console/mainwindow.h"
#include "database/tavikdatabaseinterface.h"
#include "ui_mainwindow.h"
#include "ui_roomlayoutwizardform.h"

#include <QShowEvent>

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

void RoomLayoutWizardForm::showEvent(QShowEvent* event)
{
    // Each show starts with no typed count, so unless the troubleshooting page sets one, the
    // layout falls back to the stations present.
    ui->numberOfStudentsLineEdit->clear();
    QWidget::showEvent(event);
}

void RoomLayoutWizardForm::setStationTextForNumberOfStudents(int n)
{
    ui->individualStudentRadioButton->setText(
        QStringLiteral("%1 individual student station(s)").arg(n));
    // A split station counts twice, so 5 stations offer "5 individual student station(s)" and "10
    // split student station(s)".
    ui->splitStudentRadioButton->setText(QStringLiteral("%1 split student station(s)").arg(2 * n));
}

void RoomLayoutWizardForm::on_welcomePageNextButton_clicked()
{
    ui->numStudentInterfacesLabel->setText(
        QStringLiteral("%1 Students Interface(s) are found in the system. Is this correct?")
            .arg(mw->healthyStudents().size()));
    ui->stackedWidget->setCurrentWidget(ui->studentInterfacesPage);
}

void RoomLayoutWizardForm::on_studentInterfacesBackButton_clicked()
{
    ui->stackedWidget->setCurrentWidget(ui->welcomePage);
}

void RoomLayoutWizardForm::on_studentInterfacesYesButton_clicked()
{
    // The present stations are the count now; a number typed on the
    // troubleshooting page and left there with Back must not be laid out
    // instead of them.
    ui->numberOfStudentsLineEdit->clear();
    setStationTextForNumberOfStudents(mw->healthyStudents().size());
    ui->stackedWidget->setCurrentWidget(ui->stationSetupPage);
}

void RoomLayoutWizardForm::on_studentInterfacesNoButton_clicked()
{
    ui->stackedWidget->setCurrentWidget(ui->studentInterfacesTroubleshootingPage);
    ui->numberOfStudentsLineEdit->setFocus();
}

void RoomLayoutWizardForm::on_studentInterfacesTroubleshootingNextButton_clicked()
{
    const int n = typedStationCount(ui->numberOfStudentsLineEdit->text());
    // When typedStationCount gives 0 for the text, the teacher stays on the troubleshooting page
    // and the labels keep their old counts.
    if (n == 0) {
        return;
    }
    setStationTextForNumberOfStudents(n);
    ui->stackedWidget->setCurrentWidget(ui->stationSetupPage);
}

void RoomLayoutWizardForm::on_numberOfStudentsLineEdit_returnPressed()
{
    on_studentInterfacesTroubleshootingNextButton_clicked();
}

void RoomLayoutWizardForm::on_studentInterfacesTroubleshootingBackButton_clicked()
{
    ui->stackedWidget->setCurrentWidget(ui->studentInterfacesPage);
}

void RoomLayoutWizardForm::on_stationSetupBackButton_clicked()
{
    ui->stackedWidget->setCurrentWidget(ui->studentInterfacesPage);
}

void RoomLayoutWizardForm::on_stationSetupsplitNextButton_clicked()
{
    const bool split = ui->splitStudentRadioButton->isChecked();
    // With neither radio button checked, the page stays and nothing is stored.
    if (!split && !ui->individualStudentRadioButton->isChecked()) {
        return;
    }
    // Stored before any station is placed, so the room is laid out with the
    // tiles of the chosen kind.
    mw->db->updateClassSplit(mw->currentClassId(), split ? 1 : 0);
    ui->stackedWidget->setCurrentWidget(ui->microphoneSelectionPage);
}

void RoomLayoutWizardForm::on_microphoneSelectionBackButton_clicked()
{
    ui->stackedWidget->setCurrentWidget(ui->stationSetupPage);
}

void RoomLayoutWizardForm::on_microphoneSelectionNextButton_clicked()
{
    const bool hb40 = ui->oskrenHB40RadioButton->isChecked();
    if (!hb40 && !ui->otherHeadsettRadioButton->isChecked()) {
        return;
    }
    // The gain constant for the chosen headset kind is stored before the layout starts; with no
    // kind chosen, the page stays.
    mw->db->updateGlobalSettings(hb40 ? MIC_GAIN_HB40_HEADSETS : MIC_GAIN_OTHER_HEADSETS);
    ui->stackedWidget->setCurrentWidget(ui->roomLayoutPage);

    // A number outside the unit's ports counts as none: the present stations
    // are laid out.
    const int n = typedStationCount(ui->numberOfStudentsLineEdit->text());
    // The count is cleared once it has been used, while n still carries it into the emit, so a
    // later pass through the wizard lays out the present stations.
    if (n > 0) {
        ui->numberOfStudentsLineEdit->clear();
    }
    emit layoutRoomAutomatically(n);
}

void RoomLayoutWizardForm::on_roomLayoutBackButton_clicked()
{
    ui->stackedWidget->setCurrentWidget(ui->microphoneSelectionPage);
}

void RoomLayoutWizardForm::on_roomLayoutModeButton_clicked()
{
    // The flag tells the main window's Done button that layout mode was entered from the wizard;
    // the wizard is hidden before the room takes over.
    mw->ui->roomLayoutDoneButton->setProperty("cameFromWizard", true);
    mw->hideDialog(this);
    mw->enterRoomLayoutMode();
}
