/*
 * Fills an open database with a full school in three passes: teachers, then each teacher's
 * classes, then 32 stations per class with two student names each.
 */
#include "benchschool.h"

#include "database/tavikdatabase.h"

#include <QString>
#include <QVector>

namespace bench {

bool buildSchool(TavikDatabase& db)
{
    // Teacher 1 is not added; the class loop uses id 1 as an existing teacher.
    for (int t = 2; t <= TavikDatabase::MAX_TEACHERS; ++t) {
        db.addTeacher(QStringLiteral("Teacher %1 Okonkwo-Lindqvist").arg(t));
    }
    QVector<int> classIds;
    for (int t = 1; t <= TavikDatabase::MAX_TEACHERS; ++t) {
        // Class 1 becomes teacher 1's first class instead of a new one.
        if (t == 1) {
            db.updateClassSplit(1, 1);
            classIds << 1;
        }
        // The target is a running total. With 8 classes per teacher, teacher 1 adds 7 after class
        // 1, and teacher 2 goes up to 16.
        while (classIds.size() < t * TavikDatabase::MAX_CLASSES_PER_TEACHER) {
            const int id = db.addClassForTeacher(
                QStringLiteral("Year %1 group %2").arg(t).arg(classIds.size()), t,
                classIds.size() % 2 ? Class::LANGUAGE_TYPE : Class::MUSIC_TYPE, 1);
            if (id == 0) {
                return false;
            }
            classIds << id;
        }
    }
    for (int classId : classIds) {
        for (int port = 1; port <= SCHOOL_STATIONS_PER_CLASS; ++port) {
            // Five tiles per row: port 7 lands at x 224, y 96.
            db.addStudentBox(port, 32 + 192 * ((port - 1) % 5), 16 + 80 * ((port - 1) / 5),
                             classId);
        }
        QVector<int> stationIds;
        db.forEachStation(classId, [&](const Station& s) { stationIds << s.id; });
        for (int i = 0; i < stationIds.size(); ++i) {
            db.updateSplitStudentNames(stationIds[i],
                                       QStringLiteral("Annika Rautiainen %1a").arg(i + 1),
                                       QStringLiteral("Mateus Carvalho %1b").arg(i + 1));
        }
    }
    // Any station that failed to be added makes this false.
    return db.getStationCount() == classIds.size() * SCHOOL_STATIONS_PER_CLASS;
}

} // namespace bench
