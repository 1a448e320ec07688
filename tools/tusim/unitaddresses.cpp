/*
 * Reads the simulator's own addresses from environment variables, turns option text into
 * host-order IPv4 words and back, and answers broadcast questions by walking the local interfaces'
 * address entries anew on each call.
 */
#include "unitaddresses.h"

#include <QNetworkAddressEntry>
#include <QNetworkInterface>

namespace {

QHostAddress fromEnvironment(const char* name)
{
    // An unset or empty variable gives a null address, and so does text that is no address.
    const QString value = qEnvironmentVariable(name);
    return value.isEmpty() ? QHostAddress() : QHostAddress(value);
}

} // namespace

QHostAddress UnitAddresses::unit()
{
    return fromEnvironment("ZO_UNIT_ADDR");
}

QHostAddress UnitAddresses::second()
{
    return fromEnvironment("ZO_UNIT_ADDR2");
}

QHostAddress UnitAddresses::third()
{
    return fromEnvironment("ZO_UNIT_ADDR3");
}

QHostAddress UnitAddresses::app()
{
    return fromEnvironment("ZO_APP_ADDR");
}

bool UnitAddresses::parse(const QString& text, quint32* address)
{
    const QString t = text.trimmed().toLower();
    if (t == QLatin1String("none") || t == QLatin1String("0")) {
        *address = 0;
        return true;
    }
    QHostAddress host;
    if (t == QLatin1String("unit")) {
        host = unit();
    } else if (t == QLatin1String("addr2")) {
        host = second();
    } else if (t == QLatin1String("addr3")) {
        host = third();
    } else if (t == QLatin1String("app")) {
        host = app();
    } else {
        host = QHostAddress(t);
    }
    bool ok = false;
    const quint32 value = host.toIPv4Address(&ok);
    if (!ok) {
        return false;
    }
    *address = value;
    return true;
}

QString UnitAddresses::text(quint32 address)
{
    return address == 0 ? QStringLiteral("none") : QHostAddress(address).toString();
}

bool UnitAddresses::isBroadcast(const QHostAddress& address)
{
    if (address.isNull()) {
        return false;
    }
    if (address.isEqual(QHostAddress(QHostAddress::Broadcast),
                        QHostAddress::ConvertV4MappedToIPv4)) {
        return true;
    }
    const auto interfaces = QNetworkInterface::allInterfaces();
    for (const QNetworkInterface& interface : interfaces) {
        const auto entries = interface.addressEntries();
        for (const QNetworkAddressEntry& entry : entries) {
            // Entries with no broadcast address, such as IPv6 ones, are skipped; the others match
            // in plain or IPv4-mapped form.
            if (!entry.broadcast().isNull() &&
                entry.broadcast().isEqual(address, QHostAddress::ConvertV4MappedToIPv4)) {
                return true;
            }
        }
    }
    return false;
}

QHostAddress UnitAddresses::broadcastFor(const QHostAddress& local)
{
    const auto interfaces = QNetworkInterface::allInterfaces();
    for (const QNetworkInterface& interface : interfaces) {
        const auto entries = interface.addressEntries();
        for (const QNetworkAddressEntry& entry : entries) {
            // The first entry holding `local` decides, and its broadcast is returned even when
            // null, as for an IPv6 entry.
            if (entry.ip().isEqual(local, QHostAddress::ConvertV4MappedToIPv4)) {
                return entry.broadcast();
            }
        }
    }
    return QHostAddress();
}
