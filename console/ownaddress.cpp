#include "console/ownaddress.h"

QHostAddress ipv4FromNetworkBytes(const unsigned char* address)
{
    const quint32 value = (quint32(address[0]) << 24) | (quint32(address[1]) << 16) |
                          (quint32(address[2]) << 8) | quint32(address[3]);
    return QHostAddress(value);
}

bool isAmongAddresses(const unsigned char* address, const QList<QHostAddress>& localAddresses)
{
    const QHostAddress candidate = ipv4FromNetworkBytes(address);
    if (candidate.toIPv4Address() == 0) {
        return false;
    }
    for (const QHostAddress& local : localAddresses) {
        bool isIPv4 = false;
        const quint32 value = local.toIPv4Address(&isIPv4);
        if (isIPv4 && value == candidate.toIPv4Address()) {
            return true;
        }
    }
    return false;
}
