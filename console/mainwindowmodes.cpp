// Audio modes of the footer and the performance button.
#include "console/mainwindow.h"
#include "console/studentbox.h"
#include "console/studentframe.h"
#include "console/volumemenu.h"
#include "ui_mainwindow.h"
#include "ui_studentbox.h"
#include "ui_volumemenu.h"

#include <QDebug>

void MainWindow::on_practiceModeButton_clicked()
{
    qDebug() << "practice mode button clicked";
    ui->groupPresetFrame->hide();
    ui->practiceModeButton->setChecked(true);
    ui->lectureModeButton->setChecked(false);
    ui->groupModeButton->setChecked(false);
    ui->performanceButton->show();
    ui->performanceButton->setChecked(false);
    performanceState = 0;
    ui->allCallStudentInstrumentsStack->setCurrentWidget(ui->allCallPage);
    hideCurrentDialog();

    const QVector<StudentFrame*> frames = visibleStudentFrames();
    for (StudentFrame* frame : frames) {
        frame->personIcon->setPixmap(frame->normalPixmap);
    }
    for (StudentFrame* frame : frames) {
        frame->setSelected(false);
    }
    for (StudentFrame* frame : frames) {
        if (frame->headphoneState == HeadphoneOmit) {
            frame->wasOmitted = true;
        }
        frame->setHeadphoneState(HeadphoneNone);
    }

    ui->studentInstrumentsButton->setChecked(false);
    ui->allCallButton->setChecked(false);
    tavikState.roomVolume.set(0);
    tavikState.recordVolume.set(0);
    volumeMenu->setVolumeWithBlockedSignal(volumeMenu->ui->roomSlider, 0,
                                           volumeMenu->ui->roomMuteIcon);
    volumeMenu->setVolumeWithBlockedSignal(volumeMenu->ui->recordSlider,
                                           tavikState.recordVolume.get(),
                                           volumeMenu->ui->recordMuteIcon);
    mixerStateChanged();
}

void MainWindow::on_doneButton_clicked()
{
    ui->titleStackedWidget->setCurrentWidget(ui->titlePlayPage);
    ui->footerStackedWidget->setCurrentWidget(ui->footerPlayPage);

    const QVector<StudentBox*> boxes = visibleStudentBoxes_();
    for (StudentBox* box : boxes) {
        box->ui->portNumber->hide();
        box->ui->portNumberSplit_0->hide();
        box->ui->portNumberSplit_1->hide();
        box->ui->studentIcon->show();
        box->ui->studentIconSplit_0->show();
        box->ui->studentIconSplit_1->show();
        box->ui->stackedWidget->setCurrentWidget(box->split ? box->ui->playPageSplit
                                                            : box->ui->playPage);
        box->ui->headphoneLabel->setPixmap(QPixmap());
        box->setMovable(false);
    }
}

void MainWindow::doubleClickPerformanceButton()
{
    if (performanceClickTimer.isActive()) {
        performanceClickTimer.stop();
    }
    HeadphoneState seats = HeadphoneNone;
    switch (performanceState) {
    case 0:
        ui->performanceButton->setChecked(true);
        performanceState = 1;
        seats = HeadphoneMonitor;
        break;
    case 1:
        ui->performanceButton->setChecked(true);
        performanceState = 2;
        seats = HeadphoneTalk;
        break;
    default:
        ui->performanceButton->setChecked(false);
        performanceState = 0;
        seats = HeadphoneNone;
        break;
    }
    const QVector<StudentFrame*> frames = visibleStudentFrames();
    for (StudentFrame* frame : frames) {
        frame->personIcon->setPixmap(frame->normalPixmap);
        frame->setSelected(false);
        frame->setHeadphoneState(seats);
    }
    mixerStateChanged();
}

void MainWindow::performanceSingleClick()
{
    ui->performanceButton->setChecked(false);
    if (performanceClickTimer.isActive()) {
        performanceClickTimer.stop();
    }
    if (performanceState != 0) {
        performanceState = 0;
        on_practiceModeButton_clicked();
    }
    mixerStateChanged();
}
