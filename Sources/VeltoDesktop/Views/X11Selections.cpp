/*
 * Asks the X server about atoms, selection owners and the tray's `_NET_SYSTEM_TRAY_COLORS`, with a
 * blocking request and reply for each question. Each free function degrades to "none" on a null
 * connection, a missing atom or a failed reply. The name-only questions use the application's own
 * connection, and only on the xcb platform.
 */
#include "VeltoDesktop/Views/X11Selections.hpp"

#include <QGuiApplication>
#include <algorithm>
#include <cstdlib>
#include <cstring>

namespace velto {

namespace {

// Without an application, or on any platform other than xcb, there is no connection, so every
// question asked through it answers none.
xcb_connection_t* connection() {
    auto* application = qGuiApp;
    if (!application || QGuiApplication::platformName() != QLatin1String("xcb"))
        return nullptr;
    auto* x11 = application->nativeInterface<QNativeInterface::QX11Application>();
    return x11 ? x11->connection() : nullptr;
}

} // namespace

xcb_atom_t X11Selections::atom(xcb_connection_t* x, std::string_view name, bool onlyIfExists) {
    // An empty name, or one longer than 64 characters, is refused before the 16-bit length cast.
    if (!x || name.empty() || name.size() > 64)
        return XCB_ATOM_NONE;
    // With no error pointer, a failed request comes back as a null reply, which gives none.
    auto* reply = xcb_intern_atom_reply(
        x, xcb_intern_atom(x, onlyIfExists ? 1 : 0, static_cast<uint16_t>(name.size()), name.data()),
        nullptr);
    const xcb_atom_t found = reply ? reply->atom : xcb_atom_t(XCB_ATOM_NONE);
    // Freeing a null reply does nothing, so this is fine on failure.
    std::free(reply);
    return found;
}

xcb_window_t X11Selections::owner(xcb_connection_t* x, xcb_atom_t selection) {
    if (!x || selection == XCB_ATOM_NONE)
        return XCB_WINDOW_NONE;
    auto* reply = xcb_get_selection_owner_reply(x, xcb_get_selection_owner(x, selection), nullptr);
    const xcb_window_t window = reply ? reply->owner : xcb_window_t(XCB_WINDOW_NONE);
    std::free(reply);
    return window;
}

// A null connection gives no atom and no owner, so the answer is false.
bool X11Selections::hasOwner(const std::string& selection) {
    auto* x = connection();
    // A selection whose name no client made has no owner.
    return owner(x, atom(x, selection, true)) != XCB_WINDOW_NONE;
}

std::optional<QColor> X11Selections::foregroundOf(xcb_connection_t* x, xcb_window_t tray) {
    if (!x || tray == XCB_WINDOW_NONE)
        return std::nullopt;
    // The atom is only looked up, never created, so a name no client has made reads as no colours.
    const auto colors = atom(x, "_NET_SYSTEM_TRAY_COLORS", true);
    if (colors == XCB_ATOM_NONE)
        return std::nullopt;
    // Up to 12 32-bit CARDINAL values are read from offset 0, which covers the four colours of
    // three channels each.
    auto* reply =
        xcb_get_property_reply(x, xcb_get_property(x, 0, tray, colors, XCB_ATOM_CARDINAL, 0, 12), nullptr);
    auto foreground = foregroundIn(reply);
    std::free(reply);
    return foreground;
}

std::optional<QColor> X11Selections::foregroundIn(const xcb_get_property_reply_t* reply) {
    // At least the first three 32-bit values, the foreground's channels, must be present.
    if (!reply || reply->format != 32 || xcb_get_property_value_length(reply) < 3 * 4)
        return std::nullopt;
    uint32_t channels[3] = {};
    std::memcpy(channels, xcb_get_property_value(reply), sizeof channels);
    const auto channel = [](uint32_t value) {
        // Each value is clamped to 16 bits and keeps its high byte. For example, 0xffff gives 255,
        // 0x8000 gives 128, and 0x12345 is clamped and gives 255.
        return static_cast<int>(std::min<uint32_t>(value, 0xffff) >> 8);
    };
    return QColor(channel(channels[0]), channel(channels[1]), channel(channels[2]));
}

bool X11Selections::hasCompositor() {
    // Screen 0's compositing manager selection.
    return hasOwner("_NET_WM_CM_S0");
}

} // namespace velto
