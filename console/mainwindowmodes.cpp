// Audio modes of the footer, the two flags and the performance button.
#include "console/mainwindow.h"
#include "console/studentbox.h"
#include "console/studentframe.h"
#include "console/volumemenu.h"
#include "database/tavikdatabaseinterface.h"
#include "ui_mainwindow.h"
#include "ui_studentbox.h"
#include "ui_volumemenu.h"

#include <QDebug>
#include <QIcon>
#include <QLabel>

namespace {

enum class Mode { Lecture, Practice, Group };

// The pictures of the practice and student-instruments buttons, unchecked and
// checked, for a music class and for any other.
constexpr char PRACTICE_MUSIC_OFF[] = ":/res/practice-icon-off.png";
constexpr char PRACTICE_MUSIC_ON[] = ":/res/practice-icon-on.png";
constexpr char PRACTICE_LANGUAGE_OFF[] = ":/res/practice-language-off.png";
constexpr char PRACTICE_LANGUAGE_ON[] = ":/res/practice-language-on.png";
constexpr char INSTRUMENTS_OFF[] = ":/res/student-instruments-off.png";
constexpr char INSTRUMENTS_ON[] = ":/res/student-instruments-on.png";
constexpr char STATIONS_OFF[] = ":/res/volume-off2.png";
constexpr char STATIONS_ON[] = ":/res/volume-on.png";
constexpr QSize PRACTICE_ICON_SIZE(40, 27);
constexpr QSize INSTRUMENTS_ICON_SIZE(40, 27);
constexpr QSize STATIONS_ICON_SIZE(25, 25);

QIcon onOffIcon(const char* off, const char* on)
{
    QIcon icon;
    icon.addFile(QString::fromLatin1(off), QSize(), QIcon::Normal, QIcon::Off);
    icon.addFile(QString::fromLatin1(on), QSize(), QIcon::Normal, QIcon::On);
    return icon;
}

// The seat's group tint, as the frame shows it when its group is set: half
// size on a half station.
void showColouredPixmap(StudentFrame* frame)
{
    const QPixmap& tinted = frame->colouredPixmap;
    if (frame->halfSize) {
        const QSize half(qRound(tinted.width() / 2.0), qRound(tinted.height() / 2.0));
        frame->personIcon->setPixmap(
            tinted.scaled(half, Qt::IgnoreAspectRatio, Qt::FastTransformation));
    } else {
        frame->personIcon->setPixmap(tinted);
    }
}

// The steps the three mode buttons share; they differ in which button is
// checked, what the footer offers and what becomes of omitted seats.
void enterMode(MainWindow& w, Mode mode)
{
    Ui_MainWindow& ui = *w.ui;
    ui.groupPresetFrame->setVisible(mode == Mode::Group);
    ui.lectureModeButton->setChecked(mode == Mode::Lecture);
    ui.practiceModeButton->setChecked(mode == Mode::Practice);
    ui.groupModeButton->setChecked(mode == Mode::Group);
    ui.performanceButton->setVisible(mode == Mode::Practice);
    ui.performanceButton->setChecked(false);
    w.performanceState = 0;
    ui.allCallStudentInstrumentsStack->setCurrentWidget(
        mode == Mode::Lecture ? ui.studentInstrumentsPage : ui.allCallPage);
    w.hideCurrentDialog();

    const QVector<StudentFrame*> frames = w.visibleStudentFrames();
    for (StudentFrame* frame : frames) {
        if (mode != Mode::Group) {
            frame->personIcon->setPixmap(frame->normalPixmap);
        } else if (frame->group != -1) {
            showColouredPixmap(frame);
        }
    }
    w.clearAllSelections();
    for (StudentFrame* frame : frames) {
        if (mode == Mode::Lecture) {
            // Back in lecture mode a seat omitted when the lecture was left is
            // omitted again.
            if (frame->wasOmitted) {
                frame->setHeadphoneState(HeadphoneOmit);
                frame->wasOmitted = false;
            } else {
                frame->setHeadphoneState(HeadphoneNone);
            }
        } else {
            if (frame->headphoneState == HeadphoneOmit) {
                frame->wasOmitted = true;
            }
            frame->setHeadphoneState(HeadphoneNone);
        }
    }

    ui.studentInstrumentsButton->setChecked(mode == Mode::Lecture);
    ui.allCallButton->setChecked(false);
    if (mode == Mode::Lecture) {
        ui.performanceButton->setChecked(false);
    }

    // The room and record go quiet with every mode change; the sliders follow
    // without sending anything of their own.
    w.tavikState.roomVolume.set(0);
    w.tavikState.recordVolume.set(0);
    VolumeMenu* volume = w.volumeMenu;
    volume->setVolumeWithBlockedSignal(volume->ui->roomSlider, w.tavikState.roomVolume.get(),
                                       volume->ui->roomMuteIcon);
    volume->setVolumeWithBlockedSignal(volume->ui->recordSlider, w.tavikState.recordVolume.get(),
                                       volume->ui->recordMuteIcon);
    w.mixerStateChanged();
}

} // namespace

void MainWindow::on_lectureModeButton_clicked()
{
    enterMode(*this, Mode::Lecture);
}

void MainWindow::on_practiceModeButton_clicked()
{
    qDebug() << "practice mode button clicked";
    enterMode(*this, Mode::Practice);
}

void MainWindow::on_groupModeButton_clicked()
{
    enterMode(*this, Mode::Group);
}

// The routing model reads both flags from the buttons' checked states.
void MainWindow::on_allCallButton_clicked()
{
    mixerStateChanged();
}

void MainWindow::on_studentInstrumentsButton_clicked()
{
    mixerStateChanged();
}

void MainWindow::setPracticeIconBasedOnType()
{
    // A class that cannot be read counts as a language class.
    const std::pair<Class, bool> current = db->getClass(classId);
    const bool music = current.second && current.first.type == Class::MUSIC_TYPE;

    ui->practiceModeButton->setIcon(music ? onOffIcon(PRACTICE_MUSIC_OFF, PRACTICE_MUSIC_ON)
                                          : onOffIcon(PRACTICE_LANGUAGE_OFF, PRACTICE_LANGUAGE_ON));
    ui->practiceModeButton->setIconSize(PRACTICE_ICON_SIZE);
    if (music) {
        ui->studentInstrumentsButton->setIcon(onOffIcon(INSTRUMENTS_OFF, INSTRUMENTS_ON));
        ui->studentInstrumentsButton->setIconSize(INSTRUMENTS_ICON_SIZE);
        ui->studentInstrumentsButton->setText(QStringLiteral("Student Instruments"));
    } else {
        ui->studentInstrumentsButton->setIcon(onOffIcon(STATIONS_OFF, STATIONS_ON));
        ui->studentInstrumentsButton->setIconSize(STATIONS_ICON_SIZE);
        ui->studentInstrumentsButton->setText(QStringLiteral("Student Stations"));
    }
}

void MainWindow::on_doneButton_clicked()
{
    ui->titleStackedWidget->setCurrentWidget(ui->titlePlayPage);
    ui->footerStackedWidget->setCurrentWidget(ui->footerPlayPage);

    // The class's tiles, also when the login screen hides the room (a
    // log-out from the room-layout mode): they must not come back movable.
    for (StudentBox* box : studentBoxes) {
        if (box->isHidden()) {
            continue;
        }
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
    }
    clearAllSelections();
    for (StudentFrame* frame : frames) {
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
