#include "console/desktopscale.h"
#include "console/desktopshortcut.h"
#include "console/ownaddress.h"
#include "console/startup.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QtEndian>
#include <QtMath>
#include <QtTest>
#include <memory>

// What the program does before its window exists: the per-user data
// directory and the once-per-user desktop alias, the screen scaling and font
// resolution, and the rule that tells this computer's own addresses.
class TestStartup : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();

    void ownAddress_data();
    void ownAddress();

    void desktopEntryStartsTheProgram();
    void desktopEntryQuotesTheProgramPath_data();
    void desktopEntryQuotesTheProgramPath();
    void desktopEntryRefusesWhatItCannotWrite();

    void firstStartMakesDataDirectoryAliasAndMarker();
    void aliasIsMadeOncePerUser();
    void noDesktopDirectoryStillSetsTheMarker();

    void screenScaling_data();
    void screenScaling();
    void desktopScaleFactor_data();
    void desktopScaleFactor();
    void xftResolution_data();
    void xftResolution();

private:
    QString desktopDirectory() const { return home->path() + QStringLiteral("/Desktop"); }
    QString dataDirectory() const
    {
        return home->path() + QStringLiteral("/.local/share/Zelvor Ondrel");
    }
    QString aliasPath() const
    {
        return desktopDirectory() + QStringLiteral("/Zelvor Ondrel.desktop");
    }

    std::unique_ptr<QTemporaryDir> home;
};

void TestStartup::initTestCase()
{
    QCoreApplication::setApplicationName(QStringLiteral("Zelvor Ondrel"));
}

void TestStartup::init()
{
    // Every case starts as a user who has never run the program.
    home = std::make_unique<QTemporaryDir>();
    QVERIFY(home->isValid());
    qputenv("HOME", home->path().toUtf8());
    qputenv("XDG_DATA_HOME", (home->path() + QStringLiteral("/.local/share")).toUtf8());
    qputenv("XDG_CONFIG_HOME", (home->path() + QStringLiteral("/.config")).toUtf8());
}

void TestStartup::cleanup()
{
    home.reset();
}

void TestStartup::ownAddress_data()
{
    QTest::addColumn<QByteArray>("address");
    QTest::addColumn<bool>("own");

    QTest::newRow("an interface address") << QByteArray::fromHex("0ad50001") << true;
    QTest::newRow("loopback") << QByteArray::fromHex("7f000001") << true;
    QTest::newRow("the unit") << QByteArray::fromHex("0ad50002") << false;
    QTest::newRow("another network") << QByteArray::fromHex("c0a80001") << false;
    QTest::newRow("0.0.0.0 is never one") << QByteArray::fromHex("00000000") << false;
    QTest::newRow("octets in network order") << QByteArray::fromHex("01000d0a") << false;
    QTest::newRow("IPv4 entry given as mapped IPv6") << QByteArray::fromHex("0a000005") << true;
}

void TestStartup::ownAddress()
{
    QFETCH(QByteArray, address);
    QFETCH(bool, own);
    const QList<QHostAddress> local = {
        QHostAddress(QStringLiteral("127.0.0.1")), QHostAddress(QStringLiteral("10.213.0.1")),
        QHostAddress(QStringLiteral("::1")), QHostAddress(QStringLiteral("fe80::1")),
        QHostAddress(QStringLiteral("::ffff:10.0.0.5"))};
    QCOMPARE(isAmongAddresses(reinterpret_cast<const unsigned char*>(address.constData()), local),
             own);
    // The same address as the value a received datagram's sender gives.
    QCOMPARE(isAmongAddresses(qFromBigEndian<quint32>(address.constData()), local), own);
    // With no address list nothing is one of ours.
    QVERIFY(!isAmongAddresses(reinterpret_cast<const unsigned char*>(address.constData()), {}));
}

namespace {

constexpr int ONE_POINT_PER_PIXEL = 72;

QString readText(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        return QString();
    }
    return QString::fromUtf8(file.readAll());
}

QString keyOf(const QString& entry, const QString& key)
{
    const QStringList lines = entry.split(QLatin1Char('\n'));
    for (const QString& line : lines) {
        if (line.startsWith(key + QLatin1Char('='))) {
            return line.mid(key.size() + 1);
        }
    }
    return QString();
}

} // namespace

void TestStartup::desktopEntryStartsTheProgram()
{
    QVERIFY(QDir().mkpath(desktopDirectory()));
    const QByteArray alias = aliasPath().toUtf8();
    QVERIFY(createDesktopShortcut(alias.constData(), "/opt/zelvor/bin/zelvor-ondrel"));

    const QString entry = readText(aliasPath());
    QVERIFY(entry.startsWith(QStringLiteral("[Desktop Entry]\n")));
    QCOMPARE(keyOf(entry, QStringLiteral("Type")), QStringLiteral("Application"));
    QCOMPARE(keyOf(entry, QStringLiteral("Name")), QStringLiteral("Zelvor Ondrel"));
    QCOMPARE(keyOf(entry, QStringLiteral("Exec")),
             QStringLiteral("\"/opt/zelvor/bin/zelvor-ondrel\""));
    QCOMPARE(keyOf(entry, QStringLiteral("TryExec")),
             QStringLiteral("/opt/zelvor/bin/zelvor-ondrel"));
    // File managers launch only entries that are executable.
    QVERIFY(QFileInfo(aliasPath()).isExecutable());
}

void TestStartup::desktopEntryQuotesTheProgramPath_data()
{
    QTest::addColumn<QString>("target");
    QTest::addColumn<QString>("exec");

    QTest::newRow("spaces") << "/home/a b/Zelvor Ondrel/zelvor-ondrel"
                            << "\"/home/a b/Zelvor Ondrel/zelvor-ondrel\"";
    QTest::newRow("field code sign") << "/opt/100%/zo"
                                     << "\"/opt/100%%/zo\"";
    QTest::newRow("dollar, quote and backquote") << "/opt/$x/\"q\"/`c`"
                                                 << "\"/opt/\\\\$x/\\\\\"q\\\\\"/\\\\`c\\\\`\"";
    QTest::newRow("backslash") << "/opt/a\\b"
                               << "\"/opt/a\\\\\\\\b\"";
}

void TestStartup::desktopEntryQuotesTheProgramPath()
{
    QFETCH(QString, target);
    QFETCH(QString, exec);
    QVERIFY(QDir().mkpath(desktopDirectory()));
    const QByteArray alias = aliasPath().toUtf8();
    const QByteArray targetBytes = target.toUtf8();
    QVERIFY(createDesktopShortcut(alias.constData(), targetBytes.constData()));
    QCOMPARE(keyOf(readText(aliasPath()), QStringLiteral("Exec")), exec);
}

void TestStartup::desktopEntryRefusesWhatItCannotWrite()
{
    // No desktop directory: nothing is made.
    const QByteArray alias = aliasPath().toUtf8();
    QVERIFY(!createDesktopShortcut(alias.constData(), "/opt/zo"));
    QVERIFY(!QFile::exists(aliasPath()));

    QVERIFY(QDir().mkpath(desktopDirectory()));
    // A line break would start a new key of the file.
    QVERIFY(!createDesktopShortcut(alias.constData(), "/opt/zo\nExec=/bin/sh"));
    QVERIFY(!QFile::exists(aliasPath()));
    QVERIFY(!createDesktopShortcut(alias.constData(), ""));
}

void TestStartup::firstStartMakesDataDirectoryAliasAndMarker()
{
    QVERIFY(QDir().mkpath(desktopDirectory()));
    QVERIFY(!QFileInfo::exists(dataDirectory()));

    prepareUserDataDirectory();

    QVERIFY(QFileInfo(dataDirectory()).isDir());
    const QFileInfo marker(dataDirectory() + QStringLiteral("/firstrun"));
    QVERIFY(marker.isFile());
    QCOMPARE(marker.size(), qint64(0));
    const QString entry = readText(aliasPath());
    QVERIFY2(!entry.isEmpty(), "the desktop entry is made on the first start");
    QCOMPARE(keyOf(entry, QStringLiteral("TryExec")), QCoreApplication::applicationFilePath());
}

void TestStartup::aliasIsMadeOncePerUser()
{
    QVERIFY(QDir().mkpath(desktopDirectory()));
    prepareUserDataDirectory();
    QVERIFY(QFile::exists(aliasPath()));

    // The user removed the alias; the next start does not bring it back.
    QVERIFY(QFile::remove(aliasPath()));
    prepareUserDataDirectory();
    QVERIFY(!QFile::exists(aliasPath()));
    QVERIFY(QFile::exists(dataDirectory() + QStringLiteral("/firstrun")));
}

void TestStartup::noDesktopDirectoryStillSetsTheMarker()
{
    prepareUserDataDirectory();
    QVERIFY(!QFileInfo::exists(desktopDirectory()));
    QVERIFY(QFile::exists(dataDirectory() + QStringLiteral("/firstrun")));
}

void TestStartup::screenScaling_data()
{
    QTest::addColumn<QStringList>("environment");
    QTest::addColumn<int>("desktopDpi");
    QTest::addColumn<QByteArray>("fontDpi");
    QTest::addColumn<QByteArray>("dpiAdjustment");
    QTest::addColumn<bool>("asksDesktop");

    const QByteArray adjust("AdjustDpi");
    QTest::newRow("no desktop resolution")
        << QStringList() << 0 << QByteArray("72") << adjust << true;
    QTest::newRow("ordinary desktop") << QStringList() << 96 << QByteArray("72") << adjust << true;
    QTest::newRow("a quarter more stays at one")
        << QStringList() << 120 << QByteArray("72") << adjust << true;
    QTest::newRow("one and a half rounds to two")
        << QStringList() << 144 << QByteArray("144") << adjust << true;
    QTest::newRow("twice the scale") << QStringList() << 192 << QByteArray("144") << adjust << true;
    QTest::newRow("three times the scale")
        << QStringList() << 288 << QByteArray("216") << adjust << true;
    // The user's own settings win.
    QTest::newRow("user's font resolution") << QStringList{QStringLiteral("QT_FONT_DPI=120")} << 192
                                            << QByteArray() << QByteArray() << false;
    QTest::newRow("user's scale factor on an ordinary desktop")
        << QStringList{QStringLiteral("QT_SCALE_FACTOR=2")} << 96 << QByteArray("72") << adjust
        << true;
    QTest::newRow("user's adjustment policy")
        << QStringList{QStringLiteral("QT_DPI_ADJUSTMENT_POLICY=DontAdjustDpi")} << 192
        << QByteArray("144") << QByteArray() << true;
    QTest::newRow("automatic scaling turned off")
        << QStringList{QStringLiteral("QT_AUTO_SCREEN_SCALE_FACTOR=0")} << 192 << QByteArray("72")
        << adjust << false;
    QTest::newRow("high-density scaling turned off")
        << QStringList{QStringLiteral("QT_ENABLE_HIGHDPI_SCALING=0")} << 192 << QByteArray("72")
        << adjust << false;
}

void TestStartup::screenScaling()
{
    QFETCH(QStringList, environment);
    QFETCH(int, desktopDpi);
    QFETCH(QByteArray, fontDpi);
    QFETCH(QByteArray, dpiAdjustment);
    QFETCH(bool, asksDesktop);

    QProcessEnvironment env;
    for (const QString& entry : environment) {
        env.insert(entry.section(QLatin1Char('='), 0, 0), entry.section(QLatin1Char('='), 1));
    }
    bool asked = false;
    const ScreenScaling plan = planScreenScaling(env, [&asked, desktopDpi] {
        asked = true;
        return desktopDpi;
    });
    QCOMPARE(plan.fontDpi, fontDpi);
    QCOMPARE(plan.dpiAdjustment, dpiAdjustment);
    // The desktop is asked only when its scale matters.
    QCOMPARE(asked, asksDesktop);
}

void TestStartup::desktopScaleFactor_data()
{
    QTest::addColumn<int>("dpi");
    QTest::addColumn<int>("factor");
    QTest::newRow("unknown") << 0 << 1;
    QTest::newRow("72") << 72 << 1;
    QTest::newRow("96") << 96 << 1;
    QTest::newRow("143") << 143 << 1;
    QTest::newRow("144") << 144 << 2;
    QTest::newRow("192") << 192 << 2;
    QTest::newRow("240") << 240 << 3;
    QTest::newRow("288") << 288 << 3;
    QTest::newRow("384 is taken as 3") << 384 << 3;
}

void TestStartup::desktopScaleFactor()
{
    QFETCH(int, dpi);
    QFETCH(int, factor);
    QCOMPARE(::desktopScaleFactor(dpi), factor);
    // The font resolution the plan sets makes Qt find that factor when it
    // rounds up: 72 dots per inch at each step of the factor, against its 96.
    const qreal found = ONE_POINT_PER_PIXEL * factor / 96.0;
    QCOMPARE(qCeil(found), factor);
}

void TestStartup::xftResolution_data()
{
    QTest::addColumn<QByteArray>("resources");
    QTest::addColumn<int>("dpi");
    QTest::newRow("none") << QByteArray() << 0;
    QTest::newRow("twice the scale") << QByteArray("Xft.dpi:\t192\n") << 192;
    QTest::newRow("among others")
        << QByteArray("Xcursor.size:\t24\nXft.antialias:\t1\nXft.dpi:\t144\nXft.hinting:\t1\n")
        << 144;
    QTest::newRow("blanks and a fraction") << QByteArray("  Xft.dpi :  120.4 ") << 120;
    QTest::newRow("another resource's value") << QByteArray("Xft.dpiScale:\t2\n") << 0;
    QTest::newRow("not a number") << QByteArray("Xft.dpi:\tlarge\n") << 0;
    QTest::newRow("negative") << QByteArray("Xft.dpi:\t-96\n") << 0;
}

void TestStartup::xftResolution()
{
    QFETCH(QByteArray, resources);
    QFETCH(int, dpi);
    QCOMPARE(xftDotsPerInch(resources.constData()), dpi);
}

QTEST_GUILESS_MAIN(TestStartup)
#include "tst_startup.moc"
