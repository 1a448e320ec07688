/*
 * Runs a TFTP server for the simulated unit on one UDP port, with one transfer against one peer at
 * a time. A write request for the database or firmware name gathers DATA blocks into a buffer that
 * finishWrite stores, and a read request sends a stored image back block by block, padded as
 * configured. Each received datagram passes readPending, which numbers it and applies seeded
 * random loss, scripted drops and scripted error answers before handle dispatches it by opcode.
 * Packets sent on the service socket pass transmit, which numbers them and applies seeded loss and
 * scripted drop, duplicate and swap faults. The retransmission, completion and hold timers,
 * together with finishWrite and abandon, return the service to idle.
 */
#include "fileservice.h"

#include "link/tftppacket.h"

#include <QNetworkDatagram>
#include <QSaveFile>
#include <QStringList>
#include <QUdpSocket>
#include <QtDebug>

namespace {

// Both the service socket and the sockets sendStray makes bind with sharing, so a stray can go out
// from an address and port that is already bound.
constexpr QAbstractSocket::BindMode SHARED_BIND =
    QAbstractSocket::ShareAddress | QAbstractSocket::ReuseAddressHint;
// A packet held back to be sent after the next one goes out alone after this.
constexpr int HOLD_MS = 2000;
// TFTP error codes: file not found and access violation.
constexpr quint16 ERROR_NOT_FOUND = 1;
constexpr quint16 ERROR_ACCESS = 2;

// The firmware image's own header: "ZOTU", its layout version and its size
// in bytes (big-endian), as the program's image carries it.
constexpr char FIRMWARE_MAGIC[] = "ZOTU";
// The size takes the four bytes after the magic and the version, so a header needs at least 12
// bytes.
constexpr int FIRMWARE_SIZE_OFFSET = 8;
// The generators of the two ways, started from one seed.
constexpr quint32 SEND_STREAM = 1;
// Different stream numbers give the send and receive generators different sequences from one seed,
// so loss on one way does not mirror the other.
constexpr quint32 RECEIVE_STREAM = 2;

// Formats an address and port as "address:port" for logs and status.
QString endpoint(const QHostAddress& address, quint16 port)
{
    return QStringLiteral("%1:%2").arg(address.toString()).arg(port);
}

// The size a firmware image's header gives; -1 without such a header.
qint64 statedFirmwareSize(const QByteArray& image)
{
    // The length is checked before the size bytes are read, so a short buffer gives -1 rather than
    // reading past its end.
    if (image.size() < FIRMWARE_SIZE_OFFSET + 4 || !image.startsWith(FIRMWARE_MAGIC)) {
        return -1;
    }
    qint64 size = 0;
    for (int i = 0; i < 4; ++i) {
        // Big-endian: bytes 00 00 12 34 give 0x1234, which is 4660. The quint8 cast keeps a byte
        // of 0x80 or more from sign-extending.
        size = (size << 8) | quint8(image.at(FIRMWARE_SIZE_OFFSET + i));
    }
    return size;
}

void seedStream(std::mt19937& random, quint32 seed, quint32 stream)
{
    // seed_seq mixes the seed and the stream number into the generator's whole state.
    std::seed_seq sequence{seed, stream};
    random.seed(sequence);
}

} // namespace

// All three timers are single-shot. retransmit restarts its own timer, and the others are started
// again by the code that needs them.
FileService::FileService(QObject* parent) : QObject(parent)
{
    retransmitTimer.setSingleShot(true);
    completionTimer.setSingleShot(true);
    holdTimer.setSingleShot(true);
    connect(&retransmitTimer, &QTimer::timeout, this, &FileService::retransmit);
    connect(&completionTimer, &QTimer::timeout, this, &FileService::completionTimeout);
    connect(&holdTimer, &QTimer::timeout, this, &FileService::flushHeld);
}

bool FileService::bind(QString* error)
{
    // The socket is a child of the service, so it is destroyed along with it.
    socket = new QUdpSocket(this);
    if (!socket->bind(QHostAddress::AnyIPv4, PORT, SHARED_BIND)) {
        *error = QStringLiteral("file service port %1: %2").arg(PORT).arg(socket->errorString());
        return false;
    }
    connect(socket, &QUdpSocket::readyRead, this, &FileService::readPending);
    return true;
}

// ms 0 turns retransmission off, because sendToPeer only starts the timer when it is above 0.
// retries is the number of resends after the first send.
void FileService::setRetransmission(int ms, int retries)
{
    retransmitMs = ms;
    maxRetries = retries;
}

// Both counters and both lists of lost positions are reset, so the pattern starts again from the
// first draw. The same seed and shares lose the same packets of a new run.
void FileService::setLoss(double sendShare, double receiveShare, quint32 seed)
{
    lossSend = sendShare;
    lossReceive = receiveShare;
    lossSeed = seed;
    seedStream(lossSendRandom, seed, SEND_STREAM);
    seedStream(lossReceiveRandom, seed, RECEIVE_STREAM);
    lossSentCount = 0;
    lossReceivedCount = 0;
    lostSentAt.clear();
    lostReceivedAt.clear();
}

// "5" gives 0.05 both ways, and "5,20" gives 0.05 for sending and 0.2 for receiving. More than two
// parts, an empty part, or a value outside 0 to 100 fails.
bool FileService::parseLoss(const QString& text, double* sendShare, double* receiveShare)
{
    const QStringList parts = text.split(QLatin1Char(','));
    if (parts.size() > 2) {
        return false;
    }
    double shares[2] = {0, 0};
    for (int i = 0; i < parts.size(); ++i) {
        bool ok = false;
        const double percent = parts.at(i).toDouble(&ok);
        if (!ok || percent < 0 || percent > 100) {
            return false;
        }
        shares[i] = percent / 100;
    }
    *sendShare = shares[0];
    *receiveShare = parts.size() == 2 ? shares[1] : shares[0];
    return true;
}

// random() is uniform over 0 to 2^32-1. Share 0 never loses and share 1 always does, since the
// largest draw is below 2^32. Share 0.25 loses draws below 1073741824.
bool FileService::lose(std::mt19937& random, double share)
{
    // Drawn whatever the share, so that the nth draw always goes to the nth
    // packet. mt19937's output (and seed_seq's) is the same on every
    // platform; a distribution's would not have to be.
    return double(random()) < share * 4294967296.0;
}

// "none" gives 0 and "blocks" gives -1, which means padding to a whole block. A plain number gives
// that many zero bytes. Negative numbers are refused, so -1 can only come from "blocks".
bool FileService::parsePadding(const QString& text, int* bytes)
{
    if (text == QLatin1String("none")) {
        *bytes = 0;
        return true;
    }
    if (text == QLatin1String("blocks")) {
        *bytes = -1;
        return true;
    }
    bool ok = false;
    const int count = text.toInt(&ok);
    if (!ok || count < 0) {
        return false;
    }
    *bytes = count;
    return true;
}

// lastCheck keeps the check text of the image as it was stored, and status reports it.
void FileService::setImage(const QByteArray& image)
{
    storedImage = image;
    imageStored = true;
    lastCheck = QString::fromLatin1(databaseImageCheckText(checkDatabaseImage(image)));
}

void FileService::clearImage()
{
    storedImage.clear();
    imageStored = false;
    lastCheck = QStringLiteral("none");
}

// Inverts the first four bytes of the stored image in place and checks it again. It returns false
// with no image or with fewer than four bytes.
bool FileService::corruptCrc()
{
    if (!imageStored || storedImage.size() < 4) {
        return false;
    }
    for (int i = 0; i < 4; ++i) {
        storedImage[i] = char(~storedImage.at(i));
    }
    lastCheck = QString::fromLatin1(databaseImageCheckText(checkDatabaseImage(storedImage)));
    return true;
}

// n counts from now: with 10 packets sent and n 1, the fault hits packet 11. A second fault for
// the same packet replaces the first.
void FileService::addSendFault(int n, Fault fault)
{
    sendFaults.insert(sentCount + n, fault);
}

// A negative count drops every datagram from the nth on, and the earliest such start is kept. With
// 10 received, n 2 and count 3, datagrams 12, 13 and 14 are dropped.
void FileService::addReceiveDrop(int n, int count)
{
    if (count < 0) {
        const qint64 from = receivedCount + n;
        dropAllFrom = dropAllFrom == 0 ? from : qMin(dropAllFrom, from);
        return;
    }
    for (int i = 0; i < count; ++i) {
        receiveDrops.insert(receivedCount + n + i, true);
    }
}

void FileService::clearReceiveDrops()
{
    receiveDrops.clear();
    dropAllFrom = 0;
}

// The refused datagram is answered with this error instead of being handled.
void FileService::addReceiveError(int n, quint16 code, const QByteArray& message)
{
    receiveErrors.insert(receivedCount + n, Refusal{code, message});
}

// Sends one DATA made of length bytes of 0xa5, or one ACK, to the last peer from a temporary
// socket. This bypasses transmit, so no loss or fault applies and nothing is counted.
bool FileService::sendStray(bool data, quint16 strayBlock, int length, const QHostAddress& from,
                            quint16 fromPort, QString* error)
{
    // Only beginTransfer sets peerAddress, so a request that was refused does not count here.
    if (peerAddress.isNull()) {
        *error = QStringLiteral("no request received yet");
        return false;
    }
    QUdpSocket stray;
    if (!stray.bind(from, fromPort, SHARED_BIND)) {
        *error =
            QStringLiteral("cannot bind %1: %2").arg(endpoint(from, fromPort), stray.errorString());
        return false;
    }
    const QByteArray packet = data
                                  ? TftpPacket::makeData(strayBlock, QByteArray(length, char(0xa5)))
                                  : TftpPacket::makeAck(strayBlock);
    if (stray.writeDatagram(packet, peerAddress, peerPort) != packet.size()) {
        *error = QStringLiteral("cannot send: %1").arg(stray.errorString());
        return false;
    }
    qInfo().noquote() << "sent a stray" << (data ? "DATA" : "ACK") << strayBlock << "from"
                      << endpoint(stray.localAddress(), stray.localPort()) << "to"
                      << endpoint(peerAddress, peerPort);
    return true;
}

// Space-separated key=value pairs. Spaces in the check text become '-' so each value stays one
// token.
QString FileService::status() const
{
    const char* stateText = state == State::Writing   ? "writing"
                            : state == State::Reading ? "reading"
                                                      : "idle";
    QStringList s;
    s << QStringLiteral("tftp=%1").arg(QLatin1String(stateText))
      << QStringLiteral("tftp-peer=%1")
             .arg(peerAddress.isNull() ? QStringLiteral("none") : endpoint(peerAddress, peerPort))
      << QStringLiteral("image=%1")
             .arg(imageStored ? QString::number(storedImage.size()) : QStringLiteral("none"))
      << QStringLiteral("image-check=%1")
             .arg(QString(lastCheck).replace(QLatin1Char(' '), QLatin1Char('-')))
      << QStringLiteral("firmware-image=%1").arg(storedFirmware.size())
      << QStringLiteral("padding=%1")
             .arg(padding < 0 ? QStringLiteral("blocks") : QString::number(padding))
      << QStringLiteral("writes=%1").arg(writesDone) << QStringLiteral("reads=%1").arg(readsDone)
      << QStringLiteral("abandoned=%1").arg(abandoned)
      << QStringLiteral("tftp-sent=%1").arg(sentCount)
      << QStringLiteral("tftp-received=%1").arg(receivedCount)
      << QStringLiteral("retransmissions=%1").arg(retransmissions)
      << QStringLiteral("duplicates=%1").arg(duplicatesReceived)
      << QStringLiteral("dropped-sent=%1").arg(droppedSent)
      << QStringLiteral("dropped-received=%1").arg(droppedReceived)
      << QStringLiteral("tftp-ignored=%1").arg(ignoredCount)
      << QStringLiteral("loss=%1,%2").arg(lossSend * 100).arg(lossReceive * 100)
      << QStringLiteral("loss-seed=%1").arg(lossSeed)
      << QStringLiteral("lost-sent=%1").arg(lostSent)
      << QStringLiteral("lost-received=%1").arg(lostReceived)
      << QStringLiteral("errors-sent=%1").arg(errorsSent);
    return s.join(QLatin1Char(' '));
}

void FileService::readPending()
{
    while (socket->hasPendingDatagrams()) {
        // A datagram longer than 1600 bytes is cut to that size.
        const QNetworkDatagram datagram = socket->receiveDatagram(1600);
        if (!datagram.isValid()) {
            break;
        }
        // Numbering starts at 1, matching the positions that addReceiveDrop and addReceiveError
        // compute from receivedCount. A dropAllFrom of 0 therefore means none.
        const qint64 index = ++receivedCount;
        const qint64 lossIndex = ++lossReceivedCount;
        // Drawn for every datagram, even one dropped by script, so the nth draw stays with the nth
        // datagram.
        const bool lost = lose(lossReceiveRandom, lossReceive);
        // remove uses up a one-off drop, while dropAllFrom stays in force.
        const bool dropped =
            receiveDrops.remove(index) > 0 || (dropAllFrom > 0 && index >= dropAllFrom);
        // A refusal is for this datagram only, whether it is taken or not.
        const auto refusal = receiveErrors.find(index);
        const bool refused = refusal != receiveErrors.end();
        const Refusal answer = refused ? refusal.value() : Refusal{};
        if (refused) {
            receiveErrors.erase(refusal);
        }
        // Rebuilt from its IPv4 value so that isPeer compares addresses in one form.
        const QHostAddress from(datagram.senderAddress().toIPv4Address());
        const auto fromPort = quint16(datagram.senderPort());
        // Loss wins over a scripted drop, and a drop wins over a refusal. A lost or dropped
        // datagram still uses up its refusal, which was erased above.
        if (lost) {
            ++lostReceived;
            lostReceivedAt.append(lossIndex);
            continue;
        }
        if (dropped) {
            ++droppedReceived;
            qInfo() << "dropped received TFTP datagram" << index;
            continue;
        }
        if (refused) {
            refuse(answer.code, answer.message, from, fromPort);
            continue;
        }
        handle(datagram.data(), from, fromPort);
    }
}

void FileService::handle(const QByteArray& datagram, const QHostAddress& from, quint16 fromPort)
{
    const TftpPacket packet = TftpPacket::parse(datagram);
    // Malformed datagrams are counted as ignored and not answered.
    if (!packet.valid) {
        ++ignoredCount;
        qInfo().noquote() << "ignored a TFTP datagram of" << datagram.size() << "bytes, opcode"
                          << packet.opcode << "from" << endpoint(from, fromPort);
        return;
    }
    switch (packet.opcode) {
    case TftpPacket::WriteRequest:
        startWrite(packet.nameByte(), from, fromPort);
        break;
    case TftpPacket::ReadRequest:
        startRead(packet.name, from, fromPort);
        break;
    case TftpPacket::Data:
        receiveData(packet.block, packet.payload, from, fromPort);
        break;
    case TftpPacket::Ack:
        receiveAck(packet.block, from, fromPort);
        break;
    // Any other valid opcode, such as an ERROR from the peer, is only counted as ignored.
    default:
        ++ignoredCount;
        qInfo().noquote() << "ignored TFTP opcode" << packet.opcode << "from"
                          << endpoint(from, fromPort);
        break;
    }
}

// A new request replaces a running transfer without counting it as abandoned. Clearing
// finishedWrite stops late blocks of an earlier write from being acknowledged again.
void FileService::beginTransfer(State next, const QHostAddress& from, quint16 fromPort)
{
    if (state != State::Idle) {
        qInfo() << "a new" << (next == State::Writing ? "write" : "read")
                << "request ends the running transfer";
    }
    retransmitTimer.stop();
    completionTimer.stop();
    state = next;
    peerAddress = from;
    peerPort = fromPort;
    finishedWrite = false;
}

void FileService::startWrite(char name, const QHostAddress& from, quint16 fromPort)
{
    // An unknown name gets an access error and leaves any running transfer untouched.
    if (name != TftpPacket::DATABASE_NAME && name != TftpPacket::FIRMWARE_NAME) {
        qInfo().noquote() << "refused a write request for" << QByteArray(1, name).toHex() << "from"
                          << endpoint(from, fromPort);
        transmit(TftpPacket::makeError(ERROR_ACCESS, "unknown file"), from, fromPort);
        return;
    }
    beginTransfer(State::Writing, from, fromPort);
    writeName = name;
    block = 0;
    buffer.clear();
    qInfo().noquote() << "write request" << QString(QLatin1Char(name)) << "from"
                      << endpoint(from, fromPort);
    // ACK 0 awaits DATA 1 and is sent again if that block does not come.
    sendToPeer(TftpPacket::makeAck(0), true);
}

void FileService::startRead(const QByteArray& name, const QHostAddress& from, quint16 fromPort)
{
    const bool firmware = name.startsWith(TftpPacket::FIRMWARE_NAME);
    // An empty name reads the database image. Names are matched by prefix only.
    const bool database = name.isEmpty() || name.startsWith(TftpPacket::DATABASE_NAME);
    if (!firmware && !database) {
        qInfo().noquote() << "refused a read request for" << name << "from"
                          << endpoint(from, fromPort);
        transmit(TftpPacket::makeError(ERROR_NOT_FOUND, "unknown file"), from, fromPort);
        return;
    }
    if (database && !imageStored) {
        qInfo().noquote() << "read request from" << endpoint(from, fromPort)
                          << "but no database image is stored";
        transmit(TftpPacket::makeError(ERROR_NOT_FOUND, "no database image"), from, fromPort);
        return;
    }
    beginTransfer(State::Reading, from, fromPort);
    buffer = firmware ? storedFirmware : storedImage;
    // With block padding, an image of 1000 bytes and 512-byte blocks has 24 zero bytes added,
    // making 1024. A buffer that ends on a boundary then closes with an empty DATA block.
    if (padding < 0) {
        const int rest = buffer.size() % TftpPacket::BLOCK_SIZE;
        if (rest != 0) {
            buffer.append(QByteArray(TftpPacket::BLOCK_SIZE - rest, '\0'));
        }
    } else if (padding > 0) {
        buffer.append(QByteArray(padding, '\0'));
    }
    readOffset = 0;
    // A read starts with block 1 at offset 0.
    block = 1;
    qInfo().noquote() << "read request" << (firmware ? "f" : "(database)") << "from"
                      << endpoint(from, fromPort) << "sending" << buffer.size() << "bytes";
    sendNextBlock();
}

void FileService::receiveData(quint16 dataBlock, const QByteArray& payload,
                              const QHostAddress& from, quint16 fromPort)
{
    if (state == State::Writing && isPeer(from, fromPort)) {
        // The quint16 cast wraps the expected number, so block 65535 is followed by block 0.
        if (dataBlock == quint16(block + 1)) {
            buffer.append(payload);
            block = dataBlock;
            // A block shorter than BLOCK_SIZE ends the write. Its ACK awaits nothing, so no
            // retransmission follows.
            if (payload.size() < TftpPacket::BLOCK_SIZE) {
                sendToPeer(TftpPacket::makeAck(block), false);
                finishWrite("short block");
                return;
            }
            // The write stops once the buffer reaches the length given in the header. A length
            // smaller than the header is not taken, so a bad field cannot end the write early.
            if (writeName == TftpPacket::DATABASE_NAME &&
                buffer.size() >= DATABASE_IMAGE_HEADER_SIZE &&
                databaseImageLength(buffer) >= quint32(DATABASE_IMAGE_HEADER_SIZE) &&
                qint64(buffer.size()) >= qint64(databaseImageLength(buffer))) {
                sendToPeer(TftpPacket::makeAck(block), false);
                finishWrite("length reached");
                return;
            }
            sendToPeer(TftpPacket::makeAck(block), true);
            // Only a firmware image may end unannounced on a block boundary;
            // a database image ends at its length, and until then a pause
            // (lost packets the sender sends again) is waited out by the
            // retransmission.
            if (completionMs > 0 && writeName != TftpPacket::DATABASE_NAME) {
                completionTimer.start(completionMs);
            }
        } else if (dataBlock == block) {
            ++duplicatesReceived;
            qInfo() << "DATA" << dataBlock << "again: acknowledged again";
            sendToPeer(TftpPacket::makeAck(block), true);
        } else {
            ++ignoredCount;
            qInfo() << "ignored DATA" << dataBlock << "while expecting" << quint16(block + 1);
        }
        return;
    }
    // After a write is stored, the service is idle but still acknowledges the last block, or an
    // empty block right after it, to that peer.
    if (finishedWrite && isPeer(from, fromPort) &&
        (dataBlock == finishedBlock ||
         (dataBlock == quint16(finishedBlock + 1) && payload.isEmpty()))) {
        // The end of a finished write again, or an empty closing block after
        // an image that ended on a block boundary.
        transmit(TftpPacket::makeAck(dataBlock), from, fromPort);
        return;
    }
    ++ignoredCount;
    qInfo().noquote() << "ignored DATA" << dataBlock << "from" << endpoint(from, fromPort);
}

void FileService::receiveAck(quint16 ackBlock, const QHostAddress& from, quint16 fromPort)
{
    // ACKs count only from the peer during a read.
    if (state != State::Reading || !isPeer(from, fromPort)) {
        ++ignoredCount;
        qInfo().noquote() << "ignored ACK" << ackBlock << "from" << endpoint(from, fromPort);
        return;
    }
    if (ackBlock != block) {
        // An old acknowledgement again: answering it would send every
        // following block twice.
        ++duplicatesReceived;
        qInfo() << "ignored ACK" << ackBlock << "while waiting for ACK" << block;
        return;
    }
    // The ACK of the last block ends the read, and nothing is sent after it.
    if (lastBlockSent) {
        retransmitTimer.stop();
        state = State::Idle;
        ++readsDone;
        qInfo() << "read transfer done," << block << "blocks";
        return;
    }
    readOffset += TftpPacket::BLOCK_SIZE;
    ++block;
    sendNextBlock();
}

// mid returns a short or empty chunk at the end of the buffer, and that chunk marks the last
// block.
void FileService::sendNextBlock()
{
    const QByteArray chunk = buffer.mid(readOffset, TftpPacket::BLOCK_SIZE);
    lastBlockSent = chunk.size() < TftpPacket::BLOCK_SIZE;
    sendToPeer(TftpPacket::makeData(block, chunk), true);
}

// A database image goes through setImage, so it is checked and can be saved. A firmware image is
// kept as received. finishedBlock is kept so later repeats can be acknowledged.
void FileService::finishWrite(const char* how)
{
    retransmitTimer.stop();
    completionTimer.stop();
    state = State::Idle;
    finishedWrite = true;
    finishedBlock = block;
    ++writesDone;
    if (writeName == TftpPacket::DATABASE_NAME) {
        setImage(buffer);
        qInfo().noquote() << "stored a database image of" << storedImage.size() << "bytes in"
                          << block << "blocks (" + QLatin1String(how) + "), check:" << lastCheck;
        if (!storeFile.isEmpty()) {
            QSaveFile file(storeFile);
            // QSaveFile replaces the file only on commit. If saving fails, this is logged and the
            // image stays in memory.
            if (!file.open(QIODevice::WriteOnly) || file.write(storedImage) != storedImage.size() ||
                !file.commit()) {
                qInfo().noquote() << "cannot save the image to" << storeFile << file.errorString();
            }
        }
    } else {
        storedFirmware = buffer;
        qInfo().noquote() << "stored a firmware image of" << storedFirmware.size() << "bytes in"
                          << block << "blocks (" + QLatin1String(how) + ")";
    }
    buffer.clear();
}

// The packet is kept for retransmit. Each new packet resets the retries, and a packet that awaits
// nothing stops the timer.
void FileService::sendToPeer(const QByteArray& packet, bool awaitAnswer)
{
    lastPacket = packet;
    transmit(packet, peerAddress, peerPort);
    if (awaitAnswer && retransmitMs > 0) {
        retriesLeft = maxRetries;
        retransmitTimer.start(retransmitMs);
    } else {
        retransmitTimer.stop();
    }
}

void FileService::transmit(const QByteArray& packet, const QHostAddress& to, quint16 port)
{
    // Every packet, lost ones included, takes a number, so fault positions match sendCount
    // arithmetic. Loss wins and uses up any fault set for that number.
    const qint64 index = ++sentCount;
    const qint64 lossIndex = ++lossSentCount;
    const auto fault = sendFaults.find(index);
    if (lose(lossSendRandom, lossSend)) {
        ++lostSent;
        lostSentAt.append(lossIndex);
        if (fault != sendFaults.end()) {
            sendFaults.erase(fault);
        }
        flushHeld();
        return;
    }
    if (fault == sendFaults.end()) {
        socket->writeDatagram(packet, to, port);
        // Sending after this packet releases any held one, which is what makes a swap.
        flushHeld();
        return;
    }
    const Fault kind = fault.value();
    sendFaults.erase(fault);
    switch (kind) {
    case Fault::Drop:
        ++droppedSent;
        qInfo() << "dropped sent TFTP packet" << index;
        flushHeld();
        break;
    case Fault::Duplicate:
        qInfo() << "sending TFTP packet" << index << "twice";
        socket->writeDatagram(packet, to, port);
        socket->writeDatagram(packet, to, port);
        flushHeld();
        break;
    case Fault::Swap:
        // An older held packet goes out first, then this one waits for the next transmit or for
        // HOLD_MS.
        flushHeld();
        qInfo() << "holding TFTP packet" << index << "until after the next one";
        holding = true;
        heldPacket = packet;
        heldAddress = to;
        heldPort = port;
        holdTimer.start(HOLD_MS);
        break;
    }
}

// The held packet is written directly, with no new number or fault, since transmit already counted
// it.
void FileService::flushHeld()
{
    if (!holding) {
        return;
    }
    holding = false;
    holdTimer.stop();
    socket->writeDatagram(heldPacket, heldAddress, heldPort);
}

void FileService::retransmit()
{
    if (state == State::Idle) {
        return;
    }
    // With maxRetries 3, a packet goes out at most four times. After one more retransmitMs, the
    // transfer ends.
    if (retriesLeft <= 0) {
        // A firmware write whose buffer matches its header size has simply ended on a block
        // boundary without an empty closing block.
        if (firmwareWholeOnABoundary()) {
            // The sender stopped after a full block: the image ended on a
            // block boundary.
            finishWrite("no more data");
        } else {
            abandon(QStringLiteral("no answer"));
        }
        return;
    }
    --retriesLeft;
    ++retransmissions;
    qInfo() << "no answer: sending the last TFTP packet again";
    // A resend goes through transmit, so it is counted and can be lost or faulted itself.
    transmit(lastPacket, peerAddress, peerPort);
    retransmitTimer.start(retransmitMs);
}

// Started only after full blocks of a firmware write. If the timer fires when idle or before any
// block, it does nothing.
void FileService::completionTimeout()
{
    if (firmwareWholeOnABoundary()) {
        finishWrite("no more data");
    } else if (state == State::Writing && block > 0) {
        // Not stored: an image whose blocks stopped before its length had
        // come is cut short, and the unit keeps the one it has.
        abandon(QStringLiteral("the %1 image stopped after %2 bytes, before its length")
                    .arg(QLatin1String(writeName == TftpPacket::DATABASE_NAME ? "database"
                                                                              : "firmware"))
                    .arg(buffer.size()));
    }
}

// statedFirmwareSize returns -1 without a header, and -1 never equals a buffer size.
bool FileService::firmwareWholeOnABoundary() const
{
    // A database image ends when its length has come (that is stored at
    // once); only a firmware image may end on a block boundary unannounced,
    // and only at the size its header gives. Blocks that merely stop coming
    // (a sender that gave up, or a pause longer than the completion time)
    // leave a cut-off image, which is not taken for a whole one.
    return state == State::Writing && block > 0 && writeName == TftpPacket::FIRMWARE_NAME &&
           statedFirmwareSize(buffer) == buffer.size();
}

// The error goes to any sender. It also ends the transfer only when it comes from the current peer
// during a transfer.
void FileService::refuse(quint16 code, const QByteArray& message, const QHostAddress& to,
                         quint16 port)
{
    qInfo().noquote() << "refusing a TFTP datagram from" << endpoint(to, port) << "with error"
                      << code << message;
    ++errorsSent;
    transmit(TftpPacket::makeError(code, message), to, port);
    if (state != State::Idle && isPeer(to, port)) {
        abandon(QStringLiteral("refused with error %1").arg(code));
    }
}

// The buffer is discarded and nothing is stored, so the unit keeps the image it had.
void FileService::abandon(const QString& why)
{
    retransmitTimer.stop();
    completionTimer.stop();
    qInfo().noquote() << "transfer with" << endpoint(peerAddress, peerPort) << "given up:" << why;
    ++abandoned;
    state = State::Idle;
    buffer.clear();
}

// A transfer is identified by both the peer's address and its port, so another port on the same
// host is not the peer.
bool FileService::isPeer(const QHostAddress& from, quint16 fromPort) const
{
    return from == peerAddress && fromPort == peerPort;
}
