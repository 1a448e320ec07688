#pragma once

#include <QDebug>
#include <QString>

// Row of table `teacher`.
struct Teacher {
    int id;
    QString name;
    bool globalPreset;
};

// Row of table `class`. The default record (id 0) stands for no class at all.
struct Class {
    Class();

    int id;
    QString name;
    int split; // non-zero: two students per station
    QString type;

    static const QString MUSIC_TYPE;
    static const QString LANGUAGE_TYPE;
};

// Row of table `student`.
struct Student {
    int id;
    QString name;
    int classId;
};

// Row of table `station`: one student station of a class's room layout.
struct Station {
    int id;
    int port; // station number on the Teacher Unit, 1..32
    int x;
    int y;
    int classId;
    int student0;
    int student1;
};

// Row of the view `station_student`.
struct StudentStation : Station {
    QString name0;
    QString name1;
};

// Row of table `group_preset`.
struct GroupPreset {
    int id;
    QString name;
    int classId;
};

// Row of table `group_preset_student`.
struct GroupPresetStudent {
    int id;
    int student;
    int groupPreset;
    int index; // group number 0..31
};

// The stored microphone-gain selection (one byte).
enum MIC_GAIN_SELECTION : unsigned char {
    MIC_GAIN_HB40_HEADSETS = 0,
    MIC_GAIN_OTHER_HEADSETS = 1,
};

QDebug operator<<(QDebug debug, const Station& station);
QDebug operator<<(QDebug debug, const StudentStation& station);
