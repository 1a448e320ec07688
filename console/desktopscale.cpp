#include "console/desktopscale.h"

#include <QList>
#include <QtGlobal>
#include <cmath>
#include <cstdlib>
#include <cstring>

#ifdef ZO_HAVE_XCB
#include <xcb/xcb.h>
#ifdef ZO_HAVE_XCB_RANDR
#include <xcb/randr.h>
#endif
#endif

namespace {

constexpr char XFT_DPI[] = "Xft.dpi";
constexpr double MM_PER_INCH = 25.4;
constexpr char PLATFORM_OPTION[] = "-platform";
constexpr char DISPLAY_OPTION[] = "-display";
constexpr char XCB_PLATFORM[] = "xcb";

#ifdef ZO_HAVE_XCB

// A reply that xcb allocated, freed when it goes.
template <typename Reply> struct Owned {
    explicit Owned(Reply* reply) : reply(reply) {}
    ~Owned() { std::free(reply); }
    Owned(const Owned&) = delete;
    Owned& operator=(const Owned&) = delete;
    Reply* operator->() const { return reply; }
    explicit operator bool() const { return reply != nullptr; }
    Reply* reply = nullptr;
};

QByteArray rootProperty(xcb_connection_t* connection, xcb_window_t root, xcb_atom_t property,
                        xcb_atom_t type, uint8_t* format = nullptr)
{
    constexpr uint32_t MAX_WORDS = 1 << 16;
    const Owned<xcb_get_property_reply_t> reply(xcb_get_property_reply(
        connection, xcb_get_property(connection, 0, root, property, type, 0, MAX_WORDS), nullptr));
    if (!reply || reply->type != type) {
        return QByteArray();
    }
    if (format != nullptr) {
        *format = reply->format;
    }
    return QByteArray(static_cast<const char*>(xcb_get_property_value(reply.reply)),
                      xcb_get_property_value_length(reply.reply));
}

// The work area that a desktop's window manager publishes (the screen less
// its panels), over all monitors; null when there is none.
QRect publishedWorkArea(xcb_connection_t* connection, xcb_window_t root)
{
    constexpr char NAME[] = "_NET_WORKAREA";
    const Owned<xcb_intern_atom_reply_t> atom(xcb_intern_atom_reply(
        connection, xcb_intern_atom(connection, 1, std::strlen(NAME), NAME), nullptr));
    if (!atom || atom->atom == XCB_ATOM_NONE) {
        return QRect();
    }
    uint8_t format = 0;
    const QByteArray value = rootProperty(connection, root, atom->atom, XCB_ATOM_CARDINAL, &format);
    // One rectangle per virtual desktop; as Qt does, the first counts.
    constexpr int VALUES = 4;
    if (format != 32 || value.size() < VALUES * static_cast<int>(sizeof(uint32_t))) {
        return QRect();
    }
    uint32_t area[VALUES] = {};
    std::memcpy(area, value.constData(), sizeof(area));
    return QRect(static_cast<int>(area[0]), static_cast<int>(area[1]), static_cast<int>(area[2]),
                 static_cast<int>(area[3]));
}

#ifdef ZO_HAVE_XCB_RANDR

// The primary output, or else the first one that shows something, as Qt
// picks its primary screen: its geometry and name.
bool primaryOutput(xcb_connection_t* connection, xcb_window_t root, QRect* geometry, QString* name)
{
    const xcb_query_extension_reply_t* extension =
        xcb_get_extension_data(connection, &xcb_randr_id);
    if (extension == nullptr || extension->present == 0) {
        return false;
    }
    const Owned<xcb_randr_query_version_reply_t> version(xcb_randr_query_version_reply(
        connection, xcb_randr_query_version(connection, 1, 3), nullptr));
    if (!version || (version->major_version == 1 && version->minor_version < 3)) {
        return false;
    }
    const Owned<xcb_randr_get_output_primary_reply_t> primary(xcb_randr_get_output_primary_reply(
        connection, xcb_randr_get_output_primary(connection, root), nullptr));
    const Owned<xcb_randr_get_screen_resources_current_reply_t> resources(
        xcb_randr_get_screen_resources_current_reply(
            connection, xcb_randr_get_screen_resources_current(connection, root), nullptr));
    if (!resources) {
        return false;
    }
    const xcb_randr_output_t* outputs =
        xcb_randr_get_screen_resources_current_outputs(resources.reply);
    const int count = xcb_randr_get_screen_resources_current_outputs_length(resources.reply);
    QList<xcb_randr_output_t> order;
    if (primary && primary->output != XCB_NONE) {
        order.append(primary->output);
    }
    for (int i = 0; i < count; ++i) {
        order.append(outputs[i]);
    }
    for (const xcb_randr_output_t output : order) {
        const Owned<xcb_randr_get_output_info_reply_t> info(xcb_randr_get_output_info_reply(
            connection, xcb_randr_get_output_info(connection, output, resources->config_timestamp),
            nullptr));
        if (!info || info->crtc == XCB_NONE) {
            continue;
        }
        const Owned<xcb_randr_get_crtc_info_reply_t> crtc(xcb_randr_get_crtc_info_reply(
            connection,
            xcb_randr_get_crtc_info(connection, info->crtc, resources->config_timestamp), nullptr));
        if (!crtc || crtc->width == 0 || crtc->height == 0) {
            continue;
        }
        *geometry = QRect(crtc->x, crtc->y, crtc->width, crtc->height);
        *name = QString::fromUtf8(
            reinterpret_cast<const char*>(xcb_randr_get_output_info_name(info.reply)),
            xcb_randr_get_output_info_name_length(info.reply));
        return true;
    }
    return false;
}

#endif

DesktopScale readX11(const QByteArray& displayName)
{
    DesktopScale desktop;
    int screenNumber = 0;
    xcb_connection_t* connection = xcb_connect(displayName.constData(), &screenNumber);
    if (connection == nullptr) {
        return desktop;
    }
    if (xcb_connection_has_error(connection) == 0) {
        xcb_screen_iterator_t screens = xcb_setup_roots_iterator(xcb_get_setup(connection));
        for (int i = 0; i < screenNumber && screens.rem > 0; ++i) {
            xcb_screen_next(&screens);
        }
        if (screens.rem > 0) {
            const xcb_screen_t* screen = screens.data;
            // The resources are the root window's RESOURCE_MANAGER text.
            desktop.dotsPerInch = DesktopScale::xftDotsPerInch(
                rootProperty(connection, screen->root, XCB_ATOM_RESOURCE_MANAGER, XCB_ATOM_STRING)
                    .constData());
            if (desktop.dotsPerInch == 0 && screen->width_in_millimeters > 0) {
                desktop.dotsPerInch = static_cast<int>(std::lround(
                    MM_PER_INCH * screen->width_in_pixels / screen->width_in_millimeters));
            }
            QRect monitor(0, 0, screen->width_in_pixels, screen->height_in_pixels);
#ifdef ZO_HAVE_XCB_RANDR
            primaryOutput(connection, screen->root, &monitor, &desktop.screenName);
#endif
            const QRect onMonitor = monitor & publishedWorkArea(connection, screen->root);
            desktop.workArea = onMonitor.isEmpty() ? monitor : onMonitor;
        }
    }
    xcb_disconnect(connection);
    return desktop;
}

#endif

// The value of a command-line option as Qt reads it ("-name value", also
// written "--name value"); `found` tells whether it was given.
QByteArray optionValue(int argc, char** argv, const char* name, bool* found)
{
    *found = false;
    QByteArray value;
    for (int i = 1; i + 1 < argc; ++i) {
        const char* arg = argv[i];
        if (arg == nullptr || arg[0] != '-') {
            continue;
        }
        if (arg[1] == '-') {
            ++arg;
        }
        if (std::strcmp(arg, name) == 0) {
            *found = true;
            value = argv[++i];
        }
    }
    return value;
}

} // namespace

QByteArray DesktopScale::xDisplayName(int argc, char** argv, const QProcessEnvironment& environment)
{
    bool given = false;
    QByteArray platform = optionValue(argc, argv, PLATFORM_OPTION, &given);
    if (!given) {
        platform = environment.value(QStringLiteral("QT_QPA_PLATFORM")).toLocal8Bit();
    }
    // Qt tries a list of platforms in turn, each with options after a colon;
    // it runs on X by default here.
    const QByteArray first = platform.split(';').first().split(':').first().trimmed();
    if (!first.isEmpty() && first != XCB_PLATFORM) {
        return QByteArray();
    }
    QByteArray display = optionValue(argc, argv, DISPLAY_OPTION, &given);
    if (!given) {
        display = environment.value(QStringLiteral("DISPLAY")).toLocal8Bit();
    }
    return display;
}

int DesktopScale::xftDotsPerInch(const char* resources)
{
    if (resources == nullptr) {
        return 0;
    }
    const QList<QByteArray> lines = QByteArray(resources).split('\n');
    for (const QByteArray& line : lines) {
        const int colon = line.indexOf(':');
        if (colon < 0 || line.left(colon).trimmed() != XFT_DPI) {
            continue;
        }
        bool ok = false;
        const double value = line.mid(colon + 1).trimmed().toDouble(&ok);
        if (ok && value > 0 && value < 10000) {
            return static_cast<int>(std::lround(value));
        }
    }
    return 0;
}

DesktopScale DesktopScale::read(int argc, char** argv)
{
    const QByteArray display = xDisplayName(argc, argv, QProcessEnvironment::systemEnvironment());
#ifdef ZO_HAVE_XCB
    if (!display.isEmpty()) {
        return readX11(display);
    }
#endif
    return DesktopScale();
}
