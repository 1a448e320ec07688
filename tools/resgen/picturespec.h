#pragma once

#include <QPainter>
#include <QSize>
#include <QString>
#include <QVector>
#include <functional>

// One picture of the application's resources. It is drawn in logical pixels
// (the size the forms show it at); the generator renders it at scale 1 for the
// plain file and, when `twin` is set, at scale 2 for the "@2x" file that Qt
// picks on high-density screens.
struct PictureSpec {
    QString fileName;                    // name under res/, e.g. "omit.png"
    QSize size;                          // logical size in pixels
    bool twin = true;                    // also write the "@2x" file
    std::function<void(QPainter&)> draw; // paints into a size.width() x size.height() box
    // Listed in the resource index and so compiled into the program; the
    // desktop's icon of the program is installed beside it instead.
    bool compiled = true;
};

// Every picture the program uses, icons and the login splash picture.
QVector<PictureSpec> pictureCatalogue();

// The "@2x" file name of a picture: "a/b.png" -> "a/b@2x.png".
QString twinFileName(const QString& fileName);
