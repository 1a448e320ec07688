#pragma once

#include "link/tftppacket.h"
#include "link/unsentchanges.h"

#include <QByteArray>
#include <QHostAddress>
#include <QtGlobal>

// What the main window's one transfer buffer is serving at the moment, and
// how far a transfer has gone. Only the file-transfer operations of the main
// window read and write it.
//
// Lost packets are sent again as RFC 1350 has it: the side that waits for an
// answer (this computer after a request, a DATA block of a write or the ACK
// of a read) sends its last packet again when the answer is overdue, at
// growing intervals, and gives the transfer up after its last try. A
// repeated ACK is never answered with a resend: each resend would double the
// traffic from then on.
struct TftpTransfer {
    enum class Kind {
        None,           // nothing runs: DATA and ACK from the unit are not taken
        Import,         // the buffer collects the unit's database image
        DatabaseExport, // the buffer holds the database image going to the unit
        Firmware,       // the buffer holds the firmware image going to the unit
    };

    // The wait for the first answer; each try waits one step longer. With
    // four resends a silent unit is given up 10 s after the first packet.
    static constexpr int FIRST_RESEND_MS = 1000;
    static constexpr int RESEND_STEP_MS = 500;
    static constexpr int MAX_RESENDS = 4;

    Kind kind = Kind::None;
    // Write transfers: the bytes at the front of the buffer already sent. The
    // buffer is not cut from the front, which would move the whole rest of a
    // large image for every block.
    int sendOffset = 0;
    // A database export asked for while a firmware update holds the buffer;
    // it goes out once the update ends or fails.
    bool exportPending = false;

    // Database export: the image going out, and the count of changes that its
    // copy holds (UnsentChanges::changeCount when it was made).
    ImageStamp image;
    quint64 changeCountAtCopy = 0;

    // Import: the block last taken into the buffer (0: none yet), and the
    // one the import-retry timer found last, which tells it whether the
    // transfer is moving.
    quint16 lastBlockTaken = 0;
    quint16 blockAtLastRetry = 0;
    // After an import ended: its last block, acknowledged again should the
    // unit send it again (our last ACK was lost), until another transfer
    // begins.
    bool dallying = false;
    quint16 dallyBlock = 0;

    // The packet that waits for an answer, where it went, and how often it
    // has been sent again.
    QByteArray awaiting;
    QHostAddress awaitingAddress;
    quint16 awaitingPort = 0;
    // When it was last sent, on the main window's monotonic clock.
    qint64 awaitingSinceMs = 0;
    int resends = 0;
    // The resend timing; tests of lossy links shorten it.
    int firstResendMs = FIRST_RESEND_MS;
    int resendStepMs = RESEND_STEP_MS;
    int maxResends = MAX_RESENDS;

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
    // How long to wait for the answer to the packet after `resends` resends.
    int resendTimeoutMs() const { return firstResendMs + resends * resendStepMs; }
};
