/*
 * Checks the packet builders and parser of the reduced TFTP against hand-written byte strings, the
 * database image layout and its verdicts on damaged images, and how an error packet's text becomes
 * the reason shown to the user. The image is an 8-byte header followed by the file. Bytes 0–3 hold
 * a big-endian CRC, computed over the whole image with those four bytes zeroed, and bytes 4–7 hold
 * the big-endian total length. Each check is a Qt data-driven pair: the _data slot adds named
 * rows, and the slot of the same name fetches each row's columns by name and compares them.
 */
#include "link/crc32.h"
#include "link/tftppacket.h"

#include <QByteArray>
#include <QtTest>

// Packet formats of the reduced TFTP and the database image header.
class TestTftpPacket : public QObject {
    Q_OBJECT

private slots:
    void builtPackets_data();
    void builtPackets();
    void parse_data();
    void parse();
    void imageLayout_data();
    void imageLayout();
    void checkImage_data();
    void checkImage();
    void errorReason_data();
    void errorReason();
};

namespace {

// Turns a text of hex digits into raw bytes, so a row can spell a packet out as opcode, block and
// payload; "00040007" gives four bytes, opcode 4 and block 7.
QByteArray hex(const char* text)
{
    return QByteArray::fromHex(text);
}

// Fills the bytes so that byte i is (7i + 3) mod 256, giving 3, 10, 17 and so on. The bytes differ
// from place to place, so a shifted, cut or repeated block shows up as a mismatch where a constant
// fill would not.
QByteArray pattern(int size)
{
    QByteArray data(size, '\0');
    for (int i = 0; i < size; ++i) {
        data[i] = char((i * 7 + 3) & 0xff);
    }
    return data;
}

} // namespace

// Registers the enum so that QTest::addColumn and QFETCH can carry a DatabaseImageCheck in a row.
Q_DECLARE_METATYPE(DatabaseImageCheck)

void TestTftpPacket::builtPackets_data()
{
    QTest::addColumn<QByteArray>("packet");
    QTest::addColumn<QByteArray>("expected");

    // Each packet begins with a two-byte big-endian opcode. A request then carries its name and a
    // zero byte, so an empty name gives only 00 01 00.
    QTest::newRow("read request, empty name") << TftpPacket::makeReadRequest() << hex("000100");
    QTest::newRow("write request b")
        << TftpPacket::makeWriteRequest(TftpPacket::DATABASE_NAME) << hex("00026200");
    QTest::newRow("write request f")
        << TftpPacket::makeWriteRequest(TftpPacket::FIRMWARE_NAME) << hex("00026600");
    QTest::newRow("ack 0") << TftpPacket::makeAck(0) << hex("00040000");
    QTest::newRow("ack 0xfffe") << TftpPacket::makeAck(0xfffe) << hex("0004fffe");
    QTest::newRow("empty data block 96") << TftpPacket::makeData(96, {}) << hex("00030060");
    QTest::newRow("data block 1") << TftpPacket::makeData(1, "abc") << hex("00030001616263");
    // The block number is stored big-endian after the opcode, and the data is capped at 512 bytes,
    // as the next row shows with 600 bytes in.
    QTest::newRow("full data block")
        << TftpPacket::makeData(0x1234, pattern(512)) << (hex("00031234") + pattern(512));
    QTest::newRow("data cut to 512 bytes")
        << TftpPacket::makeData(2, pattern(600)) << (hex("00030002") + pattern(512));
    const QByteArray buffer = pattern(1100);
    // The pointer-and-length form copies from inside a buffer. From offset 1024 of 1100 bytes it
    // takes the 76-byte tail, and from offset 512 a request of 588 bytes is cut to 512.
    QTest::newRow("last block from the middle of a buffer")
        << TftpPacket::makeData(3, buffer.constData() + 1024, 76)
        << (hex("00030003") + buffer.mid(1024, 76));
    QTest::newRow("block of a buffer cut to 512 bytes")
        << TftpPacket::makeData(2, buffer.constData() + 512, 588)
        << (hex("00030002") + buffer.mid(512, 512));
    QTest::newRow("error") << TftpPacket::makeError(1, "no image")
                           << (hex("00050001") + "no image" + hex("00"));
}

void TestTftpPacket::builtPackets()
{
    QFETCH(QByteArray, packet);
    QFETCH(QByteArray, expected);
    // The packets are compared as hex text so that a mismatch is reported as readable digits.
    QCOMPARE(packet.toHex(), expected.toHex());
}

void TestTftpPacket::parse_data()
{
    QTest::addColumn<QByteArray>("datagram");
    QTest::addColumn<bool>("valid");
    QTest::addColumn<int>("opcode");
    QTest::addColumn<int>("block");
    QTest::addColumn<QByteArray>("name");
    QTest::addColumn<QByteArray>("payload");

    // Opcode and block are expected even when the packet is refused. The parser reports whatever
    // it could read: "ack too short" still gives opcode 4 with block 0, and "unknown opcode" gives
    // 9.
    QTest::newRow("empty") << QByteArray() << false << 0 << 0 << QByteArray() << QByteArray();
    QTest::newRow("one byte") << hex("00") << false << 0 << 0 << QByteArray() << QByteArray();
    QTest::newRow("read request") << hex("000100") << true << 1 << 0 << QByteArray()
                                  << QByteArray();
    // Text after the name's zero byte, such as a mode string, is ignored, and only the name "x" is
    // kept.
    QTest::newRow("read request with a mode string")
        << (hex("0001") + "x" + hex("00") + "octet" + hex("00")) << true << 1 << 0
        << QByteArray("x") << QByteArray();
    // A name without its zero terminator makes the request invalid, even though the opcode is
    // read.
    QTest::newRow("read request without terminator")
        << hex("000162") << false << 1 << 0 << QByteArray() << QByteArray();
    QTest::newRow("write request b")
        << hex("00026200") << true << 2 << 0 << QByteArray("b") << QByteArray();
    QTest::newRow("ack 7") << hex("00040007") << true << 4 << 7 << QByteArray() << QByteArray();
    QTest::newRow("ack too short")
        << hex("000400") << false << 4 << 0 << QByteArray() << QByteArray();
    QTest::newRow("data empty") << hex("00030060") << true << 3 << 0x60 << QByteArray()
                                << QByteArray();
    QTest::newRow("data full") << (hex("0003ffff") + pattern(512)) << true << 3 << 0xffff
                               << QByteArray() << pattern(512);
    QTest::newRow("data too short")
        << hex("000300") << false << 3 << 0 << QByteArray() << QByteArray();
    QTest::newRow("error") << (hex("00050002") + "denied" + hex("00")) << true << 5 << 2
                           << QByteArray("denied") << QByteArray();
    QTest::newRow("unknown opcode")
        << hex("00090001") << false << 9 << 0 << QByteArray() << QByteArray();
}

void TestTftpPacket::parse()
{
    QFETCH(QByteArray, datagram);
    QFETCH(bool, valid);
    QFETCH(int, opcode);
    QFETCH(int, block);
    QFETCH(QByteArray, name);
    QFETCH(QByteArray, payload);

    const TftpPacket packet = TftpPacket::parse(datagram);
    QCOMPARE(packet.valid, valid);
    QCOMPARE(int(packet.opcode), opcode);
    QCOMPARE(int(packet.block), block);
    QCOMPARE(packet.name, name);
    QCOMPARE(packet.payload, payload);
    // A data block is the last one exactly when it carries under 512 bytes. The empty block 0x60
    // is last and the full 512-byte block is not.
    if (opcode == TftpPacket::Data && valid) {
        QCOMPARE(packet.isLastBlock(), payload.size() < 512);
    }
}

void TestTftpPacket::imageLayout_data()
{
    QTest::addColumn<QByteArray>("file");
    // A CRC known ahead is compared as well; the other rows rely on recomputing it.
    QTest::addColumn<quint32>("expectedCrc"); // 0: not known ahead, checked by recomputing

    // Values computed independently (zlib) over the header with its CRC
    // field zero followed by the file.
    QTest::newRow("empty file") << QByteArray() << quint32(0x6bf9575b);
    // The length 16 takes in the text's terminating zero byte as part of the file.
    QTest::newRow("sqlite magic") << QByteArray("SQLite format 3", 16) << quint32(0x4acdb79d);
    QTest::newRow("4096-byte page") << pattern(4096) << quint32(0);
    // 504 bytes plus the 8-byte header fill exactly one 512-byte block.
    QTest::newRow("504 bytes: image of one whole block") << pattern(504) << quint32(0);
}

void TestTftpPacket::imageLayout()
{
    QFETCH(QByteArray, file);
    QFETCH(quint32, expectedCrc);

    const QByteArray image = makeDatabaseImage(file);
    QCOMPARE(image.size(), file.size() + 8);
    QCOMPARE(image.mid(8), file);
    // The length field counts the header too, so an empty file gives 8.
    const quint32 length = quint32(file.size() + 8);
    const char lengthBytes[4] = {char(length >> 24), char(length >> 16), char(length >> 8),
                                 char(length)};
    QCOMPARE(image.mid(4, 4).toHex(), QByteArray(lengthBytes, 4).toHex());
    QCOMPARE(databaseImageLength(image), length);

    // The CRC is recomputed over a copy whose CRC field is zeroed, starting crc32 from 0, and must
    // equal the value stored big-endian in bytes 0–3.
    QByteArray zeroed = image;
    zeroed[0] = zeroed[1] = zeroed[2] = zeroed[3] = '\0';
    const auto crc = quint32(zo::crc32(
        0, reinterpret_cast<const unsigned char*>(zeroed.constData()), unsigned(zeroed.size())));
    QCOMPARE(databaseImageStoredCrc(image), crc);
    QCOMPARE(quint8(image.at(0)), quint8(crc >> 24));
    QCOMPARE(quint8(image.at(3)), quint8(crc));
    if (expectedCrc != 0) {
        QCOMPARE(crc, expectedCrc);
    }

    QByteArray back;
    // A good image must give back exactly the file it was made from.
    QCOMPARE(checkDatabaseImage(image, &back), DatabaseImageCheck::Ok);
    QCOMPARE(back, file);
}

void TestTftpPacket::checkImage_data()
{
    QTest::addColumn<QByteArray>("image");
    QTest::addColumn<DatabaseImageCheck>("expected");
    QTest::addColumn<QByteArray>("file");

    // 1500 bytes make an image of 1508, which spans three blocks.
    const QByteArray file = pattern(1500);
    const QByteArray good = makeDatabaseImage(file);

    QTest::newRow("good") << good << DatabaseImageCheck::Ok << file;
    // Zero padding up to 1536 (3 × 512) and any bytes after the stated length are ignored.
    QTest::newRow("padded to whole blocks")
        << (good + QByteArray(1536 - good.size(), '\0')) << DatabaseImageCheck::Ok << file;
    QTest::newRow("trailing bytes after the image")
        << (good + "tail") << DatabaseImageCheck::Ok << file;
    QTest::newRow("header only") << makeDatabaseImage({}) << DatabaseImageCheck::Ok << QByteArray();
    // Every image under 8 bytes, down to an empty one, lacks a whole header.
    for (int size = 0; size < 8; ++size) {
        QTest::addRow("%d bytes", size)
            << good.left(size) << DatabaseImageCheck::TooShort << QByteArray();
    }
    // The first 1024 bytes keep a length field of 1508, which is more than is present.
    QTest::newRow("cut short") << good.left(1024) << DatabaseImageCheck::LengthTooLarge
                               << QByteArray();
    QByteArray flipped = good;
    // Byte 700 lies in the file's part, so only the CRC can catch the flip.
    flipped[700] = char(flipped.at(700) ^ 0x01);
    QTest::newRow("one bit flipped") << flipped << DatabaseImageCheck::CrcMismatch << QByteArray();
    QByteArray badCrc = good;
    badCrc[2] = char(badCrc.at(2) ^ 0xff);
    QTest::newRow("wrong stored crc") << badCrc << DatabaseImageCheck::CrcMismatch << QByteArray();
    // A block received twice: the length no longer matches and the CRC fails.
    QByteArray repeated = good.left(512) + good.left(512) + good.mid(512);
    QTest::newRow("block repeated") << repeated << DatabaseImageCheck::CrcMismatch << QByteArray();
    // A length field under 8 would mean a negative file size: refused even
    // when its CRC over those few bytes is right.
    QByteArray tiny = hex("0000000000000004") + file;
    // The CRC is made to fit the first four bytes and is written big-endian over bytes 0–3. The
    // CRC check would therefore pass, and the verdict must come from the length field of 4.
    const quint32 tinyCrc = databaseImageCrc(tiny, 4);
    tiny[0] = char(tinyCrc >> 24);
    tiny[1] = char(tinyCrc >> 16);
    tiny[2] = char(tinyCrc >> 8);
    tiny[3] = char(tinyCrc);
    QTest::newRow("length under 8") << tiny << DatabaseImageCheck::LengthTooSmall << QByteArray();
}

void TestTftpPacket::checkImage()
{
    QFETCH(QByteArray, image);
    QFETCH(DatabaseImageCheck, expected);
    QFETCH(QByteArray, file);

    // The output is pre-filled so the test proves it is overwritten on every verdict: with the
    // file on Ok, and emptied on every failure.
    QByteArray out("left over");
    const DatabaseImageCheck check = checkDatabaseImage(image, &out);
    // On failure the message shows the text of the verdict actually returned.
    QVERIFY2(check == expected, databaseImageCheckText(check));
    QCOMPARE(out, file);
    // The form without an output must reach the same verdict.
    QCOMPARE(checkDatabaseImage(image), expected);
}

namespace {

// The sender's own text, marked as a text from outside for the message
// that shows it.
QString isolated(const QString& text)
{
    return QChar(TftpPacket::REASON_START) + text + QChar(TftpPacket::REASON_END);
}

} // namespace

void TestTftpPacket::errorReason_data()
{
    QTest::addColumn<QByteArray>("datagram");
    QTest::addColumn<QString>("reason");

    // Builds an error packet; the rows then parse it back.
    const auto error = [](quint16 code, const QByteArray& message) {
        return TftpPacket::makeError(code, message);
    };
    // When the text is present it is shown, whatever the code. When it is empty, codes 1–3 give
    // fixed phrases and any other code gives "error N".
    QTest::newRow("the unit's text") << error(3, "disk full") << isolated("disk full");
    QTest::newRow("the text wins over the code")
        << error(0, "quota of the lab") << isolated("quota of the lab");
    QTest::newRow("no text: the meaning of the code")
        << error(3, "") << "disk full or allocation exceeded";
    QTest::newRow("no text, code 2") << error(2, "") << "access violation";
    QTest::newRow("no text, a code of its own") << error(42, "") << "error 42";
    QTest::newRow("no text, code 0") << error(0, "") << "error 0";
    // Text of blanks only counts as no text.
    QTest::newRow("blanks only: the code") << error(1, " \r\n ") << "file not found";
    QTest::newRow("no terminator")
        << hex("00050003") + QByteArray("disk full") << isolated("disk full");
    // Each run of line breaks, tabs and control characters becomes one space, giving "disk full
    // now".
    QTest::newRow("on one line, control characters gone")
        << error(3, "disk\r\nfull\t\x01now") << isolated("disk full now");
    // A trailing full stop is dropped from the sender's text.
    QTest::newRow("its own full stop dropped") << error(3, "Disk full.") << isolated("Disk full");
    QTest::newRow("markup stays text")
        << error(2, "<b>read-only</b> & locked") << isolated("<b>read-only</b> & locked");
    QTest::newRow("UTF-8") << error(0, "Speicher voll \xc3\xa4")
                           << isolated(QString::fromUtf8("Speicher voll \xc3\xa4"));
    QTest::newRow("Chinese")
        << error(0, "\xe5\xad\x98\xe5\x82\xa8\xe5\x8d\xa1\xe5\xb7\xb2\xe6\xbb\xa1")
        << isolated(
               QString::fromUtf8("\xe5\xad\x98\xe5\x82\xa8\xe5\x8d\xa1\xe5\xb7\xb2\xe6\xbb\xa1"));
    // Beyond the basic plane: a pair of surrogates is one character.
    QTest::newRow("emoji kept") << error(3, "card full \xf0\x9f\x92\xbe")
                                << isolated(QString::fromUtf8("card full \xf0\x9f\x92\xbe"));
    QTest::newRow("an emoji with joiners kept")
        << error(3, "\xf0\x9f\x91\xa9\xe2\x80\x8d\xf0\x9f\x8e\x93 busy")
        << isolated(QString::fromUtf8("\xf0\x9f\x91\xa9\xe2\x80\x8d\xf0\x9f\x8e\x93 busy"));
    // The marks are the console's own: a text that sends some loses them.
    QTest::newRow("marks of its own gone") << error(3, "\xe2\x81\xa8"
                                                       "disk"
                                                       "\xe2\x81\xa9"
                                                       " full")
                                           << isolated("disk full");
    const QByteArray words = QByteArray("the storage card of the unit ").repeated(8);
    // The expected text keeps at most MAX_REASON_LENGTH − 1 characters. It is cut back to the last
    // space and ended with the ellipsis U+2026.
    const QString wordsCut = QString::fromLatin1(words.left(TftpPacket::MAX_REASON_LENGTH - 1));
    QTest::newRow("a long text cut after a word")
        << error(3, words)
        << isolated(wordsCut.left(wordsCut.lastIndexOf(QLatin1Char(' '))) + QChar(0x2026));
    // The run of x's leaves no space to cut back to within the bound. So the text keeps
    // MAX_REASON_LENGTH − 1 characters plus the ellipsis, MAX_REASON_LENGTH in all.
    QTest::newRow("a long text cut")
        << error(0, QByteArray("the card ") + QByteArray(300, 'x'))
        << isolated(QStringLiteral("the card ") +
                    QString(TftpPacket::MAX_REASON_LENGTH - 10, QLatin1Char('x')) + QChar(0x2026));
    // An emoji where the cut falls is left out whole.
    QTest::newRow("a cut beside an emoji")
        << error(0, QByteArray(TftpPacket::MAX_REASON_LENGTH - 2, 'x') + "\xf0\x9f\x92\xbe" +
                        QByteArray(20, 'y'))
        << isolated(QString(TftpPacket::MAX_REASON_LENGTH - 2, QLatin1Char('x')) + QChar(0x2026));
}

void TestTftpPacket::errorReason()
{
    QFETCH(QByteArray, datagram);
    QFETCH(QString, reason);
    const TftpPacket packet = TftpPacket::parse(datagram);
    QVERIFY(packet.valid);
    QCOMPARE(int(packet.opcode), int(TftpPacket::Error));
    QCOMPARE(packet.errorReason(), reason);
    // Within its bound, the two marks aside.
    QVERIFY(packet.errorReason().size() <= TftpPacket::MAX_REASON_LENGTH + 2);
    // No half of a pair of surrogates on its own.
    const QString shown = packet.errorReason();
    // The loop walks the UTF-16 units, stepping over the low half after each high one. A high half
    // at the end, or a low half with no high half before it, fails.
    for (int i = 0; i < shown.size(); ++i) {
        if (shown.at(i).isHighSurrogate()) {
            QVERIFY(i + 1 < shown.size() && shown.at(++i).isLowSurrogate());
        } else {
            QVERIFY(!shown.at(i).isLowSurrogate());
        }
    }
}

QTEST_APPLESS_MAIN(TestTftpPacket)
#include "tst_tftppacket.moc"
