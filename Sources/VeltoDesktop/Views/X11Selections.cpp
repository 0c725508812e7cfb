#include "VeltoDesktop/Views/X11Selections.hpp"

#include <QGuiApplication>
#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <xcb/xcb.h>

namespace velto {

namespace {

xcb_connection_t* connection() {
    auto* application = qGuiApp;
    if (!application || QGuiApplication::platformName() != QLatin1String("xcb"))
        return nullptr;
    auto* x11 = application->nativeInterface<QNativeInterface::QX11Application>();
    return x11 ? x11->connection() : nullptr;
}

xcb_window_t owner(xcb_connection_t* x, const std::string& selection) {
    if (!x || selection.empty() || selection.size() > 64)
        return XCB_WINDOW_NONE;
    auto cookie = xcb_intern_atom(x, 1, static_cast<uint16_t>(selection.size()), selection.data());
    auto* atom = xcb_intern_atom_reply(x, cookie, nullptr);
    if (!atom)
        return XCB_WINDOW_NONE;
    const auto name = atom->atom;
    std::free(atom);
    if (name == XCB_ATOM_NONE)
        return XCB_WINDOW_NONE;
    auto* reply = xcb_get_selection_owner_reply(x, xcb_get_selection_owner(x, name), nullptr);
    if (!reply)
        return XCB_WINDOW_NONE;
    const auto window = reply->owner;
    std::free(reply);
    return window;
}

} // namespace

bool X11Selections::hasOwner(const std::string& selection) {
    return owner(connection(), selection) != XCB_WINDOW_NONE;
}

std::optional<QColor> X11Selections::trayForeground(xcb_connection_t* x) {
    const auto tray = owner(x, "_NET_SYSTEM_TRAY_S0");
    if (tray == XCB_WINDOW_NONE)
        return std::nullopt;
    const std::string name = "_NET_SYSTEM_TRAY_COLORS";
    auto* atom = xcb_intern_atom_reply(
        x, xcb_intern_atom(x, 1, static_cast<uint16_t>(name.size()), name.data()), nullptr);
    if (!atom)
        return std::nullopt;
    const auto colors = atom->atom;
    std::free(atom);
    if (colors == XCB_ATOM_NONE)
        return std::nullopt;
    auto* reply =
        xcb_get_property_reply(x, xcb_get_property(x, 0, tray, colors, XCB_ATOM_CARDINAL, 0, 12), nullptr);
    if (!reply)
        return std::nullopt;
    std::optional<QColor> foreground;
    if (reply->format == 32 && xcb_get_property_value_length(reply) >= 3 * 4) {
        uint32_t channels[3] = {};
        std::memcpy(channels, xcb_get_property_value(reply), sizeof channels);
        const auto channel = [](uint32_t value) {
            return static_cast<int>(std::min<uint32_t>(value, 0xffff) >> 8);
        };
        foreground = QColor(channel(channels[0]), channel(channels[1]), channel(channels[2]));
    }
    std::free(reply);
    return foreground;
}

bool X11Selections::hasTray() {
    return hasOwner("_NET_SYSTEM_TRAY_S0");
}

bool X11Selections::hasCompositor() {
    return hasOwner("_NET_WM_CM_S0");
}

} // namespace velto
