/*
 * Holds one colour per group, looked up by group number; the array's size is GROUP_COUNT, 32.
 */
#include "console/groupcolors.h"

// The order is the mapping: moving or changing an entry changes that group's colour wherever
// group_colors is indexed.
const std::array<QColor, GROUP_COUNT> group_colors = {
    QColor(255, 0, 0),     QColor(0, 255, 0),     QColor(0, 0, 255),     QColor(0, 255, 255),
    QColor(255, 212, 129), QColor(0, 0, 0),       QColor(255, 0, 255),   QColor(255, 255, 0),
    QColor(0, 0, 170),     QColor(0, 255, 170),   QColor(0, 170, 0),     QColor(0, 170, 255),
    QColor(0, 170, 170),   QColor(255, 0, 170),   QColor(255, 255, 170), QColor(255, 170, 0),
    QColor(255, 170, 255), QColor(255, 170, 170), QColor(170, 0, 0),     QColor(170, 0, 255),
    QColor(170, 0, 170),   QColor(170, 255, 0),   QColor(170, 255, 255), QColor(170, 255, 170),
    QColor(170, 170, 0),   QColor(170, 170, 255), QColor(188, 190, 192), QColor(0, 0, 85),
    QColor(0, 255, 85),    QColor(0, 170, 85),    QColor(0, 85, 0),      QColor(0, 85, 255),
};
