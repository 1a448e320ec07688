#include "link/filefingerprint.h"

#include "link/crc32.h"

#include <QByteArray>
#include <QFile>

namespace {

constexpr qint64 CHUNK_SIZE = 64 * 1024;

} // namespace

FileFingerprint FileFingerprint::of(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        return {};
    }
    unsigned long crc = zo::crc32(0, nullptr, 0);
    quint64 size = 0;
    while (true) {
        const QByteArray chunk = file.read(CHUNK_SIZE);
        if (chunk.isEmpty()) {
            break;
        }
        crc = zo::crc32(crc, reinterpret_cast<const unsigned char*>(chunk.constData()),
                        unsigned(chunk.size()));
        size += quint64(chunk.size());
    }
    if (file.error() != QFileDevice::NoError) {
        return {};
    }
    return {size, quint32(crc)};
}
