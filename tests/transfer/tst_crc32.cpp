/*
 * Checks zo::crc32 against zlib's crc32. The checks cover the standard check value, the start and
 * empty-input conventions, and random data of many sizes. That data is hashed whole and in two
 * parts, with the first part's result passed on as the running value for the second.
 */
#include "link/crc32.h"

#include <QByteArray>
#include <QRandomGenerator>
#include <QtTest>
#include <zlib.h>

// The project's CRC-32 must give zlib's values, whatever the data and however
// it is cut into parts.
class TestCrc32 : public QObject {
    Q_OBJECT

private slots:
    void checkValue();
    void startingValueAndEmptyInput();
    void matchesZlib_data();
    void matchesZlib();
};

namespace {

const unsigned char* bytesOf(const QByteArray& data)
{
    // Both CRC functions take unsigned bytes, so the QByteArray's chars are reinterpreted in
    // place.
    return reinterpret_cast<const unsigned char*>(data.constData());
}

unsigned long zlibCrc(unsigned long crc, const QByteArray& data)
{
    // zlib's reference value; every size used here fits in uInt.
    return ::crc32(crc, bytesOf(data), uInt(data.size()));
}

} // namespace

void TestCrc32::checkValue()
{
    const QByteArray digits("123456789");
    // 0xCBF43926 is the well-known CRC-32 check value of the ASCII digits 1 to 9, starting from
    // the value that a null, empty call returns.
    QCOMPARE(zo::crc32(zo::crc32(0, nullptr, 0), bytesOf(digits), 9), 0xCBF43926ul);
    // The same nine bytes in two parts, the first result passed on.
    const unsigned long first = zo::crc32(0, bytesOf(digits), 4);
    QCOMPARE(zo::crc32(first, bytesOf(digits) + 4, 5), 0xCBF43926ul);
}

void TestCrc32::startingValueAndEmptyInput()
{
    const unsigned char byte = 0x5a;
    QCOMPARE(zo::crc32(0, nullptr, 0), 0ul);
    QCOMPARE(zo::crc32(0, nullptr, 0), ::crc32(0, Z_NULL, 0));
    // A zero length leaves the running value alone...
    QCOMPARE(zo::crc32(0x12345678ul, &byte, 0), 0x12345678ul);
    QCOMPARE(zo::crc32(0x12345678ul, &byte, 0), ::crc32(0x12345678ul, &byte, 0));
    // ...and, as in zlib, a null buffer asks for the starting value.
    QCOMPARE(zo::crc32(0x12345678ul, nullptr, 7), ::crc32(0x12345678ul, Z_NULL, 7));
    // One byte must move the value away from the empty-input result.
    QVERIFY(zo::crc32(0, &byte, 1) != 0ul);
}

void TestCrc32::matchesZlib_data()
{
    QTest::addColumn<QByteArray>("data");
    QTest::addColumn<int>("split");

    // A fixed seed makes every run build the same rows.
    QRandomGenerator random(20240611);
    // Sizes sit on and beside powers of two, plus a large odd one.
    const int sizes[] = {1, 2, 3, 7, 8, 255, 256, 511, 512, 513, 4096, 48640, 100003};
    for (int size : sizes) {
        QByteArray data(size, '\0');
        for (char& c : data) {
            c = char(random.bounded(256));
        }
        // Splits at 0 and at size give an empty first or second part.
        const int splits[] = {0, 1, size / 3, size / 2, size - 1, size};
        for (int split : splits) {
            QTest::addRow("%d bytes split at %d", size, split) << data << split;
        }
    }
    QTest::newRow("all 0xff") << QByteArray(1000, char(0xff)) << 500;
    QTest::newRow("all zero") << QByteArray(1000, '\0') << 999;
}

void TestCrc32::matchesZlib()
{
    QFETCH(QByteArray, data);
    QFETCH(int, split);

    const unsigned long expected = zlibCrc(0, data);
    QCOMPARE(zo::crc32(0, bytesOf(data), unsigned(data.size())), expected);

    const unsigned long first = zo::crc32(0, bytesOf(data), unsigned(split));
    QCOMPARE(first, zlibCrc(0, data.left(split)));
    QCOMPARE(zo::crc32(first, bytesOf(data) + split, unsigned(data.size() - split)), expected);
}

QTEST_APPLESS_MAIN(TestCrc32)
#include "tst_crc32.moc"
