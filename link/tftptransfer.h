#pragma once

#include "link/tftppacket.h"

#include <QtGlobal>

// What the main window's one transfer buffer is serving at the moment, and
// how far a write transfer has gone. Only the file-transfer operations of the
// main window read and write it.
struct TftpTransfer {
    enum class Kind {
        None,           // nothing runs: DATA and ACK from the unit are not taken
        Import,         // the buffer collects the unit's database image
        DatabaseExport, // the buffer holds the database image going to the unit
        Firmware,       // the buffer holds the firmware image going to the unit
    };

    Kind kind = Kind::None;
    // Write transfers: the bytes at the front of the buffer already sent. The
    // buffer is not cut from the front, which would move the whole rest of a
    // large image for every block.
    int sendOffset = 0;
    // A database export asked for while a firmware update holds the buffer;
    // it goes out once the update ends or fails.
    bool exportPending = false;

    bool isWriting() const { return kind == Kind::DatabaseExport || kind == Kind::Firmware; }
    // Write transfers: the block whose acknowledgement releases the next one
    // (0 after the write request). Every block but the last is a whole one, so
    // this is the number of blocks sent, in 16 bits like the block numbers. Any
    // other acknowledgement, such as the unit repeating the one before after a
    // lost DATA packet, releases nothing: answering it would skip a block.
    quint16 lastBlockSent() const
    {
        return quint16((sendOffset + TftpPacket::BLOCK_SIZE - 1) / TftpPacket::BLOCK_SIZE);
    }
};
