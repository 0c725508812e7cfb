/*
 * Tracks the colours on the owner of the screen-0 tray selection over a connection that someone
 * else reads. The constructor resolves the first root and the atoms. follow then looks up the
 * owner and asks for its events. changedBy, fed every event, keeps owner_ current and says when to
 * read the colours again through foreground. If construction stops early, root_ stays none and
 * both answer nothing.
 */
#include "VeltoDesktop/Views/X11TrayColors.hpp"

#include "VeltoDesktop/Views/X11Selections.hpp"

#include <cstdlib>

namespace velto {

namespace {

/// Adds `mask` to what this client hears of `window`, keeping what it asked for before.
void listen(xcb_connection_t* x, xcb_window_t window, uint32_t mask) {
    // A synchronous round trip; a window already gone yields no reply, and then nothing is
    // changed.
    auto* attributes = xcb_get_window_attributes_reply(x, xcb_get_window_attributes(x, window), nullptr);
    if (!attributes)
        return;
    // Setting the event mask replaces this client's whole mask on the window, so the mask it had
    // before is OR-ed in.
    const uint32_t wanted = attributes->your_event_mask | mask;
    std::free(attributes);
    xcb_change_window_attributes(x, window, XCB_CW_EVENT_MASK, &wanted);
}

} // namespace

X11TrayColors::X11TrayColors(xcb_connection_t* x) : x_(x) {
    if (!x_ || xcb_connection_has_error(x_))
        return;
    auto roots = xcb_setup_roots_iterator(xcb_get_setup(x_));
    if (roots.rem <= 0)
        return;
    root_ = roots.data->root;
    selection_ = X11Selections::atom(x_, "_NET_SYSTEM_TRAY_S0");
    colors_ = X11Selections::atom(x_, "_NET_SYSTEM_TRAY_COLORS");
    manager_ = X11Selections::atom(x_, "MANAGER");
    // A new tray announces itself to the root window's structure listeners.
    listen(x_, root_, XCB_EVENT_MASK_STRUCTURE_NOTIFY);
    follow();
}

void X11TrayColors::follow() {
    owner_ = X11Selections::owner(x_, selection_);
    if (owner_ != XCB_WINDOW_NONE)
        listen(x_, owner_, XCB_EVENT_MASK_PROPERTY_CHANGE | XCB_EVENT_MASK_STRUCTURE_NOTIFY);
    xcb_flush(x_);
}

bool X11TrayColors::changedBy(const xcb_generic_event_t* event) {
    if (!event || root_ == XCB_WINDOW_NONE)
        return false;
    // The high bit marks events sent by another client, as MANAGER messages are; masking it off
    // lets them match.
    switch (event->response_type & 0x7f) {
    case XCB_PROPERTY_NOTIFY: {
        const auto* changed = reinterpret_cast<const xcb_property_notify_event_t*>(event);
        return owner_ != XCB_WINDOW_NONE && changed->window == owner_ && changed->atom == colors_;
    }
    case XCB_CLIENT_MESSAGE: {
        const auto* message = reinterpret_cast<const xcb_client_message_event_t*>(event);
        // In a MANAGER message the second word names the selection that was taken.
        if (message->window != root_ || message->type != manager_ || message->format != 32 ||
            message->data.data32[1] != selection_)
            return false;
        follow();
        return true;
    }
    case XCB_DESTROY_NOTIFY: {
        const auto* gone = reinterpret_cast<const xcb_destroy_notify_event_t*>(event);
        if (owner_ == XCB_WINDOW_NONE || gone->window != owner_)
            return false;
        // There is no owner until the next MANAGER message, so property events match nothing until
        // then.
        owner_ = XCB_WINDOW_NONE;
        return true;
    }
    default:
        return false;
    }
}

std::optional<QColor> X11TrayColors::foreground() const {
    return root_ == XCB_WINDOW_NONE ? std::nullopt : X11Selections::trayForeground(x_);
}

} // namespace velto
