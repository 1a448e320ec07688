#pragma once

#include "console/mainwindow.h"
#include "console/studentbox.h"
#include "console/studentframe.h"
#include "database/tavikdatabaseinterface.h"
#include "screens/loginsplashform.h"

#include <QList>
#include <QPushButton>
#include <QString>
#include <QVector>

// A room of stations for the tests that need a logged-in console, logged in
// as a teacher does it on the login screen.
namespace room {

// The teacher's button on the login screen, then the class's: the screen
// hides, the room shows and the class is logged in. False when the teacher
// or the class has no button.
inline bool logIn(MainWindow& window, int teacherId, int classId)
{
    LoginSplashForm* login = window.loginSplashForm;
    QList<int> teachers;
    window.db->forEachTeacher([&teachers](const Teacher& t) { teachers.append(t.id); });
    QList<int> classes;
    window.db->forEachClass(teacherId, [&classes](const Class& c) { classes.append(c.id); });
    const int teacher = teachers.indexOf(teacherId);
    const int theClass = classes.indexOf(classId);
    login->refreshTeachers();
    auto* teacherButton = login->findChild<QPushButton*>(
        QStringLiteral("teacherLoginButton_%1").arg(teacher, 2, 10, QLatin1Char('0')));
    if (teacher < 0 || teacherButton == nullptr || teacherButton->isHidden()) {
        return false;
    }
    teacherButton->click();
    auto* classButton = login->findChild<QPushButton*>(
        QStringLiteral("classLoginButton_%1").arg(theClass, 2, 10, QLatin1Char('0')));
    if (theClass < 0 || classButton == nullptr || classButton->isHidden()) {
        return false;
    }
    classButton->click();
    return login->isHidden() && window.currentClassId() == classId;
}

// Station k (from 0) stands in a grid of 160 x 64 cells, five to a row.
inline QPoint place(int k)
{
    return QPoint(32 + 192 * (k % 5), 16 + 80 * (k / 5));
}

// Stations at ports 1 to `count`, in the built-in class or, when `split`,
// in a new split class that becomes the current one.
inline void show(MainWindow& window, int count, bool split = false)
{
    int classId = 1;
    if (split) {
        classId = window.db->addClassForTeacher(QStringLiteral("Split Class"), 1,
                                                QStringLiteral("music"), 1);
    }
    for (int k = 0; k < count; ++k) {
        const QPoint at = place(k);
        window.db->addStudentBox(k + 1, at.x(), at.y(), classId);
    }
    logIn(window, 1, classId);
}

inline StudentBox* tileAtPort(const MainWindow& window, int port)
{
    const QVector<StudentBox*> boxes = window.visibleStudentBoxes_();
    for (StudentBox* box : boxes) {
        if (box->port == port) {
            return box;
        }
    }
    return nullptr;
}

// The records sent so far: every send raises the sequence number by one.
inline quint32 records(const MainWindow& window)
{
    return window.tavikState.sequence.get();
}

} // namespace room
