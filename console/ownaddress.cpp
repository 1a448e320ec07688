/*
 * Tells whether an IPv4 address, given as a number or as four network-order bytes, is one of a
 * list of local addresses; the byte form is first turned into a host-order number.
 */
#include "console/ownaddress.h"

QHostAddress ipv4FromNetworkBytes(const unsigned char* address)
{
    const quint32 value = (quint32(address[0]) << 24) | (quint32(address[1]) << 16) |
                          (quint32(address[2]) << 8) | quint32(address[3]);
    return QHostAddress(value);
}

bool isAmongAddresses(quint32 ipv4, const QList<QHostAddress>& localAddresses)
{
    if (ipv4 == 0) {
        return false;
    }
    for (const QHostAddress& local : localAddresses) {
        bool isIPv4 = false;
        // Entries that are not IPv4 addresses are skipped.
        const quint32 value = local.toIPv4Address(&isIPv4);
        if (isIPv4 && value == ipv4) {
            return true;
        }
    }
    return false;
}

bool isAmongAddresses(const unsigned char* address, const QList<QHostAddress>& localAddresses)
{
    return isAmongAddresses(ipv4FromNetworkBytes(address).toIPv4Address(), localAddresses);
}
