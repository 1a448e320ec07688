/*
 * Builds the ten-byte factory datagram from a colon-separated MAC text: six octets parsed as
 * hexadecimal bytes, then the tag without its terminating zero.
 */
#include "link/macaddressdatagram.h"

#include <QRegularExpression>
#include <QStringList>

namespace {

constexpr char TAG[] = "ZOLM";
constexpr int OCTETS = 6;
constexpr int HEX = 16;

} // namespace

QByteArray macAddressDatagram(const QString& text, const QString& prefix)
{
    static const QRegularExpression shape(QStringLiteral("^[0-9A-Fa-f]{2}(:[0-9A-Fa-f]{2}){5}$"));
    // The prefix is matched against the lower-cased text, so an upper-case prefix never matches.
    if (!shape.match(text).hasMatch() || !text.toLower().startsWith(prefix)) {
        return QByteArray();
    }
    QByteArray datagram;
    datagram.reserve(MAC_ADDRESS_DATAGRAM_SIZE);
    const QStringList fields = text.split(QLatin1Char(':'));
    for (const QString& field : fields) {
        datagram.append(char(field.toUInt(nullptr, HEX)));
    }
    Q_ASSERT(datagram.size() == OCTETS);
    datagram.append(TAG, int(sizeof(TAG)) - 1);
    return datagram;
}
