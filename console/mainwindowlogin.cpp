// Logging a teacher into a class, and the teachers and classes as the
// screens add, rename and delete them.
#include "console/mainwindow.h"
#include "console/studentframe.h"
#include "database/tavikdatabaseinterface.h"
#include "screens/stationassignmentwizard.h"
#include "ui_mainwindow.h"

#include <QCoreApplication>
#include <QDebug>
#include <QLabel>
#include <cstdlib>

namespace {

// The built-in teacher and class; the class holds the room layout that new
// classes start from.
constexpr int DEFAULT_TEACHER_ID = 1;
constexpr int DEFAULT_CLASS_ID = 1;

} // namespace

void MainWindow::loginAsTeacher(int teacherId, int classId, bool noWizard)
{
    qDebug().nospace() << "loginAsTeacher: " << teacherId << ", class: " << classId;
    clearAllYellowStatus();
    this->teacherId = teacherId;
    this->classId = classId;

    const std::pair<Class, bool> theClass = db->getClass(classId);
    const std::pair<Teacher, bool> teacher = db->getTeacher(teacherId);
    ui->teacherNameLabel->setText(teacher.second ? teacher.first.name : QString());
    ui->classNameLabel->setText(theClass.second ? theClass.first.name : QString());

    on_lectureModeButton_clicked();

    if (classId != DEFAULT_CLASS_ID) {
        bool hasStudents = false;
        db->forEachStudent(classId, [&hasStudents](const Student&) { hasStudents = true; });
        if (!hasStudents) {
            // A new class starts with the built-in class's room, and the
            // teacher is led to name its students.
            // A room that could not be stored is copied again at the next
            // login (the class still has no students); there is nothing to
            // name until then.
            if (copyRoomLayoutFromDefaultClass(classId) && !noWizard) {
                showDialog(stationAssignmentWizard);
            }
        }
    }

    refreshStations();
    ui->groupPresetNameLabel->setText(QString());
    const QVector<StudentFrame*> frames = visibleStudentFrames();
    for (StudentFrame* frame : frames) {
        frame->personIcon->setPixmap(frame->normalPixmap);
    }
    setPracticeIconBasedOnType();
    // The next datagram from the unit places the stations present.
    lastHealthyMask = 0;
    tellKeptSetupEdits();
}

bool MainWindow::copyRoomLayoutFromDefaultClass(int classId)
{
    // Listed first and added afterwards: adding stations while the list is
    // being read would hand the new ones to the reader again when the target
    // is the built-in class itself.
    QVector<Station> stations;
    db->forEachStation(DEFAULT_CLASS_ID,
                       [&stations](const Station& station) { stations.append(station); });
    // One batch: a room copied in part would stay so, since a class with
    // students is never given the room again.
    db->startTransaction();
    bool stored = true;
    for (const Station& station : stations) {
        if (!db->addStudentBox(station.port, station.x, station.y, classId)) {
            stored = false;
            break;
        }
    }
    if (stored && !db->transactionFailed() && db->commitTransaction()) {
        return true;
    }
    db->rollbackTransaction();
    qWarning() << "copying the room of the default class into class {" << classId
               << "} failed: rolled back, the class has no stations yet";
    return false;
}

std::pair<Teacher, bool> MainWindow::currentTeacher() const
{
    return db->getTeacher(teacherId);
}

void MainWindow::addTeacher(QString name)
{
    db->addTeacher(name);
    emit teacherRefresh();
}

void MainWindow::deleteTeacher(int teacherId)
{
    db->deleteTeacher(teacherId);
    emit teacherRefresh();
}

int MainWindow::addClass(QString name, int teacherId, QString type, int split)
{
    const int id = db->addClassForTeacher(name, teacherId, type, split);
    emit refreshClasses(teacherId);
    return id;
}

void MainWindow::updateClass(int teacherId, int classId, QString name)
{
    db->updateClassName(classId, name);
    if (classId == this->classId) {
        ui->classNameLabel->setText(name);
    }
    emit refreshClasses(teacherId);
}

void MainWindow::deleteClass(int classId)
{
    db->deleteClass(classId);
    if (classId == this->classId) {
        loginAsTeacher(DEFAULT_TEACHER_ID, db->getDefaultClassForTeacher(DEFAULT_TEACHER_ID),
                       false);
    }
    emit refreshClasses(teacherId);
}

bool MainWindow::factoryReset()
{
    // In demo mode, what this computer had for the unit before it goes to a
    // file of its own before the reset, and the record follows after it.
    const bool reset = demoMode ? factoryResetInDemo() : db->factoryResetDatabase();
    if (!reset) {
        // The quit takes effect only once the event loop runs again: nothing
        // of what the failed rebuild left may reach the unit meanwhile.
        qWarning() << "factory reset: the database could not be rebuilt; the application quits";
        // With a failure status, as after a failed import, for whoever
        // started the program.
        QCoreApplication::exit(EXIT_FAILURE);
        return false;
    }
    noticesOutdatedBy(NoticeEvent::DatabaseReplaced);
    if (!demoMode) {
        // A new file whose rows nobody wrote one by one: the unit must get it.
        noteDatabaseChanged();
    }
    exportDatabaseToTU();
    demoMode = false;
    return true;
}
