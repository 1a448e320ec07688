#pragma once

#include <QByteArray>
#include <QString>
#include <QtGlobal>

// One datagram of the reduced TFTP spoken with the Teacher Unit's file
// service: the read, write, DATA and ACK packets of RFC 1350 without mode
// strings, all numbers big-endian. Building and parsing only; no sockets.
//
//   read request   00 01 00               (empty name: the database image)
//   write request  00 02 <name byte> 00   ("b" database, "f" firmware)
//   DATA           00 03 <block u16> <0 to 512 bytes>
//   ACK            00 04 <block u16>
//   ERROR          00 05 <code u16> <message> 00
struct TftpPacket {
    enum Opcode : quint16 {
        NoOpcode = 0, // shorter than two bytes
        ReadRequest = 1,
        WriteRequest = 2,
        Data = 3,
        Ack = 4,
        Error = 5,
    };

    static constexpr quint16 PORT = 69;
    static constexpr int BLOCK_SIZE = 512;
    static constexpr int HEADER_SIZE = 4;                           // opcode and block number
    static constexpr int FULL_DATA_SIZE = HEADER_SIZE + BLOCK_SIZE; // 516
    static constexpr char DATABASE_NAME = 'b';
    static constexpr char FIRMWARE_NAME = 'f';
    // The longest text of an ERROR that errorReason() gives whole: more than
    // any message has room for (the message dialog shortens it by its drawn
    // width), a bound for the log line.
    static constexpr int MAX_REASON_LENGTH = 160;
    // What errorReason() puts around the sender's own text: the marks of a
    // text from outside set in a sentence (first strong isolate, pop
    // directional isolate), which the message dialog shortens to its room.
    static constexpr char16_t REASON_START = 0x2068;
    static constexpr char16_t REASON_END = 0x2069;

    quint16 opcode = NoOpcode;
    // DATA and ACK: the block number; ERROR: the error code.
    quint16 block = 0;
    // Requests: the file name up to its terminator (empty for the database
    // read request). ERROR: the message.
    QByteArray name;
    // DATA: the data bytes after the four header bytes.
    QByteArray payload;
    // False when the datagram is too short for its opcode (a DATA or ACK
    // under four bytes, a request without its name terminator).
    bool valid = false;

    // The first byte of the request's name, 0 for an empty name.
    char nameByte() const { return name.isEmpty() ? '\0' : name.at(0); }
    // A DATA packet with fewer than 512 data bytes ends a transfer.
    bool isLastBlock() const { return payload.size() < BLOCK_SIZE; }
    // ERROR: the reason the sender gives, as a line of a message may show
    // it: its text on one line, without control characters (a character
    // beyond the basic plane, an emoji, kept whole), cut to
    // MAX_REASON_LENGTH characters, between REASON_START and REASON_END; or,
    // when it sent no text, the meaning of its error code.
    QString errorReason() const;

    static TftpPacket parse(const QByteArray& datagram);

    static QByteArray makeReadRequest();
    static QByteArray makeWriteRequest(char name);
    // `payload` longer than 512 bytes is cut to 512.
    static QByteArray makeData(quint16 block, const QByteArray& payload);
    // The same from `size` bytes at `data` (at most 512 are taken), in one
    // allocation: a write transfer sends its blocks straight from its buffer.
    static QByteArray makeData(quint16 block, const char* data, int size);
    static QByteArray makeAck(quint16 block);
    static QByteArray makeError(quint16 code, const QByteArray& message);
};

// The database image that travels in a "b" transfer, both ways: an 8-byte
// header, then the SQLite file unchanged.
//   bytes 0-3  CRC-32 of the whole image computed with these four bytes zero
//   bytes 4-7  length of the whole image: the file's size plus 8
constexpr int DATABASE_IMAGE_HEADER_SIZE = 8;

enum class DatabaseImageCheck {
    Ok,
    TooShort,       // fewer than the 8 header bytes
    LengthTooSmall, // the length field is under 8
    LengthTooLarge, // the length field claims more bytes than there are
    CrcMismatch,
};

// The header followed by `file`.
QByteArray makeDatabaseImage(const QByteArray& file);
// The CRC-32 an image's header must hold: over the first `length` bytes (at
// most the image's size) with the CRC field taken as zero.
quint32 databaseImageCrc(const QByteArray& image, qint64 length);
quint32 databaseImageStoredCrc(const QByteArray& image); // 0 when under 4 bytes
quint32 databaseImageLength(const QByteArray& image);    // 0 when under 8 bytes
// Checks an image as received: the CRC covers the first `length` bytes and
// anything after them (padding to whole blocks) is ignored. On Ok, `file`
// (when given) receives the length - 8 file bytes; otherwise it is cleared.
DatabaseImageCheck checkDatabaseImage(const QByteArray& image, QByteArray* file = nullptr);
// A short English description, for log lines.
const char* databaseImageCheckText(DatabaseImageCheck check);
