// Assembly of the console's state into the routing model's input, and the
// send of the recomputed record.
#include "console/mainwindow.h"
#include "console/studentbox.h"
#include "console/studentframe.h"
#include "database/tavikdatabaseinterface.h"
#include "link/mixmasterintf.h"
#include "screens/loginsplashform.h"
#include "ui_mainwindow.h"
#include "ui_studentbox.h"

#include <QDebug>

void MainWindow::mixerStateChanged()
{
    qDebug() << "mixStateChanged";

    // The first checked button in the order lecture, performance, practice, group sets the mode;
    // with none checked the mode stays AUDIO_MODE_NONE.
    AUDIO_MODE mode = AUDIO_MODE_NONE;
    if (ui->lectureModeButton->isChecked()) {
        mode = AUDIO_MODE_LECTURE;
    } else if (ui->performanceButton->isChecked()) {
        mode = AUDIO_MODE_PERFORMANCE;
    } else if (ui->practiceModeButton->isChecked()) {
        mode = AUDIO_MODE_PRACTICE;
    } else if (ui->groupModeButton->isChecked()) {
        mode = AUDIO_MODE_GROUP;
    }

    // The only sign of being logged out used here is whether the login screen is visible.
    const LOGIN_STATE login =
        loginSplashForm->isVisible() ? LOGIN_STATE_LOGGED_OUT : LOGIN_STATE_LOGGED_IN;
    const std::list<STUDENT_STATE> students = currentStudentState();
    const bool studentInstruments = ui->studentInstrumentsButton->isChecked();
    const bool allCall = ui->allCallButton->isChecked();

    mixMaster->mixerStateChanged(login, students, mode, studentInstruments, allCall);
    // The routing model first takes the console's state, then writes its result into tavikState.
    mixMaster->updateTavikState(&tavikState);
    // This is set after updateTavikState, so the database's global setting is the value the
    // following send carries.
    tavikState.micGainSelection = db->getGlobalSettings();

    tavikStateChanged();
}

std::list<STUDENT_STATE> MainWindow::currentStudentState()
{
    std::list<STUDENT_STATE> students;

    // While logged out, the seats come from the class's stored stations rather than from the
    // tiles, with no headphone state and no group (-1).
    if (loginSplashForm->isVisible()) {
        qDebug() << "Getting current student state while logged out";
        std::pair<Class, bool> current = db->getClass(classId);
        if (!current.second) {
            qDebug() << "Current class is not valid while getting current student state";
            // An unreadable class becomes a default Class, and its split value decides the seat
            // layout below.
            current.first = Class();
        }
        const bool split = current.first.split != 0;
        const bool ok = db->forEachStudentStation(classId, [&students,
                                                            split](const StudentStation& row) {
            // A split class gives two entries per station, seats 1 and 2, and an unsplit class
            // gives one entry with seat 0; three stations of a split class give six entries.
            if (split) {
                students.push_back({row.port, HeadphoneNone, 1, -1, HeadphoneNone, HeadphoneNone});
                students.push_back({row.port, HeadphoneNone, 2, -1, HeadphoneNone, HeadphoneNone});
            } else {
                students.push_back({row.port, HeadphoneNone, 0, -1, HeadphoneNone, HeadphoneNone});
            }
        });
        // If the read fails, the entries gathered before the failure are still returned.
        if (!ok) {
            qDebug() << "Error retrieving station students while getting current student state";
        }
        return students;
    }

    // While logged in, each visible seat gives one entry, and each entry carries the headphone
    // states of both split frames of its tile. There are no entries when the class cannot be read.
    const QVector<StudentFrame*> frames = visibleStudentFrames();
    for (const StudentFrame* frame : frames) {
        const StudentBox* box = frame->box;
        students.push_back({frame->port, frame->headphoneState, frame->seat, frame->group,
                            box->ui->studentBoxFrameSplit_0->headphoneState,
                            box->ui->studentBoxFrameSplit_1->headphoneState});
    }
    return students;
}
