/*
 * Finds Qt's own xcb connection when the application runs on the xcb platform, and asks that
 * server for atoms and selection owners, waiting for each answer before returning. `hasOwner` and
 * `hasCompositor` chain the three steps: the connection, the atom looked up without being made,
 * then its owner. Each step passes none along when the one before found nothing, so off X11 the
 * answer is false.
 */
#include "VeltoDesktop/Desktop/X11Connection.hpp"

#include <QGuiApplication>
#include <cstdlib>

namespace velto {

xcb_connection_t* X11Connection::ofApplication() {
    auto* application = qGuiApp;
    if (!application || QGuiApplication::platformName() != QLatin1String("xcb"))
        return nullptr;
    auto* x11 = application->nativeInterface<QNativeInterface::QX11Application>();
    // Where Qt provides no X11 native interface there is no connection to hand out.
    return x11 ? x11->connection() : nullptr;
}

xcb_atom_t X11Connection::atom(xcb_connection_t* x, std::string_view name, bool onlyIfExists) {
    if (!x || name.empty() || name.size() > 64)
        return XCB_ATOM_NONE;
    auto* reply = xcb_intern_atom_reply(
        x, xcb_intern_atom(x, onlyIfExists ? 1 : 0, static_cast<uint16_t>(name.size()), name.data()),
        nullptr);
    // Without a reply the atom is none, and freeing a null reply does nothing.
    const xcb_atom_t found = reply ? reply->atom : xcb_atom_t(XCB_ATOM_NONE);
    std::free(reply);
    return found;
}

xcb_window_t X11Connection::owner(xcb_connection_t* x, xcb_atom_t selection) {
    if (!x || selection == XCB_ATOM_NONE)
        return XCB_WINDOW_NONE;
    auto* reply = xcb_get_selection_owner_reply(x, xcb_get_selection_owner(x, selection), nullptr);
    const xcb_window_t window = reply ? reply->owner : xcb_window_t(XCB_WINDOW_NONE);
    std::free(reply);
    return window;
}

bool X11Connection::hasOwner(const std::string& selection) {
    auto* x = ofApplication();
    // A selection whose name no client made has no owner.
    return owner(x, atom(x, selection, true)) != XCB_WINDOW_NONE;
}

bool X11Connection::hasCompositor() {
    // This asks only screen 0's compositing-manager selection.
    return hasOwner("_NET_WM_CM_S0");
}

} // namespace velto
