#include "VeltoDesktop/Desktop/WindowAttention.hpp"

#include "VeltoDesktop/Desktop/X11Connection.hpp"
#include "VeltoDesktop/Desktop/XdgActivation.hpp"

#include <QGuiApplication>
#include <QPointer>
#include <QWindow>
#include <array>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <xcb/xcb.h>

namespace velto {

namespace {

/// ICCCM's WM_HINTS: nine 32-bit fields, the first their flags.
constexpr std::size_t hintFields = 9;
constexpr std::uint32_t urgencyHint = 1u << 8;

/// Sets or clears the urgency flag of the window's WM_HINTS, keeping the rest as Qt wrote it.
void setUrgency(QWindow& window, bool urgent) {
    auto* x = X11Connection::ofApplication();
    if (!x)
        return;
    const auto id = static_cast<xcb_window_t>(window.winId());
    std::array<std::uint32_t, hintFields> hints{};
    auto* reply = xcb_get_property_reply(
        x, xcb_get_property(x, 0, id, XCB_ATOM_WM_HINTS, XCB_ATOM_WM_HINTS, 0, hintFields), nullptr);
    if (reply) {
        if (reply->format == 32 && reply->type == XCB_ATOM_WM_HINTS) {
            const auto length = std::min<std::size_t>(
                static_cast<std::size_t>(xcb_get_property_value_length(reply)) / sizeof(std::uint32_t),
                hintFields);
            std::memcpy(hints.data(), xcb_get_property_value(reply), length * sizeof(std::uint32_t));
        }
        std::free(reply);
    }
    const auto flags = urgent ? hints[0] | urgencyHint : hints[0] & ~urgencyHint;
    if (flags == hints[0])
        return;
    hints[0] = flags;
    xcb_change_property(x, XCB_PROP_MODE_REPLACE, id, XCB_ATOM_WM_HINTS, XCB_ATOM_WM_HINTS, 32, hintFields,
                        hints.data());
    xcb_flush(x);
}

} // namespace

void WindowAttention::ask(QWindow& window) {
    if (!window.isVisible() || window.isActive())
        return;
    const auto platform = QGuiApplication::platformName();
    if (platform.startsWith(QLatin1String("wayland"))) {
        XdgActivation::askForAttention(window);
        return;
    }
    if (platform != QLatin1String("xcb"))
        return;
    setUrgency(window, true);
    // Qt's own: the state that asks for attention, taken off at activation.
    window.alert(0);
    // The hint is the client's to take off once the user came (ICCCM).
    auto connection = std::make_shared<QMetaObject::Connection>();
    *connection = QObject::connect(&window, &QWindow::activeChanged, &window,
                                   [target = QPointer<QWindow>(&window), connection] {
                                       if (!target || !target->isActive())
                                           return;
                                       setUrgency(*target, false);
                                       QObject::disconnect(*connection);
                                   });
}

} // namespace velto
