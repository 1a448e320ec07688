#pragma once

#include "link/resendtimer.h"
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
// of a read) sends its last packet again when the answer is overdue. How long
// that is follows the link (ResendTimer: the measured answer times, doubled
// at each resend); a packet left unanswered for GIVE_UP_MS gives the transfer
// up. A repeated ACK is never answered with a resend: each resend would
// double the traffic from then on. An ERROR packet from the unit ends the
// transfer at once.
struct TftpTransfer {
    enum class Kind {
        None,           // nothing runs: DATA and ACK from the unit are not taken
        Import,         // the buffer collects the unit's database image
        DatabaseExport, // the buffer holds the database image going to the unit
        Firmware,       // the buffer holds the firmware image going to the unit
    };

    // A packet that has had no answer for this long since it first went
    // gives the transfer up: as long as earlier versions tried in all, and
    // seconds more than a unit that is writing its flash pauses.
    static constexpr int GIVE_UP_MS = 10000;
    // A firmware block is sent again at least this often, however often it
    // has been lost. A unit that can tell the end of an image of whole
    // blocks only by the blocks stopping takes a pause of 1.5 s for the end,
    // so a few losses in a row must be made good well within that: a block
    // goes a fourth time within 1.2 s of the first.
    static constexpr int FIRMWARE_RESEND_MAX_MS = 400;

    Kind kind = Kind::None;
    // Write transfers: the bytes at the front of the buffer already sent. The
    // buffer is not cut from the front, which would move the whole rest of a
    // large image for every block.
    int sendOffset = 0;

    // Database export: the image going out, and the count of changes that its
    // copy holds (UnsentChanges::changeCount when it was made).
    ImageStamp image;
    quint64 changeCountAtCopy = 0;
    // The unit's copy had been settled with when the export began (the main
    // window's unitCopySettled).
    bool beganSettled = false;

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
    // When it first went and when it was last sent, on the main window's
    // monotonic clock.
    qint64 awaitingFirstSentMs = 0;
    qint64 awaitingSinceMs = 0;
    int resends = 0;
    // It also went again in answer to the unit (an import's ACK of a block
    // the unit sent again): the time of its answer measures nothing either.
    bool awaitingRepeated = false;
    // When the transfer timer, while it runs, fires next (same clock).
    qint64 timerDueMs = 0;
    // The answer times of the link, kept from one transfer to the next.
    ResendTimer resendTimer;
    // Packets this transfer has sent again; told in its last log line.
    int transferResends = 0;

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
    // How long to wait for the answer to the packet waiting now.
    int resendTimeoutMs() const
    {
        return resendTimer.timeoutMs(kind == Kind::Firmware ? FIRMWARE_RESEND_MAX_MS
                                                            : ResendTimer::CEILING_MS);
    }
    // When the packet waiting now is sent again, or, GIVE_UP_MS after it
    // first went, the transfer given up.
    qint64 resendDueMs() const
    {
        return qMin(awaitingSinceMs + resendTimeoutMs(), awaitingFirstSentMs + GIVE_UP_MS);
    }
    bool givenUpBy(qint64 nowMs) const { return nowMs - awaitingFirstSentMs >= GIVE_UP_MS; }
};
