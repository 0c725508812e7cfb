#include "VeltoDesktop/Views/X11TrayWatch.hpp"

#include <QGuiApplication>
#include <QSocketNotifier>
#include <cstdlib>
#include <string>
#include <xcb/xcb.h>

namespace velto {

namespace {

xcb_atom_t intern(xcb_connection_t* x, const std::string& name) {
    auto* reply = xcb_intern_atom_reply(
        x, xcb_intern_atom(x, 0, static_cast<uint16_t>(name.size()), name.data()), nullptr);
    if (!reply)
        return XCB_ATOM_NONE;
    const auto atom = reply->atom;
    std::free(reply);
    return atom;
}

} // namespace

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
    selection_ = intern(x_, "_NET_SYSTEM_TRAY_S" + std::to_string(screenNumber));
    manager_ = intern(x_, "MANAGER");
    // A tray that comes announces itself to the root window's structure listeners.
    const uint32_t rootEvents = XCB_EVENT_MASK_STRUCTURE_NOTIFY;
    xcb_change_window_attributes(x_, screens.data->root, XCB_CW_EVENT_MASK, &rootEvents);
    owner_ = follow();
    readable_ = std::make_unique<QSocketNotifier>(xcb_get_file_descriptor(x_), QSocketNotifier::Read);
    connect(readable_.get(), &QSocketNotifier::activated, this, &X11TrayWatch::read);
}

X11TrayWatch::~X11TrayWatch() {
    readable_.reset();
    if (x_)
        xcb_disconnect(x_);
}

std::uint32_t X11TrayWatch::follow() {
    auto* reply = xcb_get_selection_owner_reply(x_, xcb_get_selection_owner(x_, selection_), nullptr);
    xcb_window_t owner = XCB_WINDOW_NONE;
    if (reply) {
        owner = reply->owner;
        std::free(reply);
    }
    if (owner != XCB_WINDOW_NONE) {
        // Its window's end is the tray's end. A window gone meanwhile answers with an error, which the
        // next look (the tray's next announcement) makes good.
        const uint32_t events = XCB_EVENT_MASK_STRUCTURE_NOTIFY;
        xcb_change_window_attributes(x_, owner, XCB_CW_EVENT_MASK, &events);
    }
    xcb_flush(x_);
    return owner;
}

void X11TrayWatch::read() {
    if (xcb_connection_has_error(x_)) {
        // The server went: nothing more comes.
        readable_.reset();
        return;
    }
    bool wasChanged = false;
    while (auto* event = xcb_poll_for_event(x_)) {
        const auto type = event->response_type & ~0x80;
        if (type == XCB_CLIENT_MESSAGE) {
            const auto* message = reinterpret_cast<const xcb_client_message_event_t*>(event);
            if (message->type == manager_ && message->format == 32 && message->data.data32[1] == selection_)
                wasChanged = true;
        } else if (type == XCB_DESTROY_NOTIFY) {
            const auto* destroyed = reinterpret_cast<const xcb_destroy_notify_event_t*>(event);
            if (destroyed->window == owner_)
                wasChanged = true;
        }
        std::free(event);
    }
    if (!wasChanged)
        return;
    owner_ = follow();
    Q_EMIT changed();
}

} // namespace velto
