#pragma once

#include "console/mainwindow.h"
#include "console/studentbox.h"
#include "console/studentframe.h"
#include "database/tavikdatabaseinterface.h"
#include "screens/loginsplashform.h"

#include <QString>
#include <QVector>

// A room of stations for the tests that need a logged-in console: the login
// screen is hidden and the stations are shown by refreshStations, as a login
// leaves them.
namespace room {

// Station k (from 0) stands in a grid of 160 x 64 cells, five to a row.
inline QPoint place(int k)
{
    return QPoint(32 + 192 * (k % 5), 16 + 80 * (k / 5));
}

// Stations at ports 1 to `count`, in the built-in class or, when `split`,
// in a new split class that becomes the current one.
inline void show(MainWindow& window, int count, bool split = false)
{
    window.loginSplashForm->hide();
    if (split) {
        window.classId = window.db->addClassForTeacher(QStringLiteral("Split Class"), 1,
                                                       QStringLiteral("music"), 1);
    }
    for (int k = 0; k < count; ++k) {
        const QPoint at = place(k);
        window.db->addStudentBox(k + 1, at.x(), at.y(), window.classId);
    }
    window.refreshStations();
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
