#include "console/retinapixmap.h"

#include <QGuiApplication>
#include <QHash>
#include <QIcon>
#include <QPair>

namespace {

QPixmap loadRetinaPixmap(const QString& path)
{
    const QIcon icon(path);
    const QList<QSize> sizes = icon.availableSizes(QIcon::Normal, QIcon::Off);
    if (sizes.isEmpty()) {
        return QPixmap();
    }
    return icon.pixmap(sizes.first(), QIcon::Normal, QIcon::Off);
}

} // namespace

QPixmap retinaPixmap(const QString& path)
{
    // Every tile shows the same few pictures, and every change of a seat's
    // state shows one again: each is decoded once per screen density. The
    // pixmaps are shared; whoever paints on one (the group tint) works on
    // its own copy.
    using Key = QPair<QString, qreal>;
    static QHash<Key, QPixmap> cache;
    const Key key(path, qApp != nullptr ? qApp->devicePixelRatio() : 1.0);
    const auto found = cache.constFind(key);
    if (found != cache.constEnd()) {
        return *found;
    }
    const QPixmap pixmap = loadRetinaPixmap(path);
    cache.insert(key, pixmap);
    return pixmap;
}
