/*
 * Reads and compares Teacher Unit firmware versions. An image's four version bytes are
 * bit-reversed and printed last byte first, while a unit's reported bytes print in their order.
 */
#include "link/firmwareversion.h"

#include <QStringList>
#include <QVector>
#include <algorithm>

// Each set bit b becomes bit 7 - b of the result: 0x0B (bits 0, 1, 3) gives 0xD0 (bits 7, 6, 4).
unsigned char reverseBits(unsigned char value)
{
    unsigned char result = 0;
    for (int bit = 0; bit < 8; ++bit) {
        if ((value & (1u << bit)) != 0) {
            result = static_cast<unsigned char>(result | (0x80u >> bit));
        }
    }
    return result;
}

QString firmwareVersionFromImage(const QByteArray& image)
{
    // The highest byte read is OFFSET + 3, so the image needs at least OFFSET + SIZE bytes, 24
    // here.
    if (image.size() < FIRMWARE_VERSION_OFFSET + FIRMWARE_VERSION_SIZE) {
        return QString();
    }
    const auto part = [&image](int offset) {
        return unsigned(reverseBits(static_cast<unsigned char>(image.at(offset))));
    };
    return QStringLiteral("%1.%2.%3.%4")
        .arg(part(FIRMWARE_VERSION_OFFSET + 3))
        .arg(part(FIRMWARE_VERSION_OFFSET + 2))
        .arg(part(FIRMWARE_VERSION_OFFSET + 1))
        .arg(part(FIRMWARE_VERSION_OFFSET));
}

QString firmwareVersionFromBytes(const unsigned char* bytes)
{
    return QStringLiteral("%1.%2.%3.%4")
        .arg(unsigned(bytes[0]))
        .arg(unsigned(bytes[1]))
        .arg(unsigned(bytes[2]))
        .arg(unsigned(bytes[3]));
}

namespace {

QVector<qulonglong> versionParts(const QString& version)
{
    QVector<qulonglong> parts;
    const QStringList fields = version.split(QLatin1Char('.'));
    for (const QString& field : fields) {
        bool ok = false;
        const qulonglong value = field.trimmed().toULongLong(&ok);
        // A field that is not a number, an empty one included, counts as 0: "1..2" gives 1, 0, 2.
        parts.append(ok ? value : 0);
    }
    return parts;
}

} // namespace

bool isFirmwareOlder(const QString& version, const QString& available)
{
    const QVector<qulonglong> mine = versionParts(version);
    const QVector<qulonglong> theirs = versionParts(available);
    // The shorter list is padded with zeros, so "1.2" and "1.2.0" are equal and neither is older.
    const int count = std::max(mine.size(), theirs.size());
    for (int i = 0; i < count; ++i) {
        const qulonglong a = i < mine.size() ? mine.at(i) : 0;
        const qulonglong b = i < theirs.size() ? theirs.at(i) : 0;
        if (a != b) {
            return a < b;
        }
    }
    return false;
}
