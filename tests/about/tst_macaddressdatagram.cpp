#include "link/macaddressdatagram.h"
#include "link/sitesettings.h"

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

QString prefix()
{
    return QString::fromLatin1(sitesettings::MAC_ADDRESS_PREFIX);
}

// The prefix's four octets as bytes.
QByteArray prefixBytes()
{
    QByteArray bytes;
    for (const QString& octet : prefix().split(QLatin1Char(':'))) {
        bytes.append(char(octet.toUInt(nullptr, 16)));
    }
    return bytes;
}

// The prefix with its letters in upper case.
QString upperPrefix()
{
    return prefix().toUpper();
}

// A prefix whose first octet differs: outside the block.
QString otherPrefix()
{
    const int first = prefix().left(2).toInt(nullptr, 16);
    return QStringLiteral("%1").arg((first + 1) & 0xff, 2, 16, QLatin1Char('0')) + prefix().mid(2);
}

} // namespace

void TestMacAddressDatagram::rule_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QByteArray>("datagram");

    const QByteArray tag("ZOLM");
    const QByteArray inside = prefixBytes() + QByteArray::fromHex("0a0c") + tag;
    QTest::newRow("inside, lower case") << prefix() + ":0a:0c" << inside;
    QTest::newRow("inside, upper case") << upperPrefix() + ":0A:0C" << inside;
    QTest::newRow("inside, mixed case") << prefix() + ":0A:0c" << inside;
    QTest::newRow("last octets ff")
        << prefix() + ":ff:FF" << prefixBytes() + QByteArray::fromHex("ffff") + tag;
    QTest::newRow("last octets 00")
        << prefix() + ":00:00" << prefixBytes() + QByteArray::fromHex("0000") + tag;
    QTest::newRow("outside the block") << otherPrefix() + ":0a:0c" << QByteArray();
    QTest::newRow("the block as the last octets")
        << QStringLiteral("00:00:") + prefix() << QByteArray();
    QTest::newRow("a blank digit") << prefix() + ":0a:0" << QByteArray();
    QTest::newRow("the mask's blank shown") << prefix() + ":0a:0_" << QByteArray();
    QTest::newRow("empty field as the mask leaves it") << QStringLiteral(":::::") << QByteArray();
    QTest::newRow("nothing") << QString() << QByteArray();
    QTest::newRow("a seventh octet") << prefix() + ":0a:0c:01" << QByteArray();
    QTest::newRow("not hexadecimal") << prefix() + ":0g:0c" << QByteArray();
}

void TestMacAddressDatagram::rule()
{
    QFETCH(QString, text);
    QFETCH(QByteArray, datagram);
    const QByteArray made = macAddressDatagram(text, prefix());
    QCOMPARE(made.toHex(), datagram.toHex());
    if (!made.isEmpty()) {
        QCOMPARE(made.size(), MAC_ADDRESS_DATAGRAM_SIZE);
        QCOMPARE(made.right(4), QByteArray("ZOLM"));
    }
}

QTEST_MAIN(TestMacAddressDatagram)
#include "tst_macaddressdatagram.moc"
