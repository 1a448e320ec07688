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
    QTest::addColumn<QSize>("workArea");
    QTest::addColumn<qreal>("factor");
    QTest::addColumn<bool>("asksDesktop");
    // Variables that the debug log must name, as taken or not followed.
    QTest::addColumn<QStringList>("noted");

    const QSize fullHd(1920, 1080);
    const QSize qhd(2560, 1440);
    const QSize uhd(3840, 2160);
    const QStringList none;
    QTest::newRow("no desktop") << none << 0 << QSize() << 1.0 << true << none;
    QTest::newRow("ordinary desktop") << none << 96 << fullHd << 1.0 << true << none;
    QTest::newRow("a quarter more stays at one") << none << 120 << qhd << 1.0 << true << none;
    QTest::newRow("one and a half rounds up to two") << none << 144 << qhd << 2.0 << true << none;
    QTest::newRow("twice the scale") << none << 192 << uhd << 2.0 << true << none;
    QTest::newRow("three times the scale") << none << 288 << uhd << 3.0 << true << none;
    QTest::newRow("four times is taken as three") << none << 384 << uhd << 3.0 << true << none;
    // The window fits: 1024 x 685 window pixels at the factor.
    QTest::newRow("one and a half on full HD fits at one")
        << none << 144 << fullHd << 1.0 << true << none;
    QTest::newRow("twice on full HD fits at one") << none << 192 << fullHd << 1.0 << true << none;
    QTest::newRow("three times on QHD fits at two") << none << 288 << qhd << 2.0 << true << none;
    QTest::newRow("a work area the window just fits")
        << none << 192 << QSize(2048, 1370) << 2.0 << true << none;
    QTest::newRow("a work area one pixel short")
        << none << 192 << QSize(2048, 1369) << 1.0 << true << none;
    // What desktops and users set.
    QTest::newRow("the user's font resolution is the desktop's")
        << QStringList{"QT_FONT_DPI=192"} << 96 << uhd << 2.0 << true << QStringList{"QT_FONT_DPI"};
    QTest::newRow("KDE Plasma at twice the scale")
        << QStringList{"QT_AUTO_SCREEN_SCALE_FACTOR=0", "QT_SCREEN_SCALE_FACTORS=DP-1=2;"} << 192
        << uhd << 2.0 << true
        << QStringList{"QT_AUTO_SCREEN_SCALE_FACTOR", "QT_SCREEN_SCALE_FACTORS"};
    QTest::newRow("KDE Plasma at twice the scale on full HD")
        << QStringList{"QT_AUTO_SCREEN_SCALE_FACTOR=0", "QT_SCREEN_SCALE_FACTORS=DP-1=2;"} << 192
        << fullHd << 1.0 << true
        << QStringList{"QT_AUTO_SCREEN_SCALE_FACTOR", "QT_SCREEN_SCALE_FACTORS"};
    QTest::newRow("screen factors replace the desktop's")
        << QStringList{"QT_SCREEN_SCALE_FACTORS=DP-1=2"} << 96 << uhd << 2.0 << true
        << QStringList{"QT_SCREEN_SCALE_FACTORS"};
    QTest::newRow("screen factors in the screens' order")
        << QStringList{"QT_SCREEN_SCALE_FACTORS=2;1"} << 96 << uhd << 2.0 << true
        << QStringList{"QT_SCREEN_SCALE_FACTORS"};
    QTest::newRow("another screen's factor")
        << QStringList{"QT_SCREEN_SCALE_FACTORS=HDMI-1=2"} << 96 << uhd << 1.0 << true
        << QStringList{"QT_SCREEN_SCALE_FACTORS"};
    QTest::newRow("a screen factor of one and a half rounds as the desktop's")
        << QStringList{"QT_SCREEN_SCALE_FACTORS=DP-1=1.5"} << 96 << qhd << 2.0 << true
        << QStringList{"QT_SCREEN_SCALE_FACTORS"};
    QTest::newRow("the user's scale factor multiplies")
        << QStringList{"QT_SCALE_FACTOR=1.5"} << 192 << uhd << 3.0 << true
        << QStringList{"QT_SCALE_FACTOR"};
    QTest::newRow("the user's scale factor 1 keeps the desktop's")
        << QStringList{"QT_SCALE_FACTOR=1"} << 192 << uhd << 2.0 << true
        << QStringList{"QT_SCALE_FACTOR"};
    QTest::newRow("the user's scale factor counts for the fit")
        << QStringList{"QT_SCALE_FACTOR=1.5"} << 192 << qhd << 1.5 << true
        << QStringList{"QT_SCALE_FACTOR"};
    QTest::newRow("never below one") << QStringList{"QT_SCALE_FACTOR=0.5"} << 96 << fullHd << 1.0
                                     << true << QStringList{"QT_SCALE_FACTOR"};
    QTest::newRow("a rounding policy is not followed")
        << QStringList{"QT_SCALE_FACTOR_ROUNDING_POLICY=PassThrough"} << 96 << fullHd << 1.0 << true
        << QStringList{"QT_SCALE_FACTOR_ROUNDING_POLICY"};
    QTest::newRow("an adjustment policy is not followed")
        << QStringList{"QT_DPI_ADJUSTMENT_POLICY=DontAdjustDpi"} << 192 << uhd << 2.0 << true
        << QStringList{"QT_DPI_ADJUSTMENT_POLICY"};
    QTest::newRow("scaling turned off") << QStringList{"QT_ENABLE_HIGHDPI_SCALING=0"} << 192 << uhd
                                        << 1.0 << false << QStringList{"QT_ENABLE_HIGHDPI_SCALING"};
    QTest::newRow("scaling turned off, the user's factor still multiplies")
        << QStringList{"QT_ENABLE_HIGHDPI_SCALING=0", "QT_SCALE_FACTOR=2"} << 192 << uhd << 2.0
        << false << QStringList{"QT_ENABLE_HIGHDPI_SCALING", "QT_SCALE_FACTOR"};
}

void TestStartup::screenScaling()
{
    QFETCH(QStringList, environment);
    QFETCH(int, desktopDpi);
    QFETCH(QSize, workArea);
    QFETCH(qreal, factor);
    QFETCH(bool, asksDesktop);
    QFETCH(QStringList, noted);

    QProcessEnvironment env;
    for (const QString& entry : environment) {
        env.insert(entry.section(QLatin1Char('='), 0, 0), entry.section(QLatin1Char('='), 1));
    }
    bool asked = false;
    const ScreenScaling plan = planScreenScaling(env, [&asked, desktopDpi, workArea] {
        asked = true;
        DesktopScale desktop;
        desktop.dotsPerInch = desktopDpi;
        desktop.workArea = QRect(QPoint(0, 0), workArea);
        desktop.screenName = QStringLiteral("DP-1");
        return desktop;
    });
    QCOMPARE(plan.factor, factor);
    // Text at one point per window pixel, whatever the factor.
    QCOMPARE(plan.fontDpi, QByteArray::number(ONE_POINT_PER_PIXEL));
    // The desktop is asked only when its scale matters.
    QCOMPARE(asked, asksDesktop);
    const QString notes = plan.notes.join(QLatin1Char('\n'));
    for (const QString& variable : noted) {
        QVERIFY2(notes.contains(variable), qPrintable(notes));
    }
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
    QTest::newRow("239") << 239 << 2;
    QTest::newRow("240") << 240 << 3;
    QTest::newRow("288") << 288 << 3;
    QTest::newRow("384 is taken as 3") << 384 << 3;
}

void TestStartup::desktopScaleFactor()
{
    QFETCH(int, dpi);
    QFETCH(int, factor);
    QCOMPARE(::desktopScaleFactor(dpi), factor);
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
    QCOMPARE(DesktopScale::xftDotsPerInch(resources.constData()), dpi);
}

QTEST_GUILESS_MAIN(TestStartup)
#include "tst_startup.moc"
