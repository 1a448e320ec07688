/*
 * Lock-step TFTP client for tests, built on one UDP socket bound to a port the system picks.
 * `receive` waits for any datagram, and `receiveFromServer` narrows that to the server address on
 * `TftpPacket::PORT`. `exchange` sends one packet and waits for a reply with a given opcode and
 * block, sending again up to `retries` times. It gives up at once on an error packet. `write` and
 * `read` run whole transfers: `write` goes through `exchange` for every block, while `read`
 * acknowledges each DATA block and then waits for the next with `receiveFromServer`.
 */
#include "tftptestclient.h"

#include "link/tftppacket.h"

#include <QDeadlineTimer>
#include <QNetworkDatagram>

TftpTestClient::TftpTestClient(const QHostAddress& serverAddress) : server(serverAddress)
{
    // Port 0 lets the system choose a free port, so each client has its own source port and the
    // server answers there.
    socket.bind(QHostAddress::AnyIPv4, 0);
}

void TftpTestClient::send(const QByteArray& datagram)
{
    socket.writeDatagram(datagram, server, TftpPacket::PORT);
}

bool TftpTestClient::receive(Received* received, int timeoutMs)
{
    // The loop ends with false only once the deadline has passed and nothing is pending; the inner
    // recheck catches a datagram that arrived just as the wait timed out.
    QDeadlineTimer deadline(timeoutMs);
    while (!socket.hasPendingDatagrams()) {
        // The remaining time is floored at 1 ms, so an almost spent deadline never becomes a wait
        // of 0, or -1, which Qt reads as no timeout.
        if (deadline.hasExpired() ||
            !socket.waitForReadyRead(int(qMax<qint64>(1, deadline.remainingTime())))) {
            if (!socket.hasPendingDatagrams()) {
                return false;
            }
        }
    }
    // At most 1600 bytes are taken from the datagram; Qt discards the rest of a longer one.
    const QNetworkDatagram datagram = socket.receiveDatagram(1600);
    received->datagram = datagram.data();
    // Passing the sender through toIPv4Address gives a plain IPv4 address, so the equality test
    // with `server` in receiveFromServer can hold.
    received->from = QHostAddress(datagram.senderAddress().toIPv4Address());
    received->port = quint16(datagram.senderPort());
    return true;
}

bool TftpTestClient::receiveFromServer(QByteArray* datagram, int timeoutMs)
{
    QDeadlineTimer deadline(timeoutMs);
    Received received;
    // Datagrams from any other address or port are consumed and thrown away, and each wait gets
    // only what is left of the one deadline.
    while (receive(&received, int(qMax<qint64>(1, deadline.remainingTime())))) {
        if (received.from == server && received.port == TftpPacket::PORT) {
            *datagram = received.datagram;
            return true;
        }
    }
    return false;
}

bool TftpTestClient::exchange(const QByteArray& packet, quint16 opcode, quint16 block,
                              QByteArray* answer, QString* why)
{
    // There are retries + 1 sends in all: with the defaults that is 4 sends of 2500 ms each, so up
    // to 10 s before giving up.
    for (int attempt = 0; attempt <= retries; ++attempt) {
        send(packet);
        QDeadlineTimer deadline(answerTimeoutMs);
        QByteArray datagram;
        // Server datagrams that don't match, such as a late ACK for an earlier block, are skipped
        // until this attempt's deadline runs out, and then the packet is sent again.
        while (receiveFromServer(&datagram, int(qMax<qint64>(1, deadline.remainingTime())))) {
            const TftpPacket p = TftpPacket::parse(datagram);
            if (p.valid && p.opcode == opcode && p.block == block) {
                *answer = datagram;
                return true;
            }
            // An error packet ends the exchange without retries; its parsed block field is printed
            // as the error number, which gives texts such as "error packet 3: disk full".
            if (p.opcode == TftpPacket::Error) {
                *why = QStringLiteral("error packet %1: %2")
                           .arg(p.block)
                           .arg(QString::fromLatin1(p.name));
                return false;
            }
        }
    }
    *why = QStringLiteral("no answer with opcode %1 block %2").arg(opcode).arg(block);
    return false;
}

bool TftpTestClient::write(char name, const QByteArray& content, bool closeOnBoundary, QString* why)
{
    QByteArray answer;
    // The server accepts a write request by sending ACK 0.
    if (!exchange(TftpPacket::makeWriteRequest(name), TftpPacket::Ack, 0, &answer, why)) {
        return false;
    }
    int offset = 0;
    quint16 block = 1;
    for (;;) {
        const QByteArray chunk = content.mid(offset, TftpPacket::BLOCK_SIZE);
        // This applies when the content length is a whole number of blocks. For 1024 bytes, blocks
        // 1 and 2 are full and the third chunk is empty: without closeOnBoundary the transfer ends
        // here, and with it an empty block 3 is sent. Empty content (offset 0) always sends one
        // empty block 1.
        if (chunk.isEmpty() && offset > 0 && !closeOnBoundary) {
            return true;
        }
        if (!exchange(TftpPacket::makeData(block, chunk), TftpPacket::Ack, block, &answer, why)) {
            return false;
        }
        // A chunk shorter than BLOCK_SIZE, including an empty one, is the last block.
        if (chunk.size() < TftpPacket::BLOCK_SIZE) {
            return true;
        }
        offset += TftpPacket::BLOCK_SIZE;
        // block is a quint16, so after block 65535 it wraps to 0.
        ++block;
    }
}

bool TftpTestClient::read(QByteArray* content, QString* why, QList<int>* blockSizes,
                          int* duplicates)
{
    content->clear();
    int dupes = 0;
    QByteArray datagram;
    // A read request is answered with DATA block 1; that datagram is handled by the first pass of
    // the loop below.
    if (!exchange(TftpPacket::makeReadRequest(), TftpPacket::Data, 1, &datagram, why)) {
        return false;
    }
    quint16 expected = 1;
    for (;;) {
        const TftpPacket p = TftpPacket::parse(datagram);
        // Only the block expected next is appended and acknowledged; `expected` then moves on.
        if (p.valid && p.opcode == TftpPacket::Data && p.block == expected) {
            content->append(p.payload);
            if (blockSizes != nullptr) {
                blockSizes->append(p.payload.size());
            }
            send(TftpPacket::makeAck(expected));
            if (p.isLastBlock()) {
                break;
            }
            ++expected;
        } else if (p.valid && p.opcode == TftpPacket::Data && p.block == quint16(expected - 1)) {
            ++dupes;
        } else if (p.valid && p.opcode == TftpPacket::Error) {
            *why =
                QStringLiteral("error packet %1: %2").arg(p.block).arg(QString::fromLatin1(p.name));
            return false;
        }
        // The client never resends an ACK itself. It waits answerTimeoutMs × (retries + 1), which
        // is 10000 ms with the defaults, for the server to resend or go on. Datagrams matching no
        // branch above are simply skipped.
        if (!receiveFromServer(&datagram, answerTimeoutMs * (retries + 1))) {
            *why = QStringLiteral("no DATA %1").arg(expected);
            return false;
        }
    }
    // The extra 300 ms wait for late copies is spent only when the caller asks for the duplicate
    // count.
    if (duplicates != nullptr) {
        // A block sent twice may also show up after the end.
        while (receiveFromServer(&datagram, 300)) {
            ++dupes;
        }
        *duplicates = dupes;
    }
    return true;
}
