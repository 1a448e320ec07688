/*
 * A strict less-than for sorting; equal names compare false.
 */
#include "console/sortbyobjectname.h"

#include <QObject>

bool sortByObjectName(const QObject* a, const QObject* b)
{
    return a->objectName() < b->objectName();
}
