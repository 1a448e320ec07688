#pragma once

#include "windowfixture.h"

#include <QByteArray>

// The shared window fixture, with the record's sends and bytes as the menus'
// cases check them.
struct MenusFixture : WindowFixture {
    // Every send of the record raises its sequence number by one, paired or
    // not, so the number counts the sends.
    quint32 sends() const { return window->tavikState.sequence.get(); }

    // Bytes of the control record as they go on the wire.
    QByteArray recordBytes(int offset, int length) const
    {
        return QByteArray(reinterpret_cast<const char*>(&window->tavikState) + offset, length);
    }
};
