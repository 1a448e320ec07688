#include "console/desktopscale.h"

#include <QByteArray>
#include <QList>
#include <QtGlobal>
#include <cmath>
#include <cstdlib>

#ifdef ZO_HAVE_XCB
#include <xcb/xcb.h>
#endif

namespace {

constexpr char XFT_DPI[] = "Xft.dpi";
constexpr double MM_PER_INCH = 25.4;

#ifdef ZO_HAVE_XCB

// The platform the program will run on is X11: Qt's default here, unless
// the user chose another.
bool onX11()
{
    const QByteArray platform = qgetenv("QT_QPA_PLATFORM");
    return (platform.isEmpty() || platform.startsWith("xcb")) &&
           !qEnvironmentVariableIsEmpty("DISPLAY");
}

int x11DotsPerInch()
{
    int screenNumber = 0;
    xcb_connection_t* connection = xcb_connect(nullptr, &screenNumber);
    if (connection == nullptr) {
        return 0;
    }
    int dpi = 0;
    if (xcb_connection_has_error(connection) == 0) {
        xcb_screen_iterator_t screens = xcb_setup_roots_iterator(xcb_get_setup(connection));
        for (int i = 0; i < screenNumber && screens.rem > 0; ++i) {
            xcb_screen_next(&screens);
        }
        if (screens.rem > 0) {
            const xcb_screen_t* screen = screens.data;
            // The resources are the root window's RESOURCE_MANAGER text.
            constexpr uint32_t MAX_RESOURCE_WORDS = 1 << 16;
            const xcb_get_property_cookie_t cookie =
                xcb_get_property(connection, 0, screen->root, XCB_ATOM_RESOURCE_MANAGER,
                                 XCB_ATOM_STRING, 0, MAX_RESOURCE_WORDS);
            if (xcb_get_property_reply_t* reply =
                    xcb_get_property_reply(connection, cookie, nullptr)) {
                const int length = xcb_get_property_value_length(reply);
                const QByteArray resources(static_cast<const char*>(xcb_get_property_value(reply)),
                                           length);
                dpi = xftDotsPerInch(resources.constData());
                std::free(reply);
            }
            if (dpi == 0 && screen->width_in_millimeters > 0) {
                dpi = static_cast<int>(std::lround(MM_PER_INCH * screen->width_in_pixels /
                                                   screen->width_in_millimeters));
            }
        }
    }
    xcb_disconnect(connection);
    return dpi;
}

#endif

} // namespace

int xftDotsPerInch(const char* resources)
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

int desktopDotsPerInch()
{
#ifdef ZO_HAVE_XCB
    if (onX11()) {
        return x11DotsPerInch();
    }
#endif
    return 0;
}
