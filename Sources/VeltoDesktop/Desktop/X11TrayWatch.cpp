#include "VeltoDesktop/Desktop/X11TrayWatch.hpp"

#include "VeltoDesktop/Desktop/X11Connection.hpp"

#include <QGuiApplication>
#include <QSocketNotifier>
#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <string>
#include <utility>
#include <xcb/xcbext.h>

namespace velto {

namespace {

/// The foreground colour a system tray asks its icons to draw in, from the answer to a question for its
/// window's `_NET_SYSTEM_TRAY_COLORS` (twelve 16-bit channels: foreground, error, warning, success): the
/// first; nothing where the tray says none.
std::optional<QColor> foregroundIn(const xcb_get_property_reply_t* reply) {
    if (!reply || reply->format != 32 || xcb_get_property_value_length(reply) < 3 * 4)
        return std::nullopt;
    uint32_t channels[3] = {};
    std::memcpy(channels, xcb_get_property_value(reply), sizeof channels);
    const auto channel = [](uint32_t value) {
        return static_cast<int>(std::min<uint32_t>(value, 0xffff) >> 8);
    };
    return QColor(channel(channels[0]), channel(channels[1]), channel(channels[2]));
}

/// The same, asked of the tray whose window is `tray` and waited for.
std::optional<QColor> foregroundOf(xcb_connection_t* x, xcb_window_t tray, xcb_atom_t colors) {
    if (!x || tray == XCB_WINDOW_NONE || colors == XCB_ATOM_NONE)
        return std::nullopt;
    auto* reply =
        xcb_get_property_reply(x, xcb_get_property(x, 0, tray, colors, XCB_ATOM_CARDINAL, 0, 12), nullptr);
    auto foreground = foregroundIn(reply);
    std::free(reply);
    return foreground;
}

} // namespace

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
    watched_.selection = X11Connection::atom(x_, "_NET_SYSTEM_TRAY_S" + std::to_string(screenNumber));
    watched_.manager = X11Connection::atom(x_, "MANAGER");
    watched_.colors = X11Connection::atom(x_, "_NET_SYSTEM_TRAY_COLORS");
    // A tray that comes announces itself to the root window's structure listeners.
    const uint32_t rootEvents = XCB_EVENT_MASK_STRUCTURE_NOTIFY;
    xcb_change_window_attributes(x_, watched_.root, XCB_CW_EVENT_MASK, &rootEvents);
    // The first answers are waited for: whether there is a tray is asked as the watch is made.
    watched_.owner = X11Connection::owner(x_, watched_.selection);
    watchOwner();
    readable_ = std::make_unique<QSocketNotifier>(xcb_get_file_descriptor(x_), QSocketNotifier::Read);
    foreground_ = foregroundOf(x_, watched_.owner, watched_.colors);
    connect(readable_.get(), &QSocketNotifier::activated, this, &X11TrayWatch::read);
    // Events that came with the replies above are queued already: the socket will not say so.
    readLater();
}

X11TrayWatch::~X11TrayWatch() {
    readable_.reset();
    if (x_)
        xcb_disconnect(x_);
}

void X11TrayWatch::watchOwner() {
    if (watched_.owner != XCB_WINDOW_NONE) {
        // Its window's end is the tray's end. A window gone meanwhile answers with BadWindow, which
        // `changeBy` takes as that end. Asked before the colours are read, so that no change is missed.
        const uint32_t events = XCB_EVENT_MASK_STRUCTURE_NOTIFY | XCB_EVENT_MASK_PROPERTY_CHANGE;
        xcb_change_window_attributes(x_, watched_.owner, XCB_CW_EVENT_MASK, &events);
    }
    xcb_flush(x_);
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
    for (auto* event = xcb_poll_for_event(x_); event; event = xcb_poll_for_queued_event(x_)) {
        const auto change = changeBy(watched_, *event);
        ownerWanted_ = ownerWanted_ || change == Change::tray;
        colorsWanted_ = colorsWanted_ || change == Change::colors;
        std::free(event);
    }
    // Questions are asked one at a time and their answers taken as they come, never waited for: the
    // answer comes behind whatever the server sent before it.
    bool trayChanged = false;
    bool colorsChanged = false;
    bool asked = false;
    if (ownerAsked_) {
        void* answer = nullptr;
        xcb_generic_error_t* error = nullptr;
        if (xcb_poll_for_reply(x_, *ownerAsked_, &answer, &error)) {
            auto* reply = static_cast<xcb_get_selection_owner_reply_t*>(answer);
            ownerAsked_.reset();
            watched_.owner = reply ? reply->owner : xcb_window_t(XCB_WINDOW_NONE);
            std::free(reply);
            std::free(error);
            watchOwner();
            asked = true;
            trayChanged = true;
            // The new owner's colours, asked once it is watched.
            colorsWanted_ = true;
        }
    }
    if (ownerWanted_ && !ownerAsked_) {
        ownerWanted_ = false;
        ownerAsked_ = xcb_get_selection_owner(x_, watched_.selection).sequence;
        asked = true;
    }
    if (colorsAsked_) {
        void* answer = nullptr;
        xcb_generic_error_t* error = nullptr;
        if (xcb_poll_for_reply(x_, colorsAsked_->sequence, &answer, &error)) {
            auto* reply = static_cast<xcb_get_property_reply_t*>(answer);
            // An answer about a tray no longer followed says nothing.
            if (colorsAsked_->owner == watched_.owner)
                colorsChanged = setForeground(foregroundIn(reply));
            colorsAsked_.reset();
            std::free(reply);
            std::free(error);
        }
    }
    // Once at a time, and only of the owner known: while the owner is being asked, its answer asks them.
    if (colorsWanted_ && !colorsAsked_ && !ownerAsked_) {
        colorsWanted_ = false;
        if (watched_.owner == XCB_WINDOW_NONE)
            colorsChanged = setForeground(std::nullopt) || colorsChanged;
        else
            colorsAsked_ = AskedColors{
                xcb_get_property(x_, 0, watched_.owner, watched_.colors, XCB_ATOM_CARDINAL, 0, 12).sequence,
                watched_.owner};
        asked = true;
    }
    xcb_flush(x_);
    // Sending may have read what had come meanwhile, queued without the socket saying so.
    if (asked)
        readLater();
    if (trayChanged)
        Q_EMIT changed();
    if (colorsChanged)
        Q_EMIT foregroundChanged();
}

bool X11TrayWatch::setForeground(std::optional<QColor> foreground) {
    if (foreground == foreground_)
        return false;
    foreground_ = std::move(foreground);
    return true;
}

} // namespace velto
