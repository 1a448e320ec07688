#pragma once

#include <QHostAddress>
#include <QList>

// The IPv4 address held in four bytes in network order (the first octet first).
QHostAddress ipv4FromNetworkBytes(const unsigned char* address);

// True when the IPv4 address in `address` (four bytes, network order) equals
// one of `localAddresses`. 0.0.0.0 is never one of them.
bool isAmongAddresses(const unsigned char* address, const QList<QHostAddress>& localAddresses);
