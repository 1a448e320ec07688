#include "console/mainwindow.h"
#include "console/startup.h"
#include "ui_mainwindow.h"

#include <QApplication>
#include <QFontInfo>
#include <QLabel>
#include <QProcess>
#include <QStandardPaths>
#include <QWindow>
#include <QtTest>
#include <cstdlib>
#include <cstring>
#include <iostream>
#include <string>
#include <xcb/xcb.h>

// The program's start-up on real X screens, from the desktop's resources to
// the window: an Xvfb screen of a given size with the desktop's Xft.dpi on its
// root window (and a work area where a row gives one), the environment that a
// desktop or a user sets, and the program started as main starts it, in a
// process of its own (Qt settles its scale once per process). The window's
// size is measured by the X server. The program binds its port and
// broadcasts, so the test runs in a network namespace of its own.
class TestStartupScreen : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void windowOnTheScreen_data();
    void windowOnTheScreen();
};

namespace {

constexpr char AS_PROGRAM[] = "--as-program";
// Stands for the display's name in a row's command line.
constexpr char DISPLAY_NAME[] = "DISPLAY_NAME";
constexpr int WAIT_MS = 60000;

// What the program reports once its window is shown: key=value words.
QMap<QString, QString> readReport(const QByteArray& line)
{
    QMap<QString, QString> report;
    const QList<QByteArray> words = line.trimmed().split(' ');
    for (const QByteArray& word : words) {
        const int equals = word.indexOf('=');
        if (equals > 0) {
            report.insert(QString::fromUtf8(word.left(equals)),
                          QString::fromUtf8(word.mid(equals + 1)));
        }
    }
    return report;
}

// An Xvfb screen for one case, with the desktop's resources set as a desktop
// sets them; the connection stays open for the case.
class XScreen {
public:
    XScreen() = default;
    XScreen(const XScreen&) = delete;
    XScreen& operator=(const XScreen&) = delete;
    ~XScreen()
    {
        if (connection != nullptr) {
            xcb_disconnect(connection);
        }
        server.kill();
        server.waitForFinished(WAIT_MS);
    }

    bool start(const QSize& size)
    {
        // Xvfb picks a free display itself and names it when it is ready.
        server.start(
            QStringLiteral("Xvfb"),
            {QStringLiteral("-displayfd"), QStringLiteral("1"), QStringLiteral("-screen"),
             QStringLiteral("0"), QStringLiteral("%1x%2x24").arg(size.width()).arg(size.height()),
             QStringLiteral("-nolisten"), QStringLiteral("tcp"), QStringLiteral("-noreset")});
        if (!server.waitForStarted(WAIT_MS)) {
            return false;
        }
        while (!server.canReadLine()) {
            if (!server.waitForReadyRead(WAIT_MS)) {
                return false;
            }
        }
        name = QByteArray(":") + server.readLine().trimmed();
        connection = xcb_connect(name.constData(), nullptr);
        if (xcb_connection_has_error(connection) != 0) {
            return false;
        }
        root = xcb_setup_roots_iterator(xcb_get_setup(connection)).data->root;
        return true;
    }

    void setResources(const QByteArray& resources)
    {
        xcb_change_property(connection, XCB_PROP_MODE_REPLACE, root, XCB_ATOM_RESOURCE_MANAGER,
                            XCB_ATOM_STRING, 8, resources.size(), resources.constData());
        sync();
    }

    void setWorkArea(const QRect& area)
    {
        constexpr char ATOM[] = "_NET_WORKAREA";
        xcb_intern_atom_reply_t* atom = xcb_intern_atom_reply(
            connection, xcb_intern_atom(connection, 0, std::strlen(ATOM), ATOM), nullptr);
        const uint32_t values[] = {uint32_t(area.x()), uint32_t(area.y()), uint32_t(area.width()),
                                   uint32_t(area.height())};
        xcb_change_property(connection, XCB_PROP_MODE_REPLACE, root, atom->atom, XCB_ATOM_CARDINAL,
                            32, 4, values);
        std::free(atom);
        sync();
    }

    // A top-level window's place on the screen, in the server's pixels.
    QRect geometryOf(xcb_window_t window)
    {
        xcb_get_geometry_reply_t* geometry =
            xcb_get_geometry_reply(connection, xcb_get_geometry(connection, window), nullptr);
        xcb_translate_coordinates_reply_t* origin = xcb_translate_coordinates_reply(
            connection, xcb_translate_coordinates(connection, window, root, 0, 0), nullptr);
        QRect rect;
        if (geometry != nullptr && origin != nullptr) {
            rect = QRect(origin->dst_x, origin->dst_y, geometry->width, geometry->height);
        }
        std::free(geometry);
        std::free(origin);
        return rect;
    }

    QByteArray name;

private:
    // Waits until the server has done all that was asked.
    void sync()
    {
        std::free(xcb_get_input_focus_reply(connection, xcb_get_input_focus(connection), nullptr));
    }

    QProcess server;
    xcb_connection_t* connection = nullptr;
    xcb_window_t root = 0;
};

} // namespace

void TestStartupScreen::initTestCase()
{
    QVERIFY2(!QStandardPaths::findExecutable(QStringLiteral("Xvfb")).isEmpty(),
             "Xvfb is missing: install the test packages (tools/packages.sh)");
}

void TestStartupScreen::windowOnTheScreen_data()
{
    QTest::addColumn<QSize>("screen");
    QTest::addColumn<int>("xftDpi");
    QTest::addColumn<QRect>("workArea");
    QTest::addColumn<QStringList>("environment");
    QTest::addColumn<QStringList>("arguments");
    // What the window then is: its size in the screen's pixels, its device
    // pixel ratio, and the height in those pixels of its 16-point text.
    QTest::addColumn<QSize>("window");
    QTest::addColumn<qreal>("ratio");
    QTest::addColumn<int>("fontPixels");

    const QSize fullHd(1920, 1080);
    const QSize qhd(2560, 1440);
    const QSize uhd(3840, 2160);
    const QSize atOne(1024, 685);
    const QSize atTwo(2048, 1370);
    const QSize atThree(3072, 2055);
    const QStringList none;
    const QStringList kde{QStringLiteral("QT_AUTO_SCREEN_SCALE_FACTOR=0"),
                          QStringLiteral("QT_SCREEN_SCALE_FACTORS=screen=2;")};

    QTest::newRow("ordinary desktop")
        << fullHd << 96 << QRect() << none << none << atOne << 1.0 << 16;
    QTest::newRow("150 % on full HD")
        << fullHd << 144 << QRect() << none << none << atOne << 1.0 << 16;
    QTest::newRow("200 % on full HD")
        << fullHd << 192 << QRect() << none << none << atOne << 1.0 << 16;
    QTest::newRow("150 % on QHD") << qhd << 144 << QRect() << none << none << atTwo << 2.0 << 32;
    QTest::newRow("200 % on QHD") << qhd << 192 << QRect() << none << none << atTwo << 2.0 << 32;
    QTest::newRow("200 % on 4K") << uhd << 192 << QRect() << none << none << atTwo << 2.0 << 32;
    QTest::newRow("300 % on 4K") << uhd << 288 << QRect() << none << none << atThree << 3.0 << 48;
    QTest::newRow("200 % on a screen the window just fits")
        << atTwo << 192 << QRect() << none << none << atTwo << 2.0 << 32;
    QTest::newRow("200 % on QHD with a panel that leaves too little room")
        << qhd << 192 << QRect(0, 80, 2560, 1360) << none << none << atOne << 1.0 << 16;
    QTest::newRow("KDE Plasma at 200 % on 4K")
        << uhd << 192 << QRect() << kde << none << atTwo << 2.0 << 32;
    QTest::newRow("KDE Plasma at 200 % on full HD")
        << fullHd << 192 << QRect() << kde << none << atOne << 1.0 << 16;
    QTest::newRow("rounding policy PassThrough on an ordinary desktop")
        << fullHd << 96 << QRect()
        << QStringList{QStringLiteral("QT_SCALE_FACTOR_ROUNDING_POLICY=PassThrough")} << none
        << atOne << 1.0 << 16;
    QTest::newRow("rounding policy RoundPreferFloor at 150 %")
        << qhd << 144 << QRect()
        << QStringList{QStringLiteral("QT_SCALE_FACTOR_ROUNDING_POLICY=RoundPreferFloor")} << none
        << atTwo << 2.0 << 32;
    QTest::newRow("adjustment policy DontAdjustDpi at 200 %")
        << uhd << 192 << QRect()
        << QStringList{QStringLiteral("QT_DPI_ADJUSTMENT_POLICY=DontAdjustDpi")} << none << atTwo
        << 2.0 << 32;
    QTest::newRow("the user's QT_FONT_DPI as the desktop's resolution")
        << uhd << 96 << QRect() << QStringList{QStringLiteral("QT_FONT_DPI=192")} << none << atTwo
        << 2.0 << 32;
    QTest::newRow("QT_SCALE_FACTOR=1 at 200 %")
        << uhd << 192 << QRect() << QStringList{QStringLiteral("QT_SCALE_FACTOR=1")} << none
        << atTwo << 2.0 << 32;
    QTest::newRow("QT_SCALE_FACTOR=1.5 at 200 %")
        << uhd << 192 << QRect() << QStringList{QStringLiteral("QT_SCALE_FACTOR=1.5")} << none
        << atThree << 3.0 << 48;
    QTest::newRow("QT_ENABLE_HIGHDPI_SCALING=0 at 200 %")
        << uhd << 192 << QRect() << QStringList{QStringLiteral("QT_ENABLE_HIGHDPI_SCALING=0")}
        << none << atOne << 1.0 << 16;
    // The display the command line names, not the environment's.
    QTest::newRow("-display on the command line")
        << uhd << 192 << QRect() << QStringList{QStringLiteral("DISPLAY=:no-such-display")}
        << QStringList{QStringLiteral("-display"), QLatin1String(DISPLAY_NAME)} << atTwo << 2.0
        << 32;
    QTest::newRow("-platform offscreen on the command line")
        << uhd << 192 << QRect() << none
        << QStringList{QStringLiteral("-platform"), QStringLiteral("offscreen")} << atOne << 1.0
        << 16;
}

void TestStartupScreen::windowOnTheScreen()
{
    QFETCH(QSize, screen);
    QFETCH(int, xftDpi);
    QFETCH(QRect, workArea);
    QFETCH(QStringList, environment);
    QFETCH(QStringList, arguments);
    QFETCH(QSize, window);
    QFETCH(qreal, ratio);
    QFETCH(int, fontPixels);

    XScreen x;
    QVERIFY(x.start(screen));
    x.setResources(QByteArrayLiteral("Xcursor.size:\t24\nXft.dpi:\t") + QByteArray::number(xftDpi) +
                   "\nXft.hinting:\t1\n");
    if (!workArea.isNull()) {
        x.setWorkArea(workArea);
    }

    // A desktop's session: none of Qt's scaling variables but the row's.
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    const QStringList keys = env.keys();
    for (const QString& key : keys) {
        if (key.startsWith(QLatin1String("QT_")) || key == QLatin1String("XDG_SESSION_TYPE") ||
            key == QLatin1String("WAYLAND_DISPLAY")) {
            env.remove(key);
        }
    }
    env.insert(QStringLiteral("DISPLAY"), QString::fromLatin1(x.name));
    for (const QString& entry : environment) {
        env.insert(entry.section(QLatin1Char('='), 0, 0), entry.section(QLatin1Char('='), 1));
    }
    arguments.replaceInStrings(QLatin1String(DISPLAY_NAME), QString::fromLatin1(x.name));

    QProcess program;
    program.setProcessEnvironment(env);
    program.setProcessChannelMode(QProcess::SeparateChannels);
    program.start(QCoreApplication::applicationFilePath(),
                  QStringList{QLatin1String(AS_PROGRAM)} + arguments);
    QVERIFY(program.waitForStarted(WAIT_MS));
    while (!program.canReadLine()) {
        QVERIFY2(program.waitForReadyRead(WAIT_MS), program.readAllStandardError().constData());
    }
    const QMap<QString, QString> report = readReport(program.readLine());
    QRect placed;
    if (report.value(QStringLiteral("platform")) == QLatin1String("xcb")) {
        placed = x.geometryOf(report.value(QStringLiteral("window")).toUInt());
        // Whole on the screen, in the work area where the desktop has one.
        const QRect free = workArea.isNull() ? QRect(QPoint(0, 0), screen) : workArea;
        QVERIFY2(free.contains(placed), qPrintable(QStringLiteral("%1,%2 %3x%4")
                                                       .arg(placed.x())
                                                       .arg(placed.y())
                                                       .arg(placed.width())
                                                       .arg(placed.height())));
    } else {
        // Not on X: as the program's own platform has it.
        placed = QRect(QPoint(0, 0), QSize(report.value(QStringLiteral("width")).toInt(),
                                           report.value(QStringLiteral("height")).toInt()));
    }
    program.closeWriteChannel();
    QVERIFY(program.waitForFinished(WAIT_MS));
    QCOMPARE(program.exitCode(), 0);

    QCOMPARE(placed.size(), window);
    QCOMPARE(report.value(QStringLiteral("ratio")).toDouble(), ratio);
    QCOMPARE(report.value(QStringLiteral("font")).toInt(), fontPixels);
}

namespace {

// The program as main starts it, until its window is shown; then it reports
// the window and waits for its standard input to close.
int runAsProgram(int argc, char** argv)
{
    followDesktopScale(argc, argv);
    QApplication app(argc, argv);
    prepareApplication();
    MainWindow window;
    window.resize(window.minimumSize());
    window.show();
    if (!QTest::qWaitForWindowExposed(&window)) {
        return 1;
    }
    const qreal ratio = window.devicePixelRatioF();
    // The form's Arial 16 as the window draws it, in the screen's pixels.
    const QLabel* label = window.ui->teacherNameLabel;
    if (label->font().pointSize() != 16) {
        return 2;
    }
    const QSize shown = window.windowHandle()->size() * ratio;
    std::cout << "shown platform=" << QGuiApplication::platformName().toStdString()
              << " window=" << window.winId() << " ratio=" << ratio
              << " font=" << qRound(label->fontInfo().pixelSize() * ratio)
              << " width=" << shown.width() << " height=" << shown.height() << std::endl;
    std::string rest;
    std::getline(std::cin, rest);
    return 0;
}

} // namespace

int main(int argc, char* argv[])
{
    if (argc > 1 && std::strcmp(argv[1], AS_PROGRAM) == 0) {
        // The program's own command line, without this word.
        argv[1] = argv[0];
        return runAsProgram(argc - 1, argv + 1);
    }
    QCoreApplication app(argc, argv);
    TestStartupScreen test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_startupscreen.moc"
