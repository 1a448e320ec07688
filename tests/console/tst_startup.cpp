/*
 * Tests what the program settles before any window exists. init points HOME and the XDG variables
 * at a fresh temporary directory, so each first-start case sees a user who has never run the
 * program and checks the data directory, the firstrun marker and the desktop entry. Helpers read
 * that entry back, look up its keys and have desktop-file-validate judge it. The scaling cases
 * call planScreenScaling with an environment, an argument list, a plugin flag and a callback that
 * answers for an X display. They then check the chosen platform, the factor, the font resolution,
 * the notes and the warnings in the returned plan. Address matching, the resolution-to-factor
 * rounding and Xft.dpi parsing are checked table by table.
 */
#include "console/desktopscale.h"
#include "console/desktopshortcut.h"
#include "console/ownaddress.h"
#include "console/screenscaling.h"
#include "console/startup.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QtEndian>
#include <QtTest>
#include <cmath>
#include <memory>
#include <optional>

// Lets QMargins travel in the QVariant frame column, through QVariant::fromValue and
// value<QMargins>().
Q_DECLARE_METATYPE(QMargins)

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
    void launcherStartsTheInstalledProgram_data();
    void launcherStartsTheInstalledProgram();

    void firstStartMakesDataDirectoryAliasAndMarker();
    void aliasIsMadeOncePerUser();
    void noDesktopDirectoryStillSetsTheMarker();

    void screenScaling_data();
    void screenScaling();
    void platformAndScaling_data();
    void platformAndScaling();
    void displayThatDoesNotAnswer_data();
    void displayThatDoesNotAnswer();
    void userFactorOnlyWhenSane_data();
    void userFactorOnlyWhenSane();
    void desktopScaleFactor_data();
    void desktopScaleFactor();
    void xftResolution_data();
    void xftResolution();

private:
    // These paths follow the fake home, so they match what the code under test computes only after
    // init has set HOME and the XDG variables.
    QString desktopDirectory() const { return home->path() + QStringLiteral("/Desktop"); }
    QString dataDirectory() const
    {
        // XDG_DATA_HOME as init sets it, followed by the application name that initTestCase sets.
        return home->path() + QStringLiteral("/.local/share/Zelvor Ondrel");
    }
    QString aliasPath() const
    {
        return desktopDirectory() + QStringLiteral("/Zelvor Ondrel.desktop");
    }

    // Made anew for each case in init and dropped in cleanup; the QTemporaryDir owns the directory
    // that serves as the user's home.
    std::unique_ptr<QTemporaryDir> home;
};

void TestStartup::initTestCase()
{
    // The application name becomes part of the per-user data path, so dataDirectory only matches
    // once this has run.
    QCoreApplication::setApplicationName(QStringLiteral("Zelvor Ondrel"));
}

void TestStartup::init()
{
    // Every case starts as a user who has never run the program.
    home = std::make_unique<QTemporaryDir>();
    QVERIFY(home->isValid());
    // All three variables point into the new directory, so QStandardPaths and the desktop lookup
    // resolve there and no case touches the real account.
    qputenv("HOME", home->path().toUtf8());
    qputenv("XDG_DATA_HOME", (home->path() + QStringLiteral("/.local/share")).toUtf8());
    qputenv("XDG_CONFIG_HOME", (home->path() + QStringLiteral("/.config")).toUtf8());
}

void TestStartup::cleanup()
{
    // Destroying the QTemporaryDir removes it with everything the case wrote; the environment
    // keeps naming the removed path until the next init replaces it.
    home.reset();
}

void TestStartup::ownAddress_data()
{
    // Each address is four raw bytes, written in hex in network order; the list in ownAddress
    // decides which of them count as ours.
    QTest::addColumn<QByteArray>("address");
    QTest::addColumn<bool>("own");

    QTest::newRow("an interface address") << QByteArray::fromHex("0ad50001") << true;
    QTest::newRow("loopback") << QByteArray::fromHex("7f000001") << true;
    QTest::newRow("the unit") << QByteArray::fromHex("0ad50002") << false;
    QTest::newRow("another network") << QByteArray::fromHex("c0a80001") << false;
    QTest::newRow("0.0.0.0 is never one") << QByteArray::fromHex("00000000") << false;
    QTest::newRow("octets in network order") << QByteArray::fromHex("01000d0a") << false;
    // The list holds this address only in its IPv4-mapped IPv6 form (::ffff:…), and it still
    // counts as ours.
    QTest::newRow("IPv4 entry given as mapped IPv6") << QByteArray::fromHex("0a000005") << true;
}

void TestStartup::ownAddress()
{
    QFETCH(QByteArray, address);
    QFETCH(bool, own);
    // A mix of the forms an interface list can hold: IPv4, IPv6 loopback, link-local IPv6 and an
    // IPv4-mapped entry.
    const QList<QHostAddress> local = {
        QHostAddress(QStringLiteral("127.0.0.1")), QHostAddress(QStringLiteral("10.213.0.1")),
        QHostAddress(QStringLiteral("::1")), QHostAddress(QStringLiteral("fe80::1")),
        QHostAddress(QStringLiteral("::ffff:10.0.0.5"))};
    // Both overloads must agree on every row: one takes a pointer to four bytes in network order,
    // the other a host-order quint32, made here from the same bytes with qFromBigEndian.
    QCOMPARE(isAmongAddresses(reinterpret_cast<const unsigned char*>(address.constData()), local),
             own);
    // The same address as the value a received datagram's sender gives.
    QCOMPARE(isAmongAddresses(qFromBigEndian<quint32>(address.constData()), local), own);
    // With no address list nothing is one of ours.
    QVERIFY(!isAmongAddresses(reinterpret_cast<const unsigned char*>(address.constData()), {}));
}

namespace {

// A point is 1/72 inch, so at 72 dots per inch one point is one pixel; plan.fontDpi is compared
// with this number as text.
constexpr int ONE_POINT_PER_PIXEL = 72;

// An unopenable file gives an empty string, so a missing file fails the later checks as empty
// content rather than here.
QString readText(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        return QString();
    }
    return QString::fromUtf8(file.readAll());
}

// What desktop-file-validate, which desktops' menu tools follow, says of a
// desktop entry file: nothing for a valid one (it ends with status 0 also for
// what it calls errors). None when it could not run.
std::optional<QString> validatorSays(const QString& path)
{
    const QString validator =
        QStandardPaths::findExecutable(QStringLiteral("desktop-file-validate"));
    if (validator.isEmpty()) {
        return std::nullopt;
    }
    QProcess process;
    process.setProcessChannelMode(QProcess::MergedChannels);
    process.start(validator, {path});
    // A run over thirty seconds or a crash gives nullopt, the same as a missing validator, and
    // verifyValidEntry then fails with its missing-tool message.
    if (!process.waitForFinished(30000) || process.exitStatus() != QProcess::NormalExit) {
        return std::nullopt;
    }
    // stdout and stderr are merged, so a remark on either channel makes the result non-empty. A
    // non-zero exit code is appended as well, so it fails the emptiness check even when the tool
    // prints nothing.
    QString said = QString::fromLocal8Bit(process.readAll());
    if (process.exitCode() != 0) {
        said += QStringLiteral("status %1").arg(process.exitCode());
    }
    return said;
}

// A desktop entry file about which the validator has nothing to say.
void verifyValidEntry(const QString& path)
{
    const std::optional<QString> said = validatorSays(path);
    QVERIFY2(said.has_value(), "desktop-file-validate is missing: install the test packages "
                               "(tools/packages.sh)");
    // The validator's own words become the failure message.
    QVERIFY2(said->isEmpty(), qPrintable(*said));
}

// Gives the value of the first line that begins exactly with key=, up to that line's end. A
// missing key and an empty value both give an empty string, and blanks before the key or around =
// make it unfound.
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
    // createDesktopShortcut writes only into an existing directory (see
    // desktopEntryRefusesWhatItCannotWrite), so the Desktop directory is made first.
    QVERIFY(QDir().mkpath(desktopDirectory()));
    const QByteArray alias = aliasPath().toUtf8();
    QVERIFY(createDesktopShortcut(alias.constData(), "/opt/zelvor/bin/zelvor-ondrel"));

    const QString entry = readText(aliasPath());
    QVERIFY(entry.startsWith(QStringLiteral("[Desktop Entry]\n")));
    QCOMPARE(keyOf(entry, QStringLiteral("Type")), QStringLiteral("Application"));
    QCOMPARE(keyOf(entry, QStringLiteral("Name")), QStringLiteral("Zelvor Ondrel"));
    // Exec holds the path in double quotes, while TryExec holds it bare.
    QCOMPARE(keyOf(entry, QStringLiteral("Exec")),
             QStringLiteral("\"/opt/zelvor/bin/zelvor-ondrel\""));
    QCOMPARE(keyOf(entry, QStringLiteral("TryExec")),
             QStringLiteral("/opt/zelvor/bin/zelvor-ondrel"));
    // The icon that `cmake --install` puts into the desktop's icon theme.
    QCOMPARE(keyOf(entry, QStringLiteral("Icon")), QStringLiteral("zelvor-ondrel"));
    // File managers launch only entries that are executable.
    QVERIFY(QFileInfo(aliasPath()).isExecutable());
    // In the menu's categories as the installed menu entry.
    const QString menuEntry = readText(qEnvironmentVariable("ZO_SOURCE_DIR") +
                                       QStringLiteral("/console/zelvor-ondrel.desktop.in"));
    // Without this check, a missing template (ZO_SOURCE_DIR unset or wrong) or one without
    // Categories would let the comparison below pass on two empty strings.
    QVERIFY(!keyOf(menuEntry, QStringLiteral("Categories")).isEmpty());
    QCOMPARE(keyOf(entry, QStringLiteral("Categories")),
             keyOf(menuEntry, QStringLiteral("Categories")));
}

void TestStartup::desktopEntryQuotesTheProgramPath_data()
{
    QTest::addColumn<QString>("target");
    QTest::addColumn<QString>("exec");

    QTest::newRow("spaces") << "/home/a b/Zelvor Ondrel/zelvor-ondrel"
                            << "\"/home/a b/Zelvor Ondrel/zelvor-ondrel\"";
    // A lone % would start a field code, so it is written as %%.
    QTest::newRow("field code sign") << "/opt/100%/zo"
                                     << "\"/opt/100%%/zo\"";
    // The C++ escapes hide two layers. In the file, $ appears as \\$, " as \\" and ` as \\`: one
    // backslash quotes the character inside the quoted argument, and the file's own string
    // escaping doubles that backslash.
    QTest::newRow("dollar, quote and backquote") << "/opt/$x/\"q\"/`c`"
                                                 << "\"/opt/\\\\$x/\\\\\"q\\\\\"/\\\\`c\\\\`\"";
    // By the same two doublings, one backslash in the path becomes four in the file.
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
    // Compared as the raw text of the file, escapes included.
    QCOMPARE(keyOf(readText(aliasPath()), QStringLiteral("Exec")), exec);
    // A desktop reads it as written.
    verifyValidEntry(aliasPath());
}

void TestStartup::desktopEntryRefusesWhatItCannotWrite()
{
    // No desktop directory: nothing is made.
    const QByteArray alias = aliasPath().toUtf8();
    // No Desktop directory: the call fails and creates nothing.
    QVERIFY(!createDesktopShortcut(alias.constData(), "/opt/zo"));
    QVERIFY(!QFile::exists(aliasPath()));

    QVERIFY(QDir().mkpath(desktopDirectory()));
    // A line break would start a new key of the file.
    QVERIFY(!createDesktopShortcut(alias.constData(), "/opt/zo\nExec=/bin/sh"));
    // The refused entry leaves no file behind, not even a partial one.
    QVERIFY(!QFile::exists(aliasPath()));
    // An empty target is refused as well.
    QVERIFY(!createDesktopShortcut(alias.constData(), ""));
}

void TestStartup::launcherStartsTheInstalledProgram_data()
{
    QTest::addColumn<QString>("installed"); // what stands at the installed path
    QTest::addColumn<bool>("startsInstalled");
    QTest::newRow("installed") << "program" << true;
    QTest::newRow("not installed") << "nothing" << false;
    QTest::newRow("a file that is no program") << "plain file" << false;
    QTest::newRow("a directory") << "directory" << false;
    QTest::newRow("the build knows no place") << "no path" << false;
}

void TestStartup::launcherStartsTheInstalledProgram()
{
    QFETCH(QString, installed);
    QFETCH(bool, startsInstalled);
    QTemporaryDir prefix;
    QVERIFY(prefix.isValid());
    QString path = prefix.filePath(QStringLiteral("bin/zelvor-ondrel"));
    QVERIFY(QDir().mkpath(prefix.filePath(QStringLiteral("bin"))));
    // The program is an empty file; only its being a regular file with the owner's execute bit
    // sets it apart from the plain file row.
    if (installed == QLatin1String("program") || installed == QLatin1String("plain file")) {
        QFile file(path);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.close();
        if (installed == QLatin1String("program")) {
            QVERIFY(file.setPermissions(file.permissions() | QFileDevice::ExeOwner));
        }
    } else if (installed == QLatin1String("directory")) {
        QVERIFY(QDir().mkpath(path));
    } else if (installed == QLatin1String("no path")) {
        path.clear();
    }
    const QString running = QStringLiteral("/home/a/zelvor/build/console/zelvor-ondrel");
    // The installed path wins only when it names an executable regular file. A file without the
    // execute bit, a directory, nothing at that path or an empty path all fall back to the running
    // program's path.
    QCOMPARE(desktopShortcutTarget(running, path), startsInstalled ? path : running);
}

void TestStartup::firstStartMakesDataDirectoryAliasAndMarker()
{
    QVERIFY(QDir().mkpath(desktopDirectory()));
    QVERIFY(!QFileInfo::exists(dataDirectory()));

    // Finds its paths through the HOME and XDG variables that init set.
    prepareUserDataDirectory();

    QVERIFY(QFileInfo(dataDirectory()).isDir());
    const QFileInfo marker(dataDirectory() + QStringLiteral("/firstrun"));
    QVERIFY(marker.isFile());
    // The marker holds nothing; its existence alone records that the first start happened.
    QCOMPARE(marker.size(), qint64(0));
    const QString entry = readText(aliasPath());
    QVERIFY2(!entry.isEmpty(), "the desktop entry is made on the first start");
    // The installed program where there is one (not on a machine that runs
    // the tests from their build), else the one that runs.
    const QFileInfo installed(installedProgramPath());
    // Uses the same rule as launcherStartsTheInstalledProgram: an executable regular file at
    // installedProgramPath wins, else this test binary's own path.
    QCOMPARE(keyOf(entry, QStringLiteral("TryExec")),
             installed.isFile() && installed.isExecutable()
                 ? installedProgramPath()
                 : QCoreApplication::applicationFilePath());
    QCOMPARE(keyOf(entry, QStringLiteral("Icon")), QStringLiteral("zelvor-ondrel"));
    verifyValidEntry(aliasPath());
}

void TestStartup::aliasIsMadeOncePerUser()
{
    QVERIFY(QDir().mkpath(desktopDirectory()));
    prepareUserDataDirectory();
    QVERIFY(QFile::exists(aliasPath()));

    // The user removed the alias; the next start does not bring it back.
    QVERIFY(QFile::remove(aliasPath()));
    // The marker left by the first call makes this call skip the alias, although the Desktop
    // directory is still there.
    prepareUserDataDirectory();
    QVERIFY(!QFile::exists(aliasPath()));
    QVERIFY(QFile::exists(dataDirectory() + QStringLiteral("/firstrun")));
}

void TestStartup::noDesktopDirectoryStillSetsTheMarker()
{
    // With no Desktop directory, no alias can be made, yet the first start is still recorded.
    prepareUserDataDirectory();
    QVERIFY(!QFileInfo::exists(desktopDirectory()));
    QVERIFY(QFile::exists(dataDirectory() + QStringLiteral("/firstrun")));
}

namespace {

// Splits each entry at its first '=' only. "QT_SCREEN_SCALE_FACTORS=DP-1=2;" gives the key
// QT_SCREEN_SCALE_FACTORS and the value "DP-1=2;", because section(…, 1) takes everything from
// field 1 to the end.
QProcessEnvironment environmentOf(const QStringList& entries)
{
    QProcessEnvironment env;
    for (const QString& entry : entries) {
        env.insert(entry.section(QLatin1Char('='), 0, 0), entry.section(QLatin1Char('='), 1));
    }
    return env;
}

// A desktop as the X server would tell it: its resolution, the work area and,
// where the window manager says it, the frame it gives a window.
DesktopScale desktopOf(int dotsPerInch, const QSize& workArea, const QVariant& frame)
{
    DesktopScale desktop;
    desktop.dotsPerInch = dotsPerInch;
    desktop.workArea = QRect(QPoint(0, 0), workArea);
    desktop.screenName = QStringLiteral("DP-1");
    desktop.frameKnown = frame.isValid();
    desktop.frame = frame.value<QMargins>();
    desktop.answered = true;
    return desktop;
}

// An argument list of the program name alone: no -platform and no -display.
const QStringList PROGRAM{QStringLiteral("zelvor-ondrel")};

} // namespace

void TestStartup::screenScaling_data()
{
    QTest::addColumn<QStringList>("environment");
    QTest::addColumn<int>("desktopDpi");
    QTest::addColumn<QSize>("workArea");
    // The frame that the window manager tells; none where invalid.
    QTest::addColumn<QVariant>("frame");
    QTest::addColumn<qreal>("factor");
    // Whether the desktop is asked: on X whenever a display is named, since
    // its answer tells whether X is there at all.
    QTest::addColumn<bool>("asksDesktop");
    // Variables that the debug log must name, as taken or not followed.
    QTest::addColumn<QStringList>("noted");
    // Whether a warning says that the window does not fit even so.
    QTest::addColumn<bool>("tooSmall");
    // Whether a warning names the user's factor as one that cannot be drawn
    // (a factor below 1 where Qt draws at 1).
    QTest::addColumn<bool>("undrawn");

    const QSize fullHd(1920, 1080);
    const QSize qhd(2560, 1440);
    const QSize uhd(3840, 2160);
    const QStringList none;
    const QVariant untold;
    // Keeps the columns in declaration order; frame, tooSmall and undrawn default to untold, false
    // and false.
    const auto row = [](const char* name, const QStringList& environment, int dpi,
                        const QSize& area, qreal factor, bool asks, const QStringList& noted,
                        const QVariant& frame = QVariant(), bool tooSmall = false,
                        bool undrawn = false) {
        QTest::newRow(name) << environment << dpi << area << frame << factor << asks << noted
                            << tooSmall << undrawn;
    };
    // The user's factor below 1 where Qt draws at it; else 1, told.
    const bool drawsBelowOne = scaleBelowOneIsDrawn();
    const auto belowOne = [drawsBelowOne](qreal factor) { return drawsBelowOne ? factor : 1.0; };
    // A resolution of 0 and an empty work area give factor 1 and, unlike a work area that is too
    // small, no warning.
    row("no desktop", none, 0, QSize(), 1.0, true, none);
    row("ordinary desktop", none, 96, fullHd, 1.0, true, none);
    // 120 is 1.25 times 96, which rounds down to 1.
    row("a quarter more stays at one", none, 120, qhd, 1.0, true, none);
    // 144 is 1.5 times 96, which rounds up to 2; 2048 x 1370 plus a 64-pixel title bar fits in
    // 2560 x 1440.
    row("one and a half rounds up to two", none, 144, qhd, 2.0, true, none);
    row("twice the scale", none, 192, uhd, 2.0, true, none);
    row("three times the scale", none, 288, uhd, 3.0, true, none);
    // 384 would give 4, but the factor is capped at 3; 3072 x (2055 + 96) fits in 5120 x 2880.
    row("four times is taken as three", none, 384, QSize(5120, 2880), 3.0, true, none);
    // The window fits with a title bar: 1024 x 685 window pixels at the
    // factor, and 32 pixels per unit of the desktop's scale above them where
    // the window manager does not tell its frame.
    row("one and a half on full HD fits at one", none, 144, fullHd, 1.0, true, none);
    // At 2 the window needs 1370 + 64 = 1434 rows, more than 1080, so 1.
    row("twice on full HD fits at one", none, 192, fullHd, 1.0, true, none);
    // At 3, 3072 is wider than 2560. At 2 the title bar is still 96, because it follows the
    // desktop's scale of 3, and 1370 + 96 = 1466 > 1440, so only 1 is left.
    row("three times on QHD: a title bar at three times leaves room only at one", none, 288, qhd,
        1.0, true, none);
    // An exact fit: 2048 wide and 1370 + 64 = 1434 tall, and equality counts as fitting.
    row("a work area the window and a title bar just fit", none, 192, QSize(2048, 1370 + 64), 2.0,
        true, none);
    row("a work area one pixel short", none, 192, QSize(2048, 1370 + 63), 1.0, true, none);
    row("no room for a title bar at all", none, 192, QSize(2048, 1370), 1.0, true, none);
    // 1370 + 64 = 1434 > 1392, so 1; in the next row 1552 leaves room, so 2.
    row("150 % on QHD with a 48 px panel", none, 144, QSize(2560, 1440 - 48), 1.0, true, none);
    row("150 % on 2560 x 1600 with a 48 px panel", none, 144, QSize(2560, 1600 - 48), 2.0, true,
        none);
    // At 3, 2055 + 96 = 2151 > 2028. At 2, 1370 + 96 = 1466 fits, so it steps down one factor and
    // not straight to 1.
    row("300 % on 4K with a panel", none, 288, QSize(3840, 2160 - 132), 2.0, true, none);
    // The window manager's own frame in place of the allowance.
    row("a thin frame where the allowance would not fit", none, 192, QSize(2560, 1420), 2.0, true,
        none, QVariant::fromValue(QMargins(2, 24, 2, 2)));
    // 1370 + 200 = 1570 > 1552, so 1, although the 64-pixel allowance would have fitted.
    row("a tall frame where the allowance would fit", none, 144, QSize(2560, 1552), 1.0, true, none,
        QVariant::fromValue(QMargins(0, 200, 0, 0)));
    // 2048 + 8 + 8 = 2064 > 2060, so the side borders alone push it to 1.
    row("a frame's sides count for the width", none, 192, QSize(2060, 2000), 1.0, true, none,
        QVariant::fromValue(QMargins(8, 30, 8, 8)));
    // Zero margins told by the window manager mean no allowance at all, so 2048 x 1370 fits
    // exactly at 2.
    row("no frame at all", none, 192, QSize(2048, 1370), 2.0, true, none,
        QVariant::fromValue(QMargins()));
    // Even factor 1 does not fit: said with the sizes.
    row("a netbook", none, 96, QSize(1024, 600), 1.0, true, none, untold, true);
    row("a projector with a panel", none, 96, QSize(1280, 720 - 48), 1.0, true, none, untold, true);
    // What desktops and users set.
    row("the user's font resolution is the desktop's", {"QT_FONT_DPI=192"}, 96, uhd, 2.0, true,
        {"QT_FONT_DPI"});
    // The trailing semicolon in the list is tolerated; both variables are named in the notes, and
    // the named screen's 2 applies.
    row("KDE Plasma at twice the scale",
        {"QT_AUTO_SCREEN_SCALE_FACTOR=0", "QT_SCREEN_SCALE_FACTORS=DP-1=2;"}, 192, uhd, 2.0, true,
        {"QT_AUTO_SCREEN_SCALE_FACTOR", "QT_SCREEN_SCALE_FACTORS"});
    // A factor set by the environment still goes through the fit check: at 2, full HD is too
    // short, so 1.
    row("KDE Plasma at twice the scale on full HD",
        {"QT_AUTO_SCREEN_SCALE_FACTOR=0", "QT_SCREEN_SCALE_FACTORS=DP-1=2;"}, 192, fullHd, 1.0,
        true, {"QT_AUTO_SCREEN_SCALE_FACTOR", "QT_SCREEN_SCALE_FACTORS"});
    row("screen factors replace the desktop's", {"QT_SCREEN_SCALE_FACTORS=DP-1=2"}, 96, uhd, 2.0,
        true, {"QT_SCREEN_SCALE_FACTORS"});
    // An unnamed list is taken in screen order, so the first value, 2, belongs to this screen.
    row("screen factors in the screens' order", {"QT_SCREEN_SCALE_FACTORS=2;1"}, 96, uhd, 2.0, true,
        {"QT_SCREEN_SCALE_FACTORS"});
    // Only HDMI-1 is given a factor, and this desktop's screen is DP-1, so its 96 dots per inch
    // give 1.
    row("another screen's factor", {"QT_SCREEN_SCALE_FACTORS=HDMI-1=2"}, 96, uhd, 1.0, true,
        {"QT_SCREEN_SCALE_FACTORS"});
    row("a screen factor of one and a half rounds as the desktop's",
        {"QT_SCREEN_SCALE_FACTORS=DP-1=1.5"}, 96, qhd, 2.0, true, {"QT_SCREEN_SCALE_FACTORS"});
    // inf is refused and leaves 1, whereas the 1e308 rows below count as three times the scale.
    row("an endless screen factor gives none", {"QT_SCREEN_SCALE_FACTORS=DP-1=inf"}, 96, uhd, 1.0,
        true, {"QT_SCREEN_SCALE_FACTORS"});
    // 2 x 1.5 = 3, and 3072 x 2055 fits in 3840 x 2160.
    row("the user's scale factor multiplies", {"QT_SCALE_FACTOR=1.5"}, 192, uhd, 3.0, true,
        {"QT_SCALE_FACTOR"});
    row("the user's scale factor 1 keeps the desktop's", {"QT_SCALE_FACTOR=1"}, 192, uhd, 2.0, true,
        {"QT_SCALE_FACTOR"});
    // 2 x 1.5 = 3 would need 3072, more than 2560 wide, so the desktop's factor drops to 1 and the
    // user's 1.5 is kept.
    row("the user's scale factor counts for the fit", {"QT_SCALE_FACTOR=1.5"}, 192, qhd, 1.5, true,
        {"QT_SCALE_FACTOR"});
    // 1.5 at 96 dots per inch needs 1536 > 1366, yet the user's factor stays; the warning names
    // 1536 x 1028, since qRound(685 x 1.5) = 1028.
    row("the user's scale factor counts at factor one too", {"QT_SCALE_FACTOR=1.5"}, 96,
        QSize(1366, 768), 1.5, true, {"QT_SCALE_FACTOR"}, untold, true);
    // The user's factor below 1 is the factor set, as it was fitted, where Qt
    // draws at it; where it does not, the window opens at 1 and may not fit,
    // and the warnings say so.
    row("the user's factor below one", {"QT_SCALE_FACTOR=0.5"}, 96, fullHd, belowOne(0.5), true,
        {"QT_SCALE_FACTOR"}, untold, false, !drawsBelowOne);
    // At 0.58 the window is about 594 x 397, which fits 600 rows; drawn at 1 it would not, hence
    // both flags only where Qt draws at 1.
    row("the user's 0.58 on a netbook", {"QT_SCALE_FACTOR=0.58"}, 96, QSize(1024, 600),
        belowOne(0.58), true, {"QT_SCALE_FACTOR"}, untold, !drawsBelowOne, !drawsBelowOne);
    row("the user's 0.75 on a netbook", {"QT_SCALE_FACTOR=0.75"}, 96, QSize(1024, 600),
        belowOne(0.75), true, {"QT_SCALE_FACTOR"}, untold, !drawsBelowOne, !drawsBelowOne);
    // 685 x 0.9 = 616.5 > 600, too tall even when drawn as set.
    row("the user's 0.9 still too large for a netbook", {"QT_SCALE_FACTOR=0.9"}, 96,
        QSize(1024, 600), belowOne(0.9), true, {"QT_SCALE_FACTOR"}, untold, true, !drawsBelowOne);
    // With scaling off the desktop's 2 drops out and only the user's 0.58 remains.
    row("the user's factor below one with scaling turned off",
        {"QT_ENABLE_HIGHDPI_SCALING=0", "QT_SCALE_FACTOR=0.58"}, 192, uhd, belowOne(0.58), true,
        {"QT_ENABLE_HIGHDPI_SCALING", "QT_SCALE_FACTOR"}, untold, false, !drawsBelowOne);
    // Times the desktop's factor: 1 or more, drawn as it is.
    row("the user's half at twice the scale", {"QT_SCALE_FACTOR=0.5"}, 192, uhd, 1.0, true,
        {"QT_SCALE_FACTOR"});
    row("the user's 0.58 at twice the scale", {"QT_SCALE_FACTOR=0.58"}, 192, uhd, 1.16, true,
        {"QT_SCALE_FACTOR"});
    // Endless resolutions count as three times the scale, for the factor as
    // for the title bar (96 pixels at most).
    row("an enormous screen factor", {"QT_SCREEN_SCALE_FACTORS=DP-1=1e308"}, 96, uhd, 3.0, true,
        {"QT_SCREEN_SCALE_FACTORS"});
    row("an enormous font resolution", {"QT_FONT_DPI=1e308"}, 96, uhd, 3.0, true, {"QT_FONT_DPI"});
    // At 3 the window plus a 96-pixel title bar fills 3072 x (2055 + 96) exactly.
    row("an enormous screen factor on a screen just tall enough",
        {"QT_SCREEN_SCALE_FACTORS=DP-1=1e308"}, 96, QSize(3072, 2055 + 96), 3.0, true,
        {"QT_SCREEN_SCALE_FACTORS"});
    // Named in the notes but not followed: the factor stays 1 as at 96 dots per inch.
    row("a rounding policy is not followed", {"QT_SCALE_FACTOR_ROUNDING_POLICY=PassThrough"}, 96,
        fullHd, 1.0, true, {"QT_SCALE_FACTOR_ROUNDING_POLICY"});
    row("an adjustment policy is not followed", {"QT_DPI_ADJUSTMENT_POLICY=DontAdjustDpi"}, 192,
        uhd, 2.0, true, {"QT_DPI_ADJUSTMENT_POLICY"});
    // The desktop's 192 is ignored, so 1; the next row shows that the user's own factor still
    // applies.
    row("scaling turned off", {"QT_ENABLE_HIGHDPI_SCALING=0"}, 192, uhd, 1.0, true,
        {"QT_ENABLE_HIGHDPI_SCALING"});
    row("scaling turned off, the user's factor still multiplies",
        {"QT_ENABLE_HIGHDPI_SCALING=0", "QT_SCALE_FACTOR=2"}, 192, uhd, 2.0, true,
        {"QT_ENABLE_HIGHDPI_SCALING", "QT_SCALE_FACTOR"});
}

void TestStartup::screenScaling()
{
    QFETCH(QStringList, environment);
    QFETCH(int, desktopDpi);
    QFETCH(QSize, workArea);
    QFETCH(QVariant, frame);
    QFETCH(qreal, factor);
    QFETCH(bool, asksDesktop);
    QFETCH(QStringList, noted);
    QFETCH(bool, tooSmall);
    QFETCH(bool, undrawn);

    // On an X display.
    environment << QStringLiteral("DISPLAY=:0");
    bool asked = false;
    const ScreenScaling plan =
        planScreenScaling(environmentOf(environment), PROGRAM, false, [&](const QByteArray&) {
            asked = true;
            return desktopOf(desktopDpi, workArea, frame);
        });
    QCOMPARE(plan.road, ScreenScaling::Road::X);
    // QCOMPARE on qreal is fuzzy, so a product like 2 x 0.58 matches 1.16.
    QCOMPARE(plan.factor, factor);
    // Text at one point per window pixel, whatever the factor.
    QCOMPARE(plan.fontDpi, QByteArray::number(ONE_POINT_PER_PIXEL));
    QCOMPARE(asked, asksDesktop);
    QVERIFY(plan.failure.isEmpty());
    const QString notes = plan.notes.join(QLatin1Char('\n'));
    for (const QString& variable : noted) {
        QVERIFY2(notes.contains(variable), qPrintable(notes));
    }
    const QString warnings = plan.warnings.join(QLatin1Char('\n'));
    // Exactly one warning per flag, so any extra warning fails the row.
    QCOMPARE(plan.warnings.size(), (tooSmall ? 1 : 0) + (undrawn ? 1 : 0));
    if (undrawn) {
        // First, naming the user's own value, and what works instead.
        const QString given = environment.filter(QStringLiteral("QT_SCALE_FACTOR=")).value(0);
        QVERIFY2(plan.warnings.first().startsWith(given + QStringLiteral(" cannot be drawn")),
                 qPrintable(warnings));
        QVERIFY2(plan.warnings.first().contains(QLatin1String("may not fit")),
                 qPrintable(warnings));
        QVERIFY2(plan.warnings.first().contains(QLatin1String("xrandr")), qPrintable(warnings));
    }
    if (tooSmall) {
        // At the factor the window opens at.
        QVERIFY2(warnings.contains(QStringLiteral("%1 x %2 pixels")
                                       .arg(qRound(1024 * plan.factor))
                                       .arg(qRound(685 * plan.factor))),
                 qPrintable(warnings));
        // With the sizes: the work area's among them.
        QVERIFY2(warnings.contains(
                     QStringLiteral("%1 x %2").arg(workArea.width()).arg(workArea.height())),
                 qPrintable(warnings));
    }
}

void TestStartup::platformAndScaling_data()
{
    QTest::addColumn<QStringList>("environment");
    QTest::addColumn<QStringList>("arguments");
    // Whether Qt's Wayland platform plugin is installed.
    QTest::addColumn<bool>("plugin");
    // What Qt would run on by itself, what it will run on, and what the
    // program sets for itself for that.
    QTest::addColumn<QByteArray>("qtPlatform");
    QTest::addColumn<QByteArray>("platform");
    QTest::addColumn<QByteArray>("forced");
    // The X display whose desktop is asked; empty when none is.
    QTest::addColumn<QByteArray>("askedDisplay");
    QTest::addColumn<qreal>("factor");

    // Every desktop here is at twice the scale on a 4K screen, with X
    // displays as a Wayland session has them for XWayland.
    const QStringList xorg{"XDG_SESSION_TYPE=x11", "DISPLAY=:0"};
    const QStringList plasma{"XDG_SESSION_TYPE=wayland", "XDG_CURRENT_DESKTOP=KDE",
                             "XDG_SESSION_DESKTOP=KDE", "WAYLAND_DISPLAY=wayland-0", "DISPLAY=:1"};
    const QStringList gnome{"XDG_SESSION_TYPE=wayland", "XDG_CURRENT_DESKTOP=ubuntu:GNOME",
                            "WAYLAND_DISPLAY=wayland-0", "DISPLAY=:1"};
    const QStringList gnomeSession{"XDG_SESSION_TYPE=wayland", "XDG_SESSION_DESKTOP=gnome",
                                   "WAYLAND_DISPLAY=wayland-0", "DISPLAY=:1"};
    const QStringList pureWayland{"XDG_SESSION_TYPE=wayland", "XDG_CURRENT_DESKTOP=sway",
                                  "WAYLAND_DISPLAY=wayland-1"};
    const QStringList none;
    const QByteArray xcb("xcb");
    const QByteArray wayland("wayland");
    const QByteArray notForced;
    const QByteArray notAsked;
    // Takes the list by value, so the shared lists above stay unchanged.
    const auto with = [](QStringList list, const QStringList& more) { return list << more; };
    const auto platform = [](const char* name) {
        return QStringList{QStringLiteral("zelvor-ondrel"), QStringLiteral("-platform"),
                           QLatin1String(name)};
    };

    QTest::newRow("X session") << xorg << PROGRAM << true << xcb << xcb << notForced
                               << QByteArray(":0") << 2.0;
    QTest::newRow("no session type") << QStringList{"DISPLAY=:0"} << PROGRAM << false << xcb << xcb
                                     << notForced << QByteArray(":0") << 2.0;
    // Qt would run natively with its plugin; the program keeps to XWayland,
    // fitted as on X.
    QTest::newRow("Plasma on Wayland with Qt's Wayland plugin")
        << plasma << PROGRAM << true << wayland << xcb << xcb << QByteArray(":1") << 2.0;
    // Without the plugin Qt picks xcb by itself, yet the plan still sets xcb explicitly.
    QTest::newRow("Plasma on Wayland without Qt's Wayland plugin")
        << plasma << PROGRAM << false << xcb << xcb << xcb << QByteArray(":1") << 2.0;
    // Qt 5.15 keeps to X on GNOME by itself; not every build does.
    QTest::newRow("GNOME on Wayland")
        << gnome << PROGRAM << true << xcb << xcb << xcb << QByteArray(":1") << 2.0;
    QTest::newRow("GNOME on Wayland, named by the session")
        << gnomeSession << PROGRAM << true << xcb << xcb << xcb << QByteArray(":1") << 2.0;
    // Natively on Wayland the compositor alone scales.
    QTest::newRow("Wayland without XWayland")
        << pureWayland << PROGRAM << true << wayland << wayland << notForced << notAsked << 1.0;
    QTest::newRow("Wayland asked for in the environment")
        << with(plasma, {"QT_QPA_PLATFORM=wayland"}) << PROGRAM << true << wayland << wayland
        << notForced << notAsked << 1.0;
    // Natively on Wayland only the user's QT_SCALE_FACTOR counts, giving 1.5.
    QTest::newRow("Wayland asked for, the user's factor alone")
        << with(plasma, {"QT_QPA_PLATFORM=wayland", "QT_SCALE_FACTOR=1.5"}) << PROGRAM << true
        << wayland << wayland << notForced << notAsked << 1.5;
    // Below 1 only where Qt draws at such a factor, on every platform.
    const qreal belowOne = scaleBelowOneIsDrawn() ? 0.58 : 1.0;
    QTest::newRow("Wayland asked for, the user's factor below one")
        << with(plasma, {"QT_QPA_PLATFORM=wayland", "QT_SCALE_FACTOR=0.58"}) << PROGRAM << true
        << wayland << wayland << notForced << notAsked << belowOne;
    QTest::newRow("-platform offscreen, the user's factor below one")
        << with(plasma, {"QT_SCALE_FACTOR=0.58"}) << platform("offscreen") << true
        << QByteArray("offscreen") << QByteArray("offscreen") << notForced << notAsked << belowOne;
    QTest::newRow("-platform wayland") << plasma << platform("wayland") << true << wayland
                                       << wayland << notForced << notAsked << 1.0;
    QTest::newRow("--platform wayland-egl")
        << plasma
        << QStringList{QStringLiteral("zelvor-ondrel"), QStringLiteral("--platform"),
                       QStringLiteral("wayland-egl")}
        << true << QByteArray("wayland-egl") << QByteArray("wayland-egl") << notForced << notAsked
        << 1.0;
    QTest::newRow("a list with Wayland first and its plugin")
        << with(plasma, {"QT_QPA_PLATFORM=wayland;xcb"}) << PROGRAM << true << wayland << wayland
        << notForced << notAsked << 1.0;
    // Without the plugin the wayland entry cannot load, so the list falls through to xcb and :1 is
    // asked.
    QTest::newRow("a list with Wayland first without its plugin")
        << with(plasma, {"QT_QPA_PLATFORM=wayland;xcb"}) << PROGRAM << false << xcb << xcb
        << notForced << QByteArray(":1") << 2.0;
    // The xorg list has no WAYLAND_DISPLAY, so the wayland entry cannot connect; the ':option'
    // suffixes are dropped from the platform named.
    QTest::newRow("Wayland asked for on X, no compositor to connect to")
        << with(xorg, {"QT_QPA_PLATFORM=wayland:option;xcb:option"}) << PROGRAM << true << xcb
        << xcb << notForced << QByteArray(":0") << 2.0;
    // Qt finds its plugins by name in any letter case.
    QTest::newRow("XCB in upper case on a Wayland session")
        << with(plasma, {"QT_QPA_PLATFORM=XCB"}) << PROGRAM << true << xcb << xcb << notForced
        << QByteArray(":1") << 2.0;
    // Platform names come out lower-case, as xcb or wayland, whatever case was given.
    QTest::newRow("-platform XCB")
        << xorg << platform("XCB") << true << xcb << xcb << notForced << QByteArray(":0") << 2.0;
    QTest::newRow("-platform Wayland") << plasma << platform("Wayland") << true << wayland
                                       << wayland << notForced << notAsked << 1.0;
    QTest::newRow("-platform xcb on a Wayland session")
        << plasma << platform("xcb") << true << xcb << xcb << notForced << QByteArray(":1") << 2.0;
    // A -platform argument wins over QT_QPA_PLATFORM.
    QTest::newRow("-platform before QT_QPA_PLATFORM")
        << with(plasma, {"QT_QPA_PLATFORM=wayland"}) << platform("xcb") << true << xcb << xcb
        << notForced << QByteArray(":1") << 2.0;
    QTest::newRow("-platform offscreen on a Wayland session")
        << plasma << platform("offscreen") << true << QByteArray("offscreen")
        << QByteArray("offscreen") << notForced << notAsked << 1.0;
    // -display :7 wins over DISPLAY=:0 and is the display the callback receives.
    QTest::newRow("-display before DISPLAY")
        << xorg
        << QStringList{QStringLiteral("zelvor-ondrel"), QStringLiteral("-display"),
                       QStringLiteral(":7")}
        << false << xcb << xcb << notForced << QByteArray(":7") << 2.0;
    // No X display to ask, none to scale for.
    QTest::newRow("nothing at all")
        << none << PROGRAM << false << xcb << xcb << notForced << notAsked << 1.0;
}

void TestStartup::platformAndScaling()
{
    QFETCH(QStringList, environment);
    QFETCH(QStringList, arguments);
    QFETCH(bool, plugin);
    QFETCH(QByteArray, qtPlatform);
    QFETCH(QByteArray, platform);
    QFETCH(QByteArray, forced);
    QFETCH(QByteArray, askedDisplay);
    QFETCH(qreal, factor);

    bool asked = false;
    QByteArray display;
    const ScreenScaling plan = planScreenScaling(
        environmentOf(environment), arguments, plugin, [&](const QByteArray& name) {
            asked = true;
            display = name;
            // Each desktop answered is at 192 dots per inch on 3840 x 2160, so a plan that asks
            // gives 2.
            return desktopOf(192, QSize(3840, 2160), QVariant());
        });
    QCOMPARE(plan.qtPlatform, qtPlatform);
    QCOMPARE(plan.platform, platform);
    QCOMPARE(plan.forcedPlatform, forced);
    QCOMPARE(plan.factor, factor);
    QCOMPARE(plan.fontDpi, QByteArray::number(ONE_POINT_PER_PIXEL));
    // wayland-egl starts with wayland and takes the Wayland road; offscreen takes neither and
    // falls to Other.
    const bool onX = platform == "xcb";
    const bool onWayland = platform.startsWith("wayland");
    QCOMPARE(plan.road, onX         ? ScreenScaling::Road::X
                        : onWayland ? ScreenScaling::Road::Wayland
                                    : ScreenScaling::Road::Other);
    // Never two scalings: the desktop's scale is read only on X; natively on
    // Wayland the compositor's applies alone (the user's own factor aside).
    QCOMPARE(asked, onX && !askedDisplay.isEmpty());
    QCOMPARE(display, askedDisplay);
    if (onWayland) {
        QVERIFY2(plan.notes.join(QLatin1Char('\n')).contains(QLatin1String("compositor")),
                 qPrintable(plan.notes.join(QLatin1Char('\n'))));
    }
    if (!forced.isEmpty()) {
        QVERIFY2(plan.notes.join(QLatin1Char('\n')).contains(QLatin1String("XWayland")),
                 qPrintable(plan.notes.join(QLatin1Char('\n'))));
    }
}

void TestStartup::displayThatDoesNotAnswer_data()
{
    QTest::addColumn<QStringList>("environment");
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<bool>("plugin");
    QTest::addColumn<QByteArray>("platform");
    QTest::addColumn<QByteArray>("forced");
    // The message the program ends with; empty when it starts.
    QTest::addColumn<QString>("failure");

    // X displays named as a Wayland session names XWayland's, none of which
    // answers here (XWayland stopped or never started).
    const QStringList xorg{"XDG_SESSION_TYPE=x11", "DISPLAY=:0"};
    const QStringList plasma{"XDG_SESSION_TYPE=wayland", "XDG_CURRENT_DESKTOP=KDE",
                             "WAYLAND_DISPLAY=wayland-0", "DISPLAY=:1"};
    const QStringList gnome{"XDG_SESSION_TYPE=wayland", "XDG_CURRENT_DESKTOP=GNOME",
                            "WAYLAND_DISPLAY=wayland-0", "DISPLAY=:1"};
    const QByteArray xcb("xcb");
    const QByteArray wayland("wayland");
    const QByteArray notForced;
    const QString starts;
    const auto with = [](QStringList list, const QStringList& more) { return list << more; };

    // The plugin is there, so when :1 does not answer the plan goes native; Qt would choose
    // wayland itself, so nothing is forced.
    QTest::newRow("Plasma on Wayland: natively, not on X")
        << plasma << PROGRAM << true << wayland << notForced << starts;
    // Qt would try X on this session, so the plan forces wayland.
    QTest::newRow("GNOME on Wayland: natively, where Qt would try X")
        << gnome << PROGRAM << true << wayland << wayland << starts;
    // Qt itself moves on to wayland after xcb, so the plan forces nothing.
    QTest::newRow("a list with X first: Qt goes on to Wayland")
        << with(plasma, {"QT_QPA_PLATFORM=xcb;wayland"}) << PROGRAM << true << wayland << notForced
        << starts;
    // Without the plugin there is nothing to fall back to, and the plan fails naming the dead
    // display.
    QTest::newRow("Wayland without Qt's plugin: nothing starts")
        << plasma << PROGRAM << false << xcb << notForced
        << QStringLiteral("cannot open the display :1");
    // X asked for outright is not replaced by Wayland, even with the plugin present.
    QTest::newRow("X asked for on Wayland")
        << plasma
        << QStringList{QStringLiteral("zelvor-ondrel"), QStringLiteral("-platform"),
                       QStringLiteral("xcb")}
        << true << xcb << notForced << QStringLiteral("cannot open the display :1");
    QTest::newRow("an X session") << xorg << PROGRAM << true << xcb << notForced
                                  << QStringLiteral("cannot open the display :0");
    QTest::newRow("-display naming a dead one")
        << xorg
        << QStringList{QStringLiteral("zelvor-ondrel"), QStringLiteral("-display"),
                       QStringLiteral(":9")}
        << false << xcb << notForced << QStringLiteral("cannot open the display :9");
    QTest::newRow("no display named") << QStringList() << PROGRAM << false << xcb << notForced
                                      << QStringLiteral("cannot open a display: none is named "
                                                        "(DISPLAY is not set)");
    // offscreen needs no display, so it starts even though :0 does not answer.
    QTest::newRow("-platform offscreen needs none")
        << xorg
        << QStringList{QStringLiteral("zelvor-ondrel"), QStringLiteral("-platform"),
                       QStringLiteral("offscreen")}
        << false << QByteArray("offscreen") << notForced << starts;
}

void TestStartup::displayThatDoesNotAnswer()
{
    QFETCH(QStringList, environment);
    QFETCH(QStringList, arguments);
    QFETCH(bool, plugin);
    QFETCH(QByteArray, platform);
    QFETCH(QByteArray, forced);
    QFETCH(QString, failure);

    int asked = 0;
    const ScreenScaling plan = planScreenScaling(environmentOf(environment), arguments, plugin,
                                                 [&asked](const QByteArray&) {
                                                     ++asked;
                                                     return DesktopScale();
                                                 });
    QCOMPARE(plan.platform, platform);
    QCOMPARE(plan.forcedPlatform, forced);
    QCOMPARE(plan.failure, failure);
    // Asked once at most, however many questions hang on its answer.
    QVERIFY(asked <= 1);
    // Without an answer there is nothing to scale from, so every row ends at 1.
    QCOMPARE(plan.factor, 1.0);
    // Where Qt's own choice stood against the plan's, the log says why.
    const bool askedFor =
        arguments != PROGRAM || !environment.filter(QStringLiteral("QT_QPA_PLATFORM")).isEmpty();
    if (platform.startsWith("wayland") && !askedFor) {
        QVERIFY2(plan.notes.join(QLatin1Char('\n')).contains(QLatin1String("does not answer")),
                 qPrintable(plan.notes.join(QLatin1Char('\n'))));
    }
}

void TestStartup::userFactorOnlyWhenSane_data()
{
    QTest::addColumn<QString>("value");
    QTest::addColumn<qreal>("factor");
    QTest::addColumn<bool>("ignored");
    // At twice the scale on a 4K screen the desktop gives 2.
    QTest::newRow("half") << "0.5" << 1.0 << false;
    QTest::newRow("a quarter below one") << "0.75" << 1.5 << false;
    QTest::newRow("one and a half") << "1.5" << 3.0 << false;
    QTest::newRow("four") << "4" << 4.0 << false;
    QTest::newRow("a little below half") << "0.49" << 2.0 << true;
    QTest::newRow("above four") << "4.5" << 2.0 << true;
    QTest::newRow("a billion") << "1e9" << 2.0 << true;
    QTest::newRow("endless") << "inf" << 2.0 << true;
    QTest::newRow("not a number") << "nan" << 2.0 << true;
    QTest::newRow("negative") << "-2" << 2.0 << true;
    QTest::newRow("zero") << "0" << 2.0 << true;
    QTest::newRow("a word") << "large" << 2.0 << true;
    QTest::newRow("empty") << "" << 2.0 << true;
}

void TestStartup::userFactorOnlyWhenSane()
{
    QFETCH(QString, value);
    QFETCH(qreal, factor);
    QFETCH(bool, ignored);
    QProcessEnvironment env;
    env.insert(QStringLiteral("DISPLAY"), QStringLiteral(":0"));
    env.insert(QStringLiteral("QT_SCALE_FACTOR"), value);
    // Only DISPLAY and QT_SCALE_FACTOR are set and the plugin is absent, so the plan stays on X
    // and asks the desktop.
    const ScreenScaling plan = planScreenScaling(env, PROGRAM, false, [](const QByteArray&) {
        return desktopOf(192, QSize(3840, 2160), QVariant());
    });
    QCOMPARE(plan.factor, factor);
    // Neither inf nor nan may pass through into the factor.
    QVERIFY(std::isfinite(plan.factor));
    const QString warnings = plan.warnings.join(QLatin1Char('\n'));
    // The warning quotes the value as given, so the empty row expects "QT_SCALE_FACTOR= is
    // ignored".
    QCOMPARE(warnings.contains(QStringLiteral("QT_SCALE_FACTOR=%1 is ignored").arg(value)),
             ignored);
}

void TestStartup::desktopScaleFactor_data()
{
    QTest::addColumn<int>("dpi");
    QTest::addColumn<int>("factor");
    // The switches at 144 and 240, 1.5 and 2.5 times 96, match rounding the resolution over 96
    // half up, with 0 giving 1 and the result capped at 3.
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
    // The global qualifier is needed because this slot's own name would otherwise hide the free
    // function.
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
    // Blanks around the name and the colon are allowed; 120.4 gives 120.
    QTest::newRow("blanks and a fraction") << QByteArray("  Xft.dpi :  120.4 ") << 120;
    // A resource whose name only begins with Xft.dpi does not count.
    QTest::newRow("another resource's value") << QByteArray("Xft.dpiScale:\t2\n") << 0;
    QTest::newRow("not a number") << QByteArray("Xft.dpi:\tlarge\n") << 0;
    // A negative value gives 0, the same as none at all.
    QTest::newRow("negative") << QByteArray("Xft.dpi:\t-96\n") << 0;
}

void TestStartup::xftResolution()
{
    QFETCH(QByteArray, resources);
    QFETCH(int, dpi);
    QCOMPARE(DesktopScale::xftDotsPerInch(resources.constData()), dpi);
}

// Creates a QCoreApplication without a GUI, which applicationName and applicationFilePath need.
QTEST_GUILESS_MAIN(TestStartup)
#include "tst_startup.moc"
