#pragma once

#include <QByteArray>
#include <QString>

// The factory datagram that gives a Teacher Unit its MAC address: the six
// octets in the order typed, one byte each, then the tag "ZOLM" (10 bytes,
// sent to UDP port 8083).
constexpr quint16 MAC_ADDRESS_PORT = 8083;
constexpr int MAC_ADDRESS_DATAGRAM_SIZE = 10;

// The datagram for `text`, six pairs of hexadecimal digits separated by
// colons (either letter case), when its lower-case form begins with `prefix`
// (four lower-case octets, "02:5a:4f:4c"); empty for any other text: a blank
// or missing digit, another shape, or an address outside the block.
QByteArray macAddressDatagram(const QString& text, const QString& prefix);
