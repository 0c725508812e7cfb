/*
 * Adds or removes the skip-taskbar and skip-pager atoms in a window's _NET_WM_STATE on the
 * application's own X11 connection. It chooses the path by visibility. A shown window gets a
 * _NET_WM_STATE client message, sent to the root for the window manager to apply. A hidden one has
 * its property read, edited and written back whole. Off X11, or where any of the three atoms
 * cannot be had, nothing is sent.
 */
#include "VeltoDesktop/Desktop/X11TaskbarHint.hpp"

#include "VeltoDesktop/Desktop/X11Connection.hpp"

#include <QWindow>
#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <vector>
#include <xcb/xcb.h>

namespace velto {

namespace {

/// The atoms of the window's own _NET_WM_STATE.
std::vector<xcb_atom_t> states(xcb_connection_t* x, xcb_window_t window, xcb_atom_t property) {
    std::vector<xcb_atom_t> atoms;
    // This reads up to 1024 32-bit units from offset 0 and deletes nothing. A missing property, or
    // one of another type or format, yields an empty list, so the write below starts afresh.
    auto* reply =
        xcb_get_property_reply(x, xcb_get_property(x, 0, window, property, XCB_ATOM_ATOM, 0, 1024), nullptr);
    if (!reply)
        return atoms;
    if (reply->format == 32 && reply->type == XCB_ATOM_ATOM) {
        const auto count =
            static_cast<std::size_t>(xcb_get_property_value_length(reply)) / sizeof(xcb_atom_t);
        atoms.resize(count);
        if (count > 0)
            std::memcpy(atoms.data(), xcb_get_property_value(reply), count * sizeof(xcb_atom_t));
    }
    std::free(reply);
    return atoms;
}

} // namespace

void X11TaskbarHint::setSkipsTaskbar(QWindow& window, bool skips) {
    auto* x = X11Connection::ofApplication();
    if (!x)
        return;
    // `winId` creates the native window if there is none yet, so even a window never shown has an
    // id to carry the property.
    const auto id = static_cast<xcb_window_t>(window.winId());
    const auto state = X11Connection::atom(x, "_NET_WM_STATE");
    const xcb_atom_t hints[] = {X11Connection::atom(x, "_NET_WM_STATE_SKIP_TASKBAR"),
                                X11Connection::atom(x, "_NET_WM_STATE_SKIP_PAGER")};
    if (state == XCB_ATOM_NONE || hints[0] == XCB_ATOM_NONE || hints[1] == XCB_ATOM_NONE)
        return;
    if (window.isVisible()) {
        // A mapped window's state belongs to the window manager: asked of it, as EWMH says.
        auto* screen = xcb_setup_roots_iterator(xcb_get_setup(x)).data;
        xcb_client_message_event_t message{};
        message.response_type = XCB_CLIENT_MESSAGE;
        message.format = 32;
        message.window = id;
        message.type = state;
        message.data.data32[0] = skips ? 1 : 0; // _NET_WM_STATE_ADD, _REMOVE
        message.data.data32[1] = hints[0];
        message.data.data32[2] = hints[1];
        message.data.data32[3] = 1; // an application's request
        // The substructure redirect and notify masks on the root reach the window manager, which
        // selects them there. No answer is waited for.
        xcb_send_event(x, 0, screen->root,
                       XCB_EVENT_MASK_SUBSTRUCTURE_REDIRECT | XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY,
                       reinterpret_cast<const char*>(&message));
        xcb_flush(x);
        return;
    }
    auto atoms = states(x, id, state);
    // An atom already present is not added twice, and removal drops every copy, so repeating a
    // call changes nothing. For example, {ABOVE, SKIP_TASKBAR} with skips true becomes {ABOVE,
    // SKIP_TASKBAR, SKIP_PAGER}.
    for (auto hint : hints) {
        const bool has = std::find(atoms.begin(), atoms.end(), hint) != atoms.end();
        if (skips && !has)
            atoms.push_back(hint);
        else if (!skips && has)
            atoms.erase(std::remove(atoms.begin(), atoms.end(), hint), atoms.end());
    }
    // The whole edited list replaces the property, so the other state atoms the window carried are
    // kept.
    xcb_change_property(x, XCB_PROP_MODE_REPLACE, id, state, XCB_ATOM_ATOM, 32,
                        static_cast<uint32_t>(atoms.size()), atoms.data());
    xcb_flush(x);
}

} // namespace velto
