/*
 * Defines the class-type names and the empty Class record, and prints stations for debug output.
 */
#include "database/class.h"

const QString Class::MUSIC_TYPE = QStringLiteral("music");
const QString Class::LANGUAGE_TYPE = QStringLiteral("language");

// Id 0 and split 0 make the record for no class, with one student per station; the name and type
// stay empty.
Class::Class() : id(0), split(0) {}

QDebug operator<<(QDebug debug, const Station& station)
{
    debug << "Station {"
          << "id:" << station.id << ", port: " << station.port << ", x: " << station.x
          << ", y:" << station.y << ", class: " << station.classId
          << ", student_0:" << station.student0 << ", student_1: " << station.student1 << "}";
    return debug;
}

QDebug operator<<(QDebug debug, const StudentStation& station)
{
    // The base part goes through the Station operator, so both print the shared fields alike.
    debug << "Student Station:{" << static_cast<const Station&>(station)
          << ", name_0: " << station.name0 << ", name_1: " << station.name1 << "}";
    return debug;
}
