#include "VeltoDesktop/Views/X11TrayWatch.hpp"

#include "VeltoDesktop/Views/X11Selections.hpp"

#include <QGuiApplication>
#include <QSocketNotifier>
#include <cstdlib>
#include <string>

namespace velto {

bool X11TrayWatch::changes(const Watched& watched, const xcb_generic_event_t& event) {
    switch (event.response_type & 0x7f) {
    case 0: {
        const auto& error = reinterpret_cast<const xcb_generic_error_t&>(event);
        return watched.owner != XCB_WINDOW_NONE && error.error_code == XCB_WINDOW &&
               error.resource_id == watched.owner;
    }
    case XCB_CLIENT_MESSAGE: {
        const auto& message = reinterpret_cast<const xcb_client_message_event_t&>(event);
        return message.window == watched.root && message.type == watched.manager && message.format == 32 &&
               message.data.data32[1] == watched.selection;
    }
    case XCB_DESTROY_NOTIFY: {
        const auto& destroyed = reinterpret_cast<const xcb_destroy_notify_event_t&>(event);
        return watched.owner != XCB_WINDOW_NONE && destroyed.window == watched.owner;
    }
    default:
        return false;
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
    // A tray that comes announces itself to the root window's structure listeners.
    const uint32_t rootEvents = XCB_EVENT_MASK_STRUCTURE_NOTIFY;
    xcb_change_window_attributes(x_, watched_.root, XCB_CW_EVENT_MASK, &rootEvents);
    watched_.owner = follow();
    readable_ = std::make_unique<QSocketNotifier>(xcb_get_file_descriptor(x_), QSocketNotifier::Read);
    connect(readable_.get(), &QSocketNotifier::activated, this, &X11TrayWatch::read);
    // Events that came with the replies above are queued already: the socket will not say so.
    QMetaObject::invokeMethod(this, &X11TrayWatch::read, Qt::QueuedConnection);
}

X11TrayWatch::~X11TrayWatch() {
    readable_.reset();
    if (x_)
        xcb_disconnect(x_);
}

xcb_window_t X11TrayWatch::follow() {
    const auto owner = X11Selections::owner(x_, watched_.selection);
    if (owner != XCB_WINDOW_NONE) {
        // Its window's end is the tray's end. A window gone meanwhile answers with BadWindow, which
        // `changes` takes as that end.
        const uint32_t events = XCB_EVENT_MASK_STRUCTURE_NOTIFY;
        xcb_change_window_attributes(x_, owner, XCB_CW_EVENT_MASK, &events);
    }
    xcb_flush(x_);
    return owner;
}

void X11TrayWatch::read() {
    if (!readable_)
        return;
    if (xcb_connection_has_error(x_)) {
        // The server went: nothing more comes.
        readable_.reset();
        return;
    }
    // Everything queued is read: following the owner again waits for a reply, and what arrives with it
    // is queued without the socket saying so.
    bool wasChanged = false;
    for (bool followAgain = true; followAgain;) {
        followAgain = false;
        while (auto* event = xcb_poll_for_event(x_)) {
            followAgain = changes(watched_, *event) || followAgain;
            std::free(event);
        }
        if (followAgain) {
            watched_.owner = follow();
            wasChanged = true;
        }
    }
    if (wasChanged)
        Q_EMIT changed();
}

} // namespace velto
