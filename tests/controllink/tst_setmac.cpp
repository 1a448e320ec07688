#include "console/mainwindow.h"
#include "database/tavikdatabaseinterface.h"
#include "link/setmacaddressform.h"
#include "link/sitesettings.h"
#include "screens/loginsplashform.h"
#include "screens/roomlayoutwizardform.h"
#include "ui_loginsplashform.h"
#include "ui_mainwindow.h"
#include "ui_setmacaddressform.h"
#include "unitsimulator.h"

#include <QApplication>
#include <QHostAddress>
#include <QLineEdit>
#include <QNetworkDatagram>
#include <QTemporaryDir>
#include <QUdpSocket>
#include <QtTest>
#include <memory>

// The factory service mode ("--setmac" as the program's first argument): the
// MAC-address form shows the MAC address of the unit that pairs and forgets
// it when the pairing times out, and gives a unit the address typed into it;
// the first-run set-up stays away.
class TestSetMac : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();
    void macAddressFollowsThePairing();
    void cursorAtTheStartOnShow();
    void sendsToThePairedUnit();
    void broadcastsWhenUnpaired();
    void sendsNothing_data();
    void sendsNothing();
    void noFirstRunSetUp();

private:
    bool startUnit(const QStringList& options);
    QLineEdit* field() const
    {
        return window->loginSplashForm->setMACAddressForm->ui->MACAddressLineEdit;
    }
    // Factory datagrams that reach this computer's own port 8083: the
    // broadcasts the form sends, never what it sends to the unit alone.
    int broadcastsHeard();

    std::unique_ptr<QTemporaryDir> data;
    std::unique_ptr<MainWindow> window;
    std::unique_ptr<UnitSimulator> unit;
    std::unique_ptr<QUdpSocket> listener;
    QList<QByteArray> heard;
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

constexpr int PAIRING_WAIT_MS = 10000;

} // namespace

void TestSetMac::initTestCase()
{
    QCoreApplication::setApplicationName(QStringLiteral("Zelvor Ondrel"));
    QVERIFY(setmac_enabled());
}

void TestSetMac::init()
{
    data = std::make_unique<QTemporaryDir>();
    QVERIFY(data->isValid());
    qputenv("XDG_DATA_HOME", data->path().toUtf8());
    window = std::make_unique<MainWindow>();
    window->show();
    QVERIFY(QTest::qWaitForWindowExposed(window.get()));
    unit = std::make_unique<UnitSimulator>();
    heard.clear();
    listener = std::make_unique<QUdpSocket>();
    QVERIFY(listener->bind(QHostAddress::AnyIPv4, 8083,
                           QUdpSocket::ShareAddress | QUdpSocket::ReuseAddressHint));
    connect(listener.get(), &QUdpSocket::readyRead, this, [this] {
        while (listener->hasPendingDatagrams()) {
            heard.append(listener->receiveDatagram().data());
        }
    });
}

void TestSetMac::cleanup()
{
    listener.reset();
    unit.reset();
    window.reset();
    data.reset();
}

bool TestSetMac::startUnit(const QStringList& options)
{
    if (!unit->start(options)) {
        qWarning().noquote() << "simulator:" << unit->lastError();
        return false;
    }
    return true;
}

int TestSetMac::broadcastsHeard()
{
    // Whatever is on its way arrives meanwhile.
    QTest::qWait(300);
    return int(heard.size());
}

void TestSetMac::macAddressFollowsThePairing()
{
    SetMACAddressForm* form = window->loginSplashForm->setMACAddressForm;
    QVERIFY(form != nullptr);
    QVERIFY(form->isVisible());
    QCOMPARE(form->ui->MACAddressLabel->text(), QStringLiteral("00:00:00:00:00:00"));

    // A unit that never names this computer: paired by each of its records,
    // timed out at each tick.
    QVERIFY(startUnit({QStringLiteral("--mac"), QStringLiteral("02:5A:4F:0A:B0:0C"),
                       QStringLiteral("--adopt"), QStringLiteral("never")}));
    QTRY_COMPARE_WITH_TIMEOUT(form->ui->MACAddressLabel->text(),
                              QStringLiteral("02:5a:4f:0a:b0:0c"), 10000);
    QTRY_COMPARE_WITH_TIMEOUT(form->ui->MACAddressLabel->text(),
                              QStringLiteral("00:00:00:00:00:00"), 5000);
}

void TestSetMac::cursorAtTheStartOnShow()
{
    SetMACAddressForm* form = window->loginSplashForm->setMACAddressForm;
    field()->setText(prefix() + QStringLiteral(":0a:0b"));
    field()->setCursorPosition(9);
    form->hide();
    form->show();
    QCOMPARE(field()->cursorPosition(), 0);
}

void TestSetMac::sendsToThePairedUnit()
{
    QVERIFY(startUnit({}));
    QTRY_VERIFY_WITH_TIMEOUT(window->pairedWithQHostAddress().toString() == unit->address(),
                             PAIRING_WAIT_MS);
    // Typed in upper case: the block is compared in lower case.
    const QString typed = prefix().toUpper() + QStringLiteral(":0A:B0");
    field()->setText(typed);
    QVERIFY(field()->hasAcceptableInput());
    window->loginSplashForm->setMACAddressForm->ui->setMACAddressButton->click();

    QTRY_COMPARE(unit->status(QStringLiteral("mac-received")), QStringLiteral("1"));
    QCOMPARE(unit->status(QStringLiteral("mac")), typed.toLower());
    QCOMPARE(unit->status(QStringLiteral("mac-ignored")), QStringLiteral("0"));
    // To the unit alone: nothing was broadcast.
    QCOMPARE(broadcastsHeard(), 0);
    QCOMPARE(unit->status(QStringLiteral("mac-received")), QStringLiteral("1"));
    // The field is ready for the next unit.
    QCOMPARE(field()->text(), QStringLiteral(":::::"));
    QCOMPARE(field()->cursorPosition(), 0);
}

void TestSetMac::broadcastsWhenUnpaired()
{
    // A unit that never answers: nothing pairs.
    QVERIFY(startUnit({QStringLiteral("--answer"), QStringLiteral("none"),
                       QStringLiteral("--adopt"), QStringLiteral("never")}));
    QTRY_VERIFY(unit->status(QStringLiteral("received")).toInt() >= 1);
    QCOMPARE(window->pairedWithQHostAddress().toString(), QStringLiteral("0.0.0.0"));
    field()->setText(prefix() + QStringLiteral(":0c:0d"));
    // Return in the field does what the button does.
    QTest::keyClick(field(), Qt::Key_Return);

    QTRY_COMPARE(unit->status(QStringLiteral("mac-received")), QStringLiteral("1"));
    QCOMPARE(unit->status(QStringLiteral("mac")), prefix() + QStringLiteral(":0c:0d"));
    // One broadcast address in this namespace: one datagram, heard here too.
    QCOMPARE(broadcastsHeard(), 1);
    QCOMPARE(heard.at(0).toHex(),
             (prefixBytes() + QByteArray::fromHex("0c0d") + QByteArray("ZOLM")).toHex());
    QCOMPARE(field()->text(), QStringLiteral(":::::"));
    QCOMPARE(field()->cursorPosition(), 0);
}

void TestSetMac::sendsNothing_data()
{
    QTest::addColumn<QString>("typed");
    QTest::addColumn<bool>("paired");
    const int first = prefix().left(2).toInt(nullptr, 16);
    const QString outside =
        QStringLiteral("%1").arg((first + 1) & 0xff, 2, 16, QLatin1Char('0')) + prefix().mid(2);
    QTest::newRow("outside the block, paired") << outside + QStringLiteral(":0a:0b") << true;
    QTest::newRow("outside the block, unpaired") << outside + QStringLiteral(":0a:0b") << false;
    QTest::newRow("a blank digit") << prefix() + QStringLiteral(":0a:0") << true;
    QTest::newRow("an empty field") << QString() << false;
}

void TestSetMac::sendsNothing()
{
    QFETCH(QString, typed);
    QFETCH(bool, paired);
    if (paired) {
        QVERIFY(startUnit({}));
        QTRY_VERIFY_WITH_TIMEOUT(window->pairedWithQHostAddress().toString() == unit->address(),
                                 PAIRING_WAIT_MS);
    } else {
        QVERIFY(startUnit({QStringLiteral("--answer"), QStringLiteral("none"),
                           QStringLiteral("--adopt"), QStringLiteral("never")}));
    }
    field()->setText(typed);
    const QString shown = field()->text();
    window->loginSplashForm->setMACAddressForm->ui->setMACAddressButton->click();
    QTest::keyClick(field(), Qt::Key_Return);

    QCOMPARE(broadcastsHeard(), 0);
    QCOMPARE(unit->status(QStringLiteral("mac-received")), QStringLiteral("0"));
    QCOMPARE(unit->status(QStringLiteral("mac-ignored")), QStringLiteral("0"));
    // The text stays for correction.
    QCOMPARE(field()->text(), shown);
}

void TestSetMac::noFirstRunSetUp()
{
    // A database without stations, shown on the teacher page: the service
    // technician is not led into the room set-up.
    LoginSplashForm* login = window->loginSplashForm;
    QCOMPARE(window->db->getStationCount(), 0);
    login->ui->stackedWidget->setCurrentWidget(login->ui->teacherPage);
    login->hide();
    login->show();
    login->showEvent(nullptr);
    QVERIFY(login->isVisible());
    QVERIFY(window->currentDialog == nullptr);
    QVERIFY(window->roomLayoutWizardForm->isHidden());
    QVERIFY(window->ui->centralWidget->isHidden());
    QCOMPARE(login->ui->stackedWidget->currentWidget(), login->ui->teacherPage);
    QVERIFY(login->setMACAddressForm->isVisible());
}

int main(int argc, char* argv[])
{
    // The program's own argument list carries the switch; Qt Test gets the
    // test's arguments.
    char setmac[] = "--setmac";
    char* programArguments[] = {argv[0], setmac, nullptr};
    int programArgumentCount = 2;
    QApplication app(programArgumentCount, programArguments);
    TestSetMac test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_setmac.moc"
