/*
 * Builds and parses the reduced TFTP packets and the database image that a "b" transfer carries.
 * parse reads the opcode, then only the fields that opcode has, and sets valid when they are
 * present. errorReason turns an ERROR's message into one bounded line. The image functions pair
 * up: makeDatabaseImage writes the length, then a CRC computed with the CRC field as zero.
 * checkDatabaseImage recomputes that CRC over the stated length and hands out the file bytes only
 * when every check passes.
 */
#include "link/tftppacket.h"

#include "link/crc32.h"
#include "link/tavikstate.h"

#include <QVector>
#include <cstring>

namespace {

constexpr uint ZERO_WIDTH_NON_JOINER = 0x200C;
constexpr uint ZERO_WIDTH_JOINER = 0x200D;

// The header's words are big-endian like the control record's.
quint32 readBe32(const QByteArray& bytes, int offset)
{
    be32 word;
    std::memcpy(word.bytes, bytes.constData() + offset, sizeof(word.bytes));
    return word.get();
}

void writeBe32(QByteArray& bytes, int offset, quint32 value)
{
    be32 word;
    word.set(value);
    std::memcpy(bytes.data() + offset, word.bytes, sizeof(word.bytes));
}

quint16 readBe16(const QByteArray& bytes, int offset)
{
    // Each byte is cast to quint8 first so that a char with its top bit set is not sign-extended:
    // 0xFF 0x01 reads as 65281.
    return quint16((quint16(quint8(bytes.at(offset))) << 8) | quint8(bytes.at(offset + 1)));
}

QByteArray be16(quint16 value)
{
    QByteArray bytes(2, '\0');
    bytes[0] = char(value >> 8);
    bytes[1] = char(value);
    return bytes;
}

} // namespace

TftpPacket TftpPacket::parse(const QByteArray& datagram)
{
    TftpPacket packet;
    if (datagram.size() < 2) {
        return packet;
    }
    packet.opcode = readBe16(datagram, 0);
    switch (packet.opcode) {
    case ReadRequest:
    case WriteRequest: {
        // The name runs from byte 2 to the first zero after it. For 00 01 00 that zero is at byte
        // 2, which gives the empty name of the database read. A request without any zero stays
        // invalid.
        const int end = datagram.indexOf('\0', 2);
        if (end >= 0) {
            packet.name = datagram.mid(2, end - 2);
            packet.valid = true;
        }
        break;
    }
    case Data:
    case Ack:
    case Error:
        // All three need the four header bytes. A DATA of exactly four bytes is valid with an
        // empty payload, which isLastBlock takes as the end of a transfer.
        if (datagram.size() >= HEADER_SIZE) {
            packet.block = readBe16(datagram, 2);
            if (packet.opcode == Data) {
                packet.payload = datagram.mid(HEADER_SIZE);
            } else if (packet.opcode == Error) {
                const int end = datagram.indexOf('\0', HEADER_SIZE);
                // An ERROR without its terminating zero still gives its message, because mid with
                // -1 takes the rest of the datagram.
                packet.name = datagram.mid(HEADER_SIZE, end < 0 ? -1 : end - HEADER_SIZE);
            }
            packet.valid = true;
        }
        break;
    default:
        break;
    }
    return packet;
}

QString TftpPacket::errorReason() const
{
    QString text;
    const QVector<uint> characters = QString::fromUtf8(name).toUcs4();
    for (const uint c : characters) {
        // Whole characters, a pair of surrogates as one; the joiners of
        // emoji and of letters belong to the text too.
        if (QChar::isPrint(c) || c == ZERO_WIDTH_JOINER || c == ZERO_WIDTH_NON_JOINER) {
            text.append(QString::fromUcs4(&c, 1));
        } else {
            text.append(QLatin1Char(' '));
        }
    }
    // The message it goes into ends its own sentence.
    text = text.simplified();
    // Example: "disk full..." becomes "disk full".
    while (text.endsWith(QLatin1Char('.'))) {
        text.chop(1);
    }
    if (text.size() > MAX_REASON_LENGTH) {
        // Cut after a whole word where one ends late enough, never inside a
        // pair of surrogates.
        int cut = MAX_REASON_LENGTH - 1;
        const int space = text.lastIndexOf(QLatin1Char(' '), cut);
        if (space >= MAX_REASON_LENGTH / 2) {
            cut = space;
        } else if (text.at(cut).isLowSurrogate()) {
            --cut;
        }
        text = text.left(cut).trimmed() + QChar(0x2026);
    }
    if (!text.isEmpty()) {
        // Only the sender's own text is set between the isolate marks; the code meanings below are
        // this side's words.
        return QChar(REASON_START) + text + QChar(REASON_END);
    }
    // The codes of RFC 1350.
    switch (block) {
    case 1:
        return QStringLiteral("file not found");
    case 2:
        return QStringLiteral("access violation");
    case 3:
        return QStringLiteral("disk full or allocation exceeded");
    case 4:
        return QStringLiteral("illegal TFTP operation");
    case 5:
        return QStringLiteral("unknown transfer ID");
    case 6:
        return QStringLiteral("file already exists");
    case 7:
        return QStringLiteral("no such user");
    default:
        return QStringLiteral("error %1").arg(block);
    }
}

QByteArray TftpPacket::makeReadRequest()
{
    // Two opcode bytes, then the name's terminator with no name before it.
    return be16(ReadRequest) + QByteArray(1, '\0');
}

QByteArray TftpPacket::makeWriteRequest(char name)
{
    QByteArray packet = be16(WriteRequest);
    packet.append(name);
    packet.append('\0');
    return packet;
}

QByteArray TftpPacket::makeData(quint16 block, const QByteArray& payload)
{
    return makeData(block, payload.constData(), payload.size());
}

QByteArray TftpPacket::makeData(quint16 block, const char* data, int size)
{
    // A negative size takes nothing and anything over 512 takes 512. The packet is sized to
    // exactly header plus taken bytes, and every one of them is then written, so the uninitialized
    // allocation leaves no byte unset.
    const int taken = qBound(0, size, BLOCK_SIZE);
    QByteArray packet(HEADER_SIZE + taken, Qt::Uninitialized);
    char* bytes = packet.data();
    bytes[0] = char(Data >> 8);
    bytes[1] = char(Data & 0xff);
    bytes[2] = char(block >> 8);
    bytes[3] = char(block & 0xff);
    if (taken > 0) {
        std::memcpy(bytes + HEADER_SIZE, data, size_t(taken));
    }
    return packet;
}

QByteArray TftpPacket::makeAck(quint16 block)
{
    return be16(Ack) + be16(block);
}

QByteArray TftpPacket::makeError(quint16 code, const QByteArray& message)
{
    return be16(Error) + be16(code) + message + QByteArray(1, '\0');
}

QByteArray makeDatabaseImage(const QByteArray& file)
{
    QByteArray image(DATABASE_IMAGE_HEADER_SIZE, '\0');
    image.append(file);
    // The length goes in before the CRC, because the CRC covers bytes 4-7. A 100-byte file gives
    // the length 108.
    writeBe32(image, 4, quint32(image.size()));
    writeBe32(image, 0, databaseImageCrc(image, image.size()));
    return image;
}

quint32 databaseImageCrc(const QByteArray& image, qint64 length)
{
    const int covered = int(qBound<qint64>(0, length, image.size()));
    const auto* bytes = reinterpret_cast<const unsigned char*>(image.constData());
    const unsigned char zeros[4] = {0, 0, 0, 0};
    // Up to four zero bytes stand in for the stored CRC, so the CRC can be checked inside the
    // image that holds it. A length under 4 covers only that many zeros and nothing else.
    const int crcBytes = qMin(covered, 4);
    unsigned long crc = zo::crc32(0, nullptr, 0);
    crc = zo::crc32(crc, zeros, unsigned(crcBytes));
    crc = zo::crc32(crc, bytes + crcBytes, unsigned(covered - crcBytes));
    return quint32(crc);
}

quint32 databaseImageStoredCrc(const QByteArray& image)
{
    return image.size() < 4 ? 0 : readBe32(image, 0);
}

quint32 databaseImageLength(const QByteArray& image)
{
    return image.size() < DATABASE_IMAGE_HEADER_SIZE ? 0 : readBe32(image, 4);
}

DatabaseImageCheck checkDatabaseImage(const QByteArray& image, QByteArray* file)
{
    if (file != nullptr) {
        file->clear();
    }
    if (image.size() < DATABASE_IMAGE_HEADER_SIZE) {
        return DatabaseImageCheck::TooShort;
    }
    const quint32 length = databaseImageLength(image);
    // A length under the header's own size would leave a negative file size.
    if (length < quint32(DATABASE_IMAGE_HEADER_SIZE)) {
        return DatabaseImageCheck::LengthTooSmall;
    }
    // The comparison is made in 64 bits, so a length field above the int range cannot wrap into a
    // small number.
    if (qint64(length) > qint64(image.size())) {
        return DatabaseImageCheck::LengthTooLarge;
    }
    if (databaseImageCrc(image, length) != databaseImageStoredCrc(image)) {
        return DatabaseImageCheck::CrcMismatch;
    }
    if (file != nullptr) {
        *file = image.mid(DATABASE_IMAGE_HEADER_SIZE, int(length) - DATABASE_IMAGE_HEADER_SIZE);
    }
    return DatabaseImageCheck::Ok;
}

const char* databaseImageCheckText(DatabaseImageCheck check)
{
    switch (check) {
    case DatabaseImageCheck::Ok:
        return "ok";
    case DatabaseImageCheck::TooShort:
        return "shorter than its 8-byte header";
    case DatabaseImageCheck::LengthTooSmall:
        return "length field under 8";
    case DatabaseImageCheck::LengthTooLarge:
        return "length field larger than the image";
    case DatabaseImageCheck::CrcMismatch:
        return "CRC mismatch";
    }
    // Reached only for a value outside the named enumerators, since every named case returns.
    return "unknown";
}
