/*
 * Table-driven QtTest cases check the firmware version helpers: reversing the bits of single
 * bytes, reading the four version bytes out of an image (synthetic and the shipped resource),
 * formatting raw bytes, and ordering two version strings. Each _data slot fills rows that QtTest
 * feeds one at a time to the slot of the same name, which fetches the columns and compares them.
 */
#include "link/firmwareversion.h"

#include <QFile>
#include <QtTest>

// The firmware version rules: the version stored in a firmware image, the
// version a unit reports, and which of two versions is older.
class TestFirmwareVersion : public QObject {
    Q_OBJECT

private slots:
    void reverseBits_data();
    void reverseBits();
    void versionFromImage_data();
    void versionFromImage();
    void shippedImage();
    void versionFromBytes();
    void older_data();
    void older();
};

void TestFirmwareVersion::reverseBits_data()
{
    QTest::addColumn<int>("value");
    QTest::addColumn<int>("reversed");
    QTest::newRow("zero") << 0x00 << 0x00;
    QTest::newRow("bit 0 becomes bit 7") << 0x01 << 0x80;
    QTest::newRow("bit 7 becomes bit 0") << 0x80 << 0x01;
    QTest::newRow("218 is 91") << 218 << 91;
    QTest::newRow("all ones") << 0xff << 0xff;
    QTest::newRow("nibbles swap mirror") << 0x0f << 0xf0;
}

void TestFirmwareVersion::reverseBits()
{
    QFETCH(int, value);
    QFETCH(int, reversed);
    // The leading :: reaches the free function, because inside this member an unqualified
    // reverseBits would find the slot itself; the byte cast narrows the int column and the int
    // cast makes both sides of the compare the same type.
    QCOMPARE(int(::reverseBits(static_cast<unsigned char>(value))), reversed);
}

namespace {

QByteArray imageWithVersionBytes(const QByteArray& bytes20to23, int size = 64)
{
    // The filler is not zero, so a version read from the wrong offset would not come out as the
    // expected zero parts; the four version bytes then overwrite their place.
    QByteArray image(size, '\x55');
    image.replace(FIRMWARE_VERSION_OFFSET, FIRMWARE_VERSION_SIZE, bytes20to23);
    return image;
}

} // namespace

void TestFirmwareVersion::versionFromImage_data()
{
    QTest::addColumn<QByteArray>("image");
    QTest::addColumn<QString>("version");

    // Byte 20 is 0xda (218), which reverses to 91 as in the reverseBits rows, and the three zero
    // bytes give the three leading zeros.
    QTest::newRow("0.0.0.91") << imageWithVersionBytes(QByteArray::fromHex("da000000"))
                              << QStringLiteral("0.0.0.91");
    // Byte 23 is the first part, byte 20 the last; each is bit-reversed.
    QTest::newRow("order of the parts")
        << imageWithVersionBytes(QByteArray::fromHex("80402010")) << QStringLiteral("8.4.2.1");
    // Byte 23 0x00 gives 0, byte 22 0x01 reverses to 128, byte 21 0x7f to 254 and byte 20 0xff to
    // 255.
    QTest::newRow("large parts") << imageWithVersionBytes(QByteArray::fromHex("ff7f0100"))
                                 << QStringLiteral("0.128.254.255");
    QTest::newRow("image exactly 24 bytes")
        << imageWithVersionBytes(QByteArray::fromHex("da000000"), 24) << QStringLiteral("0.0.0.91");
    // An image one byte short of the version's end yields an empty string, as does an empty image.
    QTest::newRow("too short for the version") << QByteArray(23, '\0') << QString();
    QTest::newRow("empty") << QByteArray() << QString();
}

void TestFirmwareVersion::versionFromImage()
{
    QFETCH(QByteArray, image);
    QFETCH(QString, version);
    QCOMPARE(firmwareVersionFromImage(image), version);
}

void TestFirmwareVersion::shippedImage()
{
    QFile file(QStringLiteral(":/res/firmware-tu.bin"));
    QVERIFY2(file.open(QIODevice::ReadOnly), "the firmware image is among the resources");
    const QByteArray image = file.readAll();
    // The size check fails first if the resource is truncated or replaced, before its version is
    // read.
    QCOMPARE(image.size(), 48640);
    QCOMPARE(firmwareVersionFromImage(image), QStringLiteral("0.0.0.91"));
}

void TestFirmwareVersion::versionFromBytes()
{
    const unsigned char bytes[4] = {1, 2, 30, 255};
    // Parts come out in array order as plain decimals, with no bit reversal or reordering, unlike
    // the image reader.
    QCOMPARE(firmwareVersionFromBytes(bytes), QStringLiteral("1.2.30.255"));
    const unsigned char zero[4] = {0, 0, 0, 0};
    QCOMPARE(firmwareVersionFromBytes(zero), QStringLiteral("0.0.0.0"));
}

void TestFirmwareVersion::older_data()
{
    QTest::addColumn<QString>("version");
    QTest::addColumn<QString>("available");
    QTest::addColumn<bool>("older");

    QTest::newRow("9 is older than 91") << "0.0.0.9"
                                        << "0.0.0.91" << true;
    QTest::newRow("100 is not older than 91") << "0.0.0.100"
                                              << "0.0.0.91" << false;
    QTest::newRow("equal") << "0.0.0.91"
                           << "0.0.0.91" << false;
    QTest::newRow("unit without firmware") << "0.0.0.0"
                                           << "0.0.0.91" << true;
    QTest::newRow("first differing part decides") << "0.1.0.0"
                                                  << "0.0.9.91" << false;
    QTest::newRow("older in an early part") << "0.0.9.200"
                                            << "0.1.0.0" << true;
    QTest::newRow("numbers, not text") << "0.0.0.10"
                                       << "0.0.0.9" << false;
    QTest::newRow("nothing to compare with") << "0.0.0.91"
                                             << "" << false;
}

void TestFirmwareVersion::older()
{
    QFETCH(QString, version);
    QFETCH(QString, available);
    QFETCH(bool, older);
    QCOMPARE(isFirmwareOlder(version, available), older);
}

// The guiless main suffices because these cases build no widgets.
QTEST_GUILESS_MAIN(TestFirmwareVersion)
#include "tst_firmwareversion.moc"
