#include "console/desktopscale.h"
#include "console/mainwindow.h"
#include "console/screenscaling.h"
#include "console/startup.h"
#include "screens/loginsplashform.h"
#include "ui_loginsplashform.h"
#include "ui_mainwindow.h"

#include <QApplication>
#include <QFile>
#include <QFontInfo>
#include <QImage>
#include <QLabel>
#include <QPalette>
#include <QProcess>
#include <QPushButton>
#include <QScreen>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QWindow>
#include <QtTest>
#include <array>
#include <atomic>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <iostream>
#include <iterator>
#include <poll.h>
#include <string>
#include <thread>
#include <utility>
#include <xcb/xcb.h>

Q_DECLARE_METATYPE(QMargins)

// The program's start-up on real X screens, from the desktop's resources to
// the window: an Xvfb screen of a given size with the desktop's Xft.dpi on its
// root window (and a work area where a row gives one), the environment that a
// desktop or a user sets, and the program started as main starts it, in a
// process of its own (Qt settles its scale once per process). The window's
// size is measured by the X server. A program that the console starts (the
// desktop's URL opener, for the About page's links) gets the user's
// environment, not the console's own settings. The program binds its port
// and broadcasts, so the test runs in a network namespace of its own.
class TestStartupScreen : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void windowOnTheScreen_data();
    void windowOnTheScreen();
    void frameFromTheWindowManager_data();
    void frameFromTheWindowManager();
    void displayThatDoesNotAnswer_data();
    void displayThatDoesNotAnswer();
    void drawingBelowScaleOne_data();
    void drawingBelowScaleOne();
    void userFactorBelowOne_data();
    void userFactorBelowOne();
};

namespace {

constexpr char AS_PROGRAM[] = "--as-program";
// The program as main starts it, then a picture of what the X server shows.
constexpr char AS_PROGRAM_LOOKED_AT[] = "--as-program-looked-at";
// A bare window of Qt's, with none of the program's plan.
constexpr char AS_BARE_WINDOW[] = "--as-bare-window";
// Colours that mark what a picture is looked at for: drawn nowhere else.
constexpr QRgb PROBE_COLOURS[] = {qRgb(255, 0, 255), qRgb(0, 255, 255)};
// What the program is told on its standard input once its window is shown:
// open the About page's privacy-policy link with the desktop's URL opener.
constexpr char OPEN_LINK[] = "open-link";
// Where the stand-in URL opener writes down its environment.
constexpr char OPENER_RECORD_VARIABLE[] = "ZO_OPENER_RECORD";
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

// "x,y,w,h" as the reports give a rectangle.
QString rectText(const QRect& rect)
{
    return QStringLiteral("%1,%2,%3,%4")
        .arg(rect.x())
        .arg(rect.y())
        .arg(rect.width())
        .arg(rect.height());
}

QRect rectOf(const QString& text)
{
    const QStringList parts = text.split(QLatin1Char(','));
    if (parts.size() != 4) {
        return QRect();
    }
    return QRect(parts.at(0).toInt(), parts.at(1).toInt(), parts.at(2).toInt(),
                 parts.at(3).toInt());
}

// Whether two rectangles are the same but for the rounding of their edges
// to whole pixels at a fractional factor.
bool nearlySame(const QRect& a, const QRect& b)
{
    constexpr int SLACK = 2;
    return std::abs(a.left() - b.left()) <= SLACK && std::abs(a.top() - b.top()) <= SLACK &&
           std::abs(a.right() - b.right()) <= SLACK && std::abs(a.bottom() - b.bottom()) <= SLACK;
}

// The smallest rectangle that holds every pixel of `colour` in `picture`;
// empty when there is none.
QRect colourBox(const QImage& picture, QRgb colour)
{
    QRect box;
    const QImage image = picture.convertToFormat(QImage::Format_RGB32);
    for (int y = 0; y < image.height(); ++y) {
        const auto* line = reinterpret_cast<const QRgb*>(image.constScanLine(y));
        for (int x = 0; x < image.width(); ++x) {
            if ((line[x] & 0xffffff) == (colour & 0xffffff)) {
                box |= QRect(x, y, 1, 1);
            }
        }
    }
    return box;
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

// Stands in for a window manager in one thing only: it tells the frame it
// would give a window when a client asks (_NET_REQUEST_FRAME_EXTENTS), as the
// desktop conventions have it. It manages nothing, so windows show as they
// are. Answers on a thread of its own while the program starts.
class FrameTeller {
public:
    FrameTeller() = default;
    FrameTeller(const FrameTeller&) = delete;
    FrameTeller& operator=(const FrameTeller&) = delete;
    ~FrameTeller()
    {
        stopping = true;
        if (thread.joinable()) {
            thread.join();
        }
        if (connection != nullptr) {
            xcb_disconnect(connection);
        }
    }

    // `answers` false: it claims to estimate frames but never does.
    bool start(const QByteArray& display, const QMargins& frame, bool answers = true)
    {
        connection = xcb_connect(display.constData(), nullptr);
        if (xcb_connection_has_error(connection) != 0) {
            return false;
        }
        const xcb_screen_t* screen = xcb_setup_roots_iterator(xcb_get_setup(connection)).data;
        const xcb_window_t root = screen->root;
        request = atom("_NET_REQUEST_FRAME_EXTENTS");
        extents = atom("_NET_FRAME_EXTENTS");
        const xcb_atom_t check = atom("_NET_SUPPORTING_WM_CHECK");
        const xcb_atom_t supported[] = {atom("_NET_SUPPORTED"), request, extents};
        const xcb_window_t checkWindow = xcb_generate_id(connection);
        xcb_create_window(connection, XCB_COPY_FROM_PARENT, checkWindow, root, 0, 0, 1, 1, 0,
                          XCB_WINDOW_CLASS_INPUT_ONLY, XCB_COPY_FROM_PARENT, 0, nullptr);
        for (const xcb_window_t window : {root, checkWindow}) {
            xcb_change_property(connection, XCB_PROP_MODE_REPLACE, window, check, XCB_ATOM_WINDOW,
                                32, 1, &checkWindow);
        }
        xcb_change_property(connection, XCB_PROP_MODE_REPLACE, root, supported[0], XCB_ATOM_ATOM,
                            32, 2, supported + 1);
        // Requests are sent to the root window for whoever watches its
        // children.
        const uint32_t events[] = {XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY};
        xcb_change_window_attributes(connection, root, XCB_CW_EVENT_MASK, events);
        std::free(xcb_get_input_focus_reply(connection, xcb_get_input_focus(connection), nullptr));
        sides = {uint32_t(frame.left()), uint32_t(frame.right()), uint32_t(frame.top()),
                 uint32_t(frame.bottom())};
        answering = answers;
        thread = std::thread([this] { run(); });
        return true;
    }

    int requests() const { return asked; }

private:
    xcb_atom_t atom(const char* name)
    {
        xcb_intern_atom_reply_t* reply = xcb_intern_atom_reply(
            connection, xcb_intern_atom(connection, 0, std::strlen(name), name), nullptr);
        const xcb_atom_t result = reply != nullptr ? reply->atom : xcb_atom_t(XCB_ATOM_NONE);
        std::free(reply);
        return result;
    }

    void run()
    {
        pollfd wait = {xcb_get_file_descriptor(connection), POLLIN, 0};
        while (!stopping && xcb_connection_has_error(connection) == 0) {
            poll(&wait, 1, 50);
            while (xcb_generic_event_t* event = xcb_poll_for_event(connection)) {
                const auto* message = reinterpret_cast<xcb_client_message_event_t*>(event);
                if ((event->response_type & ~0x80) == XCB_CLIENT_MESSAGE &&
                    message->type == request) {
                    ++asked;
                    if (answering) {
                        xcb_change_property(connection, XCB_PROP_MODE_REPLACE, message->window,
                                            extents, XCB_ATOM_CARDINAL, 32, 4, sides.data());
                        xcb_flush(connection);
                    }
                }
                std::free(event);
            }
        }
    }

    xcb_connection_t* connection = nullptr;
    xcb_atom_t request = XCB_ATOM_NONE;
    xcb_atom_t extents = XCB_ATOM_NONE;
    std::array<uint32_t, 4> sides{};
    bool answering = true;
    std::atomic<bool> stopping{false};
    std::atomic<int> asked{0};
    std::thread thread;
};

// The environment that the stand-in URL opener wrote down, by name.
QMap<QString, QString> readEnvironment(const QString& path)
{
    QMap<QString, QString> environment;
    QFile file(path);
    if (file.open(QIODevice::ReadOnly)) {
        const QList<QByteArray> lines = file.readAll().split('\n');
        for (const QByteArray& line : lines) {
            const int equals = line.indexOf('=');
            if (equals > 0) {
                environment.insert(QString::fromUtf8(line.left(equals)),
                                   QString::fromUtf8(line.mid(equals + 1)));
            }
        }
    }
    return environment;
}

// Qt's variables of an environment, the ones the console sets for itself
// among them.
QMap<QString, QString> qtVariables(const QMap<QString, QString>& environment)
{
    QMap<QString, QString> qt;
    for (auto it = environment.cbegin(); it != environment.cend(); ++it) {
        if (it.key().startsWith(QLatin1String("QT_"))) {
            qt.insert(it.key(), it.value());
        }
    }
    return qt;
}

} // namespace

void TestStartupScreen::initTestCase()
{
    QVERIFY2(!qEnvironmentVariable("ZO_APP").isEmpty(), "ZO_APP names the program");
    QVERIFY2(!QStandardPaths::findExecutable(QStringLiteral("Xvfb")).isEmpty(),
             "Xvfb is missing: install the test packages (tools/packages.sh)");
}

void TestStartupScreen::windowOnTheScreen_data()
{
    QTest::addColumn<QSize>("screen");
    QTest::addColumn<int>("xftDpi");
    QTest::addColumn<QRect>("workArea");
    // The frame a window manager tells on request; none is there when
    // invalid.
    QTest::addColumn<QVariant>("frame");
    QTest::addColumn<QStringList>("environment");
    QTest::addColumn<QStringList>("arguments");
    // What the window then is: its size in the screen's pixels, its device
    // pixel ratio, and the height in those pixels of its 16-point text.
    QTest::addColumn<QSize>("window");
    QTest::addColumn<qreal>("ratio");
    QTest::addColumn<int>("fontPixels");

    const QSize fullHd(1920, 1080);
    const QSize qhd(2560, 1440);
    const QSize wqxga(2560, 1600);
    const QSize uhd(3840, 2160);
    const QSize atOne(1024, 685);
    const QSize atTwo(2048, 1370);
    const QSize atThree(3072, 2055);
    const QStringList none;
    const QVariant noManager;
    const QStringList kde{QStringLiteral("QT_AUTO_SCREEN_SCALE_FACTOR=0"),
                          QStringLiteral("QT_SCREEN_SCALE_FACTORS=screen=2;")};
    // A Plasma session on Wayland, with XWayland's display; no compositor
    // answers here.
    const QStringList plasmaWayland{QStringLiteral("XDG_SESSION_TYPE=wayland"),
                                    QStringLiteral("XDG_CURRENT_DESKTOP=KDE"),
                                    QStringLiteral("XDG_SESSION_DESKTOP=KDE"),
                                    QStringLiteral("WAYLAND_DISPLAY=wayland-zo-none")};
    // A 48 px panel along the bottom.
    const auto panel = [](const QSize& screen) {
        return QRect(0, 0, screen.width(), screen.height() - 48);
    };

    QTest::newRow("ordinary desktop")
        << fullHd << 96 << QRect() << noManager << none << none << atOne << 1.0 << 16;
    QTest::newRow("150 % on full HD")
        << fullHd << 144 << QRect() << noManager << none << none << atOne << 1.0 << 16;
    QTest::newRow("200 % on full HD")
        << fullHd << 192 << QRect() << noManager << none << none << atOne << 1.0 << 16;
    QTest::newRow("150 % on QHD") << qhd << 144 << QRect() << noManager << none << none << atTwo
                                  << 2.0 << 32;
    QTest::newRow("200 % on QHD") << qhd << 192 << QRect() << noManager << none << none << atTwo
                                  << 2.0 << 32;
    QTest::newRow("200 % on 4K") << uhd << 192 << QRect() << noManager << none << none << atTwo
                                 << 2.0 << 32;
    QTest::newRow("300 % on 4K") << uhd << 288 << QRect() << noManager << none << none << atThree
                                 << 3.0 << 48;
    // The window with a title bar: 64 pixels at 200 % where no window
    // manager tells its frame.
    QTest::newRow("200 % on a screen the window and a title bar just fit")
        << QSize(2048, 1370 + 64) << 192 << QRect() << noManager << none << none << atTwo << 2.0
        << 32;
    QTest::newRow("200 % on a screen without room for a title bar")
        << atTwo << 192 << QRect() << noManager << none << none << atOne << 1.0 << 16;
    QTest::newRow("200 % on QHD with a panel that leaves too little room")
        << qhd << 192 << QRect(0, 80, 2560, 1360) << noManager << none << none << atOne << 1.0
        << 16;
    QTest::newRow("150 % on QHD with a 48 px panel")
        << qhd << 144 << panel(qhd) << noManager << none << none << atOne << 1.0 << 16;
    QTest::newRow("150 % on 2560 x 1600 with a 48 px panel")
        << wqxga << 144 << panel(wqxga) << noManager << none << none << atTwo << 2.0 << 32;
    QTest::newRow("300 % on 4K with a panel") << uhd << 288 << QRect(0, 0, 3840, 2160 - 132)
                                              << noManager << none << none << atTwo << 2.0 << 32;
    // The window manager's own frame in place of the allowance.
    QTest::newRow("200 % with a thin frame where the allowance would not fit")
        << QSize(2560, 1420) << 192 << QRect() << QVariant::fromValue(QMargins(2, 24, 2, 2)) << none
        << none << atTwo << 2.0 << 32;
    QTest::newRow("150 % with a panel and a tall frame where the allowance would fit")
        << wqxga << 144 << panel(wqxga) << QVariant::fromValue(QMargins(0, 200, 0, 0)) << none
        << none << atOne << 1.0 << 16;
    QTest::newRow("KDE Plasma at 200 % on 4K")
        << uhd << 192 << QRect() << noManager << kde << none << atTwo << 2.0 << 32;
    QTest::newRow("KDE Plasma at 200 % on full HD")
        << fullHd << 192 << QRect() << noManager << kde << none << atOne << 1.0 << 16;
    // On a Wayland session the program runs on XWayland, fitted as on X.
    QTest::newRow("KDE Plasma on Wayland at 200 % on 4K")
        << uhd << 192 << QRect() << noManager << plasmaWayland << none << atTwo << 2.0 << 32;
    QTest::newRow("rounding policy PassThrough on an ordinary desktop")
        << fullHd << 96 << QRect() << noManager
        << QStringList{QStringLiteral("QT_SCALE_FACTOR_ROUNDING_POLICY=PassThrough")} << none
        << atOne << 1.0 << 16;
    QTest::newRow("rounding policy RoundPreferFloor at 150 %")
        << qhd << 144 << QRect() << noManager
        << QStringList{QStringLiteral("QT_SCALE_FACTOR_ROUNDING_POLICY=RoundPreferFloor")} << none
        << atTwo << 2.0 << 32;
    QTest::newRow("adjustment policy DontAdjustDpi at 200 %")
        << uhd << 192 << QRect() << noManager
        << QStringList{QStringLiteral("QT_DPI_ADJUSTMENT_POLICY=DontAdjustDpi")} << none << atTwo
        << 2.0 << 32;
    QTest::newRow("the user's QT_FONT_DPI as the desktop's resolution")
        << uhd << 96 << QRect() << noManager << QStringList{QStringLiteral("QT_FONT_DPI=192")}
        << none << atTwo << 2.0 << 32;
    QTest::newRow("QT_SCALE_FACTOR=1 at 200 %")
        << uhd << 192 << QRect() << noManager << QStringList{QStringLiteral("QT_SCALE_FACTOR=1")}
        << none << atTwo << 2.0 << 32;
    QTest::newRow("QT_SCALE_FACTOR=1.5 at 200 %")
        << uhd << 192 << QRect() << noManager << QStringList{QStringLiteral("QT_SCALE_FACTOR=1.5")}
        << none << atThree << 3.0 << 48;
    QTest::newRow("QT_SCALE_FACTOR=inf is ignored")
        << uhd << 192 << QRect() << noManager << QStringList{QStringLiteral("QT_SCALE_FACTOR=inf")}
        << none << atTwo << 2.0 << 32;
    QTest::newRow("QT_ENABLE_HIGHDPI_SCALING=0 at 200 %")
        << uhd << 192 << QRect() << noManager
        << QStringList{QStringLiteral("QT_ENABLE_HIGHDPI_SCALING=0")} << none << atOne << 1.0 << 16;
    // The display the command line names, not the environment's.
    QTest::newRow("-display on the command line")
        << uhd << 192 << QRect() << noManager
        << QStringList{QStringLiteral("DISPLAY=:no-such-display")}
        << QStringList{QStringLiteral("-display"), QLatin1String(DISPLAY_NAME)} << atTwo << 2.0
        << 32;
    QTest::newRow("-platform offscreen on the command line")
        << uhd << 192 << QRect() << noManager << none
        << QStringList{QStringLiteral("-platform"), QStringLiteral("offscreen")} << atOne << 1.0
        << 16;
}

void TestStartupScreen::windowOnTheScreen()
{
    QFETCH(QSize, screen);
    QFETCH(int, xftDpi);
    QFETCH(QRect, workArea);
    QFETCH(QVariant, frame);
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
    FrameTeller manager;
    if (frame.isValid()) {
        QVERIFY(manager.start(x.name, frame.value<QMargins>()));
    }

    // A stand-in for the desktop's URL opener, found first on the PATH: it
    // writes down the environment it was started with.
    QTemporaryDir bin;
    QVERIFY(bin.isValid());
    const QString record = bin.filePath(QStringLiteral("opener-environment"));
    QFile opener(bin.filePath(QStringLiteral("xdg-open")));
    QVERIFY(opener.open(QIODevice::WriteOnly));
    opener.write(QByteArrayLiteral("#!/bin/sh\nenv > \"$") + OPENER_RECORD_VARIABLE +
                 ".part\" && mv \"$" + OPENER_RECORD_VARIABLE + ".part\" \"$" +
                 OPENER_RECORD_VARIABLE + "\"\n");
    opener.close();
    QVERIFY(opener.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner |
                                  QFileDevice::ExeOwner));

    // A desktop's session: none of Qt's scaling variables but the row's.
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    const QStringList keys = env.keys();
    for (const QString& key : keys) {
        if (key.startsWith(QLatin1String("QT_")) || key.startsWith(QLatin1String("XDG_SESSION")) ||
            key == QLatin1String("XDG_CURRENT_DESKTOP") ||
            key == QLatin1String("WAYLAND_DISPLAY")) {
            env.remove(key);
        }
    }
    env.insert(QStringLiteral("DISPLAY"), QString::fromLatin1(x.name));
    env.insert(QStringLiteral("PATH"),
               bin.path() + QLatin1Char(':') + env.value(QStringLiteral("PATH")));
    env.insert(QLatin1String(OPENER_RECORD_VARIABLE), record);
    QMap<QString, QString> userQt;
    for (const QString& entry : environment) {
        const QString name = entry.section(QLatin1Char('='), 0, 0);
        const QString value = entry.section(QLatin1Char('='), 1);
        env.insert(name, value);
        if (name.startsWith(QLatin1String("QT_"))) {
            userQt.insert(name, value);
        }
    }
    arguments.replaceInStrings(QLatin1String(DISPLAY_NAME), QString::fromLatin1(x.name));

    QProcess program;
    program.setProcessEnvironment(env);
    program.setProcessChannelMode(QProcess::SeparateChannels);
    program.start(QCoreApplication::applicationFilePath(),
                  QStringList{QLatin1String(AS_PROGRAM)} + arguments);
    QVERIFY(program.waitForStarted(WAIT_MS));
    const auto readLine = [&program] {
        while (!program.canReadLine()) {
            if (!program.waitForReadyRead(WAIT_MS)) {
                return QByteArray();
            }
        }
        return program.readLine();
    };
    const QByteArray shown = readLine();
    QVERIFY2(!shown.isEmpty(), program.readAllStandardError().constData());
    const QMap<QString, QString> report = readReport(shown);
    const bool onX = report.value(QStringLiteral("platform")) == QLatin1String("xcb");
    QRect placed;
    if (onX) {
        placed = x.geometryOf(report.value(QStringLiteral("window")).toUInt());
        // Whole on the screen, in the work area where the desktop has one.
        const QRect free = workArea.isNull() ? QRect(QPoint(0, 0), screen) : workArea;
        QVERIFY2(free.contains(placed), qPrintable(QStringLiteral("%1,%2 %3x%4")
                                                       .arg(placed.x())
                                                       .arg(placed.y())
                                                       .arg(placed.width())
                                                       .arg(placed.height())));
        // A program the console starts sees the user's own environment.
        program.write(QByteArray(OPEN_LINK) + '\n');
        QVERIFY2(readLine().startsWith(OPEN_LINK), program.readAllStandardError().constData());
        QTRY_VERIFY_WITH_TIMEOUT(QFile::exists(record), WAIT_MS);
        const QMap<QString, QString> seen = readEnvironment(record);
        QCOMPARE(seen.value(QStringLiteral("DISPLAY")), env.value(QStringLiteral("DISPLAY")));
        QCOMPARE(qtVariables(seen), userQt);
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
    if (frame.isValid()) {
        QVERIFY(manager.requests() >= 1);
    }
}

void TestStartupScreen::frameFromTheWindowManager_data()
{
    QTest::addColumn<bool>("manager");
    QTest::addColumn<bool>("answers");
    QTest::newRow("no window manager") << false << false;
    QTest::newRow("a window manager that tells its frame") << true << true;
    QTest::newRow("a window manager that does not answer") << true << false;
}

void TestStartupScreen::frameFromTheWindowManager()
{
    QFETCH(bool, manager);
    QFETCH(bool, answers);
    XScreen x;
    QVERIFY(x.start(QSize(1920, 1080)));
    const QMargins frame(3, 31, 3, 5);
    FrameTeller teller;
    if (manager) {
        QVERIFY(teller.start(x.name, frame, answers));
    }
    const DesktopScale desktop = DesktopScale::read(x.name);
    QCOMPARE(desktop.frameKnown, manager && answers);
    if (desktop.frameKnown) {
        QCOMPARE(desktop.frame, frame);
    }
    QCOMPARE(teller.requests(), manager ? 1 : 0);
    // The rest of the desktop is read as before.
    QCOMPARE(desktop.workArea, QRect(0, 0, 1920, 1080));
}

void TestStartupScreen::displayThatDoesNotAnswer_data()
{
    QTest::addColumn<QStringList>("environment");
    QTest::addColumn<QStringList>("arguments");
    const QStringList none;
    QTest::newRow("an X session") << QStringList{QStringLiteral("XDG_SESSION_TYPE=x11")} << none;
    // XWayland stopped, and no compositor to reach either.
    QTest::newRow("a Wayland session") << QStringList{QStringLiteral("XDG_SESSION_TYPE=wayland"),
                                                      QStringLiteral("XDG_CURRENT_DESKTOP=KDE")}
                                       << none;
    QTest::newRow("X asked for") << QStringList{QStringLiteral("QT_QPA_PLATFORM=xcb")} << none;
    QTest::newRow("-display on the command line")
        << QStringList{QStringLiteral("DISPLAY=:0.0")}
        << QStringList{QStringLiteral("-display"), QLatin1String(DISPLAY_NAME)};
}

void TestStartupScreen::displayThatDoesNotAnswer()
{
    QFETCH(QStringList, environment);
    QFETCH(QStringList, arguments);
    // A display that had a server, stopped now, as a stale DISPLAY names it.
    QByteArray dead;
    {
        XScreen x;
        QVERIFY(x.start(QSize(1024, 768)));
        dead = x.name;
    }
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    const QStringList keys = env.keys();
    for (const QString& key : keys) {
        if (key.startsWith(QLatin1String("QT_")) || key.startsWith(QLatin1String("XDG_SESSION")) ||
            key.startsWith(QLatin1String("WAYLAND_"))) {
            env.remove(key);
        }
    }
    env.insert(QStringLiteral("DISPLAY"), QString::fromLatin1(dead));
    for (const QString& entry : environment) {
        env.insert(entry.section(QLatin1Char('='), 0, 0), entry.section(QLatin1Char('='), 1));
    }
    arguments.replaceInStrings(QLatin1String(DISPLAY_NAME), QString::fromLatin1(dead));

    // The program itself, as a teacher starts it.
    QProcess program;
    program.setProcessEnvironment(env);
    program.start(qEnvironmentVariable("ZO_APP"), arguments);
    QVERIFY(program.waitForStarted(WAIT_MS));
    QVERIFY(program.waitForFinished(WAIT_MS));
    const QString said = QString::fromLocal8Bit(program.readAllStandardError());
    // Ended by itself, not aborted by Qt.
    QCOMPARE(program.exitStatus(), QProcess::NormalExit);
    QCOMPARE(program.exitCode(), 1);
    QVERIFY2(said.contains(
                 QStringLiteral("cannot open the display %1\n").arg(QString::fromLatin1(dead))),
             qPrintable(said));
    QVERIFY2(!said.contains(QLatin1String("Reinstalling")), qPrintable(said));
    QVERIFY(program.readAllStandardOutput().isEmpty());
}

namespace {

// The environment of a desktop session on the X display, with none of Qt's
// variables but `qt` ("NAME=value").
QProcessEnvironment sessionEnvironment(const QByteArray& display, const QStringList& qt)
{
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    const QStringList keys = env.keys();
    for (const QString& key : keys) {
        if (key.startsWith(QLatin1String("QT_")) || key.startsWith(QLatin1String("XDG_SESSION")) ||
            key == QLatin1String("XDG_CURRENT_DESKTOP") ||
            key.startsWith(QLatin1String("WAYLAND_"))) {
            env.remove(key);
        }
    }
    env.insert(QStringLiteral("DISPLAY"), QString::fromLatin1(display));
    for (const QString& entry : qt) {
        env.insert(entry.section(QLatin1Char('='), 0, 0), entry.section(QLatin1Char('='), 1));
    }
    return env;
}

// What a process of this test reported (its first line), what it wrote on
// its standard error, and how it ended.
struct ChildReport {
    QMap<QString, QString> report;
    QString errors;
    bool ended = false;
    int status = -1;
};

// Runs this test's program in one of its modes; `whileShown` runs once it
// has reported and before it is told to end (its standard input closed), for
// what is asked of the X server while its window is there.
ChildReport runChild(const QProcessEnvironment& env, const QStringList& arguments,
                     const std::function<void(const QMap<QString, QString>&)>& whileShown = {})
{
    ChildReport child;
    QProcess process;
    process.setProcessEnvironment(env);
    process.start(QCoreApplication::applicationFilePath(), arguments);
    if (!process.waitForStarted(WAIT_MS)) {
        return child;
    }
    while (!process.canReadLine() && process.state() == QProcess::Running) {
        process.waitForReadyRead(WAIT_MS);
    }
    child.report = readReport(process.readLine());
    if (whileShown && !child.report.isEmpty()) {
        whileShown(child.report);
    }
    process.closeWriteChannel();
    child.ended = process.waitForFinished(WAIT_MS);
    child.status = process.exitCode();
    child.errors = QString::fromLocal8Bit(process.readAllStandardError());
    return child;
}

} // namespace

void TestStartupScreen::drawingBelowScaleOne_data()
{
    QTest::addColumn<QByteArray>("platform");
    QTest::newRow("X") << QByteArray("xcb");
    QTest::newRow("offscreen") << QByteArray("offscreen");
}

// What Qt itself draws in a window whose factor is below 1: at that factor,
// or at 1 and cut at the window's smaller size. The program's plan keeps such
// a factor only where it is drawn (scaleBelowOneIsDrawn).
void TestStartupScreen::drawingBelowScaleOne()
{
    QFETCH(QByteArray, platform);
    XScreen x;
    QVERIFY(x.start(QSize(1024, 600)));
    const ChildReport bare = runChild(
        sessionEnvironment(x.name, {QStringLiteral("QT_QPA_PLATFORM=") + QLatin1String(platform),
                                    QStringLiteral("QT_SCALE_FACTOR=0.58")}),
        {QLatin1String(AS_BARE_WINDOW)});
    QVERIFY2(bare.ended && bare.status == 0, qPrintable(bare.errors));
    QCOMPARE(bare.report.value(QStringLiteral("platform")), QString::fromLatin1(platform));
    // The window takes the factor.
    const qreal ratio = bare.report.value(QStringLiteral("ratio")).toDouble();
    QVERIFY2(qAbs(ratio - 0.58) < 0.01, qPrintable(QString::number(ratio)));
    const QRect square = rectOf(bare.report.value(QStringLiteral("square")));
    const QRect drawn = rectOf(bare.report.value(QStringLiteral("drawn")));
    const QRect atFactor =
        QRectF(QPointF(square.topLeft()) * ratio, QSizeF(square.size()) * ratio).toAlignedRect();
    const bool drawnAtFactor = nearlySame(drawn, atFactor);
    // At 1: where the window says it is without the factor, cut at the
    // window's edge.
    const bool drawnAtOne = !drawn.isEmpty() && drawn.topLeft() == square.topLeft();
    QVERIFY2(drawnAtFactor != drawnAtOne, qPrintable(QStringLiteral("the square %1 was drawn at %2")
                                                         .arg(rectText(square), rectText(drawn))));
    QCOMPARE(drawnAtFactor, scaleBelowOneIsDrawn());
}

void TestStartupScreen::userFactorBelowOne_data()
{
    QTest::addColumn<QSize>("screen");
    QTest::addColumn<int>("xftDpi");
    QTest::addColumn<QString>("factor");
    // The factor the window is drawn at.
    QTest::addColumn<qreal>("ratio");
    // Below 1 where Qt draws at such a factor, else 1.
    const auto belowOne = [](qreal factor) { return scaleBelowOneIsDrawn() ? factor : 1.0; };
    QTest::newRow("0.58 on a 1024 x 600 netbook")
        << QSize(1024, 600) << 96 << QStringLiteral("0.58") << belowOne(0.58);
    QTest::newRow("0.75 on a 1024 x 600 netbook")
        << QSize(1024, 600) << 96 << QStringLiteral("0.75") << belowOne(0.75);
    QTest::newRow("a half on full HD")
        << QSize(1920, 1080) << 96 << QStringLiteral("0.5") << belowOne(0.5);
    // Times the desktop's factor it is above 1, a fraction drawn as it is.
    QTest::newRow("0.58 at twice the scale on QHD")
        << QSize(2560, 1440) << 192 << QStringLiteral("0.58") << 1.16;
}

// The program started as main starts it, with the user's QT_SCALE_FACTOR
// below 1: the login screen's buttons are drawn where the window says they
// are, inside the window as the X server has it, and a factor that cannot
// be drawn is told by its value.
void TestStartupScreen::userFactorBelowOne()
{
    QFETCH(QSize, screen);
    QFETCH(int, xftDpi);
    QFETCH(QString, factor);
    QFETCH(qreal, ratio);
    XScreen x;
    QVERIFY(x.start(screen));
    x.setResources(QByteArrayLiteral("Xft.dpi:\t") + QByteArray::number(xftDpi) + '\n');
    QRect window;
    const ChildReport program = runChild(
        sessionEnvironment(x.name, {QStringLiteral("QT_SCALE_FACTOR=") + factor}),
        {QLatin1String(AS_PROGRAM_LOOKED_AT)}, [&x, &window](const QMap<QString, QString>& shown) {
            window = x.geometryOf(shown.value(QStringLiteral("window")).toUInt());
        });
    QVERIFY2(program.ended && program.status == 0, qPrintable(program.errors));
    const QMap<QString, QString>& report = program.report;
    QCOMPARE(report.value(QStringLiteral("platform")), QStringLiteral("xcb"));
    // Qt keeps a factor to about four places.
    const qreal shownRatio = report.value(QStringLiteral("ratio")).toDouble();
    QVERIFY2(qAbs(shownRatio - ratio) < 0.001, qPrintable(QString::number(shownRatio)));
    const QString told = QStringLiteral("QT_SCALE_FACTOR=%1 cannot be drawn").arg(factor);
    QCOMPARE(program.errors.contains(told), factor.toDouble() * xftDpi / 96 < 1 && ratio == 1.0);

    const QRect onScreen(QPoint(0, 0), screen);
    for (const QString& probe : {QStringLiteral("about"), QStringLiteral("demo")}) {
        // Where the window says the button is, in the screen's pixels, and
        // where its colour is on the screen.
        const QRect place = rectOf(report.value(probe + QStringLiteral("Place")));
        const QRect drawn = rectOf(report.value(probe + QStringLiteral("Drawn")));
        const QString seen = QStringLiteral("%1 placed at %2, drawn at %3 in the window %4")
                                 .arg(probe, rectText(place), rectText(drawn), rectText(window));
        // Never a window smaller than what is drawn in it.
        QVERIFY2(window.contains(place), qPrintable(seen));
        // Looked at where the screen shows it.
        QVERIFY2(onScreen.intersects(place), qPrintable(seen));
        QVERIFY2(nearlySame(drawn, place & onScreen), qPrintable(seen));
    }
}

namespace {

// A bare window of Qt's at the factor of the environment, with a square of a
// colour of its own: reports where the square is and where its pixels are in
// the window as drawn (on X, as the server has them).
int runBareWindow(int argc, char** argv)
{
    QApplication app(argc, argv);
    QWidget window;
    QPalette white = window.palette();
    white.setColor(QPalette::Window, Qt::white);
    window.setPalette(white);
    window.setAutoFillBackground(true);
    window.resize(400, 300);
    QWidget square(&window);
    QPalette colour = square.palette();
    colour.setColor(QPalette::Window, QColor(PROBE_COLOURS[0]));
    square.setPalette(colour);
    square.setAutoFillBackground(true);
    square.setGeometry(200, 150, 100, 100);
    window.move(0, 0);
    window.show();
    if (!QTest::qWaitForWindowExposed(&window)) {
        return 1;
    }
    QTest::qWait(300);
    const QImage drawn = window.screen()->grabWindow(window.winId()).toImage();
    std::cout << "shown platform=" << QGuiApplication::platformName().toStdString()
              << " ratio=" << window.devicePixelRatioF()
              << " square=" << rectText(square.geometry()).toStdString()
              << " drawn=" << rectText(colourBox(drawn, PROBE_COLOURS[0])).toStdString()
              << std::endl;
    return 0;
}

// The program as main starts it, until its window is shown; then the login
// screen's About and Demo Mode buttons are filled with colours of their own,
// and it reports where the window says they are and where the screen shows
// them, in the screen's pixels.
int runAsProgramLookedAt(int argc, char** argv)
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
    Ui_LoginSplashForm* login = window.loginSplashForm->ui;
    if (login->stackedWidget->currentWidget() != login->connectPage) {
        return 2;
    }
    // The buttons are at the window's bottom: it is moved so that they are on
    // a screen that is lower than the window (where it would not fit, it
    // shows its top).
    window.move(0, window.screen()->geometry().height() - window.height());
    const qreal ratio = window.devicePixelRatioF();
    const std::pair<const char*, QPushButton*> probes[] = {{"about", login->aboutButton2},
                                                           {"demo", login->demoModeButton}};
    for (std::size_t i = 0; i < std::size(probes); ++i) {
        QPushButton* button = probes[i].second;
        button->setText(QString());
        button->setStyleSheet(QStringLiteral("background: %1; border: none; border-image: none;")
                                  .arg(QColor(PROBE_COLOURS[i]).name()));
    }
    QTest::qWait(500);
    const QImage screen = window.screen()->grabWindow(0).toImage();
    std::cout << "shown platform=" << QGuiApplication::platformName().toStdString()
              << " window=" << window.winId() << " ratio=" << ratio;
    for (std::size_t i = 0; i < std::size(probes); ++i) {
        const QPushButton* button = probes[i].second;
        const QRect place = QRectF(QPointF(button->mapToGlobal(QPoint(0, 0))) * ratio,
                                   QSizeF(button->size()) * ratio)
                                .toAlignedRect();
        std::cout << ' ' << probes[i].first << "Place=" << rectText(place).toStdString() << ' '
                  << probes[i].first
                  << "Drawn=" << rectText(colourBox(screen, PROBE_COLOURS[i])).toStdString();
    }
    std::cout << std::endl;
    // The window stays while the test asks the X server about it.
    std::string line;
    while (std::getline(std::cin, line)) {
    }
    return 0;
}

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
    std::string line;
    while (std::getline(std::cin, line)) {
        if (line == OPEN_LINK) {
            // The About page's link, as a teacher opens it.
            Ui_LoginSplashForm* login = window.loginSplashForm->ui;
            login->aboutButton2->click();
            login->privacyPolicyButton->click();
            std::cout << OPEN_LINK << std::endl;
        }
    }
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
    if (argc > 1 && std::strcmp(argv[1], AS_PROGRAM_LOOKED_AT) == 0) {
        argv[1] = argv[0];
        return runAsProgramLookedAt(argc - 1, argv + 1);
    }
    if (argc > 1 && std::strcmp(argv[1], AS_BARE_WINDOW) == 0) {
        argv[1] = argv[0];
        return runBareWindow(argc - 1, argv + 1);
    }
    QCoreApplication app(argc, argv);
    TestStartupScreen test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_startupscreen.moc"
