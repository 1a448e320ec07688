#include "console/mainwindow.h"
#include "link/setmacaddressform.h"
#include "screens/loginsplashform.h"
#include "ui_setmacaddressform.h"
#include "unitsimulator.h"

#include <QApplication>
#include <QTemporaryDir>
#include <QtTest>
#include <memory>

// The factory service mode ("--setmac" as the program's first argument): the
// MAC-address form shows the MAC address of the unit that pairs and forgets
// it when the pairing times out.
class TestSetMac : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void macAddressFollowsThePairing();
};

void TestSetMac::initTestCase()
{
    QCoreApplication::setApplicationName(QStringLiteral("Zelvor Ondrel"));
    QVERIFY(setmac_enabled());
}

void TestSetMac::macAddressFollowsThePairing()
{
    QTemporaryDir data;
    qputenv("XDG_DATA_HOME", data.path().toUtf8());
    MainWindow window;
    window.show();
    SetMACAddressForm* form = window.loginSplashForm->setMACAddressForm;
    QVERIFY(form != nullptr);
    QVERIFY(form->isVisible());
    QCOMPARE(form->ui->MACAddressLabel->text(), QStringLiteral("00:00:00:00:00:00"));

    // A unit that never names this computer: paired by each of its records,
    // timed out at each tick.
    UnitSimulator unit;
    QVERIFY2(unit.start({QStringLiteral("--mac"), QStringLiteral("02:5A:4F:0A:B0:0C"),
                         QStringLiteral("--adopt"), QStringLiteral("never")}),
             qPrintable(unit.lastError()));
    QTRY_COMPARE_WITH_TIMEOUT(form->ui->MACAddressLabel->text(),
                              QStringLiteral("02:5a:4f:0a:b0:0c"), 10000);
    QTRY_COMPARE_WITH_TIMEOUT(form->ui->MACAddressLabel->text(),
                              QStringLiteral("00:00:00:00:00:00"), 5000);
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
