#include "console/retinapixmap.h"

#include <QIcon>

QPixmap retinaPixmap(const QString& path)
{
    const QIcon icon(path);
    const QList<QSize> sizes = icon.availableSizes(QIcon::Normal, QIcon::Off);
    if (sizes.isEmpty()) {
        return QPixmap();
    }
    return icon.pixmap(sizes.first(), QIcon::Normal, QIcon::Off);
}
