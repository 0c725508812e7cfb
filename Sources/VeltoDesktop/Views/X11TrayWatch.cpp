#include "VeltoDesktop/Views/X11TrayWatch.hpp"

#include "VeltoDesktop/Views/X11Selections.hpp"

#include <QGuiApplication>
#include <QSocketNotifier>
#include <cstdlib>
#include <string>
#include <utility>

namespace velto {

X11TrayWatch::Change X11TrayWatch::changeBy(const Watched& watched, const xcb_generic_event_t& event) {
    const auto tray = [](bool is) { return is ? Change::tray : Change::none; };
    switch (event.response_type & 0x7f) {
    case 0: {
        const auto& error = reinterpret_cast<const xcb_generic_error_t&>(event);
        return tray(watched.owner != XCB_WINDOW_NONE && error.error_code == XCB_WINDOW &&
                    error.resource_id == watched.owner);
    }
    case XCB_CLIENT_MESSAGE: {
        const auto& message = reinterpret_cast<const xcb_client_message_event_t&>(event);
        return tray(message.window == watched.root && message.type == watched.manager &&
                    message.format == 32 && message.data.data32[1] == watched.selection);
    }
    case XCB_DESTROY_NOTIFY: {
        const auto& destroyed = reinterpret_cast<const xcb_destroy_notify_event_t&>(event);
        return tray(watched.owner != XCB_WINDOW_NONE && destroyed.window == watched.owner);
    }
    case XCB_PROPERTY_NOTIFY: {
        const auto& changed = reinterpret_cast<const xcb_property_notify_event_t&>(event);
        return watched.owner != XCB_WINDOW_NONE && changed.window == watched.owner &&
                       changed.atom == watched.colors
                   ? Change::colors
                   : Change::none;
    }
    default:
        return Change::none;
    }
}

std::unique_ptr<X11TrayWatch> X11TrayWatch::ofApplication(QObject* parent) {
    if (QGuiApplication::platformName() != QLatin1String("xcb"))
        return nullptr;
    const char* display = std::getenv("DISPLAY");
    return std::make_unique<X11TrayWatch>(display ? display : "", parent);
}

X11TrayWatch::X11TrayWatch(const std::string& display, QObject* parent) : QObject(parent) {
    int screenNumber = 0;
    auto* x = xcb_connect(display.empty() ? nullptr : display.c_str(), &screenNumber);
    if (xcb_connection_has_error(x)) {
        xcb_disconnect(x);
        return;
    }
    auto screens = xcb_setup_roots_iterator(xcb_get_setup(x));
    for (int index = 0; index < screenNumber && screens.rem > 0; ++index)
        xcb_screen_next(&screens);
    if (screens.rem == 0) {
        xcb_disconnect(x);
        return;
    }
    x_ = x;
    watched_.root = screens.data->root;
    watched_.selection = X11Selections::atom(x_, "_NET_SYSTEM_TRAY_S" + std::to_string(screenNumber));
    watched_.manager = X11Selections::atom(x_, "MANAGER");
    watched_.colors = X11Selections::atom(x_, "_NET_SYSTEM_TRAY_COLORS");
    // A tray that comes announces itself to the root window's structure listeners.
    const uint32_t rootEvents = XCB_EVENT_MASK_STRUCTURE_NOTIFY;
    xcb_change_window_attributes(x_, watched_.root, XCB_CW_EVENT_MASK, &rootEvents);
    follow();
    readable_ = std::make_unique<QSocketNotifier>(xcb_get_file_descriptor(x_), QSocketNotifier::Read);
    readForeground();
    connect(readable_.get(), &QSocketNotifier::activated, this, &X11TrayWatch::read);
    // Events that came with the replies above are queued already: the socket will not say so.
    readLater();
}

X11TrayWatch::~X11TrayWatch() {
    readable_.reset();
    if (x_)
        xcb_disconnect(x_);
}

void X11TrayWatch::follow() {
    watched_.owner = X11Selections::owner(x_, watched_.selection);
    if (watched_.owner != XCB_WINDOW_NONE) {
        // Its window's end is the tray's end. A window gone meanwhile answers with BadWindow, which
        // `changeBy` takes as that end. Asked before the colours are read, so that no change is missed.
        const uint32_t events = XCB_EVENT_MASK_STRUCTURE_NOTIFY | XCB_EVENT_MASK_PROPERTY_CHANGE;
        xcb_change_window_attributes(x_, watched_.owner, XCB_CW_EVENT_MASK, &events);
    }
    xcb_flush(x_);
}

bool X11TrayWatch::readForeground() {
    auto read = X11Selections::foregroundOf(x_, watched_.owner);
    if (read == foreground_)
        return false;
    foreground_ = std::move(read);
    return true;
}

void X11TrayWatch::readLater() {
    if (std::exchange(readsLater_, true))
        return;
    QMetaObject::invokeMethod(
        this,
        [this] {
            readsLater_ = false;
            read();
        },
        Qt::QueuedConnection);
}

void X11TrayWatch::read() {
    if (!readable_)
        return;
    if (xcb_connection_has_error(x_)) {
        // The server went: nothing more comes.
        readable_.reset();
        return;
    }
    // What is queued, with the socket read once where nothing is: a tray that keeps the server talking
    // would otherwise keep this turn of the loop. What comes later wakes the loop again.
    bool followAgain = false;
    bool colorsSet = false;
    for (auto* event = xcb_poll_for_event(x_); event; event = xcb_poll_for_queued_event(x_)) {
        const auto change = changeBy(watched_, *event);
        followAgain = followAgain || change == Change::tray;
        colorsSet = colorsSet || change == Change::colors;
        std::free(event);
    }
    if (!followAgain && !colorsSet)
        return;
    if (followAgain)
        follow();
    // Once, whatever changed meanwhile: that is heard of on a later turn.
    const bool colorsChanged = readForeground();
    // The replies waited for above may have brought events along, queued without the socket saying so.
    readLater();
    if (followAgain)
        Q_EMIT changed();
    if (colorsChanged)
        Q_EMIT foregroundChanged();
}

} // namespace velto
