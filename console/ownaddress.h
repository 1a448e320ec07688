#pragma once

#include <QHostAddress>
#include <QList>

// The IPv4 address held in four bytes in network order (the first octet first).
QHostAddress ipv4FromNetworkBytes(const unsigned char* address);

// True when the IPv4 address `ipv4` (host order, as QHostAddress takes it)
// equals one of `localAddresses`. 0.0.0.0 is never one of them.
bool isAmongAddresses(quint32 ipv4, const QList<QHostAddress>& localAddresses);

// The same for an address held in four bytes, network order.
bool isAmongAddresses(const unsigned char* address, const QList<QHostAddress>& localAddresses);
