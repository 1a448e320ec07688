#pragma once

#include <QHostAddress>
#include <QString>

// Addresses the simulated unit works with: its own (from the environment the
// namespace harness exports) and text forms used by options and commands.
class UnitAddresses {
public:
    // ZO_UNIT_ADDR, ZO_UNIT_ADDR2, ZO_UNIT_ADDR3, ZO_APP_ADDR; a null address
    // when the variable is not set.
    static QHostAddress unit();
    static QHostAddress second();
    static QHostAddress third();
    static QHostAddress app();

    // "none" or "0" -> 0; a dotted IPv4 address -> its host-order value;
    // "addr2"/"addr3"/"unit"/"app" -> the addresses above. False when the
    // text names no IPv4 address.
    static bool parse(const QString& text, quint32* address);
    // 0 -> "none", else the dotted form.
    static QString text(quint32 address);
    // The broadcast address of a local interface, or the limited broadcast.
    static bool isBroadcast(const QHostAddress& address);
    // The broadcast address of the local interface entry holding `local`; a
    // null address when there is none.
    static QHostAddress broadcastFor(const QHostAddress& local);
};
