/*
 * Reads the desktop's scale, primary monitor, work area and window frame over an xcb connection of
 * its own that is closed before Qt connects. readX11 steps to the screen the display name selects
 * and takes Xft.dpi from the root's RESOURCE_MANAGER text, or else the resolution from the
 * screen's physical width. It then takes RandR's primary output, clips it to the published work
 * area, and last asks the window manager for frame extents through an unmapped window. Replies are
 * held in Owned and freed when they go out of scope. Without xcb support, read gives a default
 * DesktopScale that is not answered.
 */
#include "console/desktopscale.h"

#include <QList>
#include <QtGlobal>
#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdlib>
#include <cstring>

#ifdef ZO_HAVE_XCB
#include <poll.h>
#include <xcb/xcb.h>
#ifdef ZO_HAVE_XCB_RANDR
#include <xcb/randr.h>
#endif
#endif

namespace {

// Compared with the text before a line's first colon, after trimming.
constexpr char XFT_DPI[] = "Xft.dpi";
// Turns the screen's physical width into dots per inch.
constexpr double MM_PER_INCH = 25.4;

#ifdef ZO_HAVE_XCB

// A reply that xcb allocated, freed when it goes.
template <typename Reply> struct Owned {
    // The reply may be null when the request failed; copying is deleted so that the reply is freed
    // once.
    explicit Owned(Reply* reply) : reply(reply) {}
    ~Owned() { std::free(reply); }
    Owned(const Owned&) = delete;
    Owned& operator=(const Owned&) = delete;
    Reply* operator->() const { return reply; }
    explicit operator bool() const { return reply != nullptr; }
    Reply* reply = nullptr;
};

// Reads the property from offset 0 without deleting it. The result is empty when the request fails
// or when the reply's type differs from `type`. When `format` is given, it receives the reply's
// format.
QByteArray windowProperty(xcb_connection_t* connection, xcb_window_t window, xcb_atom_t property,
                          xcb_atom_t type, uint8_t* format = nullptr)
{
    // The length is counted in 32-bit units, so a read stops after 256 KiB.
    constexpr uint32_t MAX_WORDS = 1 << 16;
    const Owned<xcb_get_property_reply_t> reply(xcb_get_property_reply(
        connection, xcb_get_property(connection, 0, window, property, type, 0, MAX_WORDS),
        nullptr));
    if (!reply || reply->type != type) {
        return QByteArray();
    }
    if (format != nullptr) {
        *format = reply->format;
    }
    return QByteArray(static_cast<const char*>(xcb_get_property_value(reply.reply)),
                      xcb_get_property_value_length(reply.reply));
}

// The atom of a name; XCB_ATOM_NONE when `onlyIfExists` and no client has
// made it yet.
xcb_atom_t atomOf(xcb_connection_t* connection, const char* name, bool onlyIfExists = true)
{
    // Waits for the server's reply; a failed request also yields XCB_ATOM_NONE.
    const Owned<xcb_intern_atom_reply_t> atom(xcb_intern_atom_reply(
        connection, xcb_intern_atom(connection, onlyIfExists ? 1 : 0, std::strlen(name), name),
        nullptr));
    return atom ? atom->atom : xcb_atom_t(XCB_ATOM_NONE);
}

// The 32-bit values of a property (format 32), as many as it holds.
QList<uint32_t> words(const QByteArray& value)
{
    QList<uint32_t> result;
    // Trailing bytes that do not fill a whole word are dropped: 10 bytes give two words. memcpy is
    // used because the bytes need not be aligned for uint32_t.
    for (int at = 0; at + int(sizeof(uint32_t)) <= value.size(); at += sizeof(uint32_t)) {
        uint32_t word = 0;
        std::memcpy(&word, value.constData() + at, sizeof(word));
        result.append(word);
    }
    return result;
}

// The work area that a desktop's window manager publishes (the screen less
// its panels), over all monitors; null when there is none.
QRect publishedWorkArea(xcb_connection_t* connection, xcb_window_t root)
{
    const xcb_atom_t atom = atomOf(connection, "_NET_WORKAREA");
    if (atom == XCB_ATOM_NONE) {
        return QRect();
    }
    uint8_t format = 0;
    const QByteArray value = windowProperty(connection, root, atom, XCB_ATOM_CARDINAL, &format);
    // One rectangle per virtual desktop; as Qt does, the first counts.
    constexpr int VALUES = 4;
    // Fewer than 16 bytes, or any format but 32, is taken as no work area.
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
    // The primary-output and current-resources requests are used only on a server with RandR 1.3
    // or later.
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
    // The primary output goes first, so it is tried before the others even if it is listed later;
    // it may be visited twice, and the second visit repeats the same checks.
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
        // An output with no CRTC is off, and a CRTC of zero size shows nothing; both are skipped
        // in favour of the next output.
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

// Whether the window manager follows the desktop conventions (EWMH) and
// estimates a window's frame on request: its check window names itself, and
// it lists the request among what it supports.
bool estimatesFrames(xcb_connection_t* connection, xcb_window_t root, xcb_atom_t request)
{
    const xcb_atom_t check = atomOf(connection, "_NET_SUPPORTING_WM_CHECK");
    const xcb_atom_t supported = atomOf(connection, "_NET_SUPPORTED");
    if (check == XCB_ATOM_NONE || supported == XCB_ATOM_NONE || request == XCB_ATOM_NONE) {
        return false;
    }
    const QList<uint32_t> manager = words(windowProperty(connection, root, check, XCB_ATOM_WINDOW));
    // The manager's check window must name itself in the same property; a value that does not
    // point back this way is not taken as a running manager.
    if (manager.isEmpty() ||
        words(windowProperty(connection, manager.first(), check, XCB_ATOM_WINDOW)).value(0) !=
            manager.first()) {
        return false;
    }
    return words(windowProperty(connection, root, supported, XCB_ATOM_ATOM)).contains(request);
}

// The frame that the window manager would give a normal window, title bar
// included: asked for a window of ours that is never shown, as the desktop
// conventions have it (_NET_REQUEST_FRAME_EXTENTS, answered by setting
// _NET_FRAME_EXTENTS on the window). False when the manager does not say.
bool requestFrameExtents(xcb_connection_t* connection, const xcb_screen_t* screen, QMargins* frame)
{
    // A manager that estimates frames answers at once; one that does not
    // must not hold the start-up long.
    constexpr std::chrono::milliseconds ANSWER_WAIT(500);
    const xcb_atom_t request = atomOf(connection, "_NET_REQUEST_FRAME_EXTENTS");
    if (!estimatesFrames(connection, screen->root, request)) {
        return false;
    }
    // These atoms are created when missing (onlyIfExists false), because the window and the wait
    // below need real atoms even before the manager has made them.
    const xcb_atom_t extents = atomOf(connection, "_NET_FRAME_EXTENTS", false);
    const xcb_window_t window = xcb_generate_id(connection);
    const uint32_t events[] = {XCB_EVENT_MASK_PROPERTY_CHANGE};
    // A 1×1 window that is never mapped and selects property changes, so the manager's answer
    // arrives as an event.
    xcb_create_window(connection, XCB_COPY_FROM_PARENT, window, screen->root, 0, 0, 1, 1, 0,
                      XCB_WINDOW_CLASS_INPUT_OUTPUT, screen->root_visual, XCB_CW_EVENT_MASK,
                      events);
    // The frame of a normal window, as the program's own will be.
    const xcb_atom_t type = atomOf(connection, "_NET_WM_WINDOW_TYPE", false);
    const xcb_atom_t normal = atomOf(connection, "_NET_WM_WINDOW_TYPE_NORMAL", false);
    xcb_change_property(connection, XCB_PROP_MODE_REPLACE, window, type, XCB_ATOM_ATOM, 32, 1,
                        &normal);
    xcb_client_message_event_t message = {};
    message.response_type = XCB_CLIENT_MESSAGE;
    message.format = 32;
    message.window = window;
    message.type = request;
    // Sent to the root with the substructure masks so that the window manager, which watches the
    // root, receives it.
    xcb_send_event(connection, 0, screen->root,
                   XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY | XCB_EVENT_MASK_SUBSTRUCTURE_REDIRECT,
                   reinterpret_cast<const char*>(&message));
    xcb_flush(connection);

    // Drains the queued events, then sleeps in poll on the connection's descriptor for the rest of
    // the wait. The loop ends on the answer, at the deadline, or when the connection breaks.
    const auto deadline = std::chrono::steady_clock::now() + ANSWER_WAIT;
    bool answered = false;
    while (!answered && xcb_connection_has_error(connection) == 0) {
        while (xcb_generic_event_t* event = xcb_poll_for_event(connection)) {
            // The high bit marks events that another client sent; it is masked off so that those
            // are matched too.
            if ((event->response_type & ~0x80) == XCB_PROPERTY_NOTIFY) {
                const auto* notify = reinterpret_cast<const xcb_property_notify_event_t*>(event);
                answered = answered || (notify->window == window && notify->atom == extents);
            }
            std::free(event);
        }
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
            deadline - std::chrono::steady_clock::now());
        if (answered || left.count() <= 0) {
            break;
        }
        pollfd wait = {xcb_get_file_descriptor(connection), POLLIN, 0};
        poll(&wait, 1, static_cast<int>(left.count()));
    }
    // Read whether or not the notification came, so a value that is already set on the window
    // counts.
    const QList<uint32_t> sides =
        words(windowProperty(connection, window, extents, XCB_ATOM_CARDINAL));
    xcb_destroy_window(connection, window);
    xcb_flush(connection);
    // Left, right, top, bottom; a manager that sets nothing within the wait
    // is taken as not saying.
    constexpr uint32_t MAX_SIDE = 1 << 14;
    // Each side is at most 16384 pixels. QMargins takes left, top, right, bottom, so the order is
    // rearranged: extents 4, 4, 30, 4 give a frame of 4 left, 30 top, 4 right and 4 bottom.
    if (sides.size() < 4 || std::any_of(sides.cbegin(), sides.cbegin() + 4,
                                        [](uint32_t side) { return side > MAX_SIDE; })) {
        return false;
    }
    *frame = QMargins(int(sides.at(0)), int(sides.at(2)), int(sides.at(1)), int(sides.at(3)));
    return true;
}

// The desktop of one display, taken over a connection that is closed again before returning; only
// a connection without error makes `answered` true.
DesktopScale readX11(const QByteArray& displayName)
{
    DesktopScale desktop;
    int screenNumber = 0;
    // screenNumber receives the screen part of the display name, so ":0.1" selects the second
    // root.
    xcb_connection_t* connection = xcb_connect(displayName.constData(), &screenNumber);
    if (connection == nullptr) {
        return desktop;
    }
    if (xcb_connection_has_error(connection) == 0) {
        desktop.answered = true;
        xcb_screen_iterator_t screens = xcb_setup_roots_iterator(xcb_get_setup(connection));
        for (int i = 0; i < screenNumber && screens.rem > 0; ++i) {
            xcb_screen_next(&screens);
        }
        if (screens.rem > 0) {
            const xcb_screen_t* screen = screens.data;
            // The resources are the root window's RESOURCE_MANAGER text.
            desktop.dotsPerInch = DesktopScale::xftDotsPerInch(
                windowProperty(connection, screen->root, XCB_ATOM_RESOURCE_MANAGER, XCB_ATOM_STRING)
                    .constData());
            // Without Xft.dpi, the resolution comes from the physical width: 1920 pixels over 508
            // mm gives round(25.4 × 1920 / 508) = 96.
            if (desktop.dotsPerInch == 0 && screen->width_in_millimeters > 0) {
                desktop.dotsPerInch = static_cast<int>(std::lround(
                    MM_PER_INCH * screen->width_in_pixels / screen->width_in_millimeters));
            }
            // The whole root screen stands for the monitor unless RandR names an output, since
            // primaryOutput leaves it untouched when it finds none.
            QRect monitor(0, 0, screen->width_in_pixels, screen->height_in_pixels);
#ifdef ZO_HAVE_XCB_RANDR
            primaryOutput(connection, screen->root, &monitor, &desktop.screenName);
#endif
            // The work area covers all monitors, so it is clipped to this one; an empty
            // intersection (none published, or no overlap) falls back to the whole monitor.
            const QRect onMonitor = monitor & publishedWorkArea(connection, screen->root);
            desktop.workArea = onMonitor.isEmpty() ? monitor : onMonitor;
            // Asked last: it may wait up to half a second for the manager.
            desktop.frameKnown = requestFrameExtents(connection, screen, &desktop.frame);
        }
    }
    xcb_disconnect(connection);
    return desktop;
}

#endif

} // namespace

// Splits the resources at line feeds and returns the first Xft.dpi line whose value parses as a
// number above 0 and below 10000, rounded: "Xft.dpi:\t144.4" gives 144. A line that fails these
// tests is passed over for a later one.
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

DesktopScale DesktopScale::read(const QByteArray& displayName)
{
#ifdef ZO_HAVE_XCB
    // An empty name returns an unanswered result without any connection being tried.
    if (!displayName.isEmpty()) {
        return readX11(displayName);
    }
#else
    Q_UNUSED(displayName);
#endif
    return DesktopScale();
}
