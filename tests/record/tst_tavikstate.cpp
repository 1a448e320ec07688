/*
 * Tests for the tavik_state control record, read through a raw unsigned-char view of the struct.
 * Each case starts from a cleared record, or from one built out of a datagram. It then changes one
 * thing through an accessor and compares the exact bytes at their offsets, along with the bytes
 * that must stay zero. The be32 words are checked for big-endian order, the sequence for
 * wrap-around, fennicTone for its tone and lock bit, the unit address for network order, and
 * tavikStateFromDatagram for datagrams of any length.
 */
#include "link/tavikstate.h"

#include <QByteArray>
#include <QtTest>
#include <cstring>

// The control record: byte order, keyboard-tone accessors and how received
// datagrams of any length are read.
class TestTavikState : public QObject {
    Q_OBJECT

private slots:
    void wordsAreBigEndian_data();
    void wordsAreBigEndian();
    void sequenceWraps();
    void clearZeroesEveryByte();
    void fennicTone_data();
    void fennicTone();
    void unitAddressIsNetworkOrder();
    void receivedDatagram_data();
    void receivedDatagram();
};

void TestTavikState::wordsAreBigEndian_data()
{
    QTest::addColumn<int>("offset");
    QTest::addColumn<quint32>("value");
    QTest::addColumn<QByteArray>("bytes");

    // Most significant byte first: 30 is 0x1e, so the four bytes at offset 20 read 00 00 00 1e.
    QTest::newRow("headset volume 30") << 20 << quint32(30) << QByteArray::fromHex("0000001e");
    QTest::newRow("sender kind 1") << 844 << quint32(1) << QByteArray::fromHex("00000001");
    QTest::newRow("sequence") << 8 << quint32(0x01020304) << QByteArray::fromHex("01020304");
    // The high bit of the word lands in the first of its four bytes, at 832.
    QTest::newRow("healthy mask station 32")
        << 832 << quint32(0x80000000) << QByteArray::fromHex("80000000");
    QTest::newRow("micTwoMask") << 852 << quint32(0x00010001) << QByteArray::fromHex("00010001");
    QTest::newRow("last right mix word")
        << 824 << quint32(0xdeadbeef) << QByteArray::fromHex("deadbeef");
}

void TestTavikState::wordsAreBigEndian()
{
    QFETCH(int, offset);
    QFETCH(quint32, value);
    QFETCH(QByteArray, bytes);

    tavik_state record;
    record.clear();
    auto* raw = reinterpret_cast<unsigned char*>(&record);
    // Every offset in the table is a multiple of 4, so the be32 view starts on a word boundary
    // inside the record.
    auto* word = reinterpret_cast<be32*>(raw + offset);
    word->set(value);
    QCOMPARE(QByteArray(reinterpret_cast<const char*>(raw + offset), 4), bytes);
    QCOMPARE(word->get(), value);
    // Nothing else moved.
    for (int i = 0; i < int(sizeof(record)); ++i) {
        if (i < offset || i >= offset + 4) {
            QCOMPARE(int(raw[i]), 0);
        }
    }
}

void TestTavikState::sequenceWraps()
{
    tavik_state record;
    record.clear();
    record.sequence.increment();
    QCOMPARE(record.sequence.get(), quint32(1));
    record.sequence.set(0xffffffffu);
    // Unsigned 32-bit arithmetic: 0xffffffff plus one wraps to 0.
    record.sequence.increment();
    QCOMPARE(record.sequence.get(), quint32(0));
}

void TestTavikState::clearZeroesEveryByte()
{
    tavik_state record;
    // Filled with 0xa5 first, so any byte that clear() skipped would show as nonzero.
    std::memset(static_cast<void*>(&record), 0xa5, sizeof(record));
    record.clear();
    const auto* raw = reinterpret_cast<const unsigned char*>(&record);
    for (std::size_t i = 0; i < sizeof(record); ++i) {
        QCOMPARE(int(raw[i]), 0);
    }
}

void TestTavikState::fennicTone_data()
{
    QTest::addColumn<int>("initial");
    QTest::addColumn<QString>("operation");
    QTest::addColumn<int>("argument");
    QTest::addColumn<int>("expectedByte");
    QTest::addColumn<int>("expectedTone");
    QTest::addColumn<bool>("expectedLocked");

    // Bit 7 of the byte is the lock and the low 7 bits are the tone. A locked 0x80 given tone 5
    // becomes 0x85, and a tone argument of 0x85 loses its bit 7 and stores 5.
    QTest::newRow("tone 5 on a locked record") << 0x80 << "tone" << 5 << 0x85 << 5 << true;
    QTest::newRow("unlock keeps the sound") << 0x85 << "lock" << 0 << 0x05 << 5 << false;
    QTest::newRow("argument bit 7 is dropped") << 0x00 << "tone" << 0x85 << 0x05 << 5 << false;
    QTest::newRow("lock keeps the sound") << 0x05 << "lock" << 1 << 0x85 << 5 << true;
    QTest::newRow("tone 0x7f keeps the lock") << 0x80 << "tone" << 0x7f << 0xff << 0x7f << true;
    QTest::newRow("tone 0 unlocked") << 0x22 << "tone" << 0 << 0x00 << 0 << false;
}

void TestTavikState::fennicTone()
{
    QFETCH(int, initial);
    QFETCH(QString, operation);
    QFETCH(int, argument);
    QFETCH(int, expectedByte);
    QFETCH(int, expectedTone);
    QFETCH(bool, expectedLocked);

    tavik_state record;
    record.clear();
    // Written directly, not through the setters, so the starting lock bit and tone come in as
    // given.
    record.fennicTone = static_cast<unsigned char>(initial);
    if (operation == QLatin1String("tone")) {
        record.setFennicTone(static_cast<unsigned char>(argument));
    } else {
        record.setFennicLocked(argument != 0);
    }
    QCOMPARE(int(record.fennicTone), expectedByte);
    QCOMPARE(int(record.getFennicTone()), expectedTone);
    QCOMPARE(record.isFennicLocked(), expectedLocked);
    // The neighbours of byte 842 are untouched.
    QCOMPARE(int(record.micGainSelection), 0);
    QCOMPARE(int(record.spare), 0);
}

void TestTavikState::unitAddressIsNetworkOrder()
{
    tavik_state record;
    record.clear();
    record.setUnitAddressValue(0x0ad50002u); // 10.213.0.2
    // The value's top byte goes to unitAddress[0], so the array reads in dotted order, and
    // unitAddressValue() puts it back together.
    QCOMPARE(int(record.unitAddress[0]), 10);
    QCOMPARE(int(record.unitAddress[1]), 213);
    QCOMPARE(int(record.unitAddress[2]), 0);
    QCOMPARE(int(record.unitAddress[3]), 2);
    QCOMPARE(record.unitAddressValue(), 0x0ad50002u);
}

void TestTavikState::receivedDatagram_data()
{
    QTest::addColumn<int>("length");

    // The loop below expects 0x11 for each index under the length and 0 past it, within
    // sizeof(record). A short datagram therefore leaves the tail zeroed, and a longer one is cut
    // at the record's end.
    QTest::newRow("empty") << 0;
    QTest::newRow("400 bytes") << 400;
    QTest::newRow("one short") << 861;
    QTest::newRow("exact") << 862;
    QTest::newRow("longer than the buffer") << 2000;
}

void TestTavikState::receivedDatagram()
{
    QFETCH(int, length);

    // Every byte of the datagram is 0x11, so any byte past its end that reads
    // as anything but zero would show.
    const QByteArray datagram(length, char(0x11));
    const tavik_state record = tavikStateFromDatagram(datagram.constData(), datagram.size());
    const auto* raw = reinterpret_cast<const unsigned char*>(&record);
    for (int i = 0; i < int(sizeof(record)); ++i) {
        QCOMPARE(int(raw[i]), i < length ? 0x11 : 0);
    }
    // All of the first 400 bytes are 0x11, so these fields reading zero places them past the
    // received part.
    if (length == 400) {
        QCOMPARE(record.callsMask.get(), 0u);
        QCOMPARE(record.healthyMask.get(), 0u);
        QCOMPARE(QByteArray(reinterpret_cast<const char*>(record.firmwareVersion), 4),
                 QByteArray(4, '\0'));
        QCOMPARE(QByteArray(reinterpret_cast<const char*>(record.macAddress), 6),
                 QByteArray(6, '\0'));
    }
}

// Only plain structs are tested, so no application object is made.
QTEST_APPLESS_MAIN(TestTavikState)
#include "tst_tavikstate.moc"
