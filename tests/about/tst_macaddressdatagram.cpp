#include "link/macaddressdatagram.h"
#include "link/sitesettings.h"
#include "macprefix.h"

#include <QtTest>

// What the factory form sends for what the technician typed: the six octets
// in the order typed, then "ZOLM", or nothing. The block is the build's own
// setting, read here, never copied.
class TestMacAddressDatagram : public QObject {
    Q_OBJECT

private slots:
    void rule_data();
    void rule();
};

namespace {

// The prefix with its letters in upper case.
QString upperPrefix()
{
    return macPrefix().toUpper();
}

} // namespace

void TestMacAddressDatagram::rule_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QByteArray>("datagram");

    const QByteArray tag("ZOLM");
    const QByteArray inside = macPrefixBytes() + QByteArray::fromHex("0a0c") + tag;
    QTest::newRow("inside, lower case") << macPrefix() + ":0a:0c" << inside;
    QTest::newRow("inside, upper case") << upperPrefix() + ":0A:0C" << inside;
    QTest::newRow("inside, mixed case") << macPrefix() + ":0A:0c" << inside;
    QTest::newRow("last octets ff")
        << macPrefix() + ":ff:FF" << macPrefixBytes() + QByteArray::fromHex("ffff") + tag;
    QTest::newRow("last octets 00")
        << macPrefix() + ":00:00" << macPrefixBytes() + QByteArray::fromHex("0000") + tag;
    QTest::newRow("outside the block") << otherMacPrefix() + ":0a:0c" << QByteArray();
    QTest::newRow("the block as the last octets")
        << QStringLiteral("00:00:") + macPrefix() << QByteArray();
    QTest::newRow("a blank digit") << macPrefix() + ":0a:0" << QByteArray();
    QTest::newRow("the mask's blank shown") << macPrefix() + ":0a:0_" << QByteArray();
    QTest::newRow("empty field as the mask leaves it") << QStringLiteral(":::::") << QByteArray();
    QTest::newRow("nothing") << QString() << QByteArray();
    QTest::newRow("a seventh octet") << macPrefix() + ":0a:0c:01" << QByteArray();
    QTest::newRow("not hexadecimal") << macPrefix() + ":0g:0c" << QByteArray();
}

void TestMacAddressDatagram::rule()
{
    QFETCH(QString, text);
    QFETCH(QByteArray, datagram);
    const QByteArray made = macAddressDatagram(text, macPrefix());
    QCOMPARE(made.toHex(), datagram.toHex());
    if (!made.isEmpty()) {
        QCOMPARE(made.size(), MAC_ADDRESS_DATAGRAM_SIZE);
        QCOMPARE(made.right(4), QByteArray("ZOLM"));
    }
}

QTEST_MAIN(TestMacAddressDatagram)
#include "tst_macaddressdatagram.moc"
