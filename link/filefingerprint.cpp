#include "link/filefingerprint.h"

#include "link/crc32.h"

#include <QByteArray>
#include <QFile>
#include <QFileInfo>

namespace {

constexpr qint64 CHUNK_SIZE = 64 * 1024;
constexpr char LOG_SUFFIX[] = "-wal";

// Adds the bytes of the file at `path` to `fingerprint`; false when it
// cannot be read.
bool addFile(const QString& path, FileFingerprint* fingerprint)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        return false;
    }
    unsigned long crc = fingerprint->crc;
    while (true) {
        const QByteArray chunk = file.read(CHUNK_SIZE);
        if (chunk.isEmpty()) {
            break;
        }
        crc = zo::crc32(crc, reinterpret_cast<const unsigned char*>(chunk.constData()),
                        unsigned(chunk.size()));
        fingerprint->size += quint64(chunk.size());
    }
    fingerprint->crc = quint32(crc);
    return file.error() == QFileDevice::NoError;
}

} // namespace

FileFingerprint FileFingerprint::of(const QString& path)
{
    FileFingerprint fingerprint{0, quint32(zo::crc32(0, nullptr, 0))};
    if (!addFile(path, &fingerprint)) {
        return {};
    }
    return fingerprint;
}

FileFingerprint FileFingerprint::ofDatabase(const QString& path)
{
    FileFingerprint fingerprint = of(path);
    const QString log = path + QLatin1String(LOG_SUFFIX);
    if (!fingerprint.isKnown() || !QFileInfo::exists(log)) {
        return fingerprint;
    }
    // The log's bytes go on from the file's: a log that holds anything makes
    // another fingerprint than the file alone.
    if (!addFile(log, &fingerprint)) {
        return {};
    }
    return fingerprint;
}
