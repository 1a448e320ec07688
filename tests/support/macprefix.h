#pragma once

#include "link/sitesettings.h"

#include <QByteArray>
#include <QLatin1Char>
#include <QString>
#include <QStringList>

// The block of addresses the factory form accepts: the build's own setting,
// read here, never copied into a test.

// The prefix as the build has it ("xx:xx:xx:xx").
inline QString macPrefix()
{
    return QString::fromLatin1(sitesettings::MAC_ADDRESS_PREFIX);
}

// The prefix's four octets as bytes.
inline QByteArray macPrefixBytes()
{
    QByteArray bytes;
    for (const QString& octet : macPrefix().split(QLatin1Char(':'))) {
        bytes.append(char(octet.toUInt(nullptr, 16)));
    }
    return bytes;
}

// A prefix whose first octet differs: outside the block.
inline QString otherMacPrefix()
{
    const int first = macPrefix().left(2).toInt(nullptr, 16);
    return QStringLiteral("%1").arg((first + 1) & 0xff, 2, 16, QLatin1Char('0')) +
           macPrefix().mid(2);
}
