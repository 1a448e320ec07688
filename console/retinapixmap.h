#pragma once

#include <QPixmap>
#include <QString>

// The resource picture at `path`, drawn from its "@2x" twin on high-density
// screens; a null pixmap when there is no readable picture.
QPixmap retinaPixmap(const QString& path);
